// Extension libraries under a real Win32, in process: the Windows loader with real libraries
// (instance counts, refusals, files that are no library, the full-path rule and the listing), and
// an application started in this process, whose command thread pulses a real library only once
// start-up has finished, and runs only when a library is loaded.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/application.h"
#include "app_fixture.h"
#include "app_modules/extension_system.h"
#include "extension_paths.h"
#include "modules/extension_loader.h"
#include "modules/module_registry.h"
#include "payload/file_io.h"
#include "process_driver.h"
#include "test_files.h"
#include "util/shell.h"

namespace vyn {
namespace {

using modules::Win32ExtensionSystem;
using testing::hostPath;

std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }
std::wstring widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

std::vector<uint8_t> fileBytes(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    payload::readWholeFile(payload::fromWide(path), bytes);
    return bytes;
}

// The test extension's configuration for this process (see test_extension.cpp); cleared again
// when it goes.
class ExtensionConfiguration {
public:
    explicit ExtensionConfiguration(const wchar_t* text) { SetEnvironmentVariableW(L"VYN_TEST_EXTENSION", text); }
    ~ExtensionConfiguration() { SetEnvironmentVariableW(L"VYN_TEST_EXTENSION", nullptr); }
};

// A folder of its own for each test, with copies of the built libraries under the names a test
// gives them.
class LibraryFolder : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = util::tempDirectory() + L"vyn-extensions-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
               widen(::testing::UnitTest::GetInstance()->current_test_info()->name());
        CreateDirectoryW(dir_.c_str(), nullptr);
    }
    void TearDown() override {
        registry_.shutdownModules();
        util::deleteTree(dir_);
    }

    std::wstring copy(const char* built, const std::wstring& name) {
        const std::wstring path = dir_ + L"\\" + name;
        EXPECT_TRUE(CopyFileW(hostPath(built).c_str(), path.c_str(), FALSE)) << narrow(path);
        return path;
    }

    std::wstring debugText() const {
        std::wstring all;
        for (const std::wstring& line : debug_) all += line;
        return all;
    }

    std::wstring dir_;
    ModuleRegistry registry_;
    std::vector<std::wstring> debug_;
    Win32ExtensionSystem system_{[this](const std::wstring& line) { debug_.push_back(line); }};
};

using Win32Loader = LibraryFolder;

TEST_F(Win32Loader, InstanceCountsAndRefusalsOfARealLibrary) {
    const struct {
        const wchar_t* configuration;
        bool loads;
        size_t modules;
        const wchar_t* reason;
    } cases[] = {
        {L"count=-1", false, 0, L"GetNumPlugins answered -1"},
        {L"count=0", true, 0, nullptr},
        {L"count=-2", true, 0, nullptr},
        {L"name=vyn.Extensions.One,vyn.Extensions.Two", true, 2, nullptr},
        {L"name=vyn.Extensions.One,vyn.Extensions.Two;refuse=1", false, 0,
         L"instance 1 (vyn.Extensions.Two) refused in registerMethods"},
        {L"name=vyn.Extensions.One,vyn.Extensions.Two;null=1", false, 0, L"GetPluginInstance(1) gave no instance"},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(narrow(c.configuration));
        ExtensionConfiguration configuration(c.configuration);
        // A file of its own for each case: each load is a fresh library that reads its configuration.
        const std::wstring path = copy(VYN_TEST_EXTENSION_PATH, std::to_wstring(index++) + L".vyd");
        ModuleRegistry registry;
        debug_.clear();
        EXPECT_EQ(loadExtensionLibrary(registry, system_, path), c.loads) << narrow(debugText());
        EXPECT_EQ(registry.modules().size(), c.modules);
        EXPECT_EQ(registry.extensionLibraryCount(), c.loads ? 1u : 0u);
        // A library that is not kept is released at once; one that is stays until shutdown.
        EXPECT_EQ(GetModuleHandleW(path.c_str()) != nullptr, c.loads);
        if (c.reason) {
            EXPECT_NE(debugText().find(c.reason), std::wstring::npos) << narrow(debugText());
        }
        registry.shutdownModules();
        EXPECT_EQ(GetModuleHandleW(path.c_str()), nullptr) << "released at shutdown";
    }
}

TEST_F(Win32Loader, ADebugLineNamesALibraryThatFailsAndWhy) {
    const std::wstring text = dir_ + L"\\notes.vyd";
    ASSERT_TRUE(testing::writeFile(text, std::string("not a library\n")));
    const std::wstring bare = copy(VYN_BARE_LIBRARY_PATH, L"bare.vyd");

    EXPECT_FALSE(loadExtensionLibrary(registry_, system_, text));
    EXPECT_FALSE(loadExtensionLibrary(registry_, system_, bare));
    EXPECT_FALSE(loadExtensionLibrary(registry_, system_, L"bare.vyd"));
    ASSERT_EQ(debug_.size(), 3u);
    EXPECT_EQ(debug_[0].rfind(L"vyn: extension library \"" + text + L"\" not loaded: it cannot be loaded: system error ", 0),
              0u)
        << narrow(debug_[0]);
    EXPECT_EQ(debug_[1], L"vyn: extension library \"" + bare +
                             L"\" not loaded: it exports neither GetNumPlugins nor GetPluginTables\n");
    // Never through the search order, even for a name that the search would find.
    EXPECT_EQ(debug_[2], L"vyn: extension library \"bare.vyd\" not loaded: not a full path\n");
    EXPECT_EQ(GetModuleHandleW(bare.c_str()), nullptr) << "released";
}

