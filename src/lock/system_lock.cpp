#include "lock/system_lock.h"

#include <functional>

namespace vyn::lock {
namespace {

constexpr UINT kSyncMessage = WM_APP + 1;    // match the hooks to the table
constexpr UINT kReportMessage = WM_APP + 2;  // wParam key, lParam modifiers: a press was swallowed
constexpr UINT kReapplyMs = 500;
constexpr DWORD kThreadWaitMs = 5000;
constexpr UINT kReportSendTimeoutMs = 200;

HMODULE libraryModule = nullptr;

class Exclusive {
public:
    explicit Exclusive(SRWLOCK& lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_); }
    ~Exclusive() { ReleaseSRWLockExclusive(&lock_); }
    Exclusive(const Exclusive&) = delete;
    Exclusive& operator=(const Exclusive&) = delete;

private:
    SRWLOCK& lock_;
};

class Shared {
public:
    explicit Shared(SRWLOCK& lock) : lock_(lock) { AcquireSRWLockShared(&lock_); }
    ~Shared() { ReleaseSRWLockShared(&lock_); }
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

private:
    SRWLOCK& lock_;
};

// The modifiers the system holds down now, for a hook that starts while a key is down.
uint32_t modifiersDownNow() {
    uint32_t held = 0;
    if (GetAsyncKeyState(VK_MENU) < 0) held |= VYN_LOCK_MODIFIER_ALT;
    if (GetAsyncKeyState(VK_CONTROL) < 0) held |= VYN_LOCK_MODIFIER_CTRL;
    if (GetAsyncKeyState(VK_SHIFT) < 0) held |= VYN_LOCK_MODIFIER_SHIFT;
    if (GetAsyncKeyState(VK_LWIN) < 0 || GetAsyncKeyState(VK_RWIN) < 0) held |= VYN_LOCK_MODIFIER_WIN;
    return held;
}

// Whether a window of the given window's process is the foreground window.
bool processInFront(uintptr_t window) {
    DWORD owner = 0, front = 0;
    if (!GetWindowThreadProcessId(reinterpret_cast<HWND>(window), &owner)) return false;
    const HWND foreground = GetForegroundWindow();
    return foreground && GetWindowThreadProcessId(foreground, &front) && front == owner;
}

// The virtual key of a mouse-button message, 0 for other mouse messages.
UINT mouseButton(WPARAM message, const MSLLHOOKSTRUCT& event, bool& down) {
    down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN ||
           message == WM_XBUTTONDOWN;
    switch (message) {
        case WM_LBUTTONDOWN: case WM_LBUTTONUP:
            return VK_LBUTTON;
        case WM_RBUTTONDOWN: case WM_RBUTTONUP:
            return VK_RBUTTON;
        case WM_MBUTTONDOWN: case WM_MBUTTONUP:
            return VK_MBUTTON;
        case WM_XBUTTONDOWN: case WM_XBUTTONUP:
            return HIWORD(event.mouseData) == XBUTTON1 ? VK_XBUTTON1 : VK_XBUTTON2;
        default:
            return 0;
    }
}

}  // namespace

void SystemLock::setModule(HMODULE module) { libraryModule = module; }

SystemLock& SystemLock::instance() {
    // Never destroyed: at process exit its thread is gone already and nothing may wait for it.
    static SystemLock* lock = new SystemLock(libraryModule);
    return *lock;
}

SystemLock::SystemLock(HMODULE module) : module_(module), watcher_(module) {}

// ----- Keys ------------------------------------------------------------------------------------

BOOL SystemLock::disableKey(HWND window, UINT key, UINT modifiers, BOOL disable) {
    Exclusive api(apiGuard_);
    const bool blocked = disable != FALSE;
    const uintptr_t owner = reinterpret_cast<uintptr_t>(window);
    BlockedKey before{};
    bool existed = false;
    {
        Shared table(tableGuard_);
        for (const BlockedKey& e : table_.entries()) {
            if (e.key == key && e.modifiers == modifiers) {
                before = e;
                existed = true;
            }
        }
    }
    {
        Exclusive table(tableGuard_);
        if (!table_.set(key, modifiers, owner, blocked)) return FALSE;
    }
    if (syncThread()) return TRUE;
    // Without its hook the key is not blocked: the table must not say it is.
    Exclusive table(tableGuard_);
    if (existed) table_.set(before.key, before.modifiers, before.window, true);
    else table_.set(key, modifiers, owner, false);
    return FALSE;
}

