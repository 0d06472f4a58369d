#include "lock/host_watcher.h"

#include <cwchar>
#include <string>

#include "lock/desktop_items.h"
#include "lock/lock_values.h"

namespace vyn::lock {
namespace {

constexpr DWORD kStopWaitMs = 5000;

std::wstring systemDirectory() {
    wchar_t buffer[MAX_PATH];
    const UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
    return length && length < MAX_PATH ? std::wstring(buffer, length) : std::wstring();
}

std::wstring libraryPath(HMODULE library) {
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(library, &path[0], static_cast<DWORD>(path.size()));
    if (length == 0 || length >= path.size()) return std::wstring();
    path.resize(length);
    return path;
}

uint64_t creationTime(HANDLE process) {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    return (uint64_t(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

// The windows to show when the host is gone: its own list when it was left whole, else every
// window of the items that the library hides and that is hidden now.
std::vector<HWND> windowsToShow(const WatchedWindows* shared) {
    std::vector<HWND> windows;
    if (shared && (shared->sequence & 1) == 0 && shared->count <= WatchedWindows::kCapacity) {
        for (uint32_t i = 0; i < shared->count; ++i)
            windows.push_back(reinterpret_cast<HWND>(static_cast<uintptr_t>(shared->windows[i])));
        return windows;
    }
    for (UINT item : {VYN_LOCK_ITEM_TASKBAR, VYN_LOCK_ITEM_START_BUTTON, VYN_LOCK_ITEM_DESKTOP, kItemDesktopIcons})
        for (HWND window : itemWindows(item))
            if (!hasVisibleStyle(window)) windows.push_back(window);
    return windows;
}

}  // namespace

bool HostWatcher::running() const { return process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }

bool HostWatcher::publish(const std::vector<HWND>& hidden) {
    if (!shared_) {
        // A name no one else can know beforehand; one that exists already is someone else's.
        wchar_t name[96];
        swprintf(name, 96, L"Local\\vyn-lock-%lu-%lu-%p", GetCurrentProcessId(), GetTickCount(),
                 static_cast<void*>(this));
        mapping_.reset(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(WatchedWindows), name));
        if (mapping_ && GetLastError() == ERROR_ALREADY_EXISTS) mapping_.reset();
        if (!mapping_) return false;
        shared_ = static_cast<WatchedWindows*>(MapViewOfFile(mapping_.get(), FILE_MAP_WRITE, 0, 0, 0));
        if (!shared_) {
            mapping_.reset();
            return false;
        }
        mappingName_ = name;
    }
    InterlockedIncrement(&shared_->sequence);
    shared_->count = 0;
    for (HWND window : hidden) {
        if (shared_->count == WatchedWindows::kCapacity) break;
        shared_->windows[shared_->count++] = reinterpret_cast<uintptr_t>(window);
    }
    InterlockedIncrement(&shared_->sequence);
    if (hidden.empty() || running()) return true;
    return start();
}

bool HostWatcher::start() {
    process_.reset();
    const std::wstring folder = systemDirectory();
    const std::wstring library = libraryPath(library_);
    if (folder.empty() || library.empty()) return false;
    const std::wstring program = folder + L"\\rundll32.exe";
    std::wstring command = L"\"" + program + L"\" \"" + library + L"\",wlWatchHostW " +
                           std::to_wstring(GetCurrentProcessId()) + L" " + mappingName_;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    // Started in the system folder: a process's current folder cannot be removed, and the
    // library's own folder is removed when the application ends.
    if (!CreateProcessW(program.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        &info)) {
        OutputDebugStringW(L"locking library: the watcher that restores the desktop after a crash did not start\n");
        return false;
    }
    CloseHandle(info.hThread);
    process_.reset(info.hProcess);
    return true;
}

void HostWatcher::stop() {
    if (!process_) return;
    TerminateProcess(process_.get(), 0);
    WaitForSingleObject(process_.get(), kStopWaitMs);
    process_.reset();
}

void watchHost(const wchar_t* commandLine) {
    if (!commandLine) return;
    wchar_t* rest = nullptr;
    const DWORD hostId = std::wcstoul(commandLine, &rest, 10);
    while (rest && (*rest == L' ' || *rest == L'\t')) ++rest;
    std::wstring name = rest ? rest : L"";
    while (!name.empty() && (name.back() == L' ' || name.back() == L'\t')) name.pop_back();

    util::OwnedHandle mapping(name.empty() ? nullptr : OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str()));
    const auto* shared =
        mapping ? static_cast<const WatchedWindows*>(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0)) : nullptr;
    util::OwnedHandle host(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, hostId));
    // A process of that id made after this watcher is another one: the host ended before the
    // watcher could open it.
    if (host && creationTime(host.get()) <= creationTime(GetCurrentProcess()))
        WaitForSingleObject(host.get(), INFINITE);
    for (HWND window : windowsToShow(shared))
        if (IsWindow(window)) showWindow(window);
    if (shared) UnmapViewOfFile(shared);
}

}  // namespace vyn::lock
