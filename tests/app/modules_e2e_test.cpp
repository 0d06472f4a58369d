// The Application and Timer modules seen from the movie's side: packaged applications whose
// movies are scripts for the stand-in player call vyn.Application and vyn.Application.Timer
// through the real notification path; the test reads the player's trace and watches the windows
// and the process from outside.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "packaged_app_fixture.h"
#include "window_driver.h"

namespace vyn::testing {
namespace {

constexpr DWORD kWaitMs = 30000;

// The lines of the trace, and the position of the first line at or after `from` containing a text.
std::vector<std::string> linesOf(const std::string& trace) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = trace.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(trace.substr(start, end - start));
    return lines;
}

size_t findLine(const std::vector<std::string>& lines, const std::string& text, size_t from = 0) {
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].find(text) != std::string::npos) return i;
    return std::string::npos;
}

size_t countLines(const std::vector<std::string>& lines, const std::string& text, size_t from = 0) {
    size_t n = 0;
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].find(text) != std::string::npos) ++n;
    return n;
}

class ModulesApp : public PackagedAppTest {
protected:
    ModulesApp() : PackagedAppTest("Modules") {}

    std::string scriptedForm(const std::string& name, const std::string& script) {
        return PackagedAppTest::scriptedForm(name, script, R"("x": 40, "y": 40, "width": 240, "height": 160)");
    }

    // Waits until the trace holds the text (or a script failed, or the time is up).
    std::string waitForTrace(const std::string& text, DWORD timeoutMs = kWaitMs) {
        std::string now;
        for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(20)) {
            now = trace();
            if (now.find(text) != std::string::npos || now.find("ScriptFail") != std::string::npos) break;
        }
        return now;
    }

    HWND mainWindow(Process& app, const wchar_t* caption = L"Modules main") {
        return waitForWindow(app.id(), L"VYNTARN3WINDOW", caption, kWaitMs, app.handle());
    }
};

// The calls that answer with a value: command line, environment, project variables, form names
// and forms made at run time; and the title, seen as the main form's caption.
TEST_F(ModulesApp, MovieReadsTheProcessAndTheProjectAndMakesForms) {
    // The movie of the form made at run time: an ordinary SWF file.
    const std::wstring extraPath = dir_ + L"\\extra.swf";
    ASSERT_TRUE(writeFile(extraPath, scriptedMovie("log extra form plays\n")));

    auto logged = [](const std::string& name) { return "log " + name + " [${reply}]\n"; };
    std::string script = callLine("vyn.Application.settitle", {"Title from the movie"});
    for (const char* index : {"0", "1", "2", "3", "4"})
        script += callLine("vyn.Application.getCMDParams", {index}) + logged(std::string("cmd") + index);
    for (const char* name : {"VYN_E2E_SET", "VYN_E2E_EMPTY", "VYN_E2E_UNSET", "VYN_E2E_LONG"})
        script += callLine("vyn.Application.getEnvVar", {name}) + logged(name);
    script += callLine("vyn.Application.setEnvVar", {"VYN_E2E_UNSET", "now set"});
    script += callLine("vyn.Application.getEnvVar", {"VYN_E2E_UNSET"}) + logged("after set");
    for (const char* method : {"getGlobalVar", "getSecureVar"})
        for (const char* name : {"plain", "quoted", "missing"})
            script +=
                callLine(std::string("vyn.Application.") + method, {name}) + logged(std::string(method) + " " + name);
    script += callLine("vyn.Application.getFormNames", {}) + logged("names before");
    script +=
        callLine("vyn.Application.createForm", {"extra", "tool", escaped(extraPath), "300", "200", "220", "140"}) +
        logged("created extra");
    script += callLine("vyn.Application.createForm", {"extra", "tool", escaped(extraPath), "0", "0", "100", "100"}) +
              logged("created extra again");
    script += callLine("vyn.Application.createForm",
                       {"broken", "standard", escaped(dir_ + L"\\missing.dat"), "0", "0", "100", "100"}) +
              logged("created broken");
    script += callLine("vyn.Application.getFormNames", {}) + logged("names after");
    script += "log all asked\n";

    const std::string variables = R"("globalVariables": {"plain": "global value", "quoted": "\"g\""},
        "secureVariables": {"plain": "secure value", "quoted": "\"s\""}, )";
    Process app;
    ASSERT_TRUE(start(
        app, scriptedForm("main", script) + "," + scriptedForm("second", ""), variables, L"first \"second arg\" third",
        {{L"VYN_E2E_SET", L"set value"}, {L"VYN_E2E_EMPTY", L""}, {L"VYN_E2E_LONG", std::wstring(3000, L'x')}}));
    std::string seen = waitForTrace("all asked");
    seen = waitForTrace("extra form plays");
    ASSERT_EQ(seen.find("ScriptFail"), std::string::npos) << seen;
    EXPECT_NE(seen.find("extra form plays"), std::string::npos) << "the form made at run time plays its movie";

    const struct {
        const char* name;
        std::string reply;
    } expected[] = {
        {"cmd0", "\"\""},
        {"cmd1", "\"first\""},
        {"cmd2", "\"second arg\""},
        {"cmd3", "\"third\""},
        {"cmd4", "\"\""},
        {"VYN_E2E_SET", "\"set value\""},
        {"VYN_E2E_EMPTY", ""},
        {"VYN_E2E_UNSET", ""},
        {"VYN_E2E_LONG", "\"" + std::string(3000, 'x') + "\""},
        {"after set", "\"now set\""},
        {"getGlobalVar plain", "\"global value\""},
        {"getGlobalVar quoted", "\"@q@g@q@\""},
        {"getGlobalVar missing", "\"vyn_notfound\""},
        {"getSecureVar plain", "\"secure value\""},
        {"getSecureVar quoted", "\"@q@s@q@\""},
        {"getSecureVar missing", "\"vyn_notfound\""},
        {"names before", "[\"main\",\"second\"]"},
        {"created extra", "true"},
        {"created extra again", "false"},
        {"created broken", "false"},
        {"names after", "[\"main\",\"second\",\"extra\"]"},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        EXPECT_NE(seen.find(std::string("\tScriptLog\t") + e.name + " [" + e.reply + "]\n"), std::string::npos) << seen;
    }

    HWND main = mainWindow(app, L"Title from the movie");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(topLevelWindows(app.id(), L"VYNTARN3WINDOW", true).size(), 3u) << "main, second and extra";
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.waitForExit(kWaitMs), std::optional<DWORD>(0));
}