BOOL SystemLock::isKeyDisabled(UINT key, UINT modifiers) {
    Shared table(tableGuard_);
    return table_.isBlocked(key, modifiers);
}

BOOL SystemLock::getDisabledKey(UINT index, UINT* key, UINT* modifiers) {
    Shared table(tableGuard_);
    if (index >= table_.entries().size()) return FALSE;
    if (key) *key = table_.entries()[index].key;
    if (modifiers) *modifiers = table_.entries()[index].modifiers;
    return TRUE;
}

BOOL SystemLock::setReportWindow(HWND window, UINT message, bool post) {
    if (window && !IsWindow(window)) return FALSE;
    Exclusive table(tableGuard_);
    reportWindow_ = window;
    reportMessage_ = message;
    reportByPost_ = post;
    return TRUE;
}

BOOL SystemLock::setReportCallback(wlKeyCallback callback) {
    Exclusive table(tableGuard_);
    reportCallback_ = callback;
    return TRUE;
}

// ----- Items -----------------------------------------------------------------------------------

BOOL SystemLock::disableItem(UINT item, BOOL disable) {
    Exclusive api(apiGuard_);
    {
        Exclusive items(itemsGuard_);
        if (!items_.setHidden(item, disable != FALSE)) return FALSE;
    }
    itemsChanged();
    return TRUE;
}

BOOL SystemLock::isItemDisabled(UINT item) {
    Shared items(itemsGuard_);
    return items_.isHidden(item);
}

void SystemLock::itemsChanged() {
    bool anyHidden;
    {
        Exclusive items(itemsGuard_);
        watcher_.publish(items_.hiddenWindows());
        anyHidden = items_.anyHidden();
    }
    // The watcher stands by from the moment an item is switched off (windows of it that appear
    // later are published to it by the thread), and is started here, on the caller's thread:
    // starting a process takes the system a while, and the library's thread must stay free to
    // answer the input hooks. A report callback that switches an item off runs on that thread;
    // it leaves the start to the next call made elsewhere.
    if (anyHidden && GetCurrentThreadId() != threadId_) watcher_.standBy();
    // The thread re-hides what the shell shows again; it runs while anything is locked.
    syncThread();
}

// ----- Everything back -------------------------------------------------------------------------

BOOL SystemLock::restoreAll() {
    Exclusive api(apiGuard_);
    {
        Exclusive table(tableGuard_);
        table_.clear();
    }
    {
        Exclusive items(itemsGuard_);
        items_.showAll();
        watcher_.publish({});
    }
    stopThread();
    // Its own windows are shown again: the watcher has nothing left to do, and ending it frees
    // the library's file.
    watcher_.stop();
    return TRUE;
}

BOOL SystemLock::exit() {
    restoreAll();
    Exclusive table(tableGuard_);
    reportWindow_ = nullptr;
    reportMessage_ = 0;
    reportCallback_ = nullptr;
    return TRUE;
}

// ----- The thread ------------------------------------------------------------------------------

bool SystemLock::startThread() {
    if (thread_ && WaitForSingleObject(thread_.get(), 0) == WAIT_TIMEOUT) return true;
    thread_.reset();
    if (!synced_) synced_.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!synced_) return false;
    // The thread's own reference on the library, given back as the thread ends.
    HMODULE reference = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&SystemLock::threadMain),
                            &reference))
        return false;
    ResetEvent(synced_.get());
    thread_.reset(CreateThread(nullptr, 0, &SystemLock::threadMain, this, 0, &threadId_));
    if (!thread_) {
        FreeLibrary(reference);
        return false;
    }
    // The thread has its message queue once it says so; messages posted before would be lost.
    const HANDLE waits[] = {synced_.get(), thread_.get()};
    return WaitForMultipleObjects(2, waits, FALSE, kThreadWaitMs) == WAIT_OBJECT_0;
}

bool SystemLock::syncThread() {
    bool needed;
    {
        Shared table(tableGuard_);
        Shared items(itemsGuard_);
        needed = !table_.empty() || items_.anyHidden();
    }
    if (!needed) {
        stopThread();
        return true;
    }
    // A report callback that changes the table runs on the thread itself, which cannot wait for
    // its own loop.
    if (GetCurrentThreadId() == threadId_) {
        matchHooks();
        return true;
    }
    if (!startThread()) return false;
    ResetEvent(synced_.get());
    if (!PostThreadMessageW(threadId_, kSyncMessage, 0, 0)) return false;
    const HANDLE waits[] = {synced_.get(), thread_.get()};
    return WaitForMultipleObjects(2, waits, FALSE, kThreadWaitMs) == WAIT_OBJECT_0;
}

