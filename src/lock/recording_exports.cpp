// The locking library's test build: the same exports, each of which writes one line naming
// itself and its arguments and acts on nothing, so that a test sees exactly what a host passed.
// It also plays a system where a replaceable login screen can still be installed (wlInstallGina
// installs it, wlIsGinaInstalled then says so, wlUninstallGina removes it), because the callers'
// rules around it can be seen no other way.
//
// The lines go to the file named by the environment variable VYN_LOCK_RECORD (appended, one line
// per call, UTF-8), or to the debugger output when it is not set. wlInstallGina also records the
// current directory at the time of the call. With VYN_LOCK_REFUSE_LOAD set to 1 the library
// refuses to be loaded, as a damaged one would.
#include <windows.h>

#include <cstdarg>
#include <cwchar>
#include <set>
#include <string>

#include "lock/key_rules.h"
#include "lock/lock_exports.h"

#define VYN_DECLARE_EXPORT(name, result, parameters) extern "C" result WINAPI name parameters;
VYN_LOCK_EXPORTS(VYN_DECLARE_EXPORT)
#undef VYN_DECLARE_EXPORT

namespace {

SRWLOCK guard = SRWLOCK_INIT;
vyn::lock::KeyTable keys;
std::set<UINT> items;
bool loginScreenInstalled = false;

std::string utf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size : 0, '\0');
    if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], size, nullptr, nullptr);
    return out;
}

// Writes one line "name arguments...". Lines of calls from several threads never mix: each is
// one append.
void record(const wchar_t* format, ...) {
    wchar_t line[1024];
    va_list arguments;
    va_start(arguments, format);
    vswprintf(line, 1022, format, arguments);
    va_end(arguments);
    std::wstring text = std::wstring(line) + L"\n";
    wchar_t path[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"VYN_LOCK_RECORD", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        OutputDebugStringW((L"locking library: " + text).c_str());
        return;
    }
    HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    const std::string bytes = utf8(text);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

unsigned long long handleValue(const void* handle) { return reinterpret_cast<uintptr_t>(handle); }

std::wstring currentDirectory() {
    std::wstring directory(GetCurrentDirectoryW(0, nullptr), L'\0');
    const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(directory.size()), &directory[0]);
    directory.resize(length < directory.size() ? length : 0);
    return directory;
}

class Hold {
public:
    Hold() { AcquireSRWLockExclusive(&guard); }
    ~Hold() { ReleaseSRWLockExclusive(&guard); }
};

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    wchar_t refuse[4] = {};
    return !(GetEnvironmentVariableW(L"VYN_LOCK_REFUSE_LOAD", refuse, 4) == 1 && refuse[0] == L'1');
}

extern "C" DWORD WINAPI wlVersion(void) {
    record(L"wlVersion");
    return VYN_LOCK_VERSION;
}

extern "C" BOOL WINAPI wlDisableKey(HWND window, UINT key, UINT modifiers, BOOL disable) {
    record(L"wlDisableKey 0x%llx %u %u %d", handleValue(window), key, modifiers, disable);
    Hold hold;
    return keys.set(key, modifiers, reinterpret_cast<uintptr_t>(window), disable != FALSE);
}

extern "C" BOOL WINAPI wlIsKeyDisabled(UINT key, UINT modifiers) {
    record(L"wlIsKeyDisabled %u %u", key, modifiers);
    Hold hold;
    return keys.isBlocked(key, modifiers);
}

extern "C" BOOL WINAPI wlGetDisabledKey(UINT index, UINT* key, UINT* modifiers) {
    record(L"wlGetDisabledKey %u", index);
    Hold hold;
    if (index >= keys.entries().size()) return FALSE;
    if (key) *key = keys.entries()[index].key;
    if (modifiers) *modifiers = keys.entries()[index].modifiers;
    return TRUE;
}

