// The bridge trace: what it records of commands, refusals and calls into movies, and that the
// plain text of a secure variable never reaches it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bridge/bridge_trace.h"
#include "bridge/command_executor.h"
#include "bridge/movie_delivery.h"
#include "fake_form.h"
#include "fake_platform.h"
#include "modules/module_registry.h"
#include "payload/text.h"
#include "test_modules.h"

namespace vyn::bridge {
namespace {

using vyn::testing::FakeForm;
using vyn::testing::FakePlatform;
using vyn::testing::TestModule;

// Collects the trace's lines in a vector it does not own. The vector must outlive the trace
// holding this sink, which the fixture ensures by dropping the trace in TearDown, before its
// members are destroyed.
class MemorySink : public TraceSink {
public:
    explicit MemorySink(std::vector<std::string>& lines) : lines_(lines) {}
    void writeLine(const std::string& line) override { lines_.push_back(line); }

private:
    std::vector<std::string>& lines_;
};

// A line's value of a field, as written: "form":0 gives "0", "reply":"x" gives "\"x\"".
std::string field(const std::string& line, const std::string& name) {
    // The quotes and the colon belong to the search, so text inside a value cannot match: there a
    // quote is written with a backslash before it.
    const std::string key = "\"" + name + "\":";
    const size_t at = line.find(key);
    if (at == std::string::npos) return "<absent>";
    size_t end = at + key.size();
    if (line[end] == '"') {
        // Steps over the character after a backslash, so an escaped quote does not end the value:
        // for "a\"b" the scan stops at the last quote. It relies on the string being closed.
        for (++end; line[end] != '"'; ++end)
            if (line[end] == '\\') ++end;
        ++end;
    } else if (line[end] == '[') {
        // Stops at the first closing bracket, so the arguments used in these tests must not
        // contain one.
        end = line.find(']', end) + 1;
    } else {
        // Numbers, true, false and null end at the next comma or at the closing brace.
        end = line.find_first_of(",}", end);
    }
    return line.substr(at + key.size(), end - at - key.size());
}

// Connects a real registry and executor to a fake platform, module and form, with a trace that
// writes to memory. The trace is reached through a global, so TearDown has to remove it or it
// would go on writing into the lines of a finished test.
class BridgeTraceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The secret contains a comma on purpose: a movie has to send that as @co@, so the value
        // looks different before and after decoding.
        payload::ProtectedValue value;
        value.setText(u"hunter2, the key");
        secrets[u"apiKey"] = value;
        setBridgeTrace(std::make_unique<BridgeTrace>(std::make_unique<MemorySink>(lines), secrets));
        application.registerMethods();
        registry.registerModule(application.name, &application);
        registry.addForm(0, &main);
    }
    void TearDown() override { setBridgeTrace(nullptr); }

    // Serves as the message of failed checks and as the text searched for leaks across all lines
    // at once.
    std::string all() const {
        std::string joined;
        for (const std::string& line : lines) joined += line + "\n";
        return joined;
    }

    std::vector<std::string> lines;
    BridgeTrace::Secrets secrets;
    FakePlatform platform;
    ModuleRegistry registry;
    // Takes the registry and the platform by reference, so both must be declared before it.
    CommandExecutor executor{registry, platform};
    // The secure variable's answer as the Application module gives it, and a method that answers
    // with its arguments.
    TestModule application{L"vyn.Application", {{L"getSecureVar", L"\"hunter2, the key\""}, {L"settitle", L"*"}}};
    FakeForm main{0, L"main"};
};

