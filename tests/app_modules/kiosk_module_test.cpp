// The Kiosk module in process, with the locking library's recording build carried as this test
// program's resource BIN 140: what each method passes to the library, the rules around the login
// screen, the current directory, and the library written, loaded, refused and given back.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "fake_application.h"
#include "listed_methods.h"
#include "app_modules/kiosk_module.h"
#include "scripted_movie.h"
#include "util/shell.h"
#include "util/workspace.h"

namespace vyn::testing {
namespace {

// A calling form whose window the library must see for the one method that passes it.
class FormWithWindow : public FakeForm {
public:
    // A recognisable made-up handle: it shows up in the record as 0x4d2, so a call that passes the
    // window differs from the ones that record 0x0.
    HWND getWindow() override { return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x4D2)); }
};

// The current directory at any length.
std::wstring currentDirectory() {
    wchar_t buffer[2048] = {};
    // On success the result is the length without the terminator; if the buffer is too small it is
    // the size needed, which is 2048 or more here. The comparison below therefore tells a complete
    // path from an unfilled buffer, and a failure (0) gives an empty string.
    const DWORD length = GetCurrentDirectoryW(2048, buffer);
    return length < 2048 ? std::wstring(buffer, length) : std::wstring();
}


// Gives each test its own record file, workspace, library and module. Nothing is registered in
// SetUp, because one test has to see registration refused first; the others begin with
// registerModule(). newCalls() then reads the record in portions, so a test compares just the
// calls made since its previous look.
class KioskModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test name keep test programs running at the same time from
        // sharing a record.
        record_ = util::tempDirectory() + L"vyn-kiosk-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                  std::wstring(info->name(), info->name() + strlen(info->name())) + L".txt";
        // Process ids are reused, so a file left by an earlier run could otherwise supply calls
        // this test never made.
        DeleteFileW(record_.c_str());
        SetEnvironmentVariableW(L"VYN_LOCK_RECORD", record_.c_str());
    }
    void TearDown() override {
        // The library goes first: Windows does not delete the file of a loaded DLL, so cleaning
        // the workspace before this would leave it behind. Releasing also records a call, which is
        // why the variable and the record file are removed last.
        library_.release();
        workspace_.clean();
        SetEnvironmentVariableW(L"VYN_LOCK_RECORD", nullptr);
        DeleteFileW(record_.c_str());
    }

    bool registerModule() {
        // EXPECT rather than ASSERT, since ASSERT can only leave a function that returns void;
        // callers assert on the returned result instead.
        EXPECT_TRUE(workspace_.create());
        return module_.registerMethods();
    }

    // The calls the library recorded since the last look.
    std::vector<std::string> newCalls() {
        const std::vector<std::string> all = splitLines(readText(record_));
        // With 3 lines seen and 5 in the file, the last 2 are returned and seen_ becomes 5. The
        // minimum keeps the start within range if the file holds fewer lines than were seen, in
        // which case the result is empty.
        std::vector<std::string> fresh(all.begin() + std::min(seen_, all.size()), all.end());
        seen_ = all.size();
        return fresh;
    }

    std::wstring call(const std::wstring& method, const std::vector<std::wstring>& arguments = {}) {
        return invoke(module_, form_, method, arguments);
    }

    std::wstring record_;
    size_t seen_ = 0;
    util::Workspace workspace_;
    modules::LockingLibrary library_;
    // Built from references to library_ and workspace_, so it must stay declared after both:
    // members are constructed in this order and destroyed in reverse. The null module name yields
    // the test program itself, whose resources hold the library.
    modules::KioskModule module_{library_, workspace_, GetModuleHandleW(nullptr)};
    FormWithWindow form_;
};