// What a library imports is looked for beside it and in the system folder, never in the current
// folder (nor the application's folder or PATH), where anyone may have put a file of that name.
TEST_F(Win32Loader, WhatALibraryImportsIsNeverTakenFromTheCurrentFolder) {
    const std::wstring library = copy(VYN_SEARCH_USER_PATH, L"user.vyd");
    const std::wstring current = dir_ + L"\\current";
    CreateDirectoryW(current.c_str(), nullptr);
    ASSERT_TRUE(CopyFileW(hostPath(VYN_SEARCH_DEPENDENCY_PATH).c_str(), (current + L"\\search_dependency.pe").c_str(),
                          FALSE));
    const std::wstring previous = util::currentDirectory();
    ASSERT_TRUE(SetCurrentDirectoryW(current.c_str()));
    const bool loadedAlone = loadExtensionLibrary(registry_, system_, library);
    copy(VYN_SEARCH_DEPENDENCY_PATH, L"search_dependency.pe");
    const bool loadedBeside = loadExtensionLibrary(registry_, system_, library);
    SetCurrentDirectoryW(previous.c_str());

    // The library is no extension: it is refused either way, and what is said of it tells whether
    // the system could load it.
    EXPECT_FALSE(loadedAlone || loadedBeside);
    ASSERT_EQ(debug_.size(), 2u);
    EXPECT_NE(debug_[0].find(L"it cannot be loaded: system error 126"), std::wstring::npos) << narrow(debug_[0]);
    EXPECT_NE(debug_[1].find(L"exports neither"), std::wstring::npos) << "found beside it: " << narrow(debug_[1]);
}

TEST_F(Win32Loader, TheListingKeepsOnlyRealVydFiles) {
    for (const wchar_t* name : {L"0.vyd", L"b.VYD", L"c.vydx", L"d.vyd.txt", L"vyd"})
        ASSERT_TRUE(testing::writeFile(dir_ + L"\\" + name, std::string("x")));
    CreateDirectoryW((dir_ + L"\\e.vyd").c_str(), nullptr);
    std::vector<std::wstring> names;
    ASSERT_TRUE(system_.listLibraries(dir_, names));
    EXPECT_EQ(std::set<std::wstring>(names.begin(), names.end()), (std::set<std::wstring>{L"0.vyd", L"b.VYD"}));

    std::vector<std::wstring> none;
    EXPECT_FALSE(system_.listLibraries(dir_ + L"\\missing", none));
    EXPECT_FALSE(system_.listLibraries(dir_ + L"\\e.vyd", none)) << "a folder without libraries";

    const struct {
        const wchar_t* path;
        bool full;
    } paths[] = {
        {L"C:\\w\\0.vyd", true},     {L"z:\\0.vyd", true},  {L"\\\\server\\share\\0.vyd", true},
        {L"\\\\?\\C:\\0.vyd", true}, {L"0.vyd", false},     {L"w\\0.vyd", false},
        {L"\\w\\0.vyd", false},      {L"C:0.vyd", false},   {L"\\\\\\x.vyd", false},
        {L"", false},
    };
    for (const auto& p : paths) EXPECT_EQ(modules::isFullPath(p.path), p.full) << narrow(p.path);
}

// ----- Start-up --------------------------------------------------------------------------------

// The test extension's total of pulses, read from the library loaded from `path` (0 when it is
// not loaded).
long pulsesOf(const std::wstring& path) {
    HMODULE library = GetModuleHandleW(path.c_str());
    if (!library) return -1;
    using Pulses = long (*)();
    auto pulses = reinterpret_cast<Pulses>(reinterpret_cast<void*>(GetProcAddress(library, "vynTestPulses")));
    return pulses ? pulses() : -1;
}

class ExtensionStartup : public ::testing::Test {
protected:
    void TearDown() override {
        if (app_) app_->shutdown();
        app_.reset();
        registry_.reset();
    }

    payload::ProjectSettings settingsWith(const std::vector<const char*>& libraries) {
        payload::ProjectSettings settings;
        settings.applicationTitle = u"Extensions";
        settings.forms.push_back(testing::formDefinition(L"main", 10));
        for (const char* library : libraries) {
            payload::FileEntry entry;
            entry.bytes = payload::Blob::fromPlain(payload::BlobKind::File, fileBytes(hostPath(library)));
            settings.pluginImages.push_back(std::move(entry));
        }
        return settings;
    }

