// The Application module's methods, called as a movie's commands reach them, against an
// application and forms that record what is asked of them.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "fake_application.h"
#include "listed_methods.h"
#include "app_modules/application_module.h"
#include "payload/text.h"

namespace vyn::testing {
namespace {

// Cuts each wide character to one byte, which keeps ASCII texts such as method names intact; only
// trace messages use it, not the compared values.
std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Two forms, one application and the module share one log, so a test can compare the whole
// sequence of requests. The second form is the default caller: a log entry starting with "main."
// therefore shows a method that goes for the main form, and one starting with "second." a method
// that works on whoever called it.
class ApplicationMethods : public ::testing::Test {
protected:
    void SetUp() override {
        app.forms[0] = &main;
        app.forms[1] = &second;
        // Registration fills the table that call searches, so it has to come first; a failure here
        // is fatal and gtest then skips the test body.
        ASSERT_TRUE(module.registerMethods());
    }

    std::wstring call(const std::wstring& method, const std::vector<std::wstring>& arguments = {},
                      FormInterface* caller = nullptr) {
        return invoke(module, caller ? *caller : second, method, arguments);
    }

    // Has to stay ahead of the other members: the forms and the application keep references to it,
    // and the module refers to the application, so destruction in reverse order never leaves one
    // of them with a dead reference.
    Log log;
    // Id 0 is what the fake application takes for the main form. It owns a real window because the
    // full-screen switch changes window styles directly.
    LoggingForm main{0, L"main", log, true};
    LoggingForm second{1, L"second", log};
    FakeApplication app{log};
    modules::ApplicationModule module{app};
};

TEST_F(ApplicationMethods, EveryMethodUnderItsExactName) {
    const std::set<std::wstring> expected = {
        L"bArray",
        L"bringToFront",
        L"createForm",
        L"delay",
        L"deleteForm",
        L"doEvents",
        L"enableExitHandler",
        L"exit",
        L"exitWithCode",
        L"exitWithModalResult",
        L"getCMDParams",
        L"getEnvVar",
        L"getFormNames",
        L"getGlobalVar",
        L"getSecureVar",
        L"getfilename",
        L"getfilenameUnicode",
        L"getfilenameUnix",
        L"getisMinimized",
        L"getpath",
        L"getpathUnicode",
        L"getpathUnix",
        L"gettitle",
        L"maximize",
        L"minimize",
        L"minimizeToTray",
        L"printVar",
        L"restore",
        L"say",
        L"sendToBack",
        L"setEnvVar",
        L"settitle",
        L"shake",
        L"showTips",
        L"switchFullScreen",
        L"textAreaEnhance",
    };
    std::set<std::wstring> registered;
    for (const auto& entry : module.methods) registered.insert(entry.first);
    EXPECT_EQ(registered, expected);
    EXPECT_EQ(module.name, L"vyn.Application");
    EXPECT_EQ(module.version, L"1.0.0");
}

// The table is the list's: the same names, and too few arguments ask nothing of anyone.
TEST_F(ApplicationMethods, ServesTheRowsOfTheList) {
    expectModuleFollowsItsList(module, second);
    EXPECT_EQ(log, Log{});
}

// What each method asks of the application and the forms (the second form calls), and its
// answer. Too few arguments: nothing is asked, and the answer is the method's default.
TEST_F(ApplicationMethods, EachMethodAsksTheApplicationOrAForm) {
    // Numbers are read as far as they go: " -3x" gives -3. The tray switch is on only for the
    // exact text "true", so "True" turns it off. createForm wants seven arguments and receives the
    // style second, while the fake logs it last; with six it answers "false" and asks nothing.
    struct Case {
        const wchar_t* method;
        std::vector<std::wstring> arguments;
        std::wstring answer;
        // The exact entries in order; an empty list demands that nobody was asked. The entries
        // also tell the receivers apart: maximize goes to the calling form, minimize to the
        // application with the caller's id 1, and shake to the main form though the second form
        // called.
        Log asked;
    } cases[] = {
        {L"settitle", {L"Hello"}, L"", {L"setTitle(Hello)"}},
        {L"settitle", {}, L"", {}},
        {L"bringToFront", {}, L"", {L"bringToFront()"}},
        {L"sendToBack", {}, L"", {L"sendToBack()"}},
        {L"exitWithCode", {L"7"}, L"", {L"exitWithCode(7)"}},
        {L"exitWithCode", {L" -3x"}, L"", {L"exitWithCode(-3)"}},
        {L"exitWithCode", {}, L"", {}},
        {L"maximize", {}, L"", {L"second.maximize()"}},
        {L"minimize", {}, L"", {L"minimize(1)"}},
        {L"restore", {}, L"", {L"restoreAll()"}},
        {L"minimizeToTray", {L"true"}, L"", {L"setMinimizeToTray(true)"}},
        {L"minimizeToTray", {L"True"}, L"", {L"setMinimizeToTray(false)"}},
        {L"minimizeToTray", {}, L"", {}},
        {L"shake", {L"4"}, L"", {L"main.shake(4)"}},
        {L"shake", {}, L"", {}},
        {L"enableExitHandler", {}, L"", {L"second.enableExitHandler()"}},
        {L"createForm",
         {L"extra", L"tool", L"C:\\m\\extra.swf", L"10", L"20", L"300", L"200"},
         L"true",
         {L"createForm(extra,C:\\m\\extra.swf,10,20,300,200,tool)"}},
        {L"createForm", {L"extra", L"tool", L"C:\\m\\extra.swf", L"10", L"20", L"300"}, L"false", {}},
        {L"getpath", {}, L"C:\\apps\\demo.exe", {}},
        {L"getpathUnicode", {}, L"C:\\apps\\demo.exe", {}},
        {L"getfilename", {}, L"demo.exe", {}},
        {L"getfilenameUnicode", {}, L"demo.exe", {}},
        {L"getfilenameUnix", {}, L"", {}},
        {L"getpathUnix", {L"x"}, L"", {}},
        {L"getFormNames", {}, L"[\"main\",\"second\"]", {}},
        {L"exitWithModalResult", {}, L"", {}},
        {L"printVar", {L"text only"}, L"", {}},
        {L"bArray", {}, L"", {}},
        {L"deleteForm", {L"second"}, L"", {}},
        {L"doEvents", {}, L"", {}},
        {L"showTips", {}, L"", {}},
        {L"textAreaEnhance", {L"a"}, L"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.method) + " with " + std::to_string(c.arguments.size()) + " arguments");
        log.clear();
        EXPECT_EQ(call(c.method, c.arguments), c.answer);
        EXPECT_EQ(log, c.asked);
    }
    // All seven arguments are present now, so this "false" comes from the application's refusal
    // and not from the argument count.
    app.createFormSucceeds = false;
    EXPECT_EQ(call(L"createForm", {L"x", L"standard", L"m.swf", L"0", L"0", L"1", L"1"}), L"false");
}

TEST_F(ApplicationMethods, WithoutAMainFormTheMainFormMethodsDoNothing) {
    // The second form calls, yet it is the main form's state that is read.
    main.windowState = L"min";
    EXPECT_EQ(call(L"getisMinimized"), L"true");
    main.windowState = L"max";
    EXPECT_EQ(call(L"getisMinimized"), L"false");

    app.forms.erase(0);
    log.clear();
    EXPECT_EQ(call(L"getisMinimized"), L"");
    call(L"shake", {L"3"});
    call(L"switchFullScreen", {L"true"});
    EXPECT_TRUE(log.empty());
    // Without a window to switch, the mode must not flip either, or the module would report a full
    // screen that does not exist.
    EXPECT_FALSE(module.fullScreen());
    EXPECT_EQ(call(L"getFormNames"), L"[\"second\"]");
    app.forms.clear();
    EXPECT_EQ(call(L"getFormNames"), L"[]");
}

// The title reads back as a quoted text: the project's until settitle changes it. A double quote
// inside stays as it is; the reply's encoding writes it as the movie reads it.
TEST_F(ApplicationMethods, TitleReadsWhatStartUpAndSettitleSet) {
    // Set on the application directly, past the module, to show that gettitle reads the
    // application's title and not a copy kept by settitle.
    app.setTitle(L"From the project");
    EXPECT_EQ(call(L"gettitle"), L"\"From the project\"");
    call(L"settitle", {L"say \"hi\""});
    EXPECT_EQ(call(L"gettitle"), L"\"say \"hi\"\"");
    call(L"settitle", {L""});
    EXPECT_EQ(call(L"gettitle", {L"ignored"}), L"\"\"");
}

TEST_F(ApplicationMethods, FormNamesAreSplitAtTheBar) {
    second.name = L"two|parts";
    EXPECT_EQ(call(L"getFormNames"), L"[\"main\",\"two\",\"parts\"]");
}

TEST_F(ApplicationMethods, ExitAsksOnlyWithAskAndAMessage) {
    struct Case {
        std::vector<std::wstring> arguments;
        // What the message box will answer. It matters in the last two rows only: 16 goes on to
        // exit and 2 stops after the box. The rows before show no box, since both the exact text
        // "ask" and a message are needed.
        int answer;
        Log asked;
    } cases[] = {
        {{}, 16, {L"exit()"}},
        {{L"ask"}, 16, {L"exit()"}},
        {{L"Ask", L"Leave?"}, 16, {L"exit()"}},
        {{L"ask", L"Leave?"}, 16, {L"showMessage(Leave?,Information,0x204)", L"exit()"}},
        {{L"ask", L"Leave?"}, 2, {L"showMessage(Leave?,Information,0x204)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.size());
        log.clear();
        app.messageAnswer = c.answer;
        EXPECT_EQ(call(L"exit", c.arguments), L"");
        EXPECT_EQ(log, c.asked);
    }
}

TEST_F(ApplicationMethods, ModalResultIsKeptAndTheCallingFormHidden) {
    EXPECT_EQ(module.modalResult(), L"");
    call(L"exitWithModalResult", {L"chosen"});
    EXPECT_EQ(module.modalResult(), L"chosen");
    EXPECT_EQ(log, Log{L"second.hide()"});
    module.clearModalResult();
    EXPECT_EQ(module.modalResult(), L"");
}

TEST_F(ApplicationMethods, ProjectVariablesAreQuotedOrNotFound) {
    auto put = [](std::map<payload::Text, payload::ProtectedValue>& values, const std::wstring& name,
                  const std::wstring& value) {
        payload::ProtectedValue protectedValue;
        protectedValue.setText(payload::fromWide(value));
        values[payload::fromWide(name)] = std::move(protectedValue);
    };
    // Both maps get the same entries, so one table of answers can serve getSecureVar and
    // getGlobalVar.
    for (auto* values : {&app.projectSettings.secureVariables, &app.projectSettings.globalVariables}) {
        put(*values, L"plain", L"value");
        put(*values, L"quoted", L"\"in quotes\"");
        put(*values, L"inside", L"say \"hi\" now");
        put(*values, L"empty", L"");
        put(*values, L"literal", L"vyn_notfound");
    }
    // Each answer is wrapped in quotes. Quotes that enclose the whole value become @q@ first,
    // giving @q@in quotes@q@, while quotes further inside stay. Names match by exact case, and a
    // stored value of vyn_notfound gives the same reply as a missing variable.
    struct Case {
        const wchar_t* name;
        std::wstring answer;
    } cases[] = {
        {L"plain", L"\"value\""},           {L"quoted", L"\"@q@in quotes@q@\""},
        {L"inside", L"\"say \"hi\" now\""}, {L"empty", L"\"\""},
        {L"literal", L"\"vyn_notfound\""},  {L"missing", L"\"vyn_notfound\""},
        {L"Plain", L"\"vyn_notfound\""},
    };
    for (const wchar_t* method : {L"getSecureVar", L"getGlobalVar"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(narrow(method) + " " + narrow(c.name));
            EXPECT_EQ(call(method, {c.name}), c.answer);
        }
        EXPECT_EQ(call(method, {}), L"\"vyn_notfound\"");
    }
}

TEST(CommandLine, ArgumentsSplitByTheWindowsRules) {
    // Once the literal's own escapes are resolved, the argument at index 3 is a, three
    // backslashes, a quote and b. Two backslashes make one and the third makes the quote literal,
    // which leaves a, one backslash, a quote and b. The empty pair of quotes counts as an
    // argument, which puts last at index 5.
    const std::wstring line = L"\"C:\\Program Files\\app.exe\" first \"second arg\" a\\\\\\\"b \"\" last";
    struct Case {
        // Index 0 is the program and gives an empty text, the same as an index past the end, a
        // negative one, or the empty argument at 4.
        int index;
        std::wstring value;
    } cases[] = {
        {0, L""}, {1, L"first"}, {2, L"second arg"}, {3, L"a\\\"b"}, {4, L""}, {5, L"last"}, {6, L""}, {-1, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(modules::commandLineArgument(line, c.index), c.value);
    }
}

TEST_F(ApplicationMethods, CommandLineParametersAreAlwaysQuoted) {
    // This test program's own command line has the program at index 0 and nothing at 100000.
    EXPECT_EQ(call(L"getCMDParams", {L"0"}), L"\"\"");
    EXPECT_EQ(call(L"getCMDParams", {L"100000"}), L"\"\"");
    EXPECT_EQ(call(L"getCMDParams", {}), L"\"\"");
    EXPECT_EQ(call(L"getCMDParams", {L"-1"}), L"\"\"");
}

TEST_F(ApplicationMethods, EnvironmentVariablesOfAnyLength) {
    const std::wstring longValue(5000, L'v');
    SetEnvironmentVariableW(L"VYN_TEST_EMPTY", L"");
    SetEnvironmentVariableW(L"VYN_TEST_UNSET", nullptr);
    SetEnvironmentVariableW(L"VYN_TEST_LONG", longValue.c_str());
    // 2047 characters and the closing null just fill a buffer of 2048, while 2048 characters need
    // one more; neither length may be cut or lost.
    SetEnvironmentVariableW(L"VYN_TEST_EDGE", std::wstring(2047, L'e').c_str());
    SetEnvironmentVariableW(L"VYN_TEST_OVER", std::wstring(2048, L'o').c_str());
    EXPECT_EQ(call(L"getEnvVar", {L"VYN_TEST_UNSET"}), L"");
    // An empty variable and an unset one give the same bare reply, without quotes.
    EXPECT_EQ(call(L"getEnvVar", {L"VYN_TEST_EMPTY"}), L"");
    EXPECT_EQ(call(L"getEnvVar", {L"VYN_TEST_LONG"}), L"\"" + longValue + L"\"");
    EXPECT_EQ(call(L"getEnvVar", {L"VYN_TEST_EDGE"}), L"\"" + std::wstring(2047, L'e') + L"\"");
    EXPECT_EQ(call(L"getEnvVar", {L"VYN_TEST_OVER"}), L"\"" + std::wstring(2048, L'o') + L"\"");
    EXPECT_EQ(call(L"getEnvVar", {}), L"");

    EXPECT_EQ(call(L"setEnvVar", {L"VYN_TEST_SET", L"a value"}), L"");
    EXPECT_EQ(call(L"getEnvVar", {L"VYN_TEST_SET"}), L"\"a value\"");
    // Without a value nothing changes: the variable is neither cleared nor removed.
    call(L"setEnvVar", {L"VYN_TEST_SET"});
    EXPECT_EQ(call(L"getEnvVar", {L"VYN_TEST_SET"}), L"\"a value\"");
}

TEST_F(ApplicationMethods, FullScreenSwitchesOnceEachWayAndPutsTheStyleBack) {
    // The form's maximize and restore only write to the log, so the style changes checked below
    // are the module's own work on this window.
    HWND window = main.getWindow();
    ASSERT_NE(window, nullptr);
    const LONG before = GetWindowLongW(window, GWL_STYLE);
    auto topmost = [&] { return (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };

    // The second round shows that going back leaves the module ready to switch again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        log.clear();
        call(L"switchFullScreen", {L"TRUE"});
        call(L"switchFullScreen", {L"false"});
        EXPECT_TRUE(log.empty()) << "only the exact texts switch, and only into the other mode";

        call(L"switchFullScreen", {L"true"});
        // Were the style saved again by this repeat, the full-screen style would be put back later
        // and the comparison with before would fail.
        call(L"switchFullScreen", {L"true"});
        EXPECT_EQ(log, Log{L"main.maximize()"});
        // The system keeps WS_CLIPSIBLINGS on every top-level window whatever it is given.
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)) & ~static_cast<DWORD>(WS_CLIPSIBLINGS),
                  0x90000000u);
        EXPECT_TRUE(topmost());
        EXPECT_TRUE(module.fullScreen());

        log.clear();
        call(L"switchFullScreen", {L"false"});
        call(L"switchFullScreen", {L"false"});
        EXPECT_EQ(log, Log{L"main.restore()"});
        EXPECT_EQ(GetWindowLongW(window, GWL_STYLE), before);
        EXPECT_FALSE(topmost());
        EXPECT_FALSE(module.fullScreen());
    }
}

// Milliseconds that a call of the method takes.
double millisecondsOf(const std::function<void()>& work) {
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    work();
    QueryPerformanceCounter(&end);
    // Multiplied as floating point, so fractions survive: 600000 ticks at 10000000 per second are
    // 60.0 milliseconds.
    return double(end.QuadPart - start.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

// A negative count would freeze the window for weeks, or for good: it waits for nothing.
TEST_F(ApplicationMethods, DelayWaitsForPositiveCountsOnly) {
    // Taken as unsigned, the two negative counts would become huge waits; zero and a text without
    // a number must not wait either.
    for (const wchar_t* count : {L"-1", L"-2147483648", L"0", L"none"}) {
        SCOPED_TRACE(narrow(count));
        EXPECT_LT(millisecondsOf([&] { call(L"delay", {count}); }), 1000.0);
    }
    // Five milliseconds of slack, since a wait may end a little early by the clock used here.
    EXPECT_GE(millisecondsOf([&] { call(L"delay", {L"60"}); }), 55.0);
}

// Wine has no speech engine here: the voice is either missing or silent, and the call returns.
TEST_F(ApplicationMethods, SayReturnsWithoutAValue) {
    EXPECT_EQ(call(L"say", {L"Hello"}), L"");
    EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace vyn::testing
