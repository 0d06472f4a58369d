// The locking library at work, on a virtual desktop of its own with a taskbar (this program runs
// through shell_desktop_launcher): keys typed as a user would, swallowed while they are blocked
// and passed again after; the taskbar and its start button hidden and shown; the watcher that
// shows them again after a crash, started as the library starts it and by hand with orders it
// must refuse; a library released without being asked to restore; and kiosk applications that
// hide the taskbar and then end, closed or killed.
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app_modules/kiosk_module.h"
#include "lock/host_watcher.h"
#include "packaged_app_fixture.h"
#include "window_driver.h"

namespace vyn::testing {
namespace {

constexpr DWORD kWaitMs = 10000;
constexpr UINT kReportMessage = WM_APP + 7;
constexpr WORD kSentinel = VK_F24;  // never blocked: when it arrives, every key before it has

template <typename Condition>
bool pumpUntil(Condition condition, DWORD timeoutMs = kWaitMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (condition()) return true;
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(5);
    }
}

// A window that notes the key presses, right clicks and reports it gets, and does nothing else
// with them: no menu mode on Alt, no task switch, no start menu.
struct Seen {
    std::vector<WPARAM> keys;
    int rightClicks = 0;
    std::vector<std::pair<WPARAM, LPARAM>> reports;
    size_t count(WPARAM key) const { return std::count(keys.begin(), keys.end(), key); }
};

LRESULT CALLBACK noteInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* seen = reinterpret_cast<Seen*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (seen) seen->keys.push_back(wParam);
            return 0;
        case WM_KEYUP:
        case WM_SYSKEYUP:
        case WM_SYSCOMMAND:
            return 0;
        case WM_RBUTTONDOWN:
            if (seen) ++seen->rightClicks;
            return 0;
        case kReportMessage:
            if (seen) seen->reports.emplace_back(wParam, lParam);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

class InputWindow {
public:
    InputWindow() {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = noteInput;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"VynLockTestInput";
        RegisterClassW(&windowClass);
        window_ = CreateWindowExW(0, L"VynLockTestInput", L"input", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400,
                                  300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&seen));
        SetForegroundWindow(window_);
        SetFocus(window_);
    }
    ~InputWindow() { DestroyWindow(window_); }
    HWND get() const { return window_; }

    // Types the keys (true: pressed, false: let go), then the sentinel, and waits for it.
    bool type(const std::vector<std::pair<WORD, bool>>& keys) {
        std::vector<INPUT> inputs;
        for (const auto& [key, down] : keys) inputs.push_back(keyInput(key, down));
        inputs.push_back(keyInput(kSentinel, true));
        inputs.push_back(keyInput(kSentinel, false));
        const size_t sentinels = seen.count(kSentinel);
        SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
        return pumpUntil([&] { return seen.count(kSentinel) > sentinels; });
    }

    bool rightClick() {
        RECT r;
        GetWindowRect(window_, &r);
        SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        INPUT click[2] = {};
        click[0].type = click[1].type = INPUT_MOUSE;
        click[0].mi.dwFlags = MOUSEEVENTF_RIGHTDOWN;
        click[1].mi.dwFlags = MOUSEEVENTF_RIGHTUP;
        SendInput(2, click, sizeof(INPUT));
        return type({});
    }

    Seen seen;

private:
    static INPUT keyInput(WORD key, bool down) {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
        return input;
    }

    HWND window_ = nullptr;
};

std::wstring lockPath() { return hostPath(VYN_LOCK_LIBRARY_PATH); }

// The processes whose parent is the given process.
std::vector<DWORD> childrenOf(DWORD parent) {
    std::vector<DWORD> children;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return children;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        if (entry.th32ParentProcessID == parent) children.push_back(entry.th32ProcessID);
    CloseHandle(snapshot);
    return children;
}

// The children of a process that run now and did not when the object was made: the watchers
// a locking library started, for one made before the lock.
class NewChildren {
public:
    explicit NewChildren(DWORD parent = GetCurrentProcessId()) : parent_(parent), before_(childrenOf(parent)) {}
    std::vector<DWORD> running() const {
        std::vector<DWORD> found;
        for (DWORD id : childrenOf(parent_)) {
            if (std::find(before_.begin(), before_.end(), id) != before_.end()) continue;
            HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
            if (!process) continue;
            if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) found.push_back(id);
            CloseHandle(process);
        }
        return found;
    }

