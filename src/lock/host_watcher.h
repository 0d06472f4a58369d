// What shows the desktop again when the application that hid parts of it ends without saying so
// (killed, crashed). Keys need no such help: the input hooks end with their process. Hidden shell
// windows do not, so the library starts a small watcher process as soon as an item is switched
// off: the system's rundll32 running this same library's wlWatchHostW, which waits for the host
// process to end and then shows the windows the host had hidden. The host publishes that list in
// memory shared with the watcher; a host that restores the desktop itself ends its watcher.
//
// rundll32 is told the entry "wlWatchHost": it looks for that name with a W appended first and
// passes the command line as UTF-16 only to such an entry. Named with its W, the entry would be
// found only by rundll32's fallback and handed single-byte text.
//
// A watcher does nothing unless it can read its command line, open its host and open the host's
// list: it shows only what the host said it hid, never whatever happens to be hidden.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "util/win32_owners.h"

namespace vyn::lock {

// The shared list, in two copies: the host fills the one that is not current and then makes it
// current, so that a host killed in the middle of a change leaves a whole list behind (the one
// before the change). The layout is the same in 32-bit and 64-bit builds.
struct WatchedWindows {
    static constexpr uint32_t kCapacity = 64;
    struct List {
        uint32_t count;
        uint32_t unused;
        uint64_t windows[kCapacity];
    };
    volatile LONG current;  // 0 or 1: the list that is whole
    uint32_t unused;
    List lists[2];

    // The host's side; one writer at a time. Windows past the capacity are left out.
    void write(const std::vector<HWND>& hidden) {
        const LONG next = current == 0 ? 1 : 0;
        List& list = lists[next];
        list.count = 0;
        for (HWND window : hidden) {
            if (list.count == kCapacity) break;
            list.windows[list.count++] = reinterpret_cast<uintptr_t>(window);
        }
        InterlockedExchange(&current, next);
    }

    // The watcher's side, once the host is gone; nothing from a list that is not whole.
    std::vector<HWND> read() const {
        std::vector<HWND> windows;
        const LONG index = current;
        if (index != 0 && index != 1) return windows;
        const List& list = lists[index];
        if (list.count > kCapacity) return windows;
        for (uint32_t i = 0; i < list.count; ++i)
            windows.push_back(reinterpret_cast<HWND>(static_cast<uintptr_t>(list.windows[i])));
        return windows;
    }
};
static_assert(sizeof(WatchedWindows::List) == 8 + 8 * WatchedWindows::kCapacity, "same layout in every build");
static_assert(sizeof(WatchedWindows) == 8 + 2 * sizeof(WatchedWindows::List), "same layout in every build");

// Every name of a host's shared list begins with this: the watcher opens no list of another process.
inline std::wstring watchedWindowsNamePrefix(DWORD hostId) {
    return L"Local\\vyn-lock-" + std::to_wstring(hostId) + L"-";
}

// The event a watcher sets once it holds its host and the list of that name.
inline std::wstring readyEventName(const std::wstring& listName) { return listName + L"-ready"; }

// The host's side. Not thread-safe: its owner guards publish() with the lock of its items, and
// makes the other calls from its exports only, one at a time.
class HostWatcher {
public:
    // Makes the shared list (nothing is hidden yet); when that fails, the library works without
    // a watcher.
    explicit HostWatcher(HMODULE library);
    // The watcher process outlives this object on purpose: only stop() ends it.
    ~HostWatcher() = default;
    HostWatcher(const HostWatcher&) = delete;
    HostWatcher& operator=(const HostWatcher&) = delete;

    // Publishes the windows to show if the host ends now. Writes memory only, so that the
    // library's hook thread may call it; false when there is no shared list.
    bool publish(const std::vector<HWND>& hidden);
    // Starts the watcher unless one runs, and waits until it holds the host and the list (a few
    // hundred milliseconds at most): never on the thread that serves the input hooks, which must
    // answer each key at once. False when none could be started or it did not come up (the
    // library still works; only a killed host leaves its windows hidden then).
    bool standBy();
    // Ends the watcher and waits until it is gone, so that the library file is free again.
    void stop();
    bool running() const;

private:
    HMODULE library_;
    util::OwnedHandle mapping_;
    std::wstring mappingName_;
    WatchedWindows* shared_ = nullptr;  // a view of mapping_, kept for the process's life
    util::OwnedHandle ready_;           // set by a new watcher once it holds the host and the list
    util::OwnedHandle process_;
};

// The watcher's side: the text after the entry point's name, "<host process id> <list name>".
// Returns when the host has ended and its windows are shown, or at once when the text, the host
// or the list is not what it must be.
void watchHost(const wchar_t* commandLine);

}  // namespace vyn::lock