TEST_F(BridgeTraceTest, CommandsWithTheirFormArgumentsReplyAndTime) {
    // Answered without a module, and traced like any other command.
    executor.executeCommand(L"vyn.hasEI", L"000000", L"");
    // Unescaped, the arguments are "a@co@b" and "1 < 2". The comma between the quotes separates
    // them, and @co@ becomes a comma only inside the first, giving two arguments and not three.
    // The method joins them with a bar in its answer.
    executor.executeCommand(L"vyn.Application.settitle", L"000000",
                            L"&lt;{tarn}&gt;&quot;a@co@b&quot;,&quot;1 &lt; 2&quot;");
    ASSERT_EQ(lines.size(), 2u) << all();
    EXPECT_EQ(field(lines[0], "what"), "\"command\"");
    EXPECT_EQ(field(lines[0], "command"), "\"vyn.hasEI\"");
    EXPECT_EQ(field(lines[0], "reply"), "\"000000\"");
    // The id was sent as 000000 and is traced as the number it stands for.
    EXPECT_EQ(field(lines[1], "form"), "0");
    EXPECT_EQ(field(lines[1], "command"), "\"vyn.Application.settitle\"");
    EXPECT_EQ(field(lines[1], "arguments"), "[\"a,b\",\"1 < 2\"]") << "decoded as the method got them";
    EXPECT_EQ(field(lines[1], "reply"), "\"a,b|1 < 2\"");
    EXPECT_NE(field(lines[1], "ms"), "<absent>");
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // line begins with its time.
    EXPECT_EQ(lines[1].rfind("{\"t\":", 0), 0u);
    EXPECT_EQ(lines[1].back(), '}');
}

TEST_F(BridgeTraceTest, EveryRefusalWithItsReason) {
    // A request outside vyn. is refused before any form is known, which is why its form is null
    // below.
    executor.handleRequest(L"<invoke name=\"other.call\"><arguments><string>0</string></arguments></invoke>");
    executor.executeCommand(L"vyn.Nothing.here", L"0", L"");
    executor.executeCommand(L"vyn.Application.noSuchMethod", L"0", L"");
    // Module and method exist here and only the form is missing, so the arguments are still traced
    // in decoded form.
    executor.executeCommand(L"vyn.Application.settitle", L"7", L"&lt;{tarn}&gt;&quot;x&quot;");
    executor.executeCommand(L"nodot", L"0", L"");
    // One line for each of the five requests: a refused command is not traced a second time as a
    // command.
    ASSERT_EQ(lines.size(), 5u) << all();
    for (const std::string& line : lines) EXPECT_EQ(field(line, "what"), "\"refused\"") << line;
    EXPECT_EQ(field(lines[0], "form"), "null");
    EXPECT_NE(lines[0].find("nothing under vyn."), std::string::npos) << lines[0];
    EXPECT_NE(field(lines[1], "reason").find("no module vyn.Nothing"), std::string::npos) << lines[1];
    EXPECT_NE(field(lines[2], "reason").find("has no method noSuchMethod"), std::string::npos) << lines[2];
    EXPECT_EQ(field(lines[3], "reason"), "\"no form has the id 7\"");
    EXPECT_EQ(field(lines[3], "arguments"), "[\"x\"]");
    EXPECT_NE(field(lines[4], "reason").find("no module"), std::string::npos) << lines[4];
}

TEST_F(BridgeTraceTest, CallsIntoMoviesWithTheirTransport) {
    // The main form has not reported an ActionScript 3 movie yet, so the call goes through the
    // call variable. The last parameter is the separator at which the trace splits the arguments.
    deliverToMovie(main, L"onFormResize", L"main,800,600", L",");
    main.flash9Ready = true;
    main.recordsThroughCallback = true;
    deliverToMovie(main, L"onFormResize", L"main,800,600", L",");
    // Two separators in a row keep an empty argument between them: the four parts are FormResize,
    // Application, an empty text and w<{z}>1.
    deliverToMovie(main, L"vyn.__dispatchEvent", L"FormResize{}Application{}{}w<{z}>1", L"{}");
    callMovieFunction(main, L"balloonClicked", L"a|b", L"|");
    // Makes the form's senders report failure; the call is still traced as delivered, with ok set
    // to false.
    main.senderResult = false;
    deliverToMovie(main, L"onAppExit", L"true", L"@");
    // A record reaches an ActionScript 3 movie that asked for it twice: on the call variable and
    // through its event callback.
    ASSERT_EQ(lines.size(), 6u) << all();
    EXPECT_EQ(field(lines[0], "transport"), "\"callVariable\"");
    EXPECT_EQ(field(lines[0], "arguments"), "[\"main\",\"800\",\"600\"]");
    EXPECT_EQ(field(lines[1], "transport"), "\"eventCallback\"");
    EXPECT_EQ(field(lines[2], "transport"), "\"callVariable\"");
    EXPECT_EQ(field(lines[2], "arguments"), "[\"FormResize\",\"Application\",\"\",\"w<{z}>1\"]");
    EXPECT_EQ(field(lines[3], "transport"), "\"eventCallback\"");
    EXPECT_EQ(field(lines[3], "function"), "\"vyn.__dispatchEvent\"");
    EXPECT_EQ(field(lines[4], "transport"), "\"invoke\"");
    EXPECT_EQ(field(lines[4], "function"), "\"balloonClicked\"");
    EXPECT_EQ(field(lines[5], "ok"), "false");
    for (const std::string& line : lines) EXPECT_EQ(field(line, "what"), "\"delivered\"") << line;
}

