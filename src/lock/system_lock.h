// The locking library's work: low-level keyboard and mouse hooks that swallow the blocked keys,
// the desktop elements hidden, and the reports of swallowed presses. One object per process.
//
// Threads: the exports may be called from any thread and are serialised here. The hooks run on
// the library's own thread, which pumps the messages the system delivers hook calls through,
// re-hides the hidden items twice a second (the shell shows its taskbar again after a restart
// or on some keys) and makes the reports. A hook that does not answer within the system's time-out
// is removed without a word (Windows 7 and later), so that thread does nothing that waits for
// another process: it makes no process (the calling thread starts the watcher), hides and shows
// windows asynchronously, holds its locks only against work that does not wait either, and sends
// reports with a short time-out. The thread holds a reference on the library: a host
// that releases the library without wlRestoreAll leaves the code in place while the thread runs,
// never a hook into unloaded code. wlRestoreAll ends the thread; it must not be called from the
// library's unload notification (DllMain), where no thread can be waited for.
#pragma once

#include <windows.h>

#include <vector>

#include "lock/desktop_items.h"
#include "lock/host_watcher.h"
#include "lock/key_rules.h"
#include "lock/lock_exports.h"
#include "util/win32_owners.h"

namespace vyn::lock {

class SystemLock {
public:
    // The library's module, known from DllMain; the object is made on first use.
    static void setModule(HMODULE module);
    static SystemLock& instance();

    BOOL disableKey(HWND window, UINT key, UINT modifiers, BOOL disable);
    BOOL isKeyDisabled(UINT key, UINT modifiers);
    BOOL getDisabledKey(UINT index, UINT* key, UINT* modifiers);
    BOOL setReportWindow(HWND window, UINT message, bool post);
    BOOL setReportCallback(wlKeyCallback callback);
    BOOL disableItem(UINT item, BOOL disable);
    BOOL isItemDisabled(UINT item);
    // Everything back as it was: keys free, items shown, the thread and the watcher ended.
    BOOL restoreAll();
    // restoreAll, and no more reports.
    BOOL exit();

private:
    explicit SystemLock(HMODULE module);

    // Starts the thread when it does not run; false when it cannot be started.
    bool startThread();
    // Has the thread install or remove its hooks to match the table, and waits until it has.
    bool syncThread();
    void stopThread();
    // After a change of the items, on the calling thread: the watcher learns the windows hidden
    // and stands by, the thread runs while any are.
    void itemsChanged();

    // On the library's thread.
    static DWORD WINAPI threadMain(void* self);
    static LRESULT CALLBACK keyboardHook(int code, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK mouseHook(int code, WPARAM wParam, LPARAM lParam);
    bool swallow(UINT key, bool down);
    void matchHooks();
    void reapplyItems();
    void report(UINT key, UINT modifiers);

    const HMODULE module_;
    SRWLOCK apiGuard_ = SRWLOCK_INIT;    // one export at a time
    SRWLOCK tableGuard_ = SRWLOCK_INIT;  // the table and the report targets, read by the hooks
    KeyTable table_;
    HWND reportWindow_ = nullptr;
    UINT reportMessage_ = 0;
    bool reportByPost_ = false;
    wlKeyCallback reportCallback_ = nullptr;
    SRWLOCK itemsGuard_ = SRWLOCK_INIT;  // the items, re-hidden by the thread
    DesktopItems items_;
    HostWatcher watcher_;

    util::OwnedHandle thread_;
    DWORD threadId_ = 0;
    util::OwnedHandle synced_;  // set by the thread when it has matched its hooks to the table

    // The thread's own state.
    HHOOK keyboard_ = nullptr;
    HHOOK mouse_ = nullptr;
    KeyFilter filter_;
};

}  // namespace vyn::lock