private:
    DWORD parent_;
    std::vector<DWORD> before_;
};

// Returns once the thread of a window of another process has handled what was asked of it
// before: a show or hide that a watcher or the library posted to the shell's taskbar included.
void settle(HWND window) {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
}

// A taskbar of the kind the shell makes for a further screen, made by the test: the library
// hides such a window when it is visible and must leave it alone when it is not.
class ExtraTaskbar {
public:
    explicit ExtraTaskbar(bool visible) {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"Shell_SecondaryTrayWnd";
        RegisterClassW(&windowClass);
        window_ = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"Shell_SecondaryTrayWnd", L"",
                                  WS_POPUP | (visible ? WS_VISIBLE : 0), 0, 700, 1024, 40, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    }
    ~ExtraTaskbar() { DestroyWindow(window_); }
    ExtraTaskbar(const ExtraTaskbar&) = delete;
    ExtraTaskbar& operator=(const ExtraTaskbar&) = delete;
    HWND get() const { return window_; }

private:
    HWND window_ = nullptr;
};

void pumpPending() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

class LockLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(lock_.load(lockPath()));
        ASSERT_TRUE(pumpUntil([&] { return GetForegroundWindow() == input_.get(); }));
    }
    void TearDown() override { lock_.release(); }

    modules::LockingLibrary lock_;
    InputWindow input_;
};