// The answer of getSecureVar is hidden, and the value is hidden wherever a movie passes it on:
// in arguments, answers, refused requests and calls into movies.
TEST_F(BridgeTraceTest, NeverShowsASecureVariable) {
    executor.executeCommand(L"vyn.Application.getSecureVar", L"0", L"&lt;{tarn}&gt;&quot;apiKey&quot;");
    // The request holds "hunter2@co@ the key", which is not the secret's text until it is decoded,
    // so hiding must work on decoded arguments. The method answers with its arguments, so the
    // reply would carry the value as well.
    executor.executeCommand(L"vyn.Application.settitle", L"0", L"&lt;{tarn}&gt;&quot;key: hunter2@co@ the key!&quot;");
    executor.handleRequest(L"<invoke name=\"x\"><string>hunter2, the key</string></invoke>");
    deliverToMovie(main, L"onEcho", L"hunter2, the key", L"|");
    ASSERT_EQ(lines.size(), 4u) << all();
    // Looks for the first word alone, so that a value hidden only in part fails too.
    EXPECT_EQ(all().find("hunter2"), std::string::npos) << all();
    // This reply is replaced as a whole, without naming the variable; elsewhere only the value is
    // replaced and the text around it stays, as "key: " and "!" do in the next line.
    EXPECT_EQ(field(lines[0], "reply"), "\"(secure variable)\"");
    EXPECT_EQ(field(lines[1], "arguments"), "[\"key: (secure variable apiKey)!\"]");
    EXPECT_EQ(field(lines[3], "arguments"), "[\"(secure variable apiKey)\"]");
}

TEST_F(BridgeTraceTest, TextsAreEscapedIntoOneLineOfJson) {
    executor.executeCommand(L"vyn.Application.settitle", L"0",
                            L"&lt;{tarn}&gt;&quot;line\nnext\ttab \\ @dq@q@dq@ \x01&quot;");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(field(lines[0], "arguments"), "[\"line\\nnext\\ttab \\\\ \\\"q\\\" \\u0001\"]") << lines[0];
}

// Runs without the fixture, so it has to remove the trace it starts by itself.
TEST(BridgeTraceStart, OnlyWhenTheEnvironmentNamesAFile) {
    FakePlatform platform;
    // An unset variable is no failure: the start succeeds and leaves no trace in place.
    ASSERT_TRUE(startBridgeTrace(platform, {}));
    EXPECT_EQ(bridgeTrace(), nullptr) << "off unless asked for";

    const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "vyn-bridge-trace.txt";
    // A file from an earlier run could otherwise provide the first line read below.
    std::filesystem::remove(file);
    platform.environment[kBridgeTraceVariable] = file.wstring();
    ASSERT_TRUE(startBridgeTrace(platform, {}));
    ASSERT_NE(bridgeTrace(), nullptr);
    FakeForm form;
    deliverToMovie(form, L"onAppExit", L"true", L"@");
    {
        // Read while the trace is still running. The block closes the stream again, since Windows
        // would not remove a file that is open here.
        std::ifstream in(file);
        std::string line;
        ASSERT_TRUE(std::getline(in, line)) << "each line is in the file as soon as it is written";
        EXPECT_NE(line.find("\"function\":\"onAppExit\""), std::string::npos) << line;
    }
    // Dropping the trace lets go of its file, so this comes before the removal.
    setBridgeTrace(nullptr);
    std::filesystem::remove(file);

    // The folder does not exist, so the file cannot be created: the start reports false and no
    // trace is installed.
    platform.environment[kBridgeTraceVariable] =
        (std::filesystem::path(::testing::TempDir()) / "no-such-folder" / "t.txt").wstring();
    EXPECT_FALSE(startBridgeTrace(platform, {}));
    EXPECT_EQ(bridgeTrace(), nullptr);
}

}  // namespace
}  // namespace vyn::bridge
