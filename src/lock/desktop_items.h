// The desktop elements that the locking library hides: the taskbars (the primary one and one per
// further screen), the start button, the desktop and its icons. They are windows of the shell's
// process, found by their class each time they are needed, because the shell makes them anew
// whenever it restarts or a screen is added.
#pragma once

#include <windows.h>

#include <vector>

namespace vyn::lock {

// The icon view of the desktop, hidden apart from the desktop itself (wlDisableDesktopIcon).
inline constexpr UINT kItemDesktopIcons = 0x100;

// True for the items the library knows (VYN_LOCK_ITEM_... and kItemDesktopIcons).
bool isKnownItem(UINT item);

// The windows that make up an item now, hidden ones included:
// - taskbar: every "Shell_TrayWnd" and "Shell_SecondaryTrayWnd";
// - start button: the "Start" and "Button" children of the taskbars, and a start button that is
//   a top-level "Button" window of the taskbar's own thread;
// - desktop: "Progman" and the "WorkerW" window that holds the desktop's view;
// - desktop icons: the list view inside the desktop's view.
std::vector<HWND> itemWindows(UINT item);

// Whether the window's own visible style is set. A child of a hidden taskbar keeps it, so that
// hiding the start button is not forgotten when the taskbar alone is shown again.
bool hasVisibleStyle(HWND window);

// Hides or shows a window of the shell without waiting for the shell (a hung shell must not hang
// the application); showing never activates.
void hideWindow(HWND window);
void showWindow(HWND window);

// The items one process has hidden, and the windows it hid for them. Not thread-safe: its owner
// guards it.
class DesktopItems {
public:
    // Hides the item's windows (false for an unknown item), or shows again the windows hidden for it.
    bool setHidden(UINT item, bool hidden);
    bool isHidden(UINT item) const;
    bool anyHidden() const;
    // Hides the windows of hidden items that have appeared since, or were shown by someone else.
    // True when a window was added to those hidden.
    bool reapply();
    // Shows every window hidden by this object and forgets the items.
    void showAll();
    // Every window hidden by this object now.
    std::vector<HWND> hiddenWindows() const;

private:
    struct Item {
        UINT item;
        std::vector<HWND> windows;  // the windows hidden for it, each once
    };
    // Hides the windows of the item that are visible now; true when one was added.
    static bool hideVisible(Item& entry);

    std::vector<Item> items_;
};

}  // namespace vyn::lock
