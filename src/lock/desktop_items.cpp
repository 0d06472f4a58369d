/*
 * Finds the shell's windows by class name and keeps a record of which ones were hidden for which
 * item, so that exactly those can be shown again. Each call to itemWindows searches afresh,
 * through EnumWindows for top-level windows and FindWindowExW for direct children. hideVisible
 * feeds the result into an item's entry, and setHidden and reapply both go through it. The entries
 * in items_ are the only state, and an entry's presence alone means that its item is to stay
 * hidden.
 */
#include "lock/desktop_items.h"

#include <algorithm>
#include <cwchar>

#include "lock/lock_values.h"

namespace vyn::lock {
namespace {

bool hasClass(HWND window, const wchar_t* name) {
    // Every class name looked for here is far shorter than 64 characters, so a longer name cut to
    // fit the buffer cannot match by accident. A failed call returns 0 and counts as no match.
    wchar_t buffer[64] = {};
    return GetClassNameW(window, buffer, 64) > 0 && std::wcscmp(buffer, name) == 0;
}

struct Search {
    std::vector<HWND> found;
    const wchar_t* const* classes;
    size_t classCount;
    DWORD thread;  // top-level windows of this thread only, unless 0
};

// Returning TRUE keeps EnumWindows going, for skipped windows too; FALSE would end the search at
// the first one.
BOOL CALLBACK collect(HWND window, LPARAM lParam) {
    auto* search = reinterpret_cast<Search*>(lParam);
    if (search->thread && GetWindowThreadProcessId(window, nullptr) != search->thread) return TRUE;
    for (size_t i = 0; i < search->classCount; ++i) {
        if (hasClass(window, search->classes[i])) {
            search->found.push_back(window);
            break;
        }
    }
    return TRUE;
}

template <size_t N>
std::vector<HWND> topLevel(const wchar_t* const (&classes)[N], DWORD thread = 0) {
    // The search can live on the stack because EnumWindows returns only after its last callback.
    Search search{{}, classes, N, thread};
    EnumWindows(collect, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Direct children only: a "Button" deeper in the taskbar (the notification area's) is not the
// start button.
template <size_t N>
std::vector<HWND> directChildren(HWND parent, const wchar_t* const (&classes)[N]) {
    // The parent must not be null: FindWindowExW would then walk the top-level windows instead.
    std::vector<HWND> found;
    for (HWND child = FindWindowExW(parent, nullptr, nullptr, nullptr); child;
         child = FindWindowExW(parent, child, nullptr, nullptr)) {
        for (const wchar_t* name : classes) {
            if (hasClass(child, name)) {
                found.push_back(child);
                break;
            }
        }
    }
    return found;
}

constexpr const wchar_t* kTaskbarClasses[] = {L"Shell_TrayWnd", L"Shell_SecondaryTrayWnd"};
constexpr const wchar_t* kStartButtonClasses[] = {L"Start", L"Button"};
constexpr const wchar_t* kTopLevelStartButtonClasses[] = {L"Button"};
constexpr const wchar_t* kWorkerClasses[] = {L"WorkerW"};
constexpr const wchar_t* kDesktopViewClasses[] = {L"SHELLDLL_DefView"};
constexpr const wchar_t* kIconViewClasses[] = {L"SysListView32"};

// The shell's view of the desktop: inside "Progman", or inside a "WorkerW" once the shell has
// moved it there (a wallpaper slide show does).
std::vector<HWND> desktopViewHolders() {
    std::vector<HWND> holders;
    // Progman is taken even when the view has moved to a WorkerW, whereas a WorkerW counts only if
    // it holds the view, since the shell has others.
    if (HWND progman = FindWindowW(L"Progman", nullptr)) holders.push_back(progman);
    for (HWND worker : topLevel(kWorkerClasses))
        if (!directChildren(worker, kDesktopViewClasses).empty()) holders.push_back(worker);
    return holders;
}

}  // namespace

bool isKnownItem(UINT item) {
    return item == VYN_LOCK_ITEM_DESKTOP || item == VYN_LOCK_ITEM_START_BUTTON || item == VYN_LOCK_ITEM_TASKBAR ||
           item == kItemDesktopIcons;
}

std::vector<HWND> itemWindows(UINT item) {
    std::vector<HWND> windows;
    switch (item) {
        case VYN_LOCK_ITEM_TASKBAR:
            windows = topLevel(kTaskbarClasses);
            break;
        case VYN_LOCK_ITEM_START_BUTTON: {
            const std::vector<HWND> taskbars = topLevel(kTaskbarClasses);
            for (HWND taskbar : taskbars)
                for (HWND button : directChildren(taskbar, kStartButtonClasses)) windows.push_back(button);
            // A start button of its own above the taskbar, made by the taskbar's thread.
            if (HWND primary = FindWindowW(L"Shell_TrayWnd", nullptr)) {
                // "Button" is a class that any program may use for a top-level window, so the
                // thread narrows the search to the shell's own.
                const DWORD thread = GetWindowThreadProcessId(primary, nullptr);
                for (HWND button : topLevel(kTopLevelStartButtonClasses, thread)) windows.push_back(button);
            }
            break;
        }
        case VYN_LOCK_ITEM_DESKTOP:
            windows = desktopViewHolders();
            break;
        case kItemDesktopIcons:
            for (HWND holder : desktopViewHolders())
                for (HWND view : directChildren(holder, kDesktopViewClasses))
                    for (HWND icons : directChildren(view, kIconViewClasses)) windows.push_back(icons);
            break;
        default:
            break;
    }
    return windows;
}

// IsWindowVisible would also test the parents, and hideVisible would then skip the start button of
// a hidden taskbar.
bool hasVisibleStyle(HWND window) { return (GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE) != 0; }

void hideWindow(HWND window) { ShowWindowAsync(window, SW_HIDE); }

void showWindow(HWND window) { ShowWindowAsync(window, SW_SHOWNA); }

bool DesktopItems::hideVisible(Item& entry) {
    bool added = false;
    for (HWND window : itemWindows(entry.item)) {
        // A window that was already hidden is not recorded, so showing the item later does not
        // reveal what the shell itself keeps hidden.
        if (!hasVisibleStyle(window)) continue;
        hideWindow(window);
        // A recorded window that became visible again is hidden again but not added twice, and
        // does not count as added.
        if (std::find(entry.windows.begin(), entry.windows.end(), window) == entry.windows.end()) {
            entry.windows.push_back(window);
            added = true;
        }
    }
    return added;
}

bool DesktopItems::setHidden(UINT item, bool hidden) {
    if (!isKnownItem(item)) return false;
    auto found = std::find_if(items_.begin(), items_.end(), [item](const Item& e) { return e.item == item; });
    if (hidden) {
        // The entry is made even when no window is found now, so that reapply can catch windows
        // the shell creates later.
        if (found == items_.end()) found = items_.insert(items_.end(), Item{item, {}});
        hideVisible(*found);
        return true;
    }
    if (found == items_.end()) return true;
    for (HWND window : found->windows)
        if (IsWindow(window)) showWindow(window);
    // The entry must go before reapply runs, which would otherwise hide the same windows again.
    items_.erase(found);
    // A shell may show the children of a window it shows (the start button with its taskbar):
    // what stays hidden is hidden again at once rather than on the next round.
    reapply();
    return true;
}

bool DesktopItems::isHidden(UINT item) const {
    return std::any_of(items_.begin(), items_.end(), [item](const Item& e) { return e.item == item; });
}

// Tells of items, not windows: true even if a hidden item has no window at present.
bool DesktopItems::anyHidden() const { return !items_.empty(); }

bool DesktopItems::reapply() {
    bool added = false;
    // hideVisible stands left of the || so that it runs for every entry; the other way round, the
    // first entry that added a window would stop the later ones from being hidden.
    for (Item& entry : items_) added = hideVisible(entry) || added;
    return added;
}

void DesktopItems::showAll() {
    for (HWND window : hiddenWindows())
        if (IsWindow(window)) showWindow(window);
    items_.clear();
}

std::vector<HWND> DesktopItems::hiddenWindows() const {
    std::vector<HWND> windows;
    for (const Item& entry : items_)
        for (HWND window : entry.windows)
            if (std::find(windows.begin(), windows.end(), window) == windows.end()) windows.push_back(window);
    return windows;
}

}  // namespace vyn::lock