// "ask" with a message: Cancel keeps the application running, OK ends it with code 0.
TEST_F(ModulesApp, ExitAsksAndCancelKeepsRunning) {
    const std::string script = callLine("vyn.Application.exit", {"ask", "Leave now?"}) + "log still here\n" +
                               callLine("vyn.Application.exit", {"ask", "Leave now?"}) +
                               "wait 20000\nlog not reached\n";
    Process app;
    ASSERT_TRUE(start(app, scriptedForm("main", script)));
    for (int answer : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(answer);
        HWND box = waitForWindow(app.id(), L"#32770", L"Information", kWaitMs, app.handle());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(windowText(GetDlgItem(box, 0xFFFF)), L"Leave now?");
        pressButton(box, answer);
        if (answer == IDCANCEL) {
            const std::string seen = waitForTrace("still here");
            EXPECT_NE(seen.find("still here"), std::string::npos) << seen;
            EXPECT_TRUE(app.running());
        }
    }
    EXPECT_EQ(app.waitForExit(kWaitMs), std::optional<DWORD>(0));
    EXPECT_EQ(trace().find("not reached"), std::string::npos);
}

// Full screen on and off twice, each switch asked twice; watched from outside as the sequence of
// window states the main form goes through. Then the movie leaves with exit code 7. The main form
// shows in the taskbar: this Wine keeps a window that has an owner topmost whatever it is asked.
TEST_F(ModulesApp, FullScreenOnAndOffTwiceThenExitWithCode) {
    std::string script = "wait 800\n";
    for (int round = 0; round < 2; ++round)
        for (const char* flag : {"true", "TRUE", "true", "false", "false"})
            script += callLine("vyn.Application.switchFullScreen", {flag}) + "wait 600\n";
    script += callLine("vyn.Application.exitWithCode", {"7"});
    Process app;
    ASSERT_TRUE(start(app, scriptedForm("main", script), R"("showInTaskbar": true, )"));
    HWND main = mainWindow(app);
    ASSERT_NE(main, nullptr);
    const LONG normalStyle = GetWindowLongW(main, GWL_STYLE);
    RECT normalRect;
    GetWindowRect(main, &normalRect);

    // Transitional states (the style set, the window not yet topmost) are left out.
    std::vector<std::string> states;
    while (app.running()) {
        const DWORD style = static_cast<DWORD>(GetWindowLongW(main, GWL_STYLE));
        const bool topmost = (GetWindowLongW(main, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        std::string state;
        // The system adds WS_CLIPSIBLINGS to every top-level window, and maximising WS_MAXIMIZE.
        const DWORD extra = WS_CLIPSIBLINGS | WS_MAXIMIZE;
        if ((style & ~extra) == (WS_POPUP | WS_VISIBLE) && topmost) state = "full";
        else if (static_cast<LONG>(style) == normalStyle && !topmost) state = "normal";
        if (!state.empty() && (states.empty() || states.back() != state)) {
            states.push_back(state);
            if (state == "normal") {
                RECT now;
                GetWindowRect(main, &now);
                EXPECT_TRUE(EqualRect(&now, &normalRect)) << "the window is back where it was";
            }
        }
        Sleep(5);
    }
    EXPECT_EQ(states, (std::vector<std::string>{"normal", "full", "normal", "full", "normal"}));
    EXPECT_EQ(app.waitForExit(kWaitMs), std::optional<DWORD>(7));
    const std::string seen = trace();
    EXPECT_EQ(seen.find("ScriptFail"), std::string::npos) << seen;
}

// Timers: counts 0, 1, 2 with their records; none after stop; a one-shot ticks once; starting an
// id again begins at 0; and the application ends cleanly while timers run.
TEST_F(ModulesApp, TimersTickIntoTheMovieAndStopWithTheApplication) {
    const std::string handler = "wait-var vyn.__callFunction \"onAppTimer";
    const std::string record = "wait-var vyn.__callFunction \"vyn.__dispatchEvent!}}v{}!Timer";
    std::string script = "timeout 10000\n" + callLine("vyn.Application.Timer.start", {"1", "40", "true"});
    for (const char* count : {"0", "1", "2"})
        script += handler + "1!}}v{}!" + count + "\"\n" + record + "1!}}v{}!Application.Timer!}}v{}!!}}v{}!count<{z}>" +
                  count + "\"\n";
    script += callLine("vyn.Application.Timer.stop", {"1"});
    script += callLine("vyn.Application.Timer.start", {"2", "20", "false"}) + handler + "2!}}v{}!0\"\n";
    script += callLine("vyn.Application.Timer.start", {"3", "20", "true"}) + handler + "3!}}v{}!2\"\n";
    script += callLine("vyn.Application.Timer.start", {"3", "20", "true"});
    script += handler + "3!}}v{}!1\"\n";
    script += callLine("vyn.Application.Timer.stopAll", {}) + "wait 300\n";
    for (const char* id : {"4", "5", "6"}) script += callLine("vyn.Application.Timer.start", {id, "1", "true"});
    script += handler + "6!}}v{}!20\"\nlog timers running\n";

    Process app;
    ASSERT_TRUE(start(app, scriptedForm("main", script)));
    const std::string seen = waitForTrace("timers running");
    ASSERT_NE(seen.find("timers running"), std::string::npos) << seen;
    const std::vector<std::string> lines = linesOf(seen);

    // Where the movie's calls went out: no tick reaches the movie after its timer was stopped.
    std::vector<size_t> starts;
    for (size_t at = 0;
         (at = findLine(lines, "\tFlashCall\t<invoke name=\"vyn.Application.Timer.start\"", at)) != std::string::npos;
         ++at)
        starts.push_back(at);
    ASSERT_EQ(starts.size(), 7u);
    const size_t stop = findLine(lines, "\tFlashCall\t<invoke name=\"vyn.Application.Timer.stop\"");
    const size_t stopAll = findLine(lines, "\tFlashCall\t<invoke name=\"vyn.Application.Timer.stopAll\"");
    ASSERT_NE(stop, std::string::npos);
    ASSERT_NE(stopAll, std::string::npos);
    EXPECT_EQ(countLines(lines, "onAppTimer1!}}v{}!", stop), 0u);
    EXPECT_EQ(countLines(lines, "onAppTimer3!}}v{}!", stopAll), 0u);
    EXPECT_EQ(countLines(lines, "onAppTimer2!}}v{}!"), 1u) << "one tick of the one-shot";
    // After the second start of id 3 its first tick counts from 0 again.
    const size_t firstAfter = findLine(lines, "onAppTimer3!}}v{}!", starts[3]);
    ASSERT_NE(firstAfter, std::string::npos);
    EXPECT_NE(lines[firstAfter].find("onAppTimer3!}}v{}!0"), std::string::npos) << lines[firstAfter];

    // The user closes the application while three 1 ms timers tick into its movie.
    HWND main = mainWindow(app);
    ASSERT_NE(main, nullptr);
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.waitForExit(kWaitMs), std::optional<DWORD>(0));
}

}  // namespace
}  // namespace vyn::testing