void SystemLock::stopThread() {
    if (!thread_) return;
    PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    if (GetCurrentThreadId() != threadId_) WaitForSingleObject(thread_.get(), kThreadWaitMs);
    thread_.reset();
    threadId_ = 0;
}

DWORD WINAPI SystemLock::threadMain(void* parameter) {
    auto* self = static_cast<SystemLock*>(parameter);
    MSG message;
    PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    SetEvent(self->synced_.get());
    const UINT_PTR timer = SetTimer(nullptr, 0, kReapplyMs, nullptr);
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        switch (message.message) {
            case kSyncMessage:
                self->matchHooks();
                SetEvent(self->synced_.get());
                break;
            case kReportMessage:
                self->report(static_cast<UINT>(message.wParam), static_cast<UINT>(message.lParam));
                break;
            case WM_TIMER:
                self->reapplyItems();
                break;
            default:
                DispatchMessageW(&message);
                break;
        }
    }
    if (timer) KillTimer(nullptr, timer);
    if (self->keyboard_) UnhookWindowsHookEx(self->keyboard_);
    if (self->mouse_) UnhookWindowsHookEx(self->mouse_);
    self->keyboard_ = self->mouse_ = nullptr;
    FreeLibraryAndExitThread(self->module_, 0);
}

void SystemLock::matchHooks() {
    bool keys, buttons;
    {
        Shared table(tableGuard_);
        keys = table_.hasKeyboardEntries();
        buttons = table_.hasMouseEntries();
    }
    if ((keys || buttons) && !keyboard_ && !mouse_) {
        // A fresh start: nothing swallowed is pending, and a modifier may be down already.
        filter_ = KeyFilter();
        filter_.seedModifiers(modifiersDownNow());
    }
    // The keyboard hook also tracks the modifiers that a blocked mouse button may be combined with.
    if ((keys || buttons) && !keyboard_) keyboard_ = SetWindowsHookExW(WH_KEYBOARD_LL, &keyboardHook, module_, 0);
    if (!(keys || buttons) && keyboard_) {
        UnhookWindowsHookEx(keyboard_);
        keyboard_ = nullptr;
    }
    if (buttons && !mouse_) mouse_ = SetWindowsHookExW(WH_MOUSE_LL, &mouseHook, module_, 0);
    if (!buttons && mouse_) {
        UnhookWindowsHookEx(mouse_);
        mouse_ = nullptr;
    }
}

bool SystemLock::swallow(UINT key, bool down) {
    uint32_t held = 0;
    KeyFilter::Verdict verdict;
    {
        Shared table(tableGuard_);
        verdict = filter_.onEvent(key, down, table_, &processInFront, &held);
    }
    // Reported from the thread's loop, never from inside the hook, which the system times out.
    if (verdict == KeyFilter::Verdict::SwallowPress) PostThreadMessageW(GetCurrentThreadId(), kReportMessage, key, held);
    return verdict != KeyFilter::Verdict::Pass;
}

LRESULT CALLBACK SystemLock::keyboardHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION) {
        const auto* event = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
        const bool down = wParam == WM_KEYDOWN || wParam == WM_SYSKEYDOWN;
        if (instance().swallow(event->vkCode, down)) return 1;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK SystemLock::mouseHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION) {
        bool down = false;
        const UINT button = mouseButton(wParam, *reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam), down);
        if (button && instance().swallow(button, down)) return 1;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// On the hook thread: nothing here waits for another process (hiding is asynchronous, and the
// watcher only learns the new list; it is never started from here).
void SystemLock::reapplyItems() {
    Exclusive items(itemsGuard_);
    if (items_.reapply()) watcher_.publish(items_.hiddenWindows());
}

void SystemLock::report(UINT key, UINT modifiers) {
    HWND window;
    UINT message;
    bool post;
    wlKeyCallback callback;
    {
        Shared table(tableGuard_);
        window = reportWindow_;
        message = reportMessage_;
        post = reportByPost_;
        callback = reportCallback_;
    }
    if (callback) callback(key, modifiers);
    if (!window) return;
    if (post) PostMessageW(window, message, key, modifiers);
    else SendMessageTimeoutW(window, message, key, modifiers, SMTO_ABORTIFHUNG, kReportSendTimeoutMs, nullptr);
}

}  // namespace vyn::lock
