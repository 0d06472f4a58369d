// Driving the menus of a started application from a test: what a pop-up shows, and steps run
// inside a menu's modal loop (a menu that is open blocks the thread that opened it, so whatever
// the test wants to see or do while it is open runs from a timer of that thread).
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vyn::testing {

// The items a pop-up shows, in order: the caption with " (grey)" and " (checked)" as they apply,
// "---" for a separator.
inline std::vector<std::wstring> shownItems(HMENU popup) {
    std::vector<std::wstring> items;
    const int count = GetMenuItemCount(popup);
    for (int i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        MENUITEMINFOW info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = 256;
        if (!GetMenuItemInfoW(popup, static_cast<UINT>(i), TRUE, &info)) {
            items.push_back(L"?");
            continue;
        }
        if (info.fType & MFT_SEPARATOR) {
            items.push_back(L"---");
            continue;
        }
        std::wstring item = text;
        if (info.fState & MFS_GRAYED) item += L" (grey)";
        if (info.fState & MFS_CHECKED) item += L" (checked)";
        items.push_back(item);
    }
    return items;
}

// The open pop-up menu window, if one is shown.
inline HWND openMenuWindow() {
    HWND window = FindWindowW(L"#32768", nullptr);
    return window && IsWindowVisible(window) ? window : nullptr;
}

namespace detail {
inline std::function<void()>& menuLoopStep() {
    static std::function<void()> step;
    return step;
}
inline UINT_PTR& menuLoopTimer() {
    static UINT_PTR timer = 0;
    return timer;
}
inline UINT_PTR& menuLoopGuard() {
    static UINT_PTR timer = 0;
    return timer;
}
inline void CALLBACK menuLoopTick(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    if (id == menuLoopGuard()) {
        // The step did not close the menu: it is closed so that the test goes on.
        menuLoopGuard() = 0;
        EndMenu();
        return;
    }
    menuLoopTimer() = 0;
    std::function<void()> step = std::move(menuLoopStep());
    menuLoopStep() = nullptr;
    if (step) step();
}
}  // namespace detail

// Runs `open`, which opens a menu and returns when the menu has closed; once the menu has been
// shown for a moment, `inside` runs within its modal loop (to look at it, to take a picture, to
// choose an item with keys or to close it). Whatever `inside` leaves open is closed after five
// seconds. True when `inside` ran, that is when a menu loop ran at all.
inline bool whileMenuOpen(const std::function<void()>& open, std::function<void()> inside) {
    bool ran = false;
    detail::menuLoopStep() = [&ran, inside = std::move(inside)] {
        ran = true;
        inside();
    };
    detail::menuLoopTimer() = SetTimer(nullptr, 0, 400, detail::menuLoopTick);
    detail::menuLoopGuard() = SetTimer(nullptr, 0, 5000, detail::menuLoopTick);
    open();
    if (detail::menuLoopTimer()) KillTimer(nullptr, std::exchange(detail::menuLoopTimer(), 0));
    if (detail::menuLoopGuard()) KillTimer(nullptr, std::exchange(detail::menuLoopGuard(), 0));
    detail::menuLoopStep() = nullptr;
    return ran;
}

// Chooses the item at this position of the open pop-up with the keyboard, as a user would: the
// arrow down to it (separators are passed over), then Enter.
inline void chooseWithKeys(int downPresses) {
    HWND menu = openMenuWindow();
    for (int i = 0; i < downPresses; ++i) PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
}

}  // namespace vyn::testing
