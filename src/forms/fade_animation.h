// A form's fades: the alpha rises from 0 to the form's opacity after start-up (fade-in) and falls
// to 0 when the main form is closed (fade-out), one unit per step of 10 ms of elapsed time.
//
// The steps are driven by a timer of the form window, so every effect of a fade (each alpha, and
// the end of a fade-out that hides the windows) happens on the window's own thread, between its
// other messages; nothing runs while no fade does. The clock carries remainders, so a fade takes
// the same time however often the timer fires.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "forms/fade_clock.h"

namespace vyn::forms {

class FadeAnimation {
public:
    // The timer of the form window that drives the steps, and how often it fires.
    static constexpr UINT_PTR kTimerId = 0x7A0E;
    static constexpr int32_t kStepMs = 10;

    struct Actions {
        // Applies an alpha to the form (window or player).
        std::function<void(int alpha)> applyAlpha;
        // The fade-out reached 0: the form is hidden and, for the main form, the application ends.
        std::function<void()> fadeOutFinished;
    };

    // Which fades the form has and the alpha a fade-in ends at (the form's opacity).
    void configure(bool fadeIn, bool fadeOut, int32_t targetAlpha, Actions actions);

    bool fadeInEnabled() const { return fadeIn_; }
    bool fadeOutEnabled() const { return fadeOut_; }
    int32_t targetAlpha() const { return targetAlpha_; }
    void setTargetAlpha(int32_t alpha) { targetAlpha_ = alpha; }
    int32_t currentAlpha() const { return currentAlpha_; }
    void setCurrentAlpha(int32_t alpha) { currentAlpha_ = alpha; }

    // The form is ready: a configured fade-in starts on the window's timer.
    void formReady(HWND window);
    // The main form is closing with a fade-out: it starts (once). False when the form has none.
    bool beginFadeOut(HWND window);
    bool fadeOutRunning() const { return fadeOutRequested_ && !fadeOutDone_; }

    // One timer message: the steps due since the last one. Stops the timer when no fade runs.
    void timerFired(HWND window, uint32_t nowMs);

private:
    bool fadeInRunning() const { return ready_ && fadeIn_ && !fadeInDone_; }
    void keepTimer(HWND window);

    Actions actions_;
    bool fadeIn_ = false;
    bool fadeOut_ = false;
    int32_t targetAlpha_ = 0;
    int32_t currentAlpha_ = 0;
    bool ready_ = false;
    bool fadeInDone_ = false;
    bool fadeOutRequested_ = false;
    bool fadeOutDone_ = false;
    bool timerRunning_ = false;
    FadeClock fadeInClock_;
    FadeClock fadeOutClock_;
};

}  // namespace vyn::forms
