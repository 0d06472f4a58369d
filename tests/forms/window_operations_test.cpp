// Form operations whose effect is on the window itself: border styles, the title bar, the
// window state, modal display, and the screen-saver switches.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "bitmap_file.h"
#include "forms/form_layout.h"
#include "test_files.h"

namespace vyn::app {
namespace {

using vyn::testing::formDefinition;
using vyn::testing::pumpUntil;

class FormOperations : public vyn::testing::StartedApplication {
protected:
    // Position changes that a form window is asked for, seen through a subclass.
    static inline WNDPROC original = nullptr;
    // Copies, because the WINDOWPOS behind lParam is valid only while its message is handled. The
    // list is static and outlives a single test, so it is cleared before use.
    static inline std::vector<WINDOWPOS> changes;
    // A window procedure gets no pointer to the fixture, so it and the state it uses are static.
    // It records the request before the form's own procedure can alter it, then hands the message
    // on.
    static LRESULT CALLBACK watch(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        if (m == WM_WINDOWPOSCHANGING) changes.push_back(*reinterpret_cast<WINDOWPOS*>(lp));
        return CallWindowProcW(original, w, m, wp, lp);
    }

    // Names run main, child1, child2, so startWith(3) gives the main form and two children. The
    // reference returned is the main form's.
    forms::Form& startWith(int formCount) {
        payload::ProjectSettings settings;
        settings.applicationTitle = u"Operations";
        settings.forms.push_back(formDefinition(L"main", 9));
        for (int i = 1; i < formCount; ++i) settings.forms.push_back(formDefinition(L"child" + std::to_wstring(i), 9));
        EXPECT_TRUE(start(std::move(settings)));
        return *app_->forms().at(0);
    }
    static LONG_PTR style(HWND window) { return GetWindowLongPtrW(window, GWL_STYLE); }
    static LONG_PTR exStyle(HWND window) { return GetWindowLongPtrW(window, GWL_EXSTYLE); }
};

TEST_F(FormOperations, BorderStylesSetTheirBitsAndEveryTextTakesTheTopmostStateAway) {
    forms::Form& form = startWith(1);
    HWND window = form.getWindow();
    const struct {
        const wchar_t* text;
        bool toolWindow, thickFrame, border;
    } rows[] = {
        {L"sizeabletool", true, true, true},      {L"standard", false, false, true},
        {L"sizeablestandard", false, true, true}, {L"tool", true, false, true},
        {L"noborder", false, false, false},
    };
    // The rows run on one window without a reset, so each style must also clear what the one
    // before it set: "standard" follows "sizeabletool" and has to take the tool-window and
    // thick-frame bits away.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        form.setBorderStyle(row.text);
        EXPECT_EQ((exStyle(window) & WS_EX_TOOLWINDOW) != 0, row.toolWindow);
        EXPECT_EQ((style(window) & WS_THICKFRAME) != 0, row.thickFrame);
        EXPECT_EQ((style(window) & WS_BORDER) != 0, row.border);
    }
    form.setBorderStyle(L"dialog");
    EXPECT_EQ(style(window) & WS_DLGFRAME, WS_DLGFRAME);

    // Comparisons are exact; an unlisted text changes no bit but still asks the system to take
    // the topmost state away (seen as the position change it requests: this Wine keeps an owned
    // window topmost whatever it is asked, so the state itself cannot be checked here).
    changes.clear();
    // The subclass goes in after the earlier styles and comes out right after one call, so the
    // list holds only what "Tool" asked for.
    original = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&watch)));
    const LONG_PTR styleBefore = style(window);
    const LONG_PTR exBefore = exStyle(window);
    form.setBorderStyle(L"Tool");
    // Put back before the checks, because a failing ASSERT_EQ leaves the test at once and the
    // window would go on calling watch.
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    EXPECT_EQ(style(window), styleBefore);
    EXPECT_EQ(exStyle(window), exBefore);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].hwndInsertAfter, HWND_NOTOPMOST);
    // Every bit of 0x33 has to be set; the mask lets the other flags be anything.
    EXPECT_EQ(changes[0].flags & 0x33u, 0x33u);
}

TEST_F(FormOperations, OnlyTheExactTextFalseBringsTheTitleBarBack) {
    forms::Form& form = startWith(1);
    HWND window = form.getWindow();
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared; a test for
    // non-zero would accept a border alone.
    ASSERT_EQ(style(window) & WS_CAPTION, WS_CAPTION);
    for (const wchar_t* text : {L"true", L"1", L"", L"FALSE"}) {
        SCOPED_TRACE(text);
        // The title bar is brought back before each text, so that the hiding checked below is the
        // work of this text and not of the round before.
        form.setTitleBarHidden(L"false");
        ASSERT_EQ(style(window) & WS_CAPTION, WS_CAPTION);
        form.setTitleBarHidden(text);
        EXPECT_EQ(style(window) & WS_CAPTION, 0);
    }
    const RECT before = [&] {
        RECT r;
        GetWindowRect(window, &r);
        return r;
    }();
    form.setTitleBarHidden(L"false");
    EXPECT_EQ(style(window) & WS_CAPTION, WS_CAPTION);
    RECT after;
    GetWindowRect(window, &after);
    EXPECT_EQ(after.left, before.left);  // moved one pixel and back
    EXPECT_EQ(after.top, before.top);
}

