// The script bridge seen from the movie's side: packaged applications whose movies are scripts
// for the stand-in player call the runtime through the real notification path, and the trace
// shows what they got back and what the runtime called in the movie.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "packaged_app_fixture.h"
#include "window_driver.h"

namespace vyn::testing {
namespace {

constexpr DWORD kWaitMs = 30000;

// The stand-in control's own window among a form's descendants. A plain function: the callback
// must have the system's calling convention on i686.
BOOL CALLBACK findStandInWindow(HWND child, LPARAM found) {
    if (className(child).rfind(L"VynStandInPlayerControl_", 0) != 0) return TRUE;
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
}

size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class BridgeApp : public PackagedAppTest {
protected:
    BridgeApp() : PackagedAppTest("Bridge") {}

    std::string scriptedForm(const std::string& name, const std::string& script) {
        return PackagedAppTest::scriptedForm(name, script, R"("width": 200, "height": 120)");
    }

    // Packs a project of these forms with an application mode and starts it.
    bool start(Process& app, int mode, const std::string& forms) {
        return PackagedAppTest::start(app, forms, R"("applicationMode": )" + std::to_string(mode) + ", ");
    }

    // Waits until `scripts` movie scripts have ended, answering with OK every "RUNTIME ERROR"
    // box the application shows meanwhile; the trace, and the boxes answered.
    std::string runScripts(Process& app, size_t scripts, int& boxesAnswered) {
        boxesAnswered = 0;
        std::string trace;
        for (DWORD start = GetTickCount(); GetTickCount() - start < kWaitMs; Sleep(20)) {
            // Only this application's boxes: other tests' applications run beside this one.
            for (HWND box : topLevelWindows(app.id(), L"#32770", true)) {
                if (windowText(box) != L"RUNTIME ERROR") continue;
                PostMessageW(box, WM_COMMAND, IDOK, 0);
                ++boxesAnswered;
                for (DWORD gone = GetTickCount(); IsWindow(box) && GetTickCount() - gone < 5000;) Sleep(10);
            }
            trace = readText(tracePath());
            if (countOf(trace, "\tScriptEnd") + countOf(trace, "\tScriptFail") >= scripts) break;
        }
        EXPECT_EQ(trace.find("ScriptFail"), std::string::npos) << trace;
        return trace;
    }

    void closeApp(Process& app) {
        HWND main = waitForWindow(app.id(), L"VYNTARN3WINDOW", L"Bridge main", 5000, app.handle());
        ASSERT_NE(main, nullptr);
        PostMessageW(main, WM_CLOSE, 0, 0);
        EXPECT_EQ(app.waitForExit(kWaitMs), std::optional<DWORD>(0));
    }
};

// Both forms' movies perform the handshake; each sees itself marked in the form list.
TEST_F(BridgeApp, HandshakeFromEachForm) {
    auto handshake = [](const std::string& id) {
        return "call vyn.hasEI\nlog hasEI " + id +
               " [${reply}]\n"
               "call vyn.initialise " +
               id +
               " \"<{tarn}>\"\n"
               "expect-reply \"Extensions<{!!z!!}>*\"\n"
               "call vyn.initforms " +
               id + " \"<{tarn}>\"\nlog forms " + id +
               " [${reply}]\n"
               "call vyn.flash9ready " +
               id + " \"<{tarn}>\"\nlog ready " + id + " [${reply}]\n";
    };
    Process app;
    ASSERT_TRUE(start(app, 0, scriptedForm("main", handshake("0")) + "," + scriptedForm("second", handshake("1"))));
    int boxes = 0;
    const std::string trace = runScripts(app, 2, boxes);
    EXPECT_EQ(boxes, 0);
    EXPECT_NE(trace.find("forms 0 [main<{!z!}>standard<{!z!}>thisForm<{!z!!}>second<{!z!}>standard<{!z!!}>]"),
              std::string::npos)
        << trace;
    EXPECT_NE(trace.find("forms 1 [main<{!z!}>standard<{!z!!}>second<{!z!}>standard<{!z!}>thisForm<{!z!!}>]"),
              std::string::npos)
        << trace;
    EXPECT_NE(trace.find("ready 1 []"), std::string::npos) << trace;
    // One counter for the process: the two answers differ.
    const size_t a = trace.find("hasEI 0 ["), b = trace.find("hasEI 1 [");
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    EXPECT_NE(trace.substr(a + 9, 6), trace.substr(b + 9, 6)) << trace;
    closeApp(app);
}

// Commands the project's modules do not answer: the runtime shows its error box, which the test
// answers, and the movie's reply is empty. The Screensaver module exists only in mode 1 and the
// Kiosk module not in mode 0.
TEST_F(BridgeApp, ModulesOfTheApplicationMode) {
    struct Case {
        int mode;
        const char* command;
        bool answered;
    } cases[] = {
        {0, "vyn.Application.Nothing.method", false},
        {0, "vyn.Application.Library.noSuchMethod", false},
        {0, "vyn.Application.Screensaver.mouseMoveExits", false},
        {0, "vyn.Application.Kiosk.disableTaskKeys", false},
        {1, "vyn.Application.Screensaver.mouseMoveExits", true},
        {1, "vyn.Application.Screensaver.keyPressExits", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " in mode " + std::to_string(c.mode));
        Process app;
        ASSERT_TRUE(start(app, c.mode,
                          scriptedForm("main", std::string("call ") + c.command +
                                                   " 0 \"<{tarn}>\\\"false\\\"\"\nlog reply [${reply}]\n")));
        int boxes = 0;
        const std::string trace = runScripts(app, 1, boxes);
        EXPECT_EQ(boxes, c.answered ? 0 : 1);
        EXPECT_NE(trace.find("reply []"), std::string::npos) << trace;
        closeApp(app);
        DeleteFileW(tracePath().c_str());
    }
}

// The runtime's message loop offers keys to the player control before dispatching them, as an
// ActiveX container must: a key posted to the control's own window reaches its accelerator
// translation.
TEST_F(BridgeApp, KeysReachThePlayerControlThroughTheRuntimesLoop) {
    Process app;
    ASSERT_TRUE(start(app, 0, scriptedForm("main", "log started\n")));
    int boxes = 0;
    runScripts(app, 1, boxes);
    HWND form = waitForWindow(app.id(), L"VYNTARN3WINDOW", L"Bridge main", kWaitMs, app.handle());
    ASSERT_NE(form, nullptr);
    HWND inner = nullptr;
    EnumChildWindows(form, findStandInWindow, reinterpret_cast<LPARAM>(&inner));
    ASSERT_NE(inner, nullptr) << "the ordinary player's control has its own window";
    PostMessageW(inner, WM_KEYDOWN, 'K', 0x00250001);
    std::string trace;
    for (DWORD start = GetTickCount(); GetTickCount() - start < kWaitMs; Sleep(20)) {
        trace = readText(tracePath());
        if (trace.find("\tKey\tkeydown\t75") != std::string::npos) break;
    }
    EXPECT_NE(trace.find("\tKey\tkeydown\t75"), std::string::npos) << trace;
    closeApp(app);
}

}  // namespace
}  // namespace vyn::testing
