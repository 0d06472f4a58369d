// The locking library's exports (lock.def names them without decoration).
#include <windows.h>

#include "lock/host_watcher.h"
#include "lock/lock_exports.h"
#include "lock/system_lock.h"

// Most of these exports forward to the single SystemLock instance, so all callers in the process
// share one key table, one set of hidden items and one set of report targets. The others query
// Windows directly or return a fixed answer. DllMain stores the module handle first, because
// SystemLock is constructed with it on the first forwarded call. The declarations expanded here
// come from the shared export list, so a definition whose signature departs from that list does
// not compile.
#define VYN_DECLARE_EXPORT(name, result, parameters) extern "C" result WINAPI name parameters;
VYN_LOCK_EXPORTS(VYN_DECLARE_EXPORT)
#undef VYN_DECLARE_EXPORT

// The watcher's entry point, run by the system's rundll32 as "wlWatchHost" (see host_watcher.h).
extern "C" void CALLBACK wlWatchHostW(HWND window, HINSTANCE instance, LPWSTR commandLine, int show);

using vyn::lock::SystemLock;

namespace {

// A replaceable login screen is gone from Windows: the secure sequence (Ctrl+Alt+Del) and the
// lock key (Win+L) are handled by the system below every program. These exports say so.
BOOL notSupported() {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

// The low bit of GetKeyState flips for ordinary keys too, so both key-state exports refuse
// anything outside these three.
bool isToggleKey(UINT key) { return key == VK_CAPITAL || key == VK_NUMLOCK || key == VK_SCROLL; }

bool enableShutdownPrivilege() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return false;
    TOKEN_PRIVILEGES privileges = {};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    // AdjustTokenPrivileges returns success even when the token lacks the privilege; only the last
    // error tells, so it is read before CloseHandle can change it.
    bool enabled = LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid) &&
                   AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
                   GetLastError() == ERROR_SUCCESS;
    CloseHandle(token);
    return enabled;
}

}  // namespace

// Runs under the loader lock, so it only stores the handle; threads and hooks wait for a later
// export call.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) SystemLock::setModule(instance);
    return TRUE;
}

extern "C" DWORD WINAPI wlVersion(void) { return VYN_LOCK_VERSION; }

// FALSE also when the hook thread cannot be brought in line; the table then gets its previous
// entry back.
extern "C" BOOL WINAPI wlDisableKey(HWND window, UINT key, UINT modifiers, BOOL disable) {
    return SystemLock::instance().disableKey(window, key, modifiers, disable);
}

extern "C" BOOL WINAPI wlIsKeyDisabled(UINT key, UINT modifiers) {
    return SystemLock::instance().isKeyDisabled(key, modifiers);
}

extern "C" BOOL WINAPI wlGetDisabledKey(UINT index, UINT* key, UINT* modifiers) {
    return SystemLock::instance().getDisabledKey(index, key, modifiers);
}

// Shares one target with wlSetKeyPostMessage, so the later call wins. A non-null handle that is
// not a window is refused and the old target stays.
extern "C" BOOL WINAPI wlSetKeySendMessage(HWND window, UINT message) {
    return SystemLock::instance().setReportWindow(window, message, false);
}

extern "C" BOOL WINAPI wlSetKeyPostMessage(HWND window, UINT message) {
    return SystemLock::instance().setReportWindow(window, message, true);
}

// Kept apart from the window target: with both set, the callback runs first and the window is told
// afterwards.
extern "C" BOOL WINAPI wlSetKeyCallback(wlKeyCallback callback) {
    return SystemLock::instance().setReportCallback(callback);
}

extern "C" BOOL WINAPI wlRestoreAll(void) { return SystemLock::instance().restoreAll(); }

extern "C" BOOL WINAPI wlDisableItem(UINT item, BOOL disable) {
    return SystemLock::instance().disableItem(item, disable);
}

extern "C" BOOL WINAPI wlIsItemDisabled(UINT item) { return SystemLock::instance().isItemDisabled(item); }

extern "C" BOOL WINAPI wlInstallGina(UINT) { return notSupported(); }

extern "C" BOOL WINAPI wlUninstallGina(UINT) { return notSupported(); }

extern "C" BOOL WINAPI wlIsGinaInstalled(void) { return FALSE; }

extern "C" BOOL WINAPI wlIsNTSystem(void) { return TRUE; }

// Installing one could not block anything any more.
extern "C" BOOL WINAPI wlNeedGinaInstall(void) { return FALSE; }

