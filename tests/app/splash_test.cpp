// The splash window in process: shown and closed before the main form's window is made, where
// and how it shows, when it is skipped, how its wait ends, and the closing event that reaches the
// main form's movie once that movie has made itself known.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "app/splash_screen.h"
#include "app_fixture.h"
#include "bitmap_file.h"
#include "payload/payload_reader.h"
#include "payload/payload_writer.h"
#include "player/player_test_hooks.h"
#include "player/trace_text.h"
#include "window_driver.h"

namespace vyn::app {
namespace {

using vyn::testing::formDefinition;
using vyn::testing::pumpUntil;
namespace bmp = vyn::testing::bmp;

// ----- What the thread's windows did, in order -------------------------------------------------

struct WindowEvent {
    bool created;
    HWND window;
    std::wstring windowClass;
    RECT placement;  // at creation
};

std::vector<WindowEvent>* recordedEvents = nullptr;

// A plain function: a hook procedure must have the system's calling convention on i686.
LRESULT CALLBACK recordWindows(int code, WPARAM wParam, LPARAM lParam) {
    if (recordedEvents && (code == HCBT_CREATEWND || code == HCBT_DESTROYWND)) {
        const HWND window = reinterpret_cast<HWND>(wParam);
        WindowEvent event{code == HCBT_CREATEWND, window, vyn::testing::className(window), {}};
        if (event.created) {
            const CREATESTRUCTW* create = reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs;
            event.placement = {create->x, create->y, create->x + create->cx, create->y + create->cy};
        }
        recordedEvents->push_back(event);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Records the creation and destruction of every window of the thread while it lives.
class WindowRecorder {
public:
    WindowRecorder() {
        recordedEvents = &events_;
        hook_ = SetWindowsHookExW(WH_CBT, recordWindows, nullptr, GetCurrentThreadId());
    }
    ~WindowRecorder() {
        if (hook_) UnhookWindowsHookEx(hook_);
        recordedEvents = nullptr;
    }
    bool hooked() const { return hook_ != nullptr; }
    const std::vector<WindowEvent>& events() const { return events_; }

    // The index of the first event of that kind for a window of that class (or that window).
    size_t find(bool created, const wchar_t* windowClass, HWND window = nullptr) const {
        for (size_t i = 0; i < events_.size(); ++i) {
            const WindowEvent& e = events_[i];
            if (e.created == created && e.windowClass == windowClass && (!window || e.window == window)) return i;
        }
        return events_.size();
    }
    size_t count(bool created, const wchar_t* windowClass) const {
        size_t n = 0;
        for (const WindowEvent& e : events_) n += e.created == created && e.windowClass == windowClass;
        return n;
    }

private:
    std::vector<WindowEvent> events_;
    HHOOK hook_ = nullptr;
};

// ----- Acting while start-up waits for the splash ----------------------------------------------
// A thread timer's procedure runs inside the splash's wait, which handles the thread's messages.

struct DuringSplash {
    bool sampled = false;
    bool visible = false;
    bool topmost = false;
    LONG style = 0;
    RECT rect = {};
    COLORREF corners[4] = {};  // top left, top right, bottom left, bottom right
    bool formWindowExisted = false;
};

DuringSplash* duringSplash = nullptr;

HWND splashWindowOfThisThread() {
    HWND found = nullptr;
    while ((found = FindWindowExW(nullptr, found, kSplashWindowClass, nullptr)) != nullptr) {
        if (GetWindowThreadProcessId(found, nullptr) == GetCurrentThreadId() && IsWindowVisible(found)) return found;
    }
    return nullptr;
}

// Looks at the splash once it shows: placement, styles, its painted corners, and whether a form
// window of this thread exists beside it.
void CALLBACK sampleSplash(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND splash = splashWindowOfThisThread();
    if (!splash || !duringSplash || duringSplash->sampled) return;
    KillTimer(nullptr, timer);
    DuringSplash& s = *duringSplash;
    s.sampled = true;
    s.visible = IsWindowVisible(splash) != FALSE;
    s.topmost = (GetWindowLongPtrW(splash, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    s.style = static_cast<LONG>(GetWindowLongPtrW(splash, GWL_STYLE));
    GetWindowRect(splash, &s.rect);
    UpdateWindow(splash);
    RECT client;
    GetClientRect(splash, &client);
    HDC dc = GetDC(splash);
    const int right = client.right - 1, bottom = client.bottom - 1;
    s.corners[0] = GetPixel(dc, 0, 0);
    s.corners[1] = GetPixel(dc, right, 0);
    s.corners[2] = GetPixel(dc, 0, bottom);
    s.corners[3] = GetPixel(dc, right, bottom);
    ReleaseDC(splash, dc);
    HWND form = nullptr;
    while ((form = FindWindowExW(nullptr, form, L"VYNTARN3WINDOW", nullptr)) != nullptr) {
        if (GetWindowThreadProcessId(form, nullptr) == GetCurrentThreadId()) s.formWindowExisted = true;
    }
}

UINT quitCodeToPost = 0;
void CALLBACK postQuit(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    PostQuitMessage(static_cast<int>(quitCodeToPost));
}

void CALLBACK closeSplash(HWND, UINT, UINT_PTR timer, DWORD) {
    if (HWND splash = splashWindowOfThisThread()) {
        KillTimer(nullptr, timer);
        PostMessageW(splash, WM_CLOSE, 0, 0);
    }
}

// Takes the WM_QUIT the thread's queue holds, if any, with its exit code.
bool takeQuit(WPARAM& code) {
    MSG message;
    if (!PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) return false;
    code = message.wParam;
    return true;
}

// ----- Settings --------------------------------------------------------------------------------

// A 2 x 2 picture, one colour a quarter.
constexpr uint32_t kTopLeft = 0xC02010, kTopRight = 0x10C020, kBottomLeft = 0x2010C0, kBottomRight = 0xF0F0F0;

std::vector<uint8_t> quarterPicture() {
    const bmp::Picture p = bmp::paint(2, 2, [](int x, int y) {
        return y == 0 ? (x == 0 ? kTopLeft : kTopRight) : (x == 0 ? kBottomLeft : kBottomRight);
    });
    return bmp::bitmapFile(p, 24);
}

COLORREF asColorref(uint32_t rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

payload::ProjectSettings withSplash(const std::vector<uint8_t>& picture, int32_t timeMs, int32_t width, int32_t height,
                                    uint8_t mainMovieVersion = 9) {
    payload::ProjectSettings settings;
    settings.applicationTitle = u"Splash";
    settings.showInTaskbar = true;  // no hidden owner window: every VYNTARN3WINDOW is a form's
    settings.splashEnabled = true;
    settings.splashTime = timeMs;
    settings.splashWidth = width;
    settings.splashHeight = height;
    EXPECT_TRUE(payload::CompressedBlob::fromPlain(payload::BlobKind::Splash, picture.data(), picture.size(),
                                                   settings.splashImage));
    settings.forms.push_back(formDefinition(L"main", mainMovieVersion));
    settings.forms.push_back(formDefinition(L"child", 9));
    return settings;
}

class Splash : public vyn::testing::StartedApplication {
protected:
    // Ends the application of one case of a table before the next one starts.
    void closeApplication() {
        app_->shutdown();
        app_.reset();
        registry_.reset();
    }
};

// ----- Shown and closed before the main form ---------------------------------------------------

TEST_F(Splash, ShownCentredAndTopmostThenClosedOnItsFirstTickAfterItsTimeBeforeTheMainWindow) {
    WindowRecorder recorder;
    ASSERT_TRUE(recorder.hooked());
    DuringSplash seen;
    duringSplash = &seen;
    const UINT_PTR sampler = SetTimer(nullptr, 0, 10, sampleSplash);
    // Odd sizes: each half of the centring is truncated on its own.
    const bool started = start(withSplash(quarterPicture(), 150, 301, 201));
    KillTimer(nullptr, sampler);
    duringSplash = nullptr;
    ASSERT_TRUE(started);

    // One splash window, destroyed before the main form's window was made, and the child's after.
    ASSERT_EQ(recorder.count(true, kSplashWindowClass), 1u);
    const size_t splashMade = recorder.find(true, kSplashWindowClass);
    const size_t splashGone = recorder.find(false, kSplashWindowClass);
    const size_t mainMade = recorder.find(true, L"VYNTARN3WINDOW", app_->forms()[0]->getWindow());
    const size_t childMade = recorder.find(true, L"VYNTARN3WINDOW", app_->forms()[1]->getWindow());
    const size_t none = recorder.events().size();
    ASSERT_NE(splashGone, none);
    ASSERT_NE(mainMade, none);
    EXPECT_LT(splashMade, splashGone);
    EXPECT_LT(splashGone, mainMade);
    EXPECT_LT(mainMade, childMade);
    EXPECT_EQ(recorder.find(true, L"VYNTARN3WINDOW"), mainMade) << "no form window before the splash had gone";

    const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    const RECT expected = {screenWidth / 2 - 150, screenHeight / 2 - 100, screenWidth / 2 - 150 + 301,
                           screenHeight / 2 - 100 + 201};
    const RECT made = recorder.events()[splashMade].placement;
    EXPECT_TRUE(EqualRect(&made, &expected)) << made.left << "," << made.top << " " << made.right << "," << made.bottom;

    // While it showed: visible, topmost, a pop-up at that place, and alone.
    ASSERT_TRUE(seen.sampled) << "the splash never showed while start-up waited";
    EXPECT_TRUE(seen.visible);
    EXPECT_TRUE(seen.topmost);
    EXPECT_EQ(seen.style & (WS_POPUP | WS_CAPTION | WS_CHILD), static_cast<LONG>(WS_POPUP));
    EXPECT_TRUE(EqualRect(&seen.rect, &expected));
    EXPECT_FALSE(seen.formWindowExisted);

    // Its own count: over its time at the tick that closed it, not over at the tick before.
    const SplashScreen& splash = app_->splash();
    EXPECT_GT(splash.elapsed(), 150);
    EXPECT_LE(splash.elapsedBeforeLastTick(), 150);
    EXPECT_GE(splash.ticks(), 1);
    EXPECT_TRUE(splash.closedEventPending()) << "no movie has heard of it yet";
}

TEST_F(Splash, ThePictureIsStretchedOverTheWholeWindow) {
    DuringSplash seen;
    duringSplash = &seen;
    const UINT_PTR sampler = SetTimer(nullptr, 0, 10, sampleSplash);
    const bool started = start(withSplash(quarterPicture(), 200, 240, 160));
    KillTimer(nullptr, sampler);
    duringSplash = nullptr;
    ASSERT_TRUE(started);
    ASSERT_TRUE(seen.sampled);
    EXPECT_EQ(seen.rect.right - seen.rect.left, 240);
    EXPECT_EQ(seen.rect.bottom - seen.rect.top, 160);
    // The 2 x 2 picture's quarters reach the far corners of the 240 x 160 window.
    const uint32_t quarters[4] = {kTopLeft, kTopRight, kBottomLeft, kBottomRight};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(seen.corners[i], asColorref(quarters[i])) << "corner " << i;
}

// ----- Skipped -----------------------------------------------------------------------------------

TEST_F(Splash, NoSplashWithoutABitmapFileOrInAVersionOneRecord) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.resize(600, 0);
    std::vector<uint8_t> cutShort = quarterPicture();
    cutShort.resize(cutShort.size() - 4);  // the header promises more pixels than follow

    payload::ProjectSettings versionOne = withSplash(quarterPicture(), 5000, 100, 100);
    versionOne.version = 1;  // a record of version 1 carries no splash picture
    versionOne.forms.resize(1);
    versionOne.forms[0].recordVersion = 1;
    payload::MemoryOutput written;
    ASSERT_TRUE(payload::writePayload(written, versionOne));
    payload::ProjectSettings readBack;
    ASSERT_TRUE(payload::readPayload(written.data.data(), written.data.size(), readBack));
    ASSERT_TRUE(readBack.splashEnabled);

    payload::ProjectSettings disabled = withSplash(quarterPicture(), 5000, 100, 100);
    disabled.splashEnabled = false;

    struct Case {
        const char* what;
        payload::ProjectSettings settings;
    } cases[] = {
        {"a PNG picture", withSplash(png, 5000, 100, 100)},
        {"a bitmap file cut short", withSplash(cutShort, 5000, 100, 100)},
        {"a version-1 record", readBack},
        {"the splash switched off", disabled},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowRecorder recorder;
        ASSERT_TRUE(start(std::move(c.settings)));
        EXPECT_EQ(recorder.count(true, kSplashWindowClass), 0u);
        EXPECT_EQ(app_->splash().ticks(), 0) << "start-up waited for a splash that never showed";
        EXPECT_FALSE(app_->splash().closedEventPending());
        closeApplication();
    }
}

// ----- How the wait ends -----------------------------------------------------------------------

TEST_F(Splash, AQuitEndsTheWaitAndIsLeftForTheMessageLoop) {
    quitCodeToPost = 7;
    const UINT_PTR quit = SetTimer(nullptr, 0, 100, postQuit);
    const bool started = start(withSplash(quarterPicture(), 10000, 100, 100));
    KillTimer(nullptr, quit);
    WPARAM code = 0;
    const bool quitLeft = takeQuit(code);
    ASSERT_TRUE(started);
    EXPECT_LT(app_->splash().elapsed(), 10000) << "the splash ran its whole time";
    EXPECT_TRUE(quitLeft);
    EXPECT_EQ(code, 7u);
    EXPECT_FALSE(app_->splash().closedEventPending()) << "cut short by the quit, it did not close";
}

TEST_F(Splash, ClosedFromOutsideItEndsTheWait) {
    // A WM_CLOSE to the application's windows (as taskkill sends) destroys the splash window and
    // its timer with it. The quit posted later only keeps a faulty wait from hanging the test.
    const UINT_PTR close = SetTimer(nullptr, 0, 50, closeSplash);
    quitCodeToPost = 99;
    const UINT_PTR watchdog = SetTimer(nullptr, 0, 5000, postQuit);
    const bool started = start(withSplash(quarterPicture(), 20000, 100, 100));
    KillTimer(nullptr, close);
    KillTimer(nullptr, watchdog);
    WPARAM code = 0;
    const bool quitLeft = takeQuit(code);
    ASSERT_TRUE(started);
    EXPECT_FALSE(quitLeft) << "the wait ended only by the watchdog's quit";
    EXPECT_LT(app_->splash().elapsed(), 20000);
    EXPECT_TRUE(app_->splash().closedEventPending());
}

// ----- The closing event -----------------------------------------------------------------------

class SplashEvent : public Splash {
protected:
    // Runs a movie script in the main form's player and waits until it has ended.
    void runScript(const std::wstring& script) {
        const size_t ended = trace_.of(L"ScriptEnd").size();
        ASSERT_EQ(player::runMovieScript(app_->forms()[0]->playerWindow(), script.c_str()), S_OK);
        ASSERT_TRUE(pumpUntil(
            [&] { return trace_.of(L"ScriptEnd").size() > ended || !trace_.of(L"ScriptFail").empty(); }, 20000));
        const std::vector<std::wstring> failed = trace_.of(L"ScriptFail");
        ASSERT_TRUE(failed.empty()) << std::string(failed[0].begin(), failed[0].end());
    }

    // The index of the first trace line of that operation whose text holds `text`, from `from` on.
    // Only the main form's movie calls out or hears of the splash.
    size_t lineWith(const std::wstring& operation, const std::wstring& text, size_t from = 0) {
        const std::vector<std::wstring> lines = trace_.lines();
        for (size_t i = from; i < lines.size(); ++i) {
            const std::vector<std::wstring> fields = player::splitTraceLine(lines[i]);
            if (fields.size() < 2 || fields[1] != operation) continue;
            if (lines[i].find(text) != std::wstring::npos) return i;
        }
        return lines.size();
    }
    size_t count(const std::wstring& operation, const std::wstring& text) {
        size_t n = 0;
        for (const std::wstring& line : trace_.of(operation)) n += line.find(text) != std::wstring::npos;
        return n;
    }
};

constexpr wchar_t kRecord[] = L"vyn.__dispatchEvent!}}v{}!SplashClosed!}}v{}!Application!}}v{}!!}}v{}!status<{z}>true";

// A newer movie hears of it after declaring itself an ActionScript 3 movie (the handler through
// its event callback, the record through the call variable and, as it asked, the callback), an
// older one after asking for the form list (both through the call variable); once each, however
// often the handshake is repeated, and only after the call that completed the handshake had its
// reply.
TEST_F(SplashEvent, ReachesTheMainMovieOnceAfterItsHandshake) {
    struct Case {
        uint8_t movieVersion;
        const wchar_t* lastStep;  // the handshake command after which the event comes
        const wchar_t* handlerOperation;
        const wchar_t* handlerText;
        size_t calls;  // the calls that carry the two texts, one for each transport
        const wchar_t* script;
    } cases[] = {
        {9, L"vyn.flash9ready", L"CallFunction", L"<string>onSplashClosed!}}v{}!</string>", 3,
         L"callback VYNAS3EVENTCALLBACK\n"
         L"call vyn.hasEI\n"
         L"call vyn.initialise 0 \"<{tarn}>\"\n"
         L"call vyn.initforms 0 \"<{tarn}>\"\n"
         L"wait 100\n"
         L"call vyn.flash9ready 0 \"<{tarn}>\\\"eventRecords\\\"\"\n"
         L"wait-call VYNAS3EVENTCALLBACK \"onSplashClosed!}}v{}!\"\n"
         L"wait-var vyn.__callFunction \"vyn.__dispatchEvent!}}v{}!SplashClosed!}}v{}!*\"\n"
         L"call vyn.initforms 0 \"<{tarn}>\"\n"
         L"call vyn.flash9ready 0 \"<{tarn}>\\\"eventRecords\\\"\"\n"
         L"wait 300\n"},
        {6, L"vyn.initforms", L"SetVariable", L"vyn.__callFunction\tonSplashClosed!}}v{}!", 2,
         L"call vyn.hasEI\n"
         L"call vyn.initialise 0 \"<{tarn}>\"\n"
         L"wait 100\n"
         L"call vyn.initforms 0 \"<{tarn}>\"\n"
         L"call vyn.initppsv 0 \"<{tarn}>\"\n"
         L"wait-var vyn.__callFunction \"onSplashClosed!}}v{}!\"\n"
         L"wait-var vyn.__callFunction \"vyn.__dispatchEvent!}}v{}!SplashClosed!}}v{}!*\"\n"
         L"call vyn.initforms 0 \"<{tarn}>\"\n"
         L"wait 300\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.movieVersion);
        ASSERT_TRUE(startTraced(withSplash(quarterPicture(), 40, 64, 48, c.movieVersion)));
        ASSERT_TRUE(app_->splash().closedEventPending());
        EXPECT_EQ(count(L"SetVariable", L"SplashClosed"), 0u) << "delivered before any movie could hear it";

        runScript(c.script);
        EXPECT_FALSE(app_->splash().closedEventPending());
        EXPECT_EQ(count(c.handlerOperation, L"onSplashClosed"), 1u);
        EXPECT_EQ(count(L"SetVariable", kRecord), 1u);
        EXPECT_EQ(count(L"CallFunction", L"SplashClosed") + count(L"SetVariable", L"SplashClosed"), c.calls)
            << "each text once for each of its transports";

        // The handler first, then the record; both after the reply to the completing call.
        const size_t completing = lineWith(L"FlashCall", c.lastStep);
        const size_t replied = lineWith(L"FlashReply", L"", completing);
        const size_t handler = lineWith(c.handlerOperation, c.handlerText);
        const size_t record = lineWith(L"SetVariable", kRecord);
        ASSERT_LT(replied, trace_.lines().size());
        EXPECT_LT(replied, handler);
        EXPECT_LT(handler, record);
        closeApplication();
        trace_.clear();
    }
}

TEST_F(SplashEvent, NoSplashNoEvent) {
    payload::ProjectSettings settings = withSplash(quarterPicture(), 40, 64, 48);
    settings.splashEnabled = false;
    ASSERT_TRUE(startTraced(std::move(settings)));
    runScript(
        L"callback VYNAS3EVENTCALLBACK\ncall vyn.initforms 0 \"<{tarn}>\"\ncall vyn.flash9ready 0 \"<{tarn}>\"\n"
        L"wait 300\n");
    EXPECT_EQ(count(L"CallFunction", L"SplashClosed"), 0u);
    EXPECT_EQ(count(L"SetVariable", L"SplashClosed"), 0u);
}

}  // namespace
}  // namespace vyn::app
