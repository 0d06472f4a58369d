#include "lock/host_watcher.h"

#include <cwchar>
#include <string>

#include "lock/desktop_items.h"

namespace vyn::lock {
namespace {

constexpr DWORD kStopWaitMs = 5000;
// How long a new watcher may take to hold its host and its list. Under Wine a process starts in a
// few hundred milliseconds; on Windows in a few dozen.
constexpr DWORD kReadyWaitMs = 5000;
// The name rundll32 is given; it calls the export of this name with a W appended (wlWatchHostW)
// and passes it the rest of its command line as UTF-16.
constexpr wchar_t kEntryName[] = L"wlWatchHost";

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

bool isBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

struct WatchOrder {
    DWORD hostId = 0;
    std::wstring listName;
};

// "<host process id> <list name>": a decimal id other than 0, blanks, a name of the host's own
// (watchedWindowsNamePrefix) without blanks, and nothing after it but blanks.
bool parseOrder(const wchar_t* text, WatchOrder& order) {
    if (!text) return false;
    while (isBlank(*text)) ++text;
    uint64_t id = 0;
    const wchar_t* digits = text;
    for (; *text >= L'0' && *text <= L'9'; ++text) {
        id = id * 10 + static_cast<uint64_t>(*text - L'0');
        if (id > 0xFFFFFFFFu) return false;
    }
    if (text == digits || id == 0 || !isBlank(*text)) return false;
    while (isBlank(*text)) ++text;
    const wchar_t* name = text;
    while (*text && !isBlank(*text)) ++text;
    std::wstring listName(name, text);
    while (isBlank(*text)) ++text;
    if (*text) return false;
    const std::wstring prefix = watchedWindowsNamePrefix(static_cast<DWORD>(id));
    if (listName.size() <= prefix.size() || listName.compare(0, prefix.size(), prefix) != 0) return false;
    order.hostId = static_cast<DWORD>(id);
    order.listName = std::move(listName);
    return true;
}

class MappedView {
public:
    explicit MappedView(const void* view) : view_(view) {}
    ~MappedView() {
        if (view_) UnmapViewOfFile(view_);
    }
    MappedView(const MappedView&) = delete;
    MappedView& operator=(const MappedView&) = delete;

private:
    const void* view_;
};

}  // namespace

HostWatcher::HostWatcher(HMODULE library) : library_(library) {
    // A name no one else can know beforehand; one that exists already is someone else's.
    wchar_t suffix[64];
    swprintf(suffix, 64, L"%lu-%p", GetTickCount(), static_cast<void*>(this));
    const std::wstring name = watchedWindowsNamePrefix(GetCurrentProcessId()) + suffix;
    mapping_.reset(
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(WatchedWindows), name.c_str()));
    if (mapping_ && GetLastError() == ERROR_ALREADY_EXISTS) mapping_.reset();
    if (!mapping_) return;
    shared_ = static_cast<WatchedWindows*>(MapViewOfFile(mapping_.get(), FILE_MAP_WRITE, 0, 0, 0));
    if (!shared_) {
        mapping_.reset();
        return;
    }
    mappingName_ = name;
    ready_.reset(CreateEventW(nullptr, TRUE, FALSE, readyEventName(name).c_str()));
    if (ready_ && GetLastError() == ERROR_ALREADY_EXISTS) ready_.reset();
}

bool HostWatcher::running() const { return process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }

bool HostWatcher::publish(const std::vector<HWND>& hidden) {
    if (!shared_) return false;
    shared_->write(hidden);
    return true;
}

bool HostWatcher::standBy() {
    if (running()) return true;
    process_.reset();
    if (!shared_) return false;
    if (ready_) ResetEvent(ready_.get());
    const std::wstring folder = systemDirectory();
    const std::wstring library = libraryPath(library_);
    if (folder.empty() || library.empty()) return false;
    // The system folder of the host's own bitness: a 32-bit host on 64-bit Windows is redirected
    // to the 32-bit rundll32, which can load this library.
    const std::wstring program = folder + L"\\rundll32.exe";
    std::wstring command = L"\"" + program + L"\" \"" + library + L"\"," + kEntryName + L" " +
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
    // Until the watcher holds the host and the list, a host that ends would take its list with it
    // and leave the watcher nothing to show: the caller returns once it does.
    if (!ready_) return true;
    const HANDLE waits[] = {ready_.get(), process_.get()};
    return WaitForMultipleObjects(2, waits, FALSE, kReadyWaitMs) == WAIT_OBJECT_0;
}

void HostWatcher::stop() {
    if (!process_) return;
    TerminateProcess(process_.get(), 0);
    WaitForSingleObject(process_.get(), kStopWaitMs);
    process_.reset();
}

void watchHost(const wchar_t* commandLine) {
    WatchOrder order;
    if (!parseOrder(commandLine, order) || order.hostId == GetCurrentProcessId()) return;

    util::OwnedHandle mapping(OpenFileMappingW(FILE_MAP_READ, FALSE, order.listName.c_str()));
    if (!mapping) return;
    const auto* shared = static_cast<const WatchedWindows*>(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0));
    MappedView view(shared);
    MEMORY_BASIC_INFORMATION region = {};
    if (!shared || !VirtualQuery(shared, &region, sizeof region) || region.RegionSize < sizeof(WatchedWindows)) return;

    util::OwnedHandle host(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, order.hostId));
    if (!host) return;
    // The host made this watcher, so it began before it. A process of that id begun later is
    // another one: the host is gone already, and a host that could not be watched is not acted on.
    const uint64_t hostStarted = creationTime(host.get());
    if (hostStarted == 0 || hostStarted > creationTime(GetCurrentProcess())) return;
    if (util::OwnedHandle ready{OpenEventW(EVENT_MODIFY_STATE, FALSE, readyEventName(order.listName).c_str())})
        SetEvent(ready.get());
    if (WaitForSingleObject(host.get(), INFINITE) != WAIT_OBJECT_0) return;
    for (HWND window : shared->read())
        if (IsWindow(window)) showWindow(window);
}

}  // namespace vyn::lock
