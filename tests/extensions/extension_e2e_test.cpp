// Extension libraries end to end: applications packed with vynpack carrying real libraries (the
// sample in both forms, a configurable C++ test library, a plain-C probe), started as processes
// whose movies are scripts for the stand-in player. What the movie heard is read from the player's
// trace, the order in which the system lists the workspace is read while the application runs.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "extension_paths.h"
#include "packaged_app_fixture.h"
#include "window_driver.h"

namespace vyn::testing {
namespace {

constexpr DWORD kWaitMs = 30000;

// A call of a module method with text arguments, as a line of a movie script.
std::string callLine(const std::string& command, const std::vector<std::string>& arguments,
                     const std::string& form = "0") {
    std::string text = "\"<{tarn}>";
    for (size_t i = 0; i < arguments.size(); ++i) text += (i ? "," : "") + std::string("\\\"") + arguments[i] + "\\\"";
    return "call " + command + " " + form + " " + text + "\"\n";
}

// What the script logged under a label: the rest of the line after "label ".
std::optional<std::string> logged(const std::string& trace, const std::string& label) {
    const std::string marker = "\tScriptLog\t" + label + " ";
    const size_t at = trace.find(marker);
    if (at == std::string::npos) return std::nullopt;
    const size_t start = at + marker.size();
    return trace.substr(start, trace.find('\n', start) - start);
}

std::string libraryList(const std::vector<const char*>& libraries) {
    std::string list = R"("pluginImages": [)";
    for (size_t i = 0; i < libraries.size(); ++i) list += (i ? ", \"" : "\"") + escaped(hostPath(libraries[i])) + "\"";
    return list + "], ";
}

class ExtensionApp : public PackagedAppTest {
protected:
    ExtensionApp() : PackagedAppTest("Extensions") {}

    std::string form(const std::string& name, const std::string& script) {
        return scriptedForm(name, script, R"("x": 40, "y": 40, "width": 240, "height": 160, "maximizeBox": true)");
    }

    std::string waitForTrace(const std::string& text) {
        std::string now;
        for (DWORD start = GetTickCount(); GetTickCount() - start < kWaitMs; Sleep(20)) {
            now = trace();
            if (now.find(text) != std::string::npos || now.find("ScriptFail") != std::string::npos) break;
        }
        return now;
    }

    // The plug-in files of the running application's workspace, in the order the system lists
    // them: the order in which the runtime loaded them.
    std::vector<std::wstring> workspaceListing() {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW entry;
        HANDLE found = FindFirstFileW((temp_ + L"\\wrd*.~lk").c_str(), &entry);
        if (found == INVALID_HANDLE_VALUE) return names;
        const std::wstring workspace = temp_ + L"\\" + entry.cFileName;
        FindClose(found);
        found = FindFirstFileW((workspace + L"\\*.vyd").c_str(), &entry);
        if (found == INVALID_HANDLE_VALUE) return names;
        do names.push_back(entry.cFileName);
        while (FindNextFileW(found, &entry));
        FindClose(found);
        return names;
    }

    // Closes the main form as a user would and expects a clean end. The main form is found by its
    // caption: the form's title unless the test changed it.
    void close(Process& app, const std::string& mainCaption = {}) {
        const std::wstring caption = widen(mainCaption.empty() ? title_ + " main" : mainCaption);
        HWND main = waitForWindow(app.id(), L"VYNTARN3WINDOW", caption.c_str(), kWaitMs, app.handle());
        ASSERT_NE(main, nullptr);
        PostMessageW(main, WM_CLOSE, 0, 0);
        EXPECT_EQ(app.waitForExit(kWaitMs), std::optional<DWORD>(0));
    }

