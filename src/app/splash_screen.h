// The splash window: the project's picture, shown centred and topmost for a fixed time before the
// main form's window is made, while start-up waits on the spot.
//
// The window counts its own time: every 20 ms tick of a window timer adds the multimedia clock's
// advance since the previous tick, and the first tick whose count exceeds the duration closes the
// splash. The closing is told to the main form's movie later, once that movie exists and has made
// itself known (the application decides when, see deliverClosedEventSoon).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>

#include "payload/settings.h"
#include "util/win32_owners.h"

namespace vyn::app {

inline constexpr wchar_t kSplashWindowClass[] = L"VYNTARN3SPLASHWINDOW";
inline constexpr UINT_PTR kSplashTimerId = 0x3333;
inline constexpr UINT kSplashTickMs = 20;
// The pause before the closed splash is destroyed, and again after.
inline constexpr DWORD kSplashPauseMs = 25;

struct SplashPlacement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The splash's window on a screen of the given size: centred, each half truncated on its own.
SplashPlacement centredSplash(int screenWidth, int screenHeight, int width, int height);

class SplashScreen {
public:
    SplashScreen() = default;
    ~SplashScreen();
    SplashScreen(const SplashScreen&) = delete;
    SplashScreen& operator=(const SplashScreen&) = delete;

    // The project's splash, centred on the primary screen for its time: returns once it has
    // closed and gone. Returns at once, false, when the project has none or its picture is not a
    // bitmap file (or cannot be decoded), or the window cannot be made.
    bool show(HINSTANCE instance, const payload::ProjectSettings& settings);

    // The steps of show, for a caller that waits in a way of its own (the benchmark).
    //
    // Makes the window from a bitmap file's bytes, shows it and starts its timer; false (and
    // nothing left behind) when the bytes are no bitmap file or a window or timer is refused.
    bool open(HINSTANCE instance, const uint8_t* picture, size_t size, int32_t durationMs, const SplashPlacement& at);
    // Handles the thread's messages until the splash has closed, sleeping while there are none. A
    // WM_QUIT ends the wait and is posted again, for the message loop that follows.
    void waitUntilClosed();
    // The two pauses around the destruction of the window and the bitmap.
    void dismiss();

    bool closed() const { return done_; }
    HWND window() const { return window_.get(); }
    // The splash's own count of its last showing: milliseconds counted when it closed, the count
    // at the tick before that one (-1 when it closed on its first tick), and its ticks.
    int32_t elapsed() const { return elapsed_; }
    int32_t elapsedBeforeLastTick() const { return elapsedBefore_; }
    int ticks() const { return ticks_; }

    // Set when a splash has closed, until the event has been handed on.
    bool closedEventPending() const { return eventPending_; }
    // Runs `deliver` once the message being handled now has returned (so that a movie's call is
    // answered before the movie hears of the splash). The event is no longer pending from here
    // on: it is delivered once, however many times this is asked for.
    void deliverClosedEventSoon(HINSTANCE instance, std::function<void()> deliver);

private:
    static bool registerWindowClass(HINSTANCE instance);
    static void detachAndDestroy(util::OwnedWindow& window);
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void paint(HWND window);
    void tick();
    void finish();
    void runDelivery();

    util::OwnedWindow window_;
    util::OwnedBitmap bitmap_;
    int32_t duration_ = 0;
    int32_t elapsed_ = 0;
    int32_t elapsedBefore_ = -1;
    int ticks_ = 0;
    DWORD lastTick_ = 0;
    bool done_ = false;
    bool eventPending_ = false;
    // A message-only window that runs the delivery of the closing event after the current message.
    util::OwnedWindow courier_;
    std::function<void()> delivery_;
};

}  // namespace vyn::app