TEST_F(KioskModuleTest, EveryMethodPassesItsValuesToTheLibrary) {
    ASSERT_TRUE(registerModule());
    EXPECT_EQ(module_.name, L"vyn.Application.Kiosk");
    EXPECT_EQ(module_.version, L"1.0.0");
    EXPECT_EQ(module_.methods.size(), 24u);
    expectModuleFollowsItsList(module_, form_);
    // Moves past whatever registration and the check of the list have recorded, so that the first
    // row starts from an empty portion.
    newCalls();

    // Covers 23 of the 24 methods; installLoginScreen changes what later calls do and has its own
    // test. Each disable row ends in 1 and its enable partner in 0, with the other values equal,
    // except that enableAltEsc passes no window.
    const struct {
        const wchar_t* method;
        std::vector<std::string> calls;
    } cases[] = {
        {L"disableAltEsc", {"wlDisableKey 0x4d2 27 1 1"}},  // the calling form's window, the only one
        {L"disableAltF4", {"wlDisableKey 0x0 115 1 1"}},
        {L"disableAltTab", {"wlDisableKey 0x0 9 1 1"}},
        {L"disableAppKey", {"wlDisableKey 0x0 93 0 1"}},
        {L"disableCtrlAltDel", {"wlIsGinaInstalled -> 0"}},  // no login screen: nothing blocked
        {L"disableCtrlEsc", {"wlDisableKey 0x0 27 2 1"}},
        {L"disableRMouseButton", {"wlDisableKey 0x0 2 0 1"}},
        {L"disableWinKey", {"wlDisableKey 0x0 0 8 1"}},
        {L"disableWindowsDesktop", {"wlDisableItem 2 1"}},
        {L"disableWindowsStartButton", {"wlDisableItem 3 1"}},
        {L"disableWindowsTaskbar", {"wlDisableItem 5 1"}},
        {L"enableAltEsc", {"wlDisableKey 0x0 27 1 0"}},
        {L"enableAltF4", {"wlDisableKey 0x0 115 1 0"}},
        {L"enableAltTab", {"wlDisableKey 0x0 9 1 0"}},
        {L"enableAppKey", {"wlDisableKey 0x0 93 0 0"}},
        {L"enableCtrlAltDel", {"wlIsGinaInstalled -> 0"}},
        {L"enableCtrlEsc", {"wlDisableKey 0x0 27 2 0"}},
        {L"enableRMouseButton", {"wlDisableKey 0x0 2 0 0"}},
        {L"enableWinKey", {"wlDisableKey 0x0 0 8 0"}},
        {L"enableWindowsDesktop", {"wlDisableItem 2 0"}},
        {L"enableWindowsStartButton", {"wlDisableItem 3 0"}},
        {L"enableWindowsTaskbar", {"wlDisableItem 5 0"}},
        {L"uninstallLoginScreen", {"wlIsGinaInstalled -> 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method, c.method + wcslen(c.method)));
        // Arguments are ignored.
        EXPECT_EQ(call(c.method, {L"ignored"}), L"");
        // Comparing the whole portion also fails on an additional call, not just on a missing or
        // wrong one.
        EXPECT_EQ(newCalls(), c.calls);
    }
}

// The steps build on each other: the library remembers the installation, so its answer to
// wlIsGinaInstalled turns from 0 to 1 after the first install and back to 0 after the uninstall.
// Reordering the calls changes the expected records.
TEST_F(KioskModuleTest, TheLoginScreenIsInstalledOnceAndGuardsCtrlAltDel) {
    ASSERT_TRUE(registerModule());
    newCalls();
    const std::wstring before = currentDirectory();
    // Narrowed character by character to match the record's narrow text, which is exact only while
    // the workspace path is plain ASCII.
    const std::string workspace(workspace_.path().begin(), workspace_.path().end());

    call(L"installLoginScreen");
    EXPECT_EQ(newCalls(), (std::vector<std::string>{"wlIsGinaInstalled -> 0", "wlInstallGina 25 " + workspace}))
        << "installed from the library's own folder";
    // The current directory belongs to the whole process, so the install must leave it as it was.
    EXPECT_EQ(currentDirectory(), before);
    call(L"installLoginScreen");
    EXPECT_EQ(newCalls(), (std::vector<std::string>{"wlIsGinaInstalled -> 1"})) << "installed already";
    EXPECT_EQ(currentDirectory(), before);

    // While no login screen was installed, the same method stopped after the question; now the
    // answer 1 lets the key call follow.
    call(L"disableCtrlAltDel");
    EXPECT_EQ(newCalls(), (std::vector<std::string>{"wlIsGinaInstalled -> 1", "wlDisableKey 0x0 46 3 1"}));
    call(L"enableCtrlAltDel");
    EXPECT_EQ(newCalls(), (std::vector<std::string>{"wlIsGinaInstalled -> 1", "wlDisableKey 0x0 46 3 0"}));
    call(L"uninstallLoginScreen");
    EXPECT_EQ(newCalls(), (std::vector<std::string>{"wlIsGinaInstalled -> 1", "wlUninstallGina 26"}));
    call(L"uninstallLoginScreen");
    EXPECT_EQ(newCalls(), (std::vector<std::string>{"wlIsGinaInstalled -> 0"}));
}

// A current directory longer than MAX_PATH characters is one that a buffer of that size cannot
// hold; it comes back all the same.
TEST_F(KioskModuleTest, ALongCurrentDirectoryComesBack) {
    ASSERT_TRUE(registerModule());
    const std::wstring original = currentDirectory();
    // Made and removed level by level: the shell's tree deletion cannot handle such a tree.
    std::vector<std::wstring> levels{util::tempDirectory() + L"vyn-kiosk-cwd-" + std::to_wstring(GetCurrentProcessId())};
    // Each level adds 51 characters, a backslash and 50 equal letters, starting with 'b' because
    // one level exists already. From a base of 60 characters the lengths run 111, 162, 213, 264,
    // and the loop ends there, past MAX_PATH (260).
    while (levels.back().size() <= MAX_PATH)
        levels.push_back(levels.back() + L"\\" + std::wstring(50, static_cast<wchar_t>(L'a' + levels.size())));
    // CreateDirectoryW makes one level at a time and needs the parent to exist, so the list is
    // walked from the shortest path.
    for (const std::wstring& level : levels) ASSERT_TRUE(CreateDirectoryW(level.c_str(), nullptr));
    const std::wstring deep = levels.back();
    ASSERT_TRUE(SetCurrentDirectoryW(deep.c_str()));
    // Makes sure the helper itself can return so long a path; otherwise the comparisons below
    // would prove nothing.
    ASSERT_EQ(currentDirectory(), deep);
    call(L"installLoginScreen");
    EXPECT_EQ(currentDirectory(), deep);
    call(L"installLoginScreen");
    EXPECT_EQ(currentDirectory(), deep) << "installed already";
    // A process's current directory cannot be removed, so the test leaves it before taking the
    // levels away, deepest first, as RemoveDirectoryW accepts only empty folders.
    SetCurrentDirectoryW(original.c_str());
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) EXPECT_TRUE(RemoveDirectoryW(level->c_str()));
}

TEST_F(KioskModuleTest, TheLibraryIsWrittenIntoTheWorkspaceAndLoaded) {
    ASSERT_TRUE(registerModule());
    const std::wstring path = workspace_.path() + L"\\dwlGina2.dll";
    EXPECT_EQ(workspace_.files(), std::vector<std::wstring>{path});
    HRSRC resource = FindResourceW(nullptr, MAKEINTRESOURCEW(140), L"BIN");
    ASSERT_NE(resource, nullptr);
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data));
    // Compares sizes, not contents; the low half of the file size is enough for anything under 4
    // GB.
    EXPECT_EQ(data.nFileSizeLow, SizeofResource(nullptr, resource));
    ASSERT_NE(library_.module(), nullptr);
    wchar_t loaded[MAX_PATH] = {};
    GetModuleFileNameW(library_.module(), loaded, MAX_PATH);
    // Shows that the copy in the workspace was loaded and not a DLL of the same name found
    // elsewhere. Case is ignored, as Windows paths may differ in it.
    EXPECT_EQ(_wcsicmp(loaded, path.c_str()), 0);
    EXPECT_TRUE(library_.complete());
}

