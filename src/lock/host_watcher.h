// What shows the desktop again when the application that hid parts of it ends without saying so
// (killed, crashed). Keys need no such help: the input hooks end with their process. Hidden shell
// windows do not, so the library starts a small watcher process as soon as it hides the first
// one: the system's rundll32 running this same library's wlWatchHostW, which waits for the host
// process to end and then shows the windows the host had hidden. The host publishes that list in
// memory shared with the watcher; a host that restores the desktop itself ends its watcher.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "util/win32_owners.h"

namespace vyn::lock {

// The shared list: the host bumps `sequence` to an odd value before it changes the list and to
// an even one after, so that a watcher whose host was killed in the middle can tell.
struct WatchedWindows {
    static constexpr uint32_t kCapacity = 64;
    volatile LONG sequence;
    uint32_t count;
    uint64_t windows[kCapacity];
};

class HostWatcher {
public:
    explicit HostWatcher(HMODULE library) : library_(library) {}
    // The watcher process outlives this object on purpose: only stop() ends it.
    ~HostWatcher() = default;
    HostWatcher(const HostWatcher&) = delete;
    HostWatcher& operator=(const HostWatcher&) = delete;

    // Publishes the windows to show if the host ends now, and starts the watcher when windows
    // are hidden and none runs. False when no watcher could be started (the library still
    // works; only a killed host leaves its windows hidden then).
    bool publish(const std::vector<HWND>& hidden);
    // Ends the watcher and waits until it is gone, so that the library file is free again.
    void stop();
    bool running() const;

private:
    bool start();

    HMODULE library_;
    util::OwnedHandle mapping_;
    std::wstring mappingName_;
    WatchedWindows* shared_ = nullptr;  // a view of mapping_, kept for the process's life
    util::OwnedHandle process_;
};

// The watcher's side: the text after the entry point's name, "<host process id> <mapping name>".
void watchHost(const wchar_t* commandLine);

}  // namespace vyn::lock