TEST_F(FormOperations, WindowStateFollowsTheStyle) {
    forms::Form& form = startWith(1);
    EXPECT_EQ(form.getWindowState(), L"nor");
    ShowWindow(form.getWindow(), SW_MAXIMIZE);
    EXPECT_EQ(form.getWindowState(), L"max");
    // Maximised wins over minimised when both bits are there.
    SetWindowLongPtrW(form.getWindow(), GWL_STYLE, style(form.getWindow()) | WS_MINIMIZE);
    EXPECT_EQ(form.getWindowState(), L"max");
    // The bit set by hand is removed before ShowWindow is used again, so that the system works
    // from a window that is only maximised.
    SetWindowLongPtrW(form.getWindow(), GWL_STYLE, style(form.getWindow()) & ~static_cast<LONG_PTR>(WS_MINIMIZE));
    ShowWindow(form.getWindow(), SW_RESTORE);
    ShowWindow(form.getWindow(), SW_SHOWMINIMIZED);
    EXPECT_EQ(form.getWindowState(), L"min");
}

TEST_F(FormOperations, ShowModalDisablesTheOtherFormsUntilTheModalFormIsClosed) {
    startWith(3);
    forms::Form& main = *app_->forms()[0];
    forms::Form& modal = *app_->forms()[1];
    forms::Form& other = *app_->forms()[2];
    // A result left from earlier: the "ok" expected below can then only come from inside the modal
    // loop.
    app_->setModalResult(L"stale");
    modal.hide();

    // The movie of the modal form answers later, from inside the modal loop.
    struct During {
        HWND mainWindow, otherWindow;
        Application* app;
        forms::Form* modal;
        // Both start as true, so a timer that never got to look would fail the checks below.
        bool mainEnabled = true, otherEnabled = true;
    } during{main.getWindow(), other.getWindow(), app_.get(), &modal};
    // A timer procedure has no parameter for the caller's data, so it reaches `during` through
    // this pointer.
    static During* current = nullptr;
    current = &during;
    struct Answer {
        static void CALLBACK now(HWND, UINT, UINT_PTR id, DWORD) {
            // A timer repeats until it is killed; doing that first makes the answer come once.
            KillTimer(nullptr, id);
            current->mainEnabled = IsWindowEnabled(current->mainWindow) != FALSE;
            current->otherEnabled = IsWindowEnabled(current->otherWindow) != FALSE;
            // The result is set before the form is hidden, because hiding is what lets showModal
            // return, and it returns this result.
            current->app->setModalResult(L"ok");
            current->modal->hide();
        }
    };
    // Set before showModal, which does not return until the form is hidden. Without a window the
    // timer's messages go to this thread, and the procedure runs when the modal loop dispatches
    // one.
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, &Answer::now);
    ASSERT_NE(timer, 0u);
    const std::wstring result = modal.showModal();
    current = nullptr;

    EXPECT_EQ(result, L"ok");
    EXPECT_FALSE(during.mainEnabled);
    EXPECT_FALSE(during.otherEnabled);
    EXPECT_TRUE(IsWindowEnabled(main.getWindow()));
    EXPECT_TRUE(IsWindowEnabled(other.getWindow()));
    EXPECT_TRUE(IsWindowEnabled(modal.getWindow()));
}