extern "C" BOOL WINAPI wlSetKeySendMessage(HWND window, UINT message) {
    record(L"wlSetKeySendMessage 0x%llx %u", handleValue(window), message);
    return TRUE;
}

extern "C" BOOL WINAPI wlSetKeyPostMessage(HWND window, UINT message) {
    record(L"wlSetKeyPostMessage 0x%llx %u", handleValue(window), message);
    return TRUE;
}

extern "C" BOOL WINAPI wlSetKeyCallback(wlKeyCallback callback) {
    record(L"wlSetKeyCallback 0x%llx", handleValue(reinterpret_cast<void*>(callback)));
    return TRUE;
}

extern "C" BOOL WINAPI wlRestoreAll(void) {
    record(L"wlRestoreAll");
    Hold hold;
    keys.clear();
    items.clear();
    return TRUE;
}

extern "C" BOOL WINAPI wlDisableItem(UINT item, BOOL disable) {
    record(L"wlDisableItem %u %d", item, disable);
    Hold hold;
    if (disable) items.insert(item);
    else items.erase(item);
    return TRUE;
}

extern "C" BOOL WINAPI wlIsItemDisabled(UINT item) {
    record(L"wlIsItemDisabled %u", item);
    Hold hold;
    return items.count(item) != 0;
}

extern "C" BOOL WINAPI wlInstallGina(UINT value) {
    record(L"wlInstallGina %u %ls", value, currentDirectory().c_str());
    Hold hold;
    loginScreenInstalled = true;
    return TRUE;
}

extern "C" BOOL WINAPI wlUninstallGina(UINT value) {
    record(L"wlUninstallGina %u", value);
    Hold hold;
    loginScreenInstalled = false;
    return TRUE;
}

extern "C" BOOL WINAPI wlIsGinaInstalled(void) {
    Hold hold;
    record(L"wlIsGinaInstalled -> %d", loginScreenInstalled ? 1 : 0);
    return loginScreenInstalled;
}

extern "C" BOOL WINAPI wlIsNTSystem(void) {
    record(L"wlIsNTSystem");
    return TRUE;
}

extern "C" BOOL WINAPI wlNeedGinaInstall(void) {
    record(L"wlNeedGinaInstall");
    return FALSE;
}

extern "C" BOOL WINAPI wlExitWindows(UINT flags) {
    record(L"wlExitWindows %u", flags);
    return TRUE;
}

extern "C" DWORD WINAPI wlWinVersion(void) {
    record(L"wlWinVersion");
    return 0;
}

extern "C" BOOL WINAPI wlGetKeyState(UINT key) {
    record(L"wlGetKeyState %u", key);
    return FALSE;
}

extern "C" BOOL WINAPI wlSetKeyState(UINT key, BOOL on) {
    record(L"wlSetKeyState %u %d", key, on);
    return TRUE;
}

extern "C" BOOL WINAPI wlIsAdmin(void) {
    record(L"wlIsAdmin");
    return FALSE;
}

extern "C" BOOL WINAPI wlEnableAutologin(LPCWSTR, LPCWSTR, LPCWSTR, BOOL enable) {
    record(L"wlEnableAutologin %d", enable);  // never the password
    return FALSE;
}

extern "C" UINT WINAPI wlMapScancode(UINT scancode) {
    record(L"wlMapScancode %u", scancode);
    return 0;
}

extern "C" BOOL WINAPI wlDisableDesktopIcon(BOOL disable) {
    record(L"wlDisableDesktopIcon %d", disable);
    return TRUE;
}

extern "C" int WINAPI wlDesktopIconCount(void) {
    record(L"wlDesktopIconCount");
    return -1;
}

extern "C" BOOL WINAPI wlRestoreDesktopIcons(void) {
    record(L"wlRestoreDesktopIcons");
    return TRUE;
}

extern "C" BOOL WINAPI wlExit(void) {
    record(L"wlExit");
    return wlRestoreAll();
}