extern "C" BOOL WINAPI wlExitWindows(UINT flags) {
    enableShutdownPrivilege();  // a log-off needs none; ExitWindowsEx says what failed
    // TRUE means only that the shutdown was started; it proceeds asynchronously.
    return ExitWindowsEx(flags, SHTDN_REASON_MAJOR_OTHER | SHTDN_REASON_FLAG_PLANNED);
}

extern "C" DWORD WINAPI wlWinVersion(void) {
    // GetVersionEx answers what the program's manifest allows it to know; the kernel tells the truth.
    using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
    auto rtlGetVersion = reinterpret_cast<RtlGetVersionFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    OSVERSIONINFOW info = {};
    // RtlGetVersion needs the structure size filled in before the call.
    info.dwOSVersionInfoSize = sizeof info;
    if (!rtlGetVersion || rtlGetVersion(&info) != 0) return 0;
    // Version 10.0 build 19045 gives 0x0A004A65.
    return (info.dwMajorVersion & 0xFF) << 24 | (info.dwMinorVersion & 0xFF) << 16 | (info.dwBuildNumber & 0xFFFF);
}

extern "C" BOOL WINAPI wlGetKeyState(UINT key) { return isToggleKey(key) && (GetKeyState(key) & 1) != 0; }

extern "C" BOOL WINAPI wlSetKeyState(UINT key, BOOL on) {
    if (!isToggleKey(key)) return FALSE;
    // A key press flips the state instead of setting it, so nothing is sent when the key is
    // already as wanted.
    if (((GetKeyState(key) & 1) != 0) == (on != FALSE)) return TRUE;
    INPUT press[2] = {};
    press[0].type = press[1].type = INPUT_KEYBOARD;
    press[0].ki.wVk = press[1].ki.wVk = static_cast<WORD>(key);
    press[1].ki.dwFlags = KEYEVENTF_KEYUP;
    // SendInput returns how many events it inserted; both press and release must go in.
    return SendInput(2, press, sizeof(INPUT)) == 2;
}

extern "C" BOOL WINAPI wlIsAdmin(void) {
    SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    if (!AllocateAndInitializeSid(&authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                  0, &administrators))
        return FALSE;
    BOOL member = FALSE;
    // The null token means the caller's own effective token, so an administrator running without
    // elevation gets FALSE.
    if (!CheckTokenMembership(nullptr, administrators, &member)) member = FALSE;
    FreeSid(administrators);
    return member;
}

// Automatic log-on keeps a password where Windows' own settings (netplwiz, or the LSA secret they
// use) keep it safely; a library writing it into the registry in the clear would not.
extern "C" BOOL WINAPI wlEnableAutologin(LPCWSTR, LPCWSTR, LPCWSTR, BOOL) { return notSupported(); }

// The EX mapping tells left from right: scan code 0x2A gives VK_LSHIFT, not VK_SHIFT.
extern "C" UINT WINAPI wlMapScancode(UINT scancode) { return MapVirtualKeyW(scancode, MAPVK_VSC_TO_VK_EX); }

extern "C" BOOL WINAPI wlDisableDesktopIcon(BOOL disable) {
    return SystemLock::instance().disableItem(vyn::lock::kItemDesktopIcons, disable);
}

extern "C" int WINAPI wlDesktopIconCount(void) {
    const std::vector<HWND> views = vyn::lock::itemWindows(vyn::lock::kItemDesktopIcons);
    DWORD_PTR count = 0;
    constexpr UINT kListViewItemCount = 0x1004;  // LVM_GETITEMCOUNT
    // The list view answers on its own thread, so the wait is limited to one second; a time-out
    // gives -1, distinct from an empty desktop's 0.
    if (views.empty() || !SendMessageTimeoutW(views.front(), kListViewItemCount, 0, 0, SMTO_ABORTIFHUNG, 1000, &count))
        return -1;
    return static_cast<int>(count);
}

extern "C" BOOL WINAPI wlRestoreDesktopIcons(void) {
    return SystemLock::instance().disableItem(vyn::lock::kItemDesktopIcons, FALSE);
}

extern "C" BOOL WINAPI wlExit(void) { return SystemLock::instance().exit(); }

// Rundll32 tries the name with W appended and then passes a Unicode command line, the only
// argument used here.
extern "C" void CALLBACK wlWatchHostW(HWND, HINSTANCE, LPWSTR commandLine, int) { vyn::lock::watchHost(commandLine); }
