// The splash of a packaged application seen from outside: the picture packed by vynpack shows,
// centred, before any form window of the process, in its own start-up step; and the main form's
// movie hears of its closing once, after its handshake.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>

#include "bitmap_file.h"
#include "packaged_app_fixture.h"
#include "window_driver.h"

namespace vyn::testing {
namespace {

constexpr DWORD kWaitMs = 30000;

size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class SplashApp : public PackagedAppTest {
protected:
    SplashApp() : PackagedAppTest("SplashApp") {}
};

TEST_F(SplashApp, ShowsBeforeAnyFormAndTheMainMovieHearsOfItOnce) {
    const bmp::Picture picture = bmp::paint(4, 3, [](int x, int) { return x < 2 ? 0x2060C0u : 0xC06020u; });
    const std::vector<uint8_t> file = bmp::bitmapFile(picture, 24);
    const std::wstring picturePath = dir_ + L"\\splash.bmp";
    ASSERT_TRUE(writeFile(picturePath, std::string(file.begin(), file.end())));

    // A movie of version 9: its handshake ends with the declaration; then it waits for the event
    // and ends the application with a code of its own.
    const std::string script =
        "callback VYNAS3EVENTCALLBACK\n"
        "call vyn.hasEI\n"
        "call vyn.initialise 0 \"<{tarn}>\"\n"
        "call vyn.initforms 0 \"<{tarn}>\"\n"
        "call vyn.flash9ready 0 \"<{tarn}>\"\n"
        "wait-call VYNAS3EVENTCALLBACK \"onSplashClosed!}}v{}!\"\n"
        "wait-var vyn.__callFunction "
        "\"vyn.__dispatchEvent!}}v{}!SplashClosed!}}v{}!Application!}}v{}!!}}v{}!status<{z}>true\"\n"
        "call vyn.flash9ready 0 \"<{tarn}>\"\n"
        "wait 300\n"
        "log splash heard\n"
        "call vyn.Application.exitWithCode 0 \"<{tarn}>\\\"5\\\"\"\n";
    const std::wstring startupTrace = dir_ + L"\\startup.txt";
    Process app;
    ASSERT_TRUE(start(app, scriptedForm("main", script, R"("width": 200, "height": 120)"),
                      R"("splashEnabled": true, "splashWidth": 301, "splashHeight": 201, "splashTime": 3000, )"
                      R"("splashImage": ")" +
                          escaped(picturePath) + R"(", )",
                      L"", {{L"VYN_STARTUP_TRACE", startupTrace}}));

    HWND splash = waitForWindow(app.id(), L"VYNTARN3SPLASHWINDOW", nullptr, kWaitMs, app.handle());
    ASSERT_NE(splash, nullptr);
    const std::vector<HWND> formsMeanwhile = topLevelWindows(app.id(), L"VYNTARN3WINDOW", true);
    RECT rect = {};
    GetWindowRect(splash, &rect);
    const bool stillShowing = IsWindowVisible(splash) != FALSE;
    ASSERT_TRUE(stillShowing) << "the splash went before it could be looked at";
    EXPECT_TRUE(formsMeanwhile.empty()) << "a form window showed beside the splash";
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    EXPECT_EQ(rect.left, screenWidth / 2 - 150);
    EXPECT_EQ(rect.top, screenHeight / 2 - 100);
    EXPECT_EQ(rect.right - rect.left, 301);
    EXPECT_EQ(rect.bottom - rect.top, 201);
    EXPECT_TRUE(GetWindowLongPtrW(splash, GWL_EXSTYLE) & WS_EX_TOPMOST);

    HWND main = waitForWindow(app.id(), L"VYNTARN3WINDOW", L"SplashApp main", kWaitMs, app.handle());
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(IsWindow(splash)) << "the splash window outlived its wait";
    EXPECT_EQ(app.waitForExit(kWaitMs), std::optional<DWORD>(5));

    const std::string trace = this->trace();
    EXPECT_EQ(trace.find("ScriptFail"), std::string::npos) << trace;
    EXPECT_NE(trace.find("splash heard"), std::string::npos) << trace;
    EXPECT_EQ(countOf(trace, "onSplashClosed"), 1u) << trace;
    EXPECT_EQ(countOf(trace, "\tvyn.__dispatchEvent!}}v{}!SplashClosed"), 1u) << trace;

    // The splash has a start-up step of its own, ended before the main form's.
    std::string steps = readText(startupTrace);
    steps.erase(std::remove(steps.begin(), steps.end(), '\r'), steps.end());
    const size_t splashStep = steps.find("\tsplash\n");
    const size_t mainStep = steps.find("\tform main\n");
    ASSERT_NE(splashStep, std::string::npos) << steps;
    ASSERT_NE(mainStep, std::string::npos) << steps;
    EXPECT_LT(splashStep, mainStep) << steps;
}

}  // namespace
}  // namespace vyn::testing