TEST_F(LockLibrary, BlockedKeysAreSwallowedAndPassAgainWhenFreed) {
    ASSERT_TRUE(lock_.wlSetKeyPostMessage(input_.get(), kReportMessage));
    const HWND own = input_.get();
    const struct {
        const char* name;
        UINT key, modifiers;
        HWND window;
        std::vector<std::pair<WORD, bool>> typed;
        WPARAM watched;
    } cases[] = {
        {"Alt+Tab", VK_TAB, VYN_LOCK_MODIFIER_ALT, nullptr,
         {{VK_LMENU, true}, {VK_TAB, true}, {VK_TAB, false}, {VK_LMENU, false}}, VK_TAB},
        {"Alt+Shift+Tab", VK_TAB, VYN_LOCK_MODIFIER_ALT, nullptr,
         {{VK_LMENU, true}, {VK_LSHIFT, true}, {VK_TAB, true}, {VK_TAB, false}, {VK_LSHIFT, false}, {VK_LMENU, false}},
         VK_TAB},
        {"Alt+F4", VK_F4, VYN_LOCK_MODIFIER_ALT, nullptr,
         {{VK_RMENU, true}, {VK_F4, true}, {VK_F4, false}, {VK_RMENU, false}}, VK_F4},
        {"Alt+Esc for the application's window", VK_ESCAPE, VYN_LOCK_MODIFIER_ALT, own,
         {{VK_LMENU, true}, {VK_ESCAPE, true}, {VK_ESCAPE, false}, {VK_LMENU, false}}, VK_ESCAPE},
        {"Ctrl+Esc", VK_ESCAPE, VYN_LOCK_MODIFIER_CTRL, nullptr,
         {{VK_LCONTROL, true}, {VK_ESCAPE, true}, {VK_ESCAPE, false}, {VK_LCONTROL, false}}, VK_ESCAPE},
        {"Applications key", VK_APPS, 0, nullptr, {{VK_APPS, true}, {VK_APPS, false}}, VK_APPS},
        {"left Windows key", 0, VYN_LOCK_MODIFIER_WIN, nullptr, {{VK_LWIN, true}, {VK_LWIN, false}}, VK_LWIN},
        {"right Windows key", 0, VYN_LOCK_MODIFIER_WIN, nullptr, {{VK_RWIN, true}, {VK_RWIN, false}}, VK_RWIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(input_.type(c.typed));
        const size_t passed = input_.seen.count(c.watched);
        ASSERT_GT(passed, 0u) << "a free key reaches the window";

        ASSERT_TRUE(lock_.wlDisableKey(c.window, c.key, c.modifiers, TRUE));
        EXPECT_TRUE(lock_.wlIsKeyDisabled(c.key, c.modifiers));
        input_.seen.reports.clear();
        ASSERT_TRUE(input_.type(c.typed));
        EXPECT_EQ(input_.seen.count(c.watched), passed) << "swallowed while blocked";
        ASSERT_TRUE(pumpUntil([&] { return !input_.seen.reports.empty(); }, 2000)) << "the swallowed press reported";
        // The key pressed, with the modifiers that were down before it.
        EXPECT_EQ(input_.seen.reports.front().first, c.watched);
        const UINT held = c.key ? c.modifiers : 0;
        EXPECT_EQ(static_cast<UINT>(input_.seen.reports.front().second) & held, held);

        // Freed with no window, as the enabling commands free every key.
        ASSERT_TRUE(lock_.wlDisableKey(nullptr, c.key, c.modifiers, FALSE));
        ASSERT_TRUE(input_.type(c.typed));
        EXPECT_EQ(input_.seen.count(c.watched), passed + 1) << "passes again";
    }
}

TEST_F(LockLibrary, TheRightMouseButton) {
    ASSERT_TRUE(input_.rightClick());
    ASSERT_EQ(input_.seen.rightClicks, 1);
    ASSERT_TRUE(lock_.wlDisableKey(nullptr, VK_RBUTTON, 0, TRUE));
    ASSERT_TRUE(input_.rightClick());
    EXPECT_EQ(input_.seen.rightClicks, 1);
    ASSERT_TRUE(lock_.wlDisableKey(nullptr, VK_RBUTTON, 0, FALSE));
    ASSERT_TRUE(input_.rightClick());
    EXPECT_EQ(input_.seen.rightClicks, 2);
}

HWND taskbar() { return FindWindowW(L"Shell_TrayWnd", nullptr); }
HWND startButton() { return FindWindowExW(taskbar(), nullptr, L"Button", nullptr); }
bool visibleStyle(HWND window) { return (GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE) != 0; }

TEST_F(LockLibrary, TheTaskbarAndItsStartButtonAreHiddenAndShownAgain) {
    const HWND bar = taskbar(), button = startButton();
    ASSERT_NE(bar, nullptr) << "no taskbar: not on a shell desktop";
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(IsWindowVisible(bar));

    ASSERT_TRUE(lock_.wlDisableItem(VYN_LOCK_ITEM_TASKBAR, TRUE));
    EXPECT_TRUE(pumpUntil([&] { return !IsWindowVisible(bar); }));
    EXPECT_TRUE(lock_.wlIsItemDisabled(VYN_LOCK_ITEM_TASKBAR));
    // The shell shows its taskbar again now and then; the library hides it again.
    ShowWindow(bar, SW_SHOWNA);
    EXPECT_TRUE(IsWindowVisible(bar));
    EXPECT_TRUE(pumpUntil([&] { return !IsWindowVisible(bar); }, 3000)) << "hidden again";

    // The start button stays hidden when only the taskbar comes back.
    ASSERT_TRUE(lock_.wlDisableItem(VYN_LOCK_ITEM_START_BUTTON, TRUE));
    EXPECT_TRUE(pumpUntil([&] { return !visibleStyle(button); }));
    ASSERT_TRUE(lock_.wlDisableItem(VYN_LOCK_ITEM_TASKBAR, FALSE));
    EXPECT_TRUE(pumpUntil([&] { return IsWindowVisible(bar); }));
    // The shell may show the button with its bar; the library hides it again within its round.
    EXPECT_TRUE(pumpUntil([&] { return !IsWindowVisible(button); }, 3000)) << "the start button stays hidden";
    ASSERT_TRUE(lock_.wlDisableItem(VYN_LOCK_ITEM_START_BUTTON, FALSE));
    EXPECT_TRUE(pumpUntil([&] { return IsWindowVisible(button); }));
    EXPECT_FALSE(lock_.wlIsItemDisabled(VYN_LOCK_ITEM_START_BUTTON));

    EXPECT_FALSE(lock_.wlDisableItem(7, TRUE)) << "no such item";
}

TEST_F(LockLibrary, RestoringGivesEverythingBack) {
    const HWND bar = taskbar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(lock_.wlDisableKey(nullptr, VK_APPS, 0, TRUE));
    ASSERT_TRUE(lock_.wlDisableItem(VYN_LOCK_ITEM_TASKBAR, TRUE));
    ASSERT_TRUE(pumpUntil([&] { return !IsWindowVisible(bar); }));
    ASSERT_TRUE(lock_.wlRestoreAll());
    EXPECT_TRUE(pumpUntil([&] { return IsWindowVisible(bar); }));
    EXPECT_FALSE(lock_.wlIsKeyDisabled(VK_APPS, 0));
    UINT key = 0, modifiers = 0;
    EXPECT_FALSE(lock_.wlGetDisabledKey(0, &key, &modifiers));
    const size_t before = input_.seen.count(VK_APPS);
    ASSERT_TRUE(input_.type({{VK_APPS, true}, {VK_APPS, false}}));
    EXPECT_EQ(input_.seen.count(VK_APPS), before + 1);
}

// The watcher, started as the library starts it, stands by for as long as its host lives: it
// neither ends at once nor shows the taskbar while the lock holds; restoring ends it.
TEST_F(LockLibrary, ItsWatcherStandsByUntilTheLockIsRestored) {
    const HWND bar = taskbar();
    ASSERT_NE(bar, nullptr);
    const NewChildren children;
    ASSERT_TRUE(lock_.wlDisableItem(VYN_LOCK_ITEM_TASKBAR, TRUE));
    const std::vector<DWORD> watchers = children.running();
    ASSERT_EQ(watchers.size(), 1u) << "one watcher, standing by when the call returns";
    HANDLE watcher = OpenProcess(SYNCHRONIZE, FALSE, watchers.front());
    ASSERT_NE(watcher, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return !IsWindowVisible(bar); }));

    int seen = 0, samples = 0;
    for (const DWORD start = GetTickCount(); GetTickCount() - start < 2000; Sleep(10), ++samples) {
        pumpPending();
        if (IsWindowVisible(bar)) ++seen;
    }
    EXPECT_EQ(seen, 0) << "the taskbar was visible in " << seen << " of " << samples << " samples 10 ms apart";
    EXPECT_EQ(WaitForSingleObject(watcher, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the watcher still runs after 2 s";
    EXPECT_EQ(children.running(), watchers) << "and no other was started";

    ASSERT_TRUE(lock_.wlRestoreAll());
    EXPECT_EQ(WaitForSingleObject(watcher, kWaitMs), WAIT_OBJECT_0) << "restoring ends it";
    CloseHandle(watcher);
    EXPECT_TRUE(pumpUntil([&] { return IsWindowVisible(bar); }));
}

// The library's own thread serves the input hooks, which the system drops without a word when
// they do not answer in time: it hides again what appears, but it starts no process. A watcher
// that has ended is started again by the next call, on the caller's thread.
TEST_F(LockLibrary, ItsHookThreadStartsNoWatcher) {
    const NewChildren children;
    ASSERT_TRUE(lock_.wlDisableItem(VYN_LOCK_ITEM_TASKBAR, TRUE));
    const std::vector<DWORD> watchers = children.running();
    ASSERT_EQ(watchers.size(), 1u);
    HANDLE first = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, watchers.front());
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(TerminateProcess(first, 1));
    ASSERT_EQ(WaitForSingleObject(first, kWaitMs), WAIT_OBJECT_0);
    CloseHandle(first);

    // A taskbar appears (a screen was added): the thread hides it on its next round.
    ExtraTaskbar added(true);
    ASSERT_TRUE(pumpUntil([&] { return !IsWindowVisible(added.get()); }, 3000)) << "hidden by the library's thread";
    // Calls that return once the thread has handled what came before them: the round that hid
    // the new taskbar is over.
    ASSERT_TRUE(lock_.wlDisableKey(nullptr, VK_F23, 0, TRUE));
    ASSERT_TRUE(lock_.wlDisableKey(nullptr, VK_F23, 0, FALSE));
    EXPECT_TRUE(children.running().empty()) << "the thread that serves the hooks started a watcher";

    ASSERT_TRUE(lock_.wlDisableItem(VYN_LOCK_ITEM_START_BUTTON, TRUE));
    EXPECT_EQ(children.running().size(), 1u) << "started again by the next call";
}

