// Form operations and services whose effect shows in the window and in the calls to the movie:
// file drop, the status bar, alpha, visibility, shaking and the geometry setters.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include "message_sequence.h"

namespace vyn::testing {
namespace {

// A drop handle as the shell hands it over: DROPFILES, then the wide paths, each ended by a NUL,
// and a final NUL. The receiver frees it with DragFinish.
HDROP makeDrop(const std::vector<std::wstring>& paths) {
    // The count starts at 1 for the final NUL, and each path adds its length and its own NUL. For
    // C:\a.txt (8) and D:\b c.png (10) this gives 1 + 9 + 11 = 21 characters.
    size_t chars = 1;
    for (const std::wstring& path : paths) chars += path.size() + 1;
    // GHND gives movable, zeroed memory: the DROPFILES fields not set below stay zero, and the
    // block has to be locked before it can be written.
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
    if (!memory) return nullptr;
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    // pFiles is a byte offset from the start of the structure, which is why the text pointer below
    // is computed through char*.
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    auto* text = reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(drop) + sizeof(DROPFILES));
    for (const std::wstring& path : paths) {
        // The copy takes the path's NUL along and the pointer steps past it, so the next path
        // starts right behind. After the last path it stands where the final NUL belongs; with no
        // paths that NUL is the whole list.
        std::memcpy(text, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
        text += path.size() + 1;
    }
    *text = L'\0';
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

TEST_F(FormMessages, DroppedFilesReachTheMovieAsOneArgumentAndAnArrayRecord) {
    ASSERT_NO_FATAL_FAILURE(startForms({scenarioForm(L"main", 40, 30)}));
    forms::Form& f = form(0);
    const std::wstring p = player(0);
    EXPECT_EQ(GetWindowLongW(f.getWindow(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0) << "a new form takes no files";
    f.enableFileDrop();
    // The style bit is checked by itself because the messages below are sent straight to the
    // window and would arrive without it.
    EXPECT_NE(GetWindowLongW(f.getWindow(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);

    const struct {
        const char* name;
        std::vector<std::wstring> paths;
        std::wstring handlerArgs;
        std::wstring files;
    } cases[] = {
        {"two files, one with a space",
         {LR"(C:\a.txt)", LR"(D:\b c.png)"},
         LR"(C:\a.txt|D:\b c.png)",
         LR"(["C:\\a.txt","D:\\b c.png"])"},
        {"one file", {LR"(C:\dir\one.swf)"}, LR"(C:\dir\one.swf)", LR"(["C:\\dir\\one.swf"])"},
    };
    for (const auto& c : cases) {
        // A handle is good for one message only, since handling the drop frees it, so each case
        // builds its own.
        HDROP drop = makeDrop(c.paths);
        ASSERT_NE(drop, nullptr);
        EXPECT_SEQUENCE(during([&] { SendMessageW(f.getWindow(), WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0); }),
                        event(p, L"DragDrop", c.handlerArgs, L"files<{z}>" + c.files), c.name);
    }

    f.disableFileDrop();
    EXPECT_EQ(GetWindowLongW(f.getWindow(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
}

// Looks among the form's direct children and also finds hidden ones, so null means that the bar
// does not exist, not merely that it is out of sight.
HWND statusBarOf(HWND form) { return FindWindowExW(form, nullptr, STATUSCLASSNAMEW, nullptr); }

// The outer height, borders included. If the call fails the zeroed rectangle gives 0, which the
// test's check for a positive bar height catches.
int windowHeight(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r.bottom - r.top;
}

std::wstring statusText(HWND bar) {
    // SB_GETTEXTW is given no buffer size, so the texts used here must stay below 256 characters
    // including the NUL.
    wchar_t text[256] = {};
    SendMessageW(bar, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text));
    return text;
}

TEST_F(FormMessages, StatusBarShownHiddenAndShownAgainAddsOneBarHeight) {
    ASSERT_NO_FATAL_FAILURE(startForms({scenarioForm(L"main", 40, 30)}));
    forms::Form& f = form(0);
    HWND window = f.getWindow();
    const std::wstring p = player(0);
    const Geometry start = geometryOf(window);

    // Without a status bar the text goes nowhere and is not kept for later.
    f.setStatusText(L"too early");
    EXPECT_EQ(statusBarOf(window), nullptr);

    // Each change of height is one sizing of the main form.
    auto resized = [&](const Geometry& g) {
        // The movie hears of the restore first and of the resize last, and both carry the geometry
        // after the change. The caller therefore measures the window before it builds this
        // expectation.
        return seq({edgeHits(p, g), sizeEvent(p, L"FormRestore", L"main", g), appRestore(p),
                    sizeEvent(p, L"FormResize", L"main", g)});
    };

    std::vector<Call> calls = during([&] { f.showStatusBar(); });
    HWND bar = statusBarOf(window);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(IsWindowVisible(bar));
    EXPECT_EQ(GetDlgCtrlID(bar), 100);
    const int barHeight = windowHeight(bar);
    ASSERT_GT(barHeight, 0);
    Geometry now = geometryOf(window);
    // The window grows downwards by the bar's outer height: a bar of 22 pixels makes it 22 taller,
    // while its left edge, top edge and width stay.
    EXPECT_EQ(now.height, start.height + barHeight);
    EXPECT_EQ(now.width, start.width);
    EXPECT_EQ(now.left, start.left);
    EXPECT_EQ(now.top, start.top);
    EXPECT_SEQUENCE(calls, resized(now), "status bar shown");
    EXPECT_EQ(statusText(bar), L"");

    // The player sits above the bar.
    RECT barClient{}, player{};
    // The player's height is the form's client height less the bar's client height, not less its
    // outer height, so the bar is measured differently here than for the growth above.
    GetClientRect(bar, &barClient);
    GetWindowRect(f.playerWindow(), &player);
    EXPECT_EQ(player.bottom - player.top, now.clientHeight - (barClient.bottom - barClient.top));

    f.setStatusText(L"ready");
    EXPECT_EQ(statusText(bar), L"ready");

    calls = during([&] { f.hideStatusBar(); });
    EXPECT_EQ(statusBarOf(window), nullptr);
    now = geometryOf(window);
    EXPECT_EQ(now.height, start.height);
    EXPECT_SEQUENCE(calls, resized(now), "status bar hidden");
    // A second hide must not take the height off again; the empty list also rules out a sizing
    // that would end at the same height.
    EXPECT_SEQUENCE(during([&] { f.hideStatusBar(); }), {}, "hidden twice");

    calls = during([&] { f.showStatusBar(); });
    // The first bar was destroyed by the hide, so its handle is stale and the new bar has to be
    // looked up and measured afresh.
    bar = statusBarOf(window);
    ASSERT_NE(bar, nullptr);
    now = geometryOf(window);
    EXPECT_EQ(now.height, start.height + windowHeight(bar));
    EXPECT_SEQUENCE(calls, resized(now), "status bar shown again");
    // Shown while shown: no second bar, no second growth.
    EXPECT_SEQUENCE(during([&] { f.showStatusBar(); }), {}, "shown twice");
    EXPECT_EQ(geometryOf(window).height, start.height + windowHeight(bar));
}

TEST_F(FormMessages, SetAlphaClampsOnAnOrdinaryForm) {
    ASSERT_NO_FATAL_FAILURE(startForms({scenarioForm(L"main", 40, 30)}));
    forms::Form& f = form(0);
    HWND window = f.getWindow();
    EXPECT_EQ(f.getAlpha(), 255) << "before any alpha";
    const struct {
        const wchar_t* text;
        int alpha;
    } cases[] = {{L"300", 255}, {L"-20", 0}, {L"128", 128}, {L"abc", 0}};
    // The cases share one window, so each alpha replaces the one before. Out of range values go to
    // the nearer end (300 becomes 255, -20 becomes 0), and text without a number reads as 0, which
    // is fully transparent.
    for (const auto& c : cases) {
        SCOPED_TRACE(narrow(c.text));
        EXPECT_SEQUENCE(during([&] { f.setAlpha(c.text); }), {}, "setAlpha");
        EXPECT_EQ(f.getAlpha(), c.alpha);
        EXPECT_NE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED, 0) << "made layered";
        BYTE alpha = 0;
        DWORD flags = 0;
        // The form's own value is compared above and the system's here. The call fails on a window
        // that never had its layered attributes set, so success already shows that the alpha was
        // handed to the system.
        ASSERT_TRUE(GetLayeredWindowAttributes(window, nullptr, &alpha, &flags));
        EXPECT_EQ(alpha, c.alpha);
        EXPECT_NE(flags & LWA_ALPHA, 0u);
    }
}

// Hiding and showing move the activation; the focus events that brings are not compared.
TEST_F(FormMessages, SetVisibleHidesOnlyForTheExactTextFalse) {
    ASSERT_NO_FATAL_FAILURE(startForms({scenarioForm(L"main", 40, 30)}));
    forms::Form& f = form(0);
    HWND window = f.getWindow();
    for (const wchar_t* text : {L"FALSE", L"False", L"0", L"", L"true"}) {
        SCOPED_TRACE(narrow(text));
        // Every round hides the window first, so the second text has to bring it back. On a
        // visible window a text that was simply ignored would look the same as one that shows it.
        EXPECT_SEQUENCE(withoutFocusEvents(during([&] { f.setVisible(L"false"); })), {}, "setVisible false");
        EXPECT_FALSE(IsWindowVisible(window));
        EXPECT_FALSE(f.isVisible());
        EXPECT_SEQUENCE(withoutFocusEvents(during([&] { f.setVisible(text); })), {}, "setVisible other text");
        EXPECT_TRUE(IsWindowVisible(window));
        EXPECT_TRUE(f.isVisible());
    }
}

TEST_F(FormMessages, ShakeMovesOnlyForAPositiveCountAndEndsWhereItStarted) {
    ASSERT_NO_FATAL_FAILURE(startForms({scenarioForm(L"main", 40, 30)}));
    forms::Form& f = form(0);
    HWND window = f.getWindow();
    const std::wstring p = player(0);
    const Geometry start = geometryOf(window);
    // Offsets count from the starting position, not from the previous step: a count of 1 goes to
    // +2, then to -2, which is a move of 4 pixels, and then back to 0.
    auto at = [&](int dx, int dy) {
        Geometry g = start;
        g.left += dx, g.right += dx, g.top += dy, g.bottom += dy;
        return seq({edgeHits(p, g), repositionEvent(p, L"main", g.left, g.top)});
    };
    const struct {
        const wchar_t* count;
        std::vector<Call> expected;
    } cases[] = {
        {L"1", seq({at(2, 2), at(-2, -2), at(0, 0)})},
        {L"0", {}},
        {L"-3", {}},
        {L"abc", {}},
    };
    for (const auto& c : cases) {
        EXPECT_SEQUENCE(during([&] { f.shake(c.count); }), c.expected, "shake " + narrow(c.count));
        // Checked after every case because they all share one starting geometry; an offset left by
        // one shake would falsify the expectations of the next.
        const Geometry end = geometryOf(window);
        EXPECT_EQ(end.left, start.left);
        EXPECT_EQ(end.top, start.top);
        EXPECT_EQ(end.width, start.width);
        EXPECT_EQ(end.height, start.height);
    }
}

// The size a program asks the system for: the system may still hold a window at its minimum
// tracking size, so the request is what the form decides.
struct PositionRequest {
    HWND window = nullptr;
    bool seen = false;
    WINDOWPOS pos{};
};
// Global because a hook procedure is a plain callback with no parameter for the test's own data.
PositionRequest g_request;

// This kind of hook runs before the window procedure gets the message, so the structure still
// holds the requested size, before the system's default handling can raise it to the minimum.
LRESULT CALLBACK recordPositionRequest(int code, WPARAM wParam, LPARAM lParam) {
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && message->hwnd == g_request.window && message->message == WM_WINDOWPOSCHANGING &&
        !g_request.seen) {
        // Only the first request is kept, so later position changes cannot overwrite it. It is
        // copied because the pointer is valid only while the message is being sent.
        g_request.pos = *reinterpret_cast<const WINDOWPOS*>(message->lParam);
        g_request.seen = true;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(FormMessages, SetWidthAsksForTheWidthReadFromTheText) {
    ASSERT_NO_FATAL_FAILURE(startForms({scenarioForm(L"main", 40, 30)}));
    forms::Form& f = form(0);
    HWND window = f.getWindow();
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, recordPositionRequest, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    // Leading spaces are skipped and reading stops at the first character that is no digit, so "
    // 250px" gives 250; text that starts with no number gives 0.
    const struct {
        const wchar_t* text;
        int width;
    } cases[] = {{L"400", 400}, {L"abc", 0}, {L"  250px", 250}};
    for (const auto& c : cases) {
        SCOPED_TRACE(narrow(c.text));
        const Geometry before = geometryOf(window);
        // Clears the seen flag and the old position, so a case cannot pass on the request of the
        // one before.
        g_request = PositionRequest{window};
        f.setWidth(c.text);
        settle(100);
        ASSERT_TRUE(g_request.seen);
        EXPECT_EQ(g_request.pos.cx, c.width);
        // Only the width may differ: the height and the position are requested again as they were.
        EXPECT_EQ(g_request.pos.cy, before.height);
        EXPECT_EQ(g_request.pos.x, before.left);
        EXPECT_EQ(g_request.pos.y, before.top);
        const Geometry after = geometryOf(window);
        // A width of 0 may be raised to the system's minimum tracking width.
        if (c.width >= GetSystemMetrics(SM_CXMINTRACK)) EXPECT_EQ(after.width, c.width);
        else EXPECT_LE(after.width, GetSystemMetrics(SM_CXMINTRACK));
        EXPECT_EQ(after.height, before.height);
        // The form reports the width the window really has, which for a request of 0 can differ
        // from what was asked.
        EXPECT_EQ(f.getWidth(), after.width);
    }
    // The hook belongs to the thread, not to the window, so without this it would go on watching
    // the tests that follow.
    UnhookWindowsHookEx(hook);
}

}  // namespace
}  // namespace vyn::testing