    // The descriptor as the movie received it.
    static std::string descriptorScript() { return "call vyn.initialise 0 \"<{tarn}>\"\nlog descriptor ${reply}\n"; }
};

TEST_F(ExtensionApp, AFailingImageStopsTheLoadAndLeavesNothingOfItselfBehind) {
    // The test library offers two modules and refuses in the second; the sample is good. Packed in
    // both orders, so that each comes first in one of the two runs whatever order the file system
    // lists 0.vyd and 1.vyd in.
    const std::map<std::wstring, std::wstring> refusing = {
        {L"VYN_TEST_EXTENSION", L"name=vyn.Extensions.Refusing0,vyn.Extensions.Refusing1;refuse=1"}};
    const std::vector<std::vector<const char*>> orders = {{VYN_TEST_EXTENSION_PATH, VYN_SAMPLE_EXTENSION_PATH},
                                                          {VYN_SAMPLE_EXTENSION_PATH, VYN_TEST_EXTENSION_PATH}};
    for (size_t run = 0; run < orders.size(); ++run) {
        SCOPED_TRACE(run);
        DeleteFileW(tracePath().c_str());
        Process app;
        ASSERT_TRUE(start(app, form("main", descriptorScript() + "log done x\n"), libraryList(orders[run]), L"",
                          refusing));
        const std::string seen = waitForTrace("done x");
        const std::optional<std::string> descriptor = logged(seen, "descriptor");
        ASSERT_TRUE(descriptor) << seen;
        const std::vector<std::wstring> listing = workspaceListing();
        ASSERT_EQ(listing.size(), 2u);
        // Image j is j.vyd: the refusing library is 0.vyd in the first run and 1.vyd in the second.
        const std::wstring refusingFile = run == 0 ? L"0.vyd" : L"1.vyd";
        const bool sampleListedFirst = listing[0] != refusingFile;
        EXPECT_EQ(descriptor->find("Extensions.Refusing"), std::string::npos)
            << "a module of the released library is still announced: " << *descriptor;
        EXPECT_EQ(descriptor->find("Extensions.Sample<{!!z!!}><{!z!!}>") != std::string::npos, sampleListedFirst)
            << "listed: " << narrow(listing[0]) << ", " << narrow(listing[1]) << "; the load stops at the first failure";
        close(app);
    }
}

TEST_F(ExtensionApp, ALibraryNamedApplicationReplacesTheBuiltInModule) {
    const std::string script = callLine("vyn.Application.getCMDParams", {"1"}) + "log params ${reply}\n" +
                               callLine("vyn.Application.who", {}) + "log who ${reply}\nlog done x\n";
    Process app;
    ASSERT_TRUE(start(app, form("main", script), libraryList({VYN_TEST_EXTENSION_PATH}), L"first",
                      {{L"VYN_TEST_EXTENSION", L"name=vyn.Application"}}));
    const std::string seen = waitForTrace("done x");
    EXPECT_EQ(logged(seen, "params"), std::optional<std::string>("\"replaced\"")) << "the built-in would answer \"first\"";
    EXPECT_EQ(logged(seen, "who"), std::optional<std::string>("\"0.vyd\""));
    close(app);
}

TEST_F(ExtensionApp, OfTwoLibrariesWithTheSameNameTheFirstListedWins) {
    const std::string script = callLine("vyn.Extensions.Same.who", {}) + "log who ${reply}\nlog done x\n";
    Process app;
    ASSERT_TRUE(start(app, form("main", script), libraryList({VYN_TEST_EXTENSION_PATH, VYN_TEST_EXTENSION_PATH}), L"",
                      {{L"VYN_TEST_EXTENSION", L"name=vyn.Extensions.Same"}}));
    const std::string seen = waitForTrace("done x");
    const std::vector<std::wstring> listing = workspaceListing();
    ASSERT_EQ(listing.size(), 2u);
    EXPECT_EQ(logged(seen, "who"), std::optional<std::string>("\"" + narrow(listing[0]) + "\""))
        << "the system listed " << narrow(listing[0]) << " first";
    close(app);
}

TEST_F(ExtensionApp, TheSampleInBothFormsAnswersAndCallsItsMovieByTheRightTransport) {
    // Form 0 is an older movie (no "vyn.flash9ready"): the calls into it go through the variable
    // vyn.__callFunction. Form 1 declared itself an ActionScript 3 movie: they come as invokes.
    std::string main = descriptorScript();
    main += callLine("vyn.Extensions.Sample.greet", {"World"}) + "log greet ${reply}\n";
    main += callLine("vyn.Extensions.SampleC.greet", {"C"}) + "log greetC ${reply}\n";
    main += callLine("vyn.Extensions.Sample.setCaption", {"Caption from the sample"});
    main += callLine("vyn.Extensions.SampleC.caption", {}) + "log captionC ${reply}\n";
    main += callLine("vyn.Extensions.Sample.callBack", {"onSample", "a@co@b"});
    main += "wait-var vyn.__callFunction \"onSample!}}v{}!a!}}v{}!b\"\nlog variable transport\n";
    main += callLine("vyn.Extensions.SampleC.callBack", {"onSampleC", "x@co@y"});
    main += "wait-var vyn.__callFunction \"onSampleC!}}v{}!x!}}v{}!y\"\nlog variable transport C\n";
    main += callLine("vyn.Extensions.Sample.pulses", {}) + "let before ${reply}\nwait 600\n";
    main += callLine("vyn.Extensions.Sample.pulses", {}) + "log pulses ${before} ${reply}\n";
    main += callLine("vyn.Extensions.SampleC.pulses", {}) + "log pulsesC ${reply}\nlog main done\n";

    std::string as3 = "call vyn.hasEI\ncall vyn.flash9ready 1\ncallback onSample\ncallback onSampleC\n";
    as3 += callLine("vyn.Extensions.Sample.callBack", {"onSample", "c@co@d"}, "1");
    as3 += "wait-call onSample \"c,d\"\nlog invoke transport\n";
    as3 += callLine("vyn.Extensions.SampleC.callBack", {"onSampleC", "e@co@f"}, "1");
    as3 += "wait-call onSampleC \"e,f\"\nlog invoke transport C\n";

    Process app;
    ASSERT_TRUE(start(app, form("main", main) + "," + form("as3", as3),
                      libraryList({VYN_SAMPLE_EXTENSION_PATH, VYN_SAMPLE_EXTENSION_C_PATH})));
    std::string seen = waitForTrace("main done");
    seen = waitForTrace("invoke transport C");
    ASSERT_EQ(seen.find("ScriptFail"), std::string::npos) << seen;

    const std::string descriptor = logged(seen, "descriptor").value_or("");
    EXPECT_EQ(descriptor.rfind("Extensions<{!!z!!}><{!z!!}>Extensions.Sample<{!!z!!}><{!z!!}>"
                               "Extensions.SampleC<{!!z!!}><{!z!!}>GlobalVariables",
                               0),
              0u)
        << descriptor.substr(0, 200);
    EXPECT_EQ(logged(seen, "greet"), std::optional<std::string>("\"Hello, World!\""));
    EXPECT_EQ(logged(seen, "greetC"), std::optional<std::string>("\"Hello, C!\""));
    EXPECT_EQ(logged(seen, "captionC"), std::optional<std::string>("\"Caption from the sample\""))
        << "the C module reads what the C++ one wrote through the same form";
    EXPECT_NE(waitForWindow(app.id(), L"VYNTARN3WINDOW", L"Caption from the sample", kWaitMs, app.handle()), nullptr);
    EXPECT_NE(seen.find("\tScriptLog\tvariable transport C\n"), std::string::npos);
    EXPECT_NE(seen.find("\tScriptLog\tinvoke transport C\n"), std::string::npos);
    // An invoke only: the ActionScript 3 form never got the calls as a variable.
    EXPECT_EQ(seen.find("onSample!}}v{}!c"), std::string::npos);
    EXPECT_EQ(seen.find("onSampleC!}}v{}!e"), std::string::npos);

    long before = -1, after = -1;
    const std::string pulses = logged(seen, "pulses").value_or("");
    ASSERT_EQ(std::sscanf(pulses.c_str(), "%ld %ld", &before, &after), 2) << pulses;
    EXPECT_GT(after, before) << "the sample is pulsed again and again once start-up has finished";
    EXPECT_GT(std::stol(logged(seen, "pulsesC").value_or("0")), 0);
    close(app, "Caption from the sample");
}

TEST_F(ExtensionApp, ALibraryInPlainCAnswersCommandsAndActsOnItsForm) {
    std::string script = "setvar mine hello\n";
    script += callLine("vyn.Extensions.CProbe.echo", {"a", "", "c d"}) + "log echo ${reply}\n";
    script += callLine("vyn.Extensions.CProbe.title", {"Title from C"}) + "log title ${reply}\n";
    script += callLine("vyn.Extensions.CProbe.geometry", {}) + "log geometry ${reply}\n";
    script += callLine("vyn.Extensions.CProbe.id", {}) + "log id ${reply}\n";
    script += callLine("vyn.Extensions.CProbe.window", {}) + "log window ${reply}\n";
    script += callLine("vyn.Extensions.CProbe.visible", {}) + "log visible ${reply}\n";
    script += callLine("vyn.Extensions.CProbe.setVariable", {"fromC", "42"}) + "expect-var fromC 42\n";
    script += callLine("vyn.Extensions.CProbe.getVariable", {"mine"}) + "log variable ${reply}\n";
    script += callLine("vyn.Extensions.CProbe.maximizeButton", {"0"});
    script += callLine("vyn.Extensions.CProbe.call", {"onC", "p|q", "|"});
    script += "wait-var vyn.__callFunction \"onC!}}v{}!p!}}v{}!q\"\nlog c done\n";

    Process app;
    ASSERT_TRUE(start(app, form("main", script), libraryList({VYN_C_PROBE_EXTENSION_PATH})));
    const std::string seen = waitForTrace("c done");
    ASSERT_EQ(seen.find("ScriptFail"), std::string::npos) << seen;
    HWND main = waitForWindow(app.id(), L"VYNTARN3WINDOW", L"Title from C", kWaitMs, app.handle());
    ASSERT_NE(main, nullptr) << "the caption set through the C table";
    RECT rect;
    GetWindowRect(main, &rect);

    EXPECT_EQ(logged(seen, "echo"), std::optional<std::string>("\"[3]a||c d\""));
    EXPECT_EQ(logged(seen, "title"), std::optional<std::string>("\"Title from C\""));
    EXPECT_EQ(logged(seen, "geometry"), std::optional<std::string>("[" + std::to_string(rect.left) + "," +
                                                                   std::to_string(rect.top) + "," +
                                                                   std::to_string(rect.right - rect.left) + "," +
                                                                   std::to_string(rect.bottom - rect.top) + "]"));
    EXPECT_EQ(logged(seen, "id"), std::optional<std::string>("0"));
    EXPECT_EQ(logged(seen, "window"),
              std::optional<std::string>(std::to_string(static_cast<long long>(reinterpret_cast<INT_PTR>(main)))));
    EXPECT_EQ(logged(seen, "visible"), std::optional<std::string>("true"));
    EXPECT_EQ(logged(seen, "variable"), std::optional<std::string>("\"hello\""));
    EXPECT_EQ(GetWindowLongW(main, GWL_STYLE) & WS_MAXIMIZEBOX, 0) << "the flag 0 took the button away";
    close(app, "Title from C");
}

// ----- Re-entrance and the end of the application ------------------------------------------

TEST_F(ExtensionApp, AMethodCalledAgainFromInsideItsOwnCallKeepsItsOwnArguments) {
    // The movie is the probe control, which calls back synchronously from inside the runtime's
    // call into it, as a real movie's handler does. The outer call names a function; the movie's
    // handler calls the same method with many more arguments, which makes the runtime build a
    // larger argument list while the outer one is still in use.
    const std::wstring script = dir_ + L"\\probe-script.txt";
    const std::wstring record = dir_ + L"\\probe-record.txt";
    ASSERT_TRUE(writeFile(script,
                          "load\tcall\tvyn.Extensions.CProbe.reenter\t0\t<{tarn}>\"outer\",\"onNested\"\n"
                          "variable:vyn.__callFunction\tcall\tvyn.Extensions.CProbe.reenter\t0\t"
                          "<{tarn}>\"inner\",\"\",\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"g\",\"h\",\"i\",\"j\"\n"));
    Process app;
    ASSERT_TRUE(start(app, form("main", ""),
                      libraryList({VYN_C_PROBE_EXTENSION_PATH}) + R"("playerControl": ")" +
                          escaped(hostPath(VYN_PROBE_CONTROL_PATH)) + "\", ",
                      L"", {{L"PROBE_CONTROL_SCRIPT", script}, {L"PROBE_CONTROL_RECORD", record}}));
    std::vector<std::string> replies;
    for (DWORD begin = GetTickCount(); GetTickCount() - begin < kWaitMs; Sleep(20)) {
        replies.clear();
        std::string text = readText(record);
        for (size_t at = 0; (at = text.find("\tReply\tvyn.Extensions.CProbe.reenter\t", at)) != std::string::npos;) {
            at += 38;
            replies.push_back(text.substr(at, text.find('\n', at) - at));
        }
        if (std::any_of(replies.begin(), replies.end(),
                        [](const std::string& r) { return r.find("outer") != std::string::npos; }))
            break;
    }
    ASSERT_GE(replies.size(), 2u) << readText(record);
    std::string inner, outer;
    for (const std::string& reply : replies) (reply.find("outer") != std::string::npos ? outer : inner) = reply;
    ASSERT_FALSE(inner.empty()) << "the movie's handler called the method again";
    const size_t at = inner.find("inner");
    ASSERT_NE(at, std::string::npos) << inner;
    EXPECT_EQ(outer, inner.substr(0, at) + "outer" + inner.substr(at + 5)) << "the outer call's own first argument";
    close(app);
}

TEST_F(ExtensionApp, APulseStillRunningAtTheEndKeepsItsLibraryAndTheApplicationEndsCleanly) {
    // The pulse sleeps longer than the runtime waits for the command thread to stop (10 s): its
    // library must stay loaded, and the process end with its own exit code, not crash when the
    // sleep returns into the library. A second copy of the library, whose module is not
    // registered (the first listed wins the name) and so never pulsed, takes 5 s to clear its
    // methods: any release of libraries at the end then keeps the process alive past the sleep.
    const std::string script =
        callLine("vyn.Extensions.CProbe.sleepNextPulse", {"12000", "5000"}) + "log sleeping ${reply}\n";
    Process app;
    ASSERT_TRUE(
        start(app, form("main", script), libraryList({VYN_C_PROBE_EXTENSION_PATH, VYN_C_PROBE_EXTENSION_PATH})));
    EXPECT_EQ(logged(waitForTrace("sleeping"), "sleeping"), std::optional<std::string>("true"));
    close(app);
}

// ----- Where libraries are looked for --------------------------------------------------------

TEST_F(ExtensionApp, ALibraryBesideAPackagedExecutableIsNotLoaded) {
    // The package carries no library; one lies beside it, in its folder and current directory.
    ASSERT_TRUE(CopyFileW(hostPath(VYN_TEST_EXTENSION_PATH).c_str(), (dir_ + L"\\beside.vyd").c_str(), FALSE));
    Process app;
    ASSERT_TRUE(start(app, form("main", descriptorScript() + "log done x\n"), "", L"",
                      {{L"VYN_TEST_EXTENSION", L"name=vyn.Extensions.Beside"}}));
    const std::string seen = waitForTrace("done x");
    const std::optional<std::string> descriptor = logged(seen, "descriptor");
    ASSERT_TRUE(descriptor) << seen;
    EXPECT_EQ(descriptor->find("Extensions.Beside"), std::string::npos) << "loaded from beside the executable";
    EXPECT_EQ(descriptor->rfind("Extensions<{!!z!!}><{!z!!}>GlobalVariables", 0), 0u);
    close(app);
}

TEST_F(ExtensionApp, ALibraryBesideACompanionPayloadIsLoaded) {
    // The development set-up: the plain runtime started in the folder of a companion payload file
    // (which carries no library) loads the libraries of that folder.
    ASSERT_TRUE(CopyFileW(hostPath(VYN_TEST_EXTENSION_PATH).c_str(), (dir_ + L"\\beside.vyd").c_str(), FALSE));
    const std::string script = descriptorScript() + callLine("vyn.Extensions.Beside.who", {}) +
                               "log who ${reply}\nlog done x\n";
    const std::wstring project = dir_ + L"\\project.json";
    ASSERT_TRUE(writeFile(project, R"({"applicationTitle": ")" + title_ + R"(", "forms": [)" + form("main", script) +
                                       "]}"));
    Process packer;
    ASSERT_TRUE(packer.start(L"\"" + hostPath(VYN_PACK_PATH) + L"\" build \"" + project + L"\" --companion -o \"" +
                                 dir_ + L"\\~~~~,~t3.exe\"",
                             dir_));
    ASSERT_EQ(packer.waitForExit(60000), std::optional<DWORD>(0));

    Process app;
    ASSERT_TRUE(app.start(L"\"" + hostPath(VYN_RUNTIME_PATH) + L"\"", dir_,
                          {{L"TMP", temp_}, {L"TEMP", temp_}, {L"VYN_PLAYER_TRACE", tracePath()},
                           {L"VYN_TEST_EXTENSION", L"name=vyn.Extensions.Beside"}}));
    const std::string seen = waitForTrace("done x");
    const std::optional<std::string> descriptor = logged(seen, "descriptor");
    ASSERT_TRUE(descriptor) << seen;
    EXPECT_NE(descriptor->find("Extensions.Beside<{!!z!!}><{!z!!}>"), std::string::npos);
    EXPECT_EQ(logged(seen, "who"), std::optional<std::string>("\"beside.vyd\""));
    close(app);
}

}  // namespace
}  // namespace vyn::testing