std::wstring rundll32() {
    wchar_t folder[MAX_PATH] = {};
    GetSystemDirectoryW(folder, MAX_PATH);
    return std::wstring(folder) + L"\\rundll32.exe";
}

// A list of windows to show, named and laid out as a host publishes it.
class PublishedList {
public:
    PublishedList(const std::wstring& name, const std::vector<HWND>& windows) {
        mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      sizeof(lock::WatchedWindows), name.c_str());
        view_ = mapping_ ? static_cast<lock::WatchedWindows*>(MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, 0))
                         : nullptr;
        if (view_) view_->write(windows);
    }
    ~PublishedList() {
        if (view_) UnmapViewOfFile(view_);
        if (mapping_) CloseHandle(mapping_);
    }
    PublishedList(const PublishedList&) = delete;
    PublishedList& operator=(const PublishedList&) = delete;
    bool valid() const { return view_ != nullptr; }

private:
    HANDLE mapping_ = nullptr;
    lock::WatchedWindows* view_ = nullptr;
};

// A watcher started with an order it cannot carry out ends at once and shows nothing, not even
// the taskbar that a list names and that someone hid.
TEST(LockWatcher, AnOrderItCannotCarryOutShowsNothing) {
    const HWND bar = taskbar();
    ASSERT_NE(bar, nullptr);
    DWORD endedId = 0;
    {
        Process ended;
        ASSERT_TRUE(ended.start(L"cmd.exe /c exit", L""));
        ASSERT_TRUE(ended.waitForExit(kWaitMs).has_value());
        endedId = ended.id();
    }  // its last handle closed: the id names no process now
    const std::wstring self = std::to_wstring(GetCurrentProcessId());
    const std::wstring ownList = lock::watchedWindowsNamePrefix(GetCurrentProcessId()) + L"test";
    const std::wstring endedList = lock::watchedWindowsNamePrefix(endedId) + L"test";
    const std::wstring foreignList = L"Local\\vyn-test-foreign-list";
    const PublishedList lists[] = {{ownList, {bar}}, {endedList, {bar}}, {foreignList, {bar}}};
    for (const PublishedList& list : lists) ASSERT_TRUE(list.valid());

    const struct {
        const char* name;
        const wchar_t* entry;
        std::wstring order;
    } cases[] = {
        {"no order", L"wlWatchHost", L""},
        {"no process id", L"wlWatchHost", L"host " + ownList},
        {"no list", L"wlWatchHost", self},
        {"something after the list", L"wlWatchHost", self + L" " + ownList + L" more"},
        {"a host that has ended", L"wlWatchHost", std::to_wstring(endedId) + L" " + endedList},
        {"a list that does not exist", L"wlWatchHost", self + L" " + lock::watchedWindowsNamePrefix(GetCurrentProcessId()) + L"none"},
        {"a list not named for its host", L"wlWatchHost", self + L" " + foreignList},
        {"the entry named with its W: rundll32 passes single-byte text", L"wlWatchHostW", self + L" " + ownList},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShowWindow(bar, SW_HIDE);
        ASSERT_FALSE(IsWindowVisible(bar));
        Process watcher;
        ASSERT_TRUE(watcher.start(L"\"" + rundll32() + L"\" \"" + lockPath() + L"\"," + c.entry + L" " + c.order,
                                  L""));
        EXPECT_TRUE(watcher.waitForExit(kWaitMs).has_value()) << "the watcher ends at once";
        watcher.kill();
        settle(bar);
        EXPECT_FALSE(IsWindowVisible(bar)) << "the watcher showed the taskbar";
        ShowWindow(bar, SW_SHOWNA);
    }
}