TEST_F(KioskModuleTest, WithoutItsLibraryTheModuleIsRefused) {
    // No workspace: the library would have no place but the root of the drive.
    EXPECT_FALSE(module_.registerMethods());
    EXPECT_TRUE(module_.methods.empty());
    EXPECT_EQ(library_.module(), nullptr);

    // A module that carries no library.
    ASSERT_TRUE(workspace_.create());
    // kernel32.dll is loaded in every Windows process and serves as a module without the BIN 140
    // resource.
    modules::KioskModule without(library_, workspace_, GetModuleHandleW(L"kernel32.dll"));
    EXPECT_FALSE(without.registerMethods());
    EXPECT_TRUE(without.methods.empty());
    EXPECT_EQ(library_.module(), nullptr);
    // The missing resource is noticed before anything is written, so the workspace stays empty.
    EXPECT_TRUE(workspace_.files().empty());

    // A library that the system will not load.
    SetEnvironmentVariableW(L"VYN_LOCK_REFUSE_LOAD", L"1");
    // The result is kept so that the variable is cleared before any expectation runs; left set, it
    // would make later tests in this process fail to load the library.
    const bool registered = module_.registerMethods();
    SetEnvironmentVariableW(L"VYN_LOCK_REFUSE_LOAD", nullptr);
    EXPECT_FALSE(registered);
    EXPECT_TRUE(module_.methods.empty());
    EXPECT_EQ(library_.module(), nullptr);
    EXPECT_EQ(workspace_.files().size(), 1u) << "written, and cleaned with the workspace";
}

TEST_F(KioskModuleTest, ReleasingRestoresEverythingAndLeavesTheMethodsInert) {
    ASSERT_TRUE(registerModule());
    call(L"disableAltTab");
    call(L"disableWindowsTaskbar");
    newCalls();
    // The methods stay registered after this, so a movie could still call them; the calls below go
    // through a key method, the install and a method that first asks about the login screen.
    library_.release();
    EXPECT_EQ(newCalls(), (std::vector<std::string>{"wlRestoreAll"})) << "asked before the library goes";
    EXPECT_EQ(library_.module(), nullptr);
    call(L"enableAltTab");
    call(L"installLoginScreen");
    call(L"disableCtrlAltDel");
    EXPECT_TRUE(newCalls().empty()) << "nothing calls into a released library";
    // TearDown releases once more, so a repeated release has to do nothing.
    library_.release();
    EXPECT_TRUE(newCalls().empty()) << "released once";
}

}  // namespace
}  // namespace vyn::testing