    bool start(payload::ProjectSettings settings) {
        app_.reset();  // the application before the registry it uses
        registry_ = std::make_unique<ModuleRegistry>();
        app_ = std::make_unique<app::Application>(*registry_);
        return app_->startWithSettings(GetModuleHandleW(nullptr), std::move(settings));
    }

    std::unique_ptr<ModuleRegistry> registry_;
    std::unique_ptr<app::Application> app_;
};

// While start-up creates its first window (long after the command thread started), the hook holds
// it for several pulse periods and counts the pulses that came meanwhile.
struct StartupHold {
    static StartupHold* current;
    ModuleRegistry* registry = nullptr;
    app::Application* app = nullptr;
    bool held = false;
    long pulsesWhileHeld = -1;
    HHOOK hook = nullptr;

    static LRESULT CALLBACK onCbt(int code, WPARAM wParam, LPARAM lParam) {
        StartupHold* self = current;
        if (code == HCBT_CREATEWND && self && !self->held && self->registry->hasCommandThread()) {
            self->held = true;
            Sleep(400);  // ten pulse periods
            self->pulsesWhileHeld = pulsesOf(self->app->workspacePath() + L"\\0.vyd");
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
};
StartupHold* StartupHold::current = nullptr;

TEST_F(ExtensionStartup, ALibraryIsPulsedOnlyOnceStartupHasFinishedAndThenRepeatedly) {
    ExtensionConfiguration configuration(L"name=vyn.Extensions.Pulse");
    StartupHold hold;
    registry_ = std::make_unique<ModuleRegistry>();
    hold.registry = registry_.get();
    StartupHold::current = &hold;
    hold.hook = SetWindowsHookExW(WH_CBT, &StartupHold::onCbt, nullptr, GetCurrentThreadId());
    ASSERT_NE(hold.hook, nullptr);
    app_ = std::make_unique<app::Application>(*registry_);
    hold.app = app_.get();
    const bool started = app_->startWithSettings(GetModuleHandleW(nullptr), settingsWith({VYN_TEST_EXTENSION_PATH}));
    UnhookWindowsHookEx(hold.hook);
    StartupHold::current = nullptr;
    ASSERT_TRUE(started);

    const std::wstring library = app_->workspacePath() + L"\\0.vyd";
    ASSERT_TRUE(hold.held) << "no window was made after the command thread started";
    EXPECT_EQ(hold.pulsesWhileHeld, 0) << "pulsed before start-up had finished";
    ASSERT_NE(registry_->findModule(L"vyn.Extensions.Pulse"), nullptr);
    EXPECT_NE(registry_->findModule(L"vyn.Application"), nullptr);

    // Pulsed again and again from now on (the rate is measured by bench/extensions).
    const long before = pulsesOf(library);
    EXPECT_TRUE(testing::pumpUntil([&] { return pulsesOf(library) >= before + 3; }, 10000))
        << "pulses after start-up: " << pulsesOf(library) - before;

    // The main form's window takes the modules down with it, and the library goes.
    app_->shutdown();
    EXPECT_FALSE(registry_->hasCommandThread());
    EXPECT_EQ(GetModuleHandleW(library.c_str()), nullptr);
    EXPECT_TRUE(registry_->modules().empty());
}

TEST_F(ExtensionStartup, TheCommandThreadRunsOnlyWhenALibraryIsLoaded) {
    // Without a library the built-in modules would be pulsed for nothing.
    ASSERT_TRUE(start(settingsWith({})));
    EXPECT_FALSE(registry_->hasCommandThread());
    EXPECT_TRUE(app_->workspace().files().empty());
    app_->shutdown();

    // The images are written as 0.vyd, 1.vyd in stored order, listed for the clean-up and loaded;
    // the C-level library answers like any module.
    ASSERT_TRUE(start(settingsWith({VYN_C_PROBE_EXTENSION_PATH, VYN_SAMPLE_EXTENSION_PATH})));
    EXPECT_TRUE(registry_->hasCommandThread());
    const std::wstring workspace = app_->workspacePath();
    EXPECT_EQ(app_->workspace().files(), (std::vector<std::wstring>{workspace + L"\\0.vyd", workspace + L"\\1.vyd"}));
    EXPECT_EQ(fileBytes(workspace + L"\\0.vyd"), fileBytes(hostPath(VYN_C_PROBE_EXTENSION_PATH)));
    RuntimeModule* probe = registry_->findModule(L"vyn.Extensions.CProbe");
    RuntimeModule* sample = registry_->findModule(L"vyn.Extensions.Sample");
    ASSERT_NE(probe, nullptr);
    ASSERT_NE(sample, nullptr);
    FormInterface* main = registry_->findForm(0);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(probe->findMethod(L"id")->invoke(*main, {}), L"0");
    EXPECT_EQ(sample->findMethod(L"greet")->invoke(*main, {L"Wine"}), L"\"Hello, Wine!\"");
    app_->shutdown();
    EXPECT_FALSE(testing::exists(workspace)) << "the images go with the workspace";
}

}  // namespace
}  // namespace vyn
