// Where a packaged application takes its code from, seen from outside: system libraries that are
// no known DLLs, planted beside the package under their own names, are never loaded, whichever
// part of the runtime needs them (the multimedia timer, the player kit's URL handling, the
// stand-in control's imports).
#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>

#include <string>
#include <vector>

#include "packaged_app_fixture.h"
#include "window_driver.h"

namespace vyn::testing {
namespace {

constexpr DWORD kWaitMs = 30000;
constexpr const wchar_t* kPlanted[] = {L"winmm.dll", L"urlmon.dll"};

// Windows takes a library that is no known DLL from the application's folder before its system
// folder. Wine prefers its built-in copy of its own libraries unless told to take a native one
// first: its per-application setting does that for the test's package (a name no other test
// uses), for as long as the test runs.
class PlantedLibraries : public PackagedAppTest {
protected:
    PlantedLibraries() : PackagedAppTest("Planted") { exeName_ = kPackage; }

    void SetUp() override {
        PackagedAppTest::SetUp();
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (kWineApplicationSettings + kPackage + L"\\DllOverrides").c_str(),
                                  0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        for (const wchar_t* library : {L"winmm", L"urlmon"}) {
            const wchar_t order[] = L"native,builtin";
            RegSetValueExW(key, library, 0, REG_SZ, reinterpret_cast<const BYTE*>(order), sizeof order);
        }
        RegCloseKey(key);
    }
    void TearDown() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, (kWineApplicationSettings + kPackage).c_str());
        PackagedAppTest::TearDown();
    }

    static constexpr wchar_t kPackage[] = L"planted-app.exe";
    static inline const std::wstring kWineApplicationSettings = L"Software\\Wine\\AppDefaults\\";
};

// The full paths of the modules loaded in a process.
std::vector<std::wstring> modulesOf(HANDLE process) {
    std::vector<HMODULE> modules(512);
    DWORD needed = 0;
    if (!EnumProcessModulesEx(process, modules.data(), static_cast<DWORD>(modules.size() * sizeof(HMODULE)), &needed,
                              LIST_MODULES_ALL))
        return {};
    modules.resize(std::min<size_t>(modules.size(), needed / sizeof(HMODULE)));
    std::vector<std::wstring> paths;
    for (HMODULE module : modules) {
        wchar_t path[MAX_PATH] = {};
        if (GetModuleFileNameExW(process, module, path, MAX_PATH)) paths.push_back(path);
    }
    return paths;
}

std::string lowered(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) out += static_cast<char>(c < 128 ? towlower(c) : '?');
    return out;
}

TEST_F(PlantedLibraries, SystemLibrariesBesideThePackageAreNeverLoaded) {
    for (const wchar_t* name : kPlanted)
        ASSERT_TRUE(CopyFileW((hostPath(VYN_PLANTED_DIR) + L"\\" + name).c_str(), (dir_ + L"\\" + name).c_str(), FALSE));
    // A timer tick needs the multimedia timer's library; the kit registers its URL protocol handler
    // through the URL library at start-up.
    const std::string script = "timeout 10000\n" + callLine("vyn.Application.Timer.start", {"1", "30", "true"}) +
                               "wait-var vyn.__callFunction \"onAppTimer1!}}v{}!2\"\nlog timer ticked\n";
    Process app;
    ASSERT_TRUE(start(app, scriptedForm("main", script, R"("x": 40, "y": 40, "width": 240, "height": 160)")));
    HWND main = waitForWindow(app.id(), L"VYNTARN3WINDOW", L"Planted main", kWaitMs, app.handle());
    if (!main) {
        const std::optional<DWORD> code = app.waitForExit(0);
        ASSERT_NE(code, std::optional<DWORD>(VYN_PLANTED_EXIT_CODE)) << "a planted library was loaded: it ended the "
                                                                        "application before its first window";
        FAIL() << "no main window; exit code " << (code ? std::to_string(*code) : std::string("none (running)"));
    }
    std::string seen;
    for (DWORD start = GetTickCount(); GetTickCount() - start < kWaitMs; Sleep(20)) {
        seen = trace();
        if (seen.find("timer ticked") != std::string::npos || seen.find("ScriptFail") != std::string::npos) break;
    }
    EXPECT_NE(seen.find("timer ticked"), std::string::npos) << "the timer needs the real library\n" << seen;

    const std::vector<std::wstring> modules = modulesOf(app.handle());
    ASSERT_FALSE(modules.empty()) << "the application's modules cannot be listed";
    const std::string folder = lowered(dir_ + L"\\");
    const std::string package = lowered(dir_ + L"\\" + kPackage);
    bool urlLibrary = false;
    for (const std::wstring& module : modules) {
        const std::string path = lowered(module);
        if (path == package) continue;
        EXPECT_NE(path.compare(0, folder.size(), folder), 0) << "loaded from the package's folder: " << path;
        if (path.size() > 11 && path.compare(path.size() - 11, 11, "\\urlmon.dll") == 0) urlLibrary = true;
    }
    EXPECT_TRUE(urlLibrary) << "the URL library is in use (from the system folder)";
    EXPECT_EQ(app.waitForExit(0), std::nullopt) << "still running";
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.waitForExit(kWaitMs), std::optional<DWORD>(0));
}

}  // namespace
}  // namespace vyn::testing