// A host that frees the library without restoring leaves its hook in place, never a hook into
// code that is gone: the library's thread holds the library until it is asked to end.
TEST(LockLibraryReleased, WithoutRestoringItStaysInPlaceAndSafe) {
    InputWindow input;
    ASSERT_TRUE(pumpUntil([&] { return GetForegroundWindow() == input.get(); }));
    HMODULE library = LoadLibraryW(lockPath().c_str());
    ASSERT_NE(library, nullptr);
    auto disableKey = reinterpret_cast<modules::LockingLibrary::wlDisableKeyFunction>(
        reinterpret_cast<void*>(GetProcAddress(library, "wlDisableKey")));
    ASSERT_TRUE(disableKey(nullptr, 'Q', 0, TRUE));
    ASSERT_TRUE(FreeLibrary(library));
    EXPECT_NE(GetModuleHandleW(lockPath().c_str()), nullptr) << "held by its thread";
    ASSERT_TRUE(input.type({{'Q', true}, {'Q', false}}));
    EXPECT_EQ(input.seen.count('Q'), 0u) << "still blocked, and the process still alive";

    // Loaded again to be asked to restore: a caller holds its own reference while it calls in.
    HMODULE again = LoadLibraryW(lockPath().c_str());
    ASSERT_EQ(again, library);
    auto restoreAll = reinterpret_cast<modules::LockingLibrary::wlRestoreAllFunction>(
        reinterpret_cast<void*>(GetProcAddress(again, "wlRestoreAll")));
    ASSERT_TRUE(restoreAll());
    ASSERT_TRUE(FreeLibrary(again));
    EXPECT_TRUE(pumpUntil([] { return GetModuleHandleW(lockPath().c_str()) == nullptr; }))
        << "the thread let the library go";
    ASSERT_TRUE(input.type({{'Q', true}, {'Q', false}}));
    EXPECT_EQ(input.seen.count('Q'), 1u);
}

