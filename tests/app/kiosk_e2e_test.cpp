// Kiosk applications packed with the locking library's recording build in place of the real one
// (the project key lockingLibrary): the movie's Kiosk commands reach the library with exactly the
// values they stand for, through the whole path from the movie; the library is asked to restore
// everything before the application lets it go; and an application whose library lacks an
// export does not start.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "packaged_app_fixture.h"
#include "window_driver.h"

namespace vyn::testing {
namespace {

constexpr DWORD kWaitMs = 30000;



class KioskApp : public PackagedAppTest {
protected:
    KioskApp() : PackagedAppTest("KioskRecorded") {}

    // A kiosk project whose library is the given build, the library's record in the test's folder.
    bool startKiosk(Process& app, const std::string& script, const char* library) {
        return start(app,
                     scriptedForm("main", script, R"("x": 0, "y": 0, "width": 320, "height": 240)"),
                     R"("applicationMode": 2, "lockingLibrary": ")" + escaped(hostPath(library)) + R"(", )", L"",
                     {{L"VYN_LOCK_RECORD", recordPath()}});
    }

    std::wstring recordPath() const { return dir_ + L"\\lock.txt"; }
    std::vector<std::string> record() const { return splitLines(readText(recordPath())); }

    std::string waitForTrace(const std::string& text) {
        std::string now;
        for (DWORD start = GetTickCount(); GetTickCount() - start < kWaitMs; Sleep(20)) {
            now = trace();
            if (now.find(text) != std::string::npos || now.find("ScriptFail") != std::string::npos) break;
        }
        return now;
    }
};

TEST_F(KioskApp, EveryCommandReachesTheLibraryWithItsValues) {
    const char* const commands[] = {
        "disableAltEsc",         "disableAltF4",        "disableAltTab",           "disableAppKey",
        "disableCtrlAltDel",     "disableCtrlEsc",      "disableRMouseButton",     "disableWinKey",
        "disableWindowsDesktop", "disableWindowsStartButton", "disableWindowsTaskbar", "enableAltEsc",
        "enableAltF4",           "enableAltTab",        "enableAppKey",            "enableCtrlAltDel",
        "enableCtrlEsc",         "enableRMouseButton",  "enableWinKey",            "enableWindowsDesktop",
        "enableWindowsStartButton", "enableWindowsTaskbar", "uninstallLoginScreen", "installLoginScreen",
        "installLoginScreen",    "disableCtrlAltDel",   "uninstallLoginScreen",
    };
    std::string script;
    for (const char* command : commands)
        script += std::string("call vyn.Application.Kiosk.") + command + " 0 \"<{tarn}>\"\nlog " + command +
                  " [${reply}]\n";
    script += "log all called\n";

    Process app;
    ASSERT_TRUE(startKiosk(app, script, VYN_LOCK_RECORDER_PATH));
    const std::string seen = waitForTrace("all called");
    ASSERT_NE(seen.find("all called"), std::string::npos) << seen;
    for (const char* command : commands)
        EXPECT_NE(seen.find(std::string("\tScriptLog\t") + command + " []\n"), std::string::npos)
            << command << " answers with the empty text";

    HWND main = waitForWindow(app.id(), L"VYNTARN3WINDOW", nullptr, kWaitMs, app.handle());
    ASSERT_NE(main, nullptr);
    char window[32];
    std::snprintf(window, sizeof window, "0x%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(main)));
    PostMessageW(main, WM_CLOSE, 0, 0);
    ASSERT_EQ(app.waitForExit(kWaitMs), std::optional<DWORD>(0));

    // The workspace the library was written into, as the library saw it during the install.
    const std::vector<std::string> calls = record();
    std::string workspace;
    for (const std::string& call : calls)
        if (call.rfind("wlInstallGina 25 ", 0) == 0) workspace = call.substr(17);
    EXPECT_NE(workspace.find("\\wrd"), std::string::npos) << workspace;
    EXPECT_EQ(workspace.substr(workspace.size() - 4), ".~lk");

    const std::vector<std::string> expected = {
        std::string("wlDisableKey ") + window + " 27 1 1",  // the calling form's window
        "wlDisableKey 0x0 115 1 1",
        "wlDisableKey 0x0 9 1 1",
        "wlDisableKey 0x0 93 0 1",
        "wlIsGinaInstalled -> 0",  // no login screen: Ctrl+Alt+Del is left alone
        "wlDisableKey 0x0 27 2 1",
        "wlDisableKey 0x0 2 0 1",
        "wlDisableKey 0x0 0 8 1",
        "wlDisableItem 2 1",
        "wlDisableItem 3 1",
        "wlDisableItem 5 1",
        "wlDisableKey 0x0 27 1 0",
        "wlDisableKey 0x0 115 1 0",
        "wlDisableKey 0x0 9 1 0",
        "wlDisableKey 0x0 93 0 0",
        "wlIsGinaInstalled -> 0",
        "wlDisableKey 0x0 27 2 0",
        "wlDisableKey 0x0 2 0 0",
        "wlDisableKey 0x0 0 8 0",
        "wlDisableItem 2 0",
        "wlDisableItem 3 0",
        "wlDisableItem 5 0",
        "wlIsGinaInstalled -> 0",
        "wlIsGinaInstalled -> 0",
        "wlInstallGina 25 " + workspace,
        "wlIsGinaInstalled -> 1",  // installed once
        "wlIsGinaInstalled -> 1",
        "wlDisableKey 0x0 46 3 1",
        "wlIsGinaInstalled -> 1",
        "wlUninstallGina 26",
        "wlRestoreAll",  // asked before the application lets the library go
    };
    EXPECT_EQ(calls, expected);
    EXPECT_FALSE(anyMatch(temp_ + L"\\wrd*.~lk")) << "the workspace with the library went at the end";
}

TEST_F(KioskApp, ALibraryWithoutOneOfItsExportsStopsTheStart) {
    Process app;
    ASSERT_TRUE(startKiosk(app, "log playing\n", VYN_LOCK_WITHOUT_EXIT_PATH));
    // No message box holds it up: the process ends on its own, with -1.
    EXPECT_EQ(app.waitForExit(kWaitMs), std::optional<DWORD>(0xFFFFFFFFu));
    EXPECT_EQ(trace().find("playing"), std::string::npos) << "no movie played";
    EXPECT_FALSE(anyMatch(temp_ + L"\\wrd*.~lk")) << "the workspace went with the failed start";
    EXPECT_TRUE(record().empty()) << "nothing of the library was called";
}

}  // namespace
}  // namespace vyn::testing
