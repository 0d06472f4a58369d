// The ActionScript 3 sample as a user packs and runs it: its own project file and Haxe-built
// movie, packed with vynpack and started under Wine through the real player container with the
// stand-in control. The movie carries a script for the stand-in (as3_sample.script) that makes the
// library's handshake and the sample's calls, since the stand-in runs no ActionScript.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "as3_sample_paths.h"
#include "packaged_app_fixture.h"
#include "window_driver.h"

namespace vyn::testing {
namespace {

constexpr DWORD kWaitMs = 40000;

// The end of a trace, for a failure message: the descriptor alone fills pages.
std::string tail(const std::string& trace) { return trace.size() > 4000 ? trace.substr(trace.size() - 4000) : trace; }

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class As3SampleApp : public PackagedAppTest {
protected:
    As3SampleApp() : PackagedAppTest("As3Sample") {}

    std::string waitForTrace(const std::string& text, size_t times) {
        std::string now;
        for (DWORD start = GetTickCount(); GetTickCount() - start < kWaitMs; Sleep(20)) {
            now = trace();
            if (count(now, text) >= times || now.find("ScriptFail") != std::string::npos) break;
        }
        return now;
    }
};

TEST_F(As3SampleApp, BothFormsShakeHandsAndHearTheirTimerAndTheirResize) {
    const std::wstring project = dir_ + L"\\project.json";
    ASSERT_TRUE(CopyFileW(hostPath(VYN_AS3_SAMPLE_PROJECT).c_str(), project.c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(hostPath(VYN_AS3_SAMPLE_MOVIE).c_str(), (dir_ + L"\\sample.swf").c_str(), FALSE));
    const std::wstring exe = dir_ + L"\\sample.exe";
    Process packer;
    ASSERT_TRUE(packer.start(L"\"" + hostPath(VYN_PACK_PATH) + L"\" build \"" + project + L"\" --runtime \"" +
                                 hostPath(VYN_RUNTIME_PATH) + L"\" -o \"" + exe + L"\"",
                             dir_));
    ASSERT_EQ(packer.waitForExit(60000), std::optional<DWORD>(0));

    Process app;
    ASSERT_TRUE(app.start(L"\"" + exe + L"\"", dir_,
                          {{L"TMP", temp_}, {L"TEMP", temp_}, {L"VYN_PLAYER_TRACE", tracePath()}}));
    std::string seen = waitForTrace("ScriptLog\ttimer ticked", 2);
    ASSERT_EQ(seen.find("ScriptFail"), std::string::npos) << tail(seen);
    ASSERT_EQ(count(seen, "ScriptLog\ttimer ticked"), 2u) << tail(seen);
    // Form ids from vyn.hasEI: each form's movie asked once, in the order the forms were made.
    EXPECT_NE(seen.find("ScriptLog\tform 000000 of [\"main\",\"palette\"]"), std::string::npos) << tail(seen);
    EXPECT_NE(seen.find("ScriptLog\tform 000001 of [\"main\",\"palette\"]"), std::string::npos) << tail(seen);
    EXPECT_NE(seen.find("onAppTimer0!}}v{}!0"), std::string::npos) << tail(seen);
    EXPECT_NE(seen.find("onAppTimer1!}}v{}!0"), std::string::npos) << tail(seen);

    // A form event: both windows are given a new size.
    const std::vector<HWND> forms = topLevelWindows(app.id(), L"VYNTARN3WINDOW", true);
    ASSERT_EQ(forms.size(), 2u);
    for (HWND form : forms) SetWindowPos(form, nullptr, 0, 0, 420, 330, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    seen = waitForTrace("ScriptLog\tresized", 2);
    ASSERT_EQ(seen.find("ScriptFail"), std::string::npos) << tail(seen);
    EXPECT_EQ(count(seen, "ScriptLog\tresized"), 2u) << tail(seen);
    EXPECT_NE(seen.find("formname<{z}>main<{!z!}>"), std::string::npos) << tail(seen);
    EXPECT_NE(seen.find("formname<{z}>palette<{!z!}>"), std::string::npos) << tail(seen);
    HWND main = waitForWindow(app.id(), L"VYNTARN3WINDOW", L"ActionScript 3 Sample (resized)", kWaitMs, app.handle());
    EXPECT_NE(main, nullptr) << "the title the movie set after the resize";

    for (HWND form : topLevelWindows(app.id(), L"VYNTARN3WINDOW", true)) PostMessageW(form, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.waitForExit(kWaitMs), std::optional<DWORD>(0));
}

}  // namespace
}  // namespace vyn::testing