// ----- Kiosk applications ----------------------------------------------------------------------


class KioskApplication : public PackagedAppTest {
protected:
    KioskApplication() : PackagedAppTest("Kiosk") {}

    // A kiosk application whose movie hides the taskbar and its start button and blocks Alt+Tab.
    bool startLocked(Process& app) {
        const std::string script = "call vyn.Application.Kiosk.disableWindowsTaskbar 0 \"<{tarn}>\"\n"
                                   "call vyn.Application.Kiosk.disableWindowsStartButton 0 \"<{tarn}>\"\n"
                                   "call vyn.Application.Kiosk.disableAltTab 0 \"<{tarn}>\"\n"
                                   "log locked\n";
        if (!start(app, scriptedForm("main", script, R"("x": 0, "y": 0, "width": 320, "height": 240)"),
                   R"("applicationMode": 2, )"))
            return false;
        for (DWORD begin = GetTickCount(); GetTickCount() - begin < 30000; Sleep(20))
            if (trace().find("locked") != std::string::npos) break;
        return trace().find("locked") != std::string::npos;
    }
};

TEST_F(KioskApplication, TheTaskbarComesBackWhenTheApplicationIsClosed) {
    const HWND bar = taskbar();
    ASSERT_NE(bar, nullptr);
    Process app;
    ASSERT_TRUE(startLocked(app)) << trace();
    ASSERT_TRUE(pumpUntil([&] { return !IsWindowVisible(bar); }));
    ASSERT_FALSE(childrenOf(app.id()).empty()) << "a watcher stands by while the taskbar is hidden";

    HWND main = waitForWindow(app.id(), L"VYNTARN3WINDOW", nullptr, kWaitMs, app.handle());
    ASSERT_NE(main, nullptr);
    PostMessageW(main, WM_CLOSE, 0, 0);
    ASSERT_EQ(app.waitForExit(30000), std::optional<DWORD>(0));
    EXPECT_TRUE(pumpUntil([&] { return IsWindowVisible(bar); }, 5000)) << "shown before the library went";
    // The watcher ended with the library, so its file and the workspace could go.
    EXPECT_FALSE(anyMatch(temp_ + L"\\wrd*.~lk"));
}

// The watcher shows again exactly what the application had hidden: a window of the same kind that
// someone else hid before stays hidden.
TEST_F(KioskApplication, WhatItHidIsShownAgainWhenItIsKilledAndNothingElse) {
    const HWND bar = taskbar(), button = startButton();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(button, nullptr);
    const ExtraTaskbar hiddenBySomeoneElse(false);
    ASSERT_NE(hiddenBySomeoneElse.get(), nullptr);
    Process app;
    ASSERT_TRUE(startLocked(app)) << trace();
    ASSERT_TRUE(pumpUntil([&] { return !IsWindowVisible(bar) && !visibleStyle(button); }));
    const std::vector<DWORD> watchers = childrenOf(app.id());
    ASSERT_EQ(watchers.size(), 1u);
    HANDLE watcher = OpenProcess(SYNCHRONIZE, FALSE, watchers.front());
    ASSERT_NE(watcher, nullptr);

    app.kill();
    EXPECT_TRUE(pumpUntil([&] { return IsWindowVisible(bar); }, kWaitMs)) << "the taskbar shown by the watcher";
    EXPECT_TRUE(pumpUntil([&] { return visibleStyle(button); }, kWaitMs)) << "and its start button";
    // The watcher's work is done: it ends.
    EXPECT_EQ(WaitForSingleObject(watcher, kWaitMs), WAIT_OBJECT_0);
    CloseHandle(watcher);
    pumpPending();  // whatever the watcher asked of the test's own window is done now
    EXPECT_FALSE(IsWindowVisible(hiddenBySomeoneElse.get())) << "a window the application never hid was shown";
}

}  // namespace
}  // namespace vyn::testing
