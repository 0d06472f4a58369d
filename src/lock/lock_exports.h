// The locking library's exports: what a kiosk application calls to switch off the keys, key
// combinations and desktop elements with which a user could leave it, and to switch them on again.
//
// The runtime carries the library, writes it into its workspace as "dwlGina2.dll" and looks the
// exports up by these plain names, in this order; a library that lacks any of them is refused.
// Every export uses the standard calling convention and is exported without decoration, in the
// 32-bit build too. A replacement library must accept the same calls with the same values.
//
// Plain macros and Win32 types only: the library, the runtime and the tests share this file.
#pragma once

#include <windows.h>

#include "lock/lock_values.h"

// Called on the library's own thread for every press of a disabled key (wlSetKeyCallback). That
// thread serves the input hooks, which Windows removes when they wait too long: return at once.
typedef void(CALLBACK* wlKeyCallback)(UINT key, UINT modifiers);

// X(name, result type, parameter list), in the order in which the runtime looks them up.
#define VYN_LOCK_EXPORTS(X)                                                                        \
    /* MAKELONG(minor, major) of the library */                                                  \
    X(wlVersion, DWORD, (void))                                                                  \
    /* Blocks (disable non-zero) or frees a key with a modifier set. A window other than 0 */    \
    /* limits the block to the times when a window of that window's process is in front. */      \
    X(wlDisableKey, BOOL, (HWND window, UINT key, UINT modifiers, BOOL disable))                 \
    X(wlIsKeyDisabled, BOOL, (UINT key, UINT modifiers))                                         \
    /* The blocked keys, by index from 0; FALSE past the last. */                                \
    X(wlGetDisabledKey, BOOL, (UINT index, UINT * key, UINT * modifiers))                        \
    /* Whom a press of a blocked key is reported to, as message (wParam key, lParam modifier */   \
    /* set): sent with a short time-out, or posted; a null window or callback stops reports. */  \
    X(wlSetKeySendMessage, BOOL, (HWND window, UINT message))                                    \
    X(wlSetKeyPostMessage, BOOL, (HWND window, UINT message))                                    \
    X(wlSetKeyCallback, BOOL, (wlKeyCallback callback))                                          \
    /* Frees every key, shows every item hidden, stops the library's thread and its watcher. */  \
    X(wlRestoreAll, BOOL, (void))                                                                \
    X(wlDisableItem, BOOL, (UINT item, BOOL disable))                                            \
    X(wlIsItemDisabled, BOOL, (UINT item))                                                       \
    /* A replaceable login screen no longer exists: these report that nothing is installed. */   \
    X(wlInstallGina, BOOL, (UINT value))                                                         \
    X(wlUninstallGina, BOOL, (UINT value))                                                       \
    X(wlIsGinaInstalled, BOOL, (void))                                                           \
    X(wlIsNTSystem, BOOL, (void))                                                                \
    X(wlNeedGinaInstall, BOOL, (void))                                                           \
    /* ExitWindowsEx with these flags, the shutdown privilege enabled first. */                  \
    X(wlExitWindows, BOOL, (UINT flags))                                                         \
    /* Windows' version: major << 24 | minor << 16 | build number (low 16 bits). */              \
    X(wlWinVersion, DWORD, (void))                                                               \
    /* Whether a toggle key (Caps Lock, Num Lock, Scroll Lock) is on, and switching it. */       \
    X(wlGetKeyState, BOOL, (UINT key))                                                           \
    X(wlSetKeyState, BOOL, (UINT key, BOOL on))                                                  \
    X(wlIsAdmin, BOOL, (void))                                                                   \
    /* Not offered: Windows' own settings keep the password safe; FALSE. */                      \
    X(wlEnableAutologin, BOOL, (LPCWSTR user, LPCWSTR domain, LPCWSTR password, BOOL enable))    \
    /* The virtual key of a scan code (0 when there is none). */                                 \
    X(wlMapScancode, UINT, (UINT scancode))                                                      \
    /* Hides (disable non-zero) or shows the desktop's icons; their number, -1 when unknown. */  \
    X(wlDisableDesktopIcon, BOOL, (BOOL disable))                                                \
    X(wlDesktopIconCount, int, (void))                                                           \
    X(wlRestoreDesktopIcons, BOOL, (void))                                                       \
    /* wlRestoreAll, and every report target forgotten: the library may be released now. */      \
    X(wlExit, BOOL, (void))

#define VYN_LOCK_EXPORT_COUNT 26