TEST_F(FormOperations, ScreenSaverSwitchesEndTheApplicationOnlyWhenSet) {
    forms::Form& form = startWith(2);
    // The switch is set on the child, yet it is the main form that is asked whether it has closed:
    // one form's switch ends the whole application.
    forms::Form& child = *app_->forms()[1];
    HWND input = child.getPlayerWindow();

    // Switches off: keys and moves go to the movie and nothing ends.
    SendMessageW(input, WM_KEYDOWN, 'A', 0);
    SendMessageW(input, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
    SendMessageW(input, WM_MOUSEMOVE, 0, MAKELPARAM(40, 40));
    EXPECT_FALSE(form.mainFormIsClosed());

    // A move along one axis only does not end it; one in both directions does.
    child.setExitOnMouseMove(true);
    // The last move was to (40, 40), so both coordinates change here, yet nothing may end: the
    // first move after switching on is only a starting point.
    SendMessageW(input, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
    SendMessageW(input, WM_MOUSEMOVE, 0, MAKELPARAM(30, 10));
    EXPECT_FALSE(form.mainFormIsClosed());
    // Both coordinates now differ from the point before, by as little as 1 and 2.
    SendMessageW(input, WM_MOUSEMOVE, 0, MAKELPARAM(31, 12));
    EXPECT_TRUE(form.mainFormIsClosed());
}

TEST_F(FormOperations, ScreenSaverKeySwitchEndsOnAKey) {
    forms::Form& form = startWith(1);
    form.setExitOnKey(true);
    SendMessageW(form.getPlayerWindow(), WM_KEYDOWN, 'A', 0);
    EXPECT_TRUE(form.mainFormIsClosed());
}

TEST_F(FormOperations, ATransparentFormsPlayerCoversItsWindowAfterMovesAndResizes) {
    payload::ProjectSettings settings;
    payload::FormDefinition glass = formDefinition(L"glass", 9);
    glass.formKind = 3;
    settings.forms.push_back(glass);
    ASSERT_TRUE(start(std::move(settings)));
    forms::Form& form = *app_->forms().at(0);
    ASSERT_TRUE(form.transparent);
    auto rectOf = [](HWND w) {
        RECT r{};
        GetWindowRect(w, &r);
        return r;
    };
    const std::function<void()> changes[] = {
        [&] { form.setX(L"200"); },
        [&] { form.setWidth(L"500"); },
        [&] { form.setHeight(L"260"); },
    };
    // The changes add up on one form: x stays at 200 while the width and then the height change.
    for (const auto& change : changes) {
        change();
        const RECT window = rectOf(form.getWindow());
        const RECT player = rectOf(form.playerWindow());
        EXPECT_EQ(player.left, window.left);
        EXPECT_EQ(player.top, window.top);
        EXPECT_EQ(player.right, window.right);
        EXPECT_EQ(player.bottom, window.bottom);
    }
    // The comparisons above would also hold if both windows had stayed where they were; this shows
    // that the move took place and that the resizes kept it.
    EXPECT_EQ(rectOf(form.playerWindow()).left, 200);
}

// The bytes of a 24-bit bitmap file of a black square of the given size with a white square
// inside it, `border` pixels from every edge.
std::string squareBitmapFile(int size, int border) {
    using namespace vyn::testing::bmp;
    const std::vector<uint8_t> bytes =
        bitmapFile(paint(size, size,
                         [&](int x, int y) {
                             // With size 40 and border 5, white covers pixels 5 to 34 on both
                             // axes, a square of 30 by 30.
                             const bool inside = x >= border && x < size - border && y >= border && y < size - border;
                             return inside ? kWhite : kBlack;
                         }),
                   24);
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(FormOperations, ShapeFromAFileCutsTheWindowAndClearingKeepsThePicture) {
    forms::Form& form = startWith(1);
    HWND window = form.getWindow();
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    // GetTempPathW ends the folder with a backslash, so the name follows directly. The process id
    // keeps two runs at the same time from sharing the file.
    const std::wstring path = std::wstring(folder) + L"vyn-shape-" + std::to_wstring(GetCurrentProcessId()) + L".bmp";
    ASSERT_TRUE(vyn::testing::writeFile(path, squareBitmapFile(40, 5)));
    // GetWindowRgn copies into a region that must already exist, hence the empty one made first.
    // It returns ERROR when the window has no region, and the copy is the caller's to delete.
    auto regionBox = [&](RECT& box) {
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        const int kind = GetWindowRgn(window, region);
        GetRgnBox(region, &box);
        DeleteObject(region);
        return kind;
    };

    // A file that cannot be read changes nothing.
    form.setShapeFromFile(std::wstring(folder) + L"no-such-shape.bmp");
    RECT box{};
    EXPECT_EQ(regionBox(box), ERROR);
    EXPECT_EQ(form.getStyleFlags() & forms::kShaped, 0u);

    form.setShapeFromFileAt(path, 10, 20);
    ASSERT_EQ(regionBox(box), SIMPLEREGION);
    // The white square's 5 to 35 moved by (10, 20): 15 to 45 across and 25 to 55 down.
    EXPECT_EQ(box.left, 15);
    EXPECT_EQ(box.top, 25);
    EXPECT_EQ(box.right, 45);
    EXPECT_EQ(box.bottom, 55);
    EXPECT_NE(form.getStyleFlags() & forms::kShaped, 0u);
    EXPECT_NE(form.shapeBitmap(), nullptr);

    form.clearShape();
    EXPECT_EQ(regionBox(box), ERROR);
    EXPECT_EQ(form.getStyleFlags() & forms::kShaped, 0u);
    EXPECT_NE(form.shapeBitmap(), nullptr);

    // A file that is no bitmap lets the previous picture go and shapes nothing.
    ASSERT_TRUE(vyn::testing::writeFile(path, "not a bitmap"));
    form.setShapeFromFile(path);
    // The picture was still there after clearShape, so its absence here is the work of the failed
    // load.
    EXPECT_EQ(form.shapeBitmap(), nullptr);
    EXPECT_EQ(regionBox(box), ERROR);
    DeleteFileW(path.c_str());
}

}  // namespace
}  // namespace vyn::app
