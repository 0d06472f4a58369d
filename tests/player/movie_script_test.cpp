// The movie script: its parser, and the runner driven by a fake player.
#include "player/movie_script.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace vyn::player {
namespace {

TEST(MovieScriptParse, RefusesBadScriptsWithTheirLine) {
    struct Case {
        const char* text;
        const char* error;
    } const cases[] = {
        // clang-format off
      {"call a 0\nfrobnicate x", "line 2: unknown command \"frobnicate\""},
      {"call", "line 1: wrong number of arguments for call"},
      {"\n\nquit now", "line 3: wrong number of arguments for quit"},
      {"setvar a", "line 1: wrong number of arguments for setvar"},
      {"wait soon", "line 1: wait needs a number of milliseconds"},
      {"wait -5", "line 1: wait needs a number of milliseconds"},
      {"timeout 10s", "line 1: timeout needs a number of milliseconds"},
      {"log \"open", "line 1: unclosed quote"},
      {"log \"a\"b", "line 1: a quoted argument must be followed by a space"},
      {"\"call\" a 0", "line 1: unknown command \"call\""},
        // clang-format on
    };
    for (const auto& c : cases) {
        MovieScript script;
        std::string error;
        EXPECT_FALSE(parseMovieScript(c.text, script, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(MovieScriptParse, CommentsBlankLinesQuotesAndLineEndings) {
    MovieScript script;
    std::string error;
    ASSERT_TRUE(
        parseMovieScript("\xEF\xBB\xBF# start\r\n\r\n  call  vyn.x   0 \"a b\" #notacomment\r\nquit", script, error))
        << error;
    ASSERT_EQ(script.commands.size(), 2u);
    const ScriptCommand& call = script.commands[0];
    EXPECT_EQ(call.line, 3);
    EXPECT_EQ(call.verb, "call");
    // The verb is not among the arguments: vyn.x, 0, a b and #notacomment make four. A run of
    // spaces separates once, and a # further along the line is ordinary text.
    ASSERT_EQ(call.args.size(), 4u);
    EXPECT_EQ(call.args[2].text, "a b");
    // The runner needs to know about the quotes after parsing: it sends a bare %null as null, but
    // a quoted one as a string.
    EXPECT_TRUE(call.args[2].quoted);
    EXPECT_EQ(call.args[3].text, "#notacomment");
    EXPECT_EQ(script.commands[1].line, 4);
}

// A player as the runner sees it: records what the script does, answers calls from a table.
class FakePlayer : public MovieHost {
public:
    std::string externalCall(const std::string& request) override {
        requests.push_back(request);
        // The request is stored first, so its count is at least 1 here and the first call reads
        // index 0. Past the end of the table the last reply repeats: with two replies a third call
        // reads min(3, 2) - 1 = 1. With no replies the result is an empty string, which the runner
        // shows as "undefined".
        return replies.empty() ? std::string() : replies[std::min(requests.size(), replies.size()) - 1];
    }
    bool fetch(const std::string& url, std::string& bytes, std::string& reason) override {
        fetched.push_back(url);
        // The url is noted before this check, so a failed fetch is listed in fetched as well.
        if (url == "missing") {
            reason = "no such file";
            return false;
        }
        bytes = "content of " + url;
        return true;
    }
    void setMovieVariable(const std::string& name, const std::string& value) override { variables[name] = value; }
    bool movieVariable(const std::string& name, std::string& value) override {
        auto it = variables.find(name);
        // An unset variable is told by the result, not by an empty value, so that "is not set" and
        // "does not match" can be different failures.
        if (it == variables.end()) return false;
        value = it->second;
        return true;
    }
    void record(const std::vector<std::string>& fields) override { records.push_back(fields); }

    std::vector<std::string> requests, replies, fetched;
    std::map<std::string, std::string> variables;
    std::vector<std::vector<std::string>> records;
};

// The check inside is an EXPECT because an ASSERT returns without a value, which a function with a
// result cannot do. After a parse error the test goes on with whatever the parser left in script.
// The runner reports to the caller's player, so the tests declare the player first and it outlives
// the runner.
ScriptRunner makeRunner(const std::string& text, FakePlayer& player, std::map<std::string, std::string> vars = {}) {
    MovieScript script;
    std::string error;
    EXPECT_TRUE(parseMovieScript(text, script, error)) << error;
    return ScriptRunner(script, player, std::move(vars));
}

// Values go out escaped as XML and come back decoded: the first reply is compared as Hello with
// its quotes around it, the second as the word true. The id 000007 travels as a string, so its
// leading zeros survive.
TEST(MovieScriptRun, CallsCarryTheirArgumentsAndRepliesAreChecked) {
    FakePlayer player;
    player.replies = {"<string>&quot;Hello&quot;</string>", "<true/>"};
    ScriptRunner runner = makeRunner(
        "let id 000007\n"
        "call vyn.Application.gettitle ${id} \"<{tarn}>\\\"x,y\\\"\"\n"
        "expect-reply \"\\\"Hel*\"\n"
        "call vyn.hasEI %null \"%null\"\n"
        "expect-reply true\n"
        "log got ${reply}\n",
        player);
    EXPECT_EQ(runner.resume(0), ScriptRunner::State::Finished) << runner.failure();
    ASSERT_EQ(player.requests.size(), 2u);
    EXPECT_EQ(player.requests[0],
              "<invoke name=\"vyn.Application.gettitle\" returntype=\"xml\"><arguments><string>000007</string>"
              "<string>&lt;{tarn}&gt;&quot;x,y&quot;</string></arguments></invoke>");
    EXPECT_EQ(
        player.requests[1],
        "<invoke name=\"vyn.hasEI\" returntype=\"xml\"><arguments><null/><string>%null</string></arguments></invoke>");
    ASSERT_EQ(player.records.size(), 2u);
    EXPECT_EQ(player.records[0], (std::vector<std::string>{"ScriptLog", "got true"}));
    // Reaching the end of the script adds this record after the logged ones.
    EXPECT_EQ(player.records[1], (std::vector<std::string>{"ScriptEnd"}));
}

TEST(MovieScriptRun, FailuresStopTheScriptAndSayWhy) {
    struct Case {
        const char* script;
        const char* failure;
    } const cases[] = {
        // clang-format off
      {"call a 0\nexpect-reply ok\nlog never", "line 2: reply \"undefined\" does not match \"ok\""},
      {"log ${nobody}", "line 1: unknown variable ${nobody}"},
      {"log ${open", "line 1: unclosed ${ in \"${open\""},
      {"expect-var score 1*", "line 1: variable score is not set"},
      {"setvar score 20\nexpect-var score 1*", "line 2: variable score is \"20\", not \"1*\""},
        // clang-format on
    };
    for (const auto& c : cases) {
        FakePlayer player;
        ScriptRunner runner = makeRunner(c.script, player);
        EXPECT_EQ(runner.resume(0), ScriptRunner::State::Failed) << c.script;
        EXPECT_EQ(runner.failure(), c.failure);
        // This one is an ASSERT because back() on an empty vector is undefined.
        ASSERT_FALSE(player.records.empty());
        EXPECT_EQ(player.records.back(), (std::vector<std::string>{"ScriptFail", c.failure}));
        // A log whose variable cannot be expanded must leave no record, and a log after the
        // failing line must not run.
        for (const auto& r : player.records) EXPECT_NE(r[0], "ScriptLog") << c.script;
    }
}

TEST(MovieScriptRun, WaitsResumeAtTheirTime) {
    FakePlayer player;
    ScriptRunner runner = makeRunner("wait 250\nlog after\n", player);
    // The caller passes the time in, so nothing here really sleeps. The wait starts at this
    // resume: 1000 + 250 = 1250. At 1249 the script must still stand still, and at exactly 1250 it
    // goes on.
    EXPECT_EQ(runner.resume(1000), ScriptRunner::State::Waiting);
    EXPECT_EQ(runner.wakeAt(), 1250u);
    EXPECT_EQ(runner.resume(1249), ScriptRunner::State::Waiting);
    EXPECT_TRUE(player.records.empty());
    EXPECT_EQ(runner.resume(1250), ScriptRunner::State::Finished);
    EXPECT_EQ(player.records.front()[1], "after");
}

// The runtime's calls are matched in arrival order: a handler call followed by a record call,
// both written to the same variable, are each seen even when they arrive before the wait.
TEST(MovieScriptRun, WaitsMatchTheRuntimesCallsInOrder) {
    FakePlayer player;
    ScriptRunner runner = makeRunner(
        "wait-var vyn.__callFunction onFormResize!}}v{}!*\n"
        "log first ${reply}\n"
        "wait-var vyn.__callFunction vyn.__dispatchEvent!}}v{}!FormResize*\n"
        "wait-call VYNAS3EVENTCALLBACK onAppExit*\n"
        "log done\n",
        player);
    // These calls are queued before the first resume. The first wait passes over the "early" one,
    // which does not fit its pattern, and takes the handler call. The "late" one comes after that,
    // so the second wait finds a match without any new call.
    runner.noteSetVariable("vyn.__callFunction", "vyn.__dispatchEvent!}}v{}!FormResize!}}v{}!early");
    runner.noteSetVariable("vyn.__callFunction", "onFormResize!}}v{}!main!}}v{}!800");
    runner.noteSetVariable("vyn.__callFunction", "vyn.__dispatchEvent!}}v{}!FormResize!}}v{}!late");
    EXPECT_EQ(runner.resume(0), ScriptRunner::State::Waiting);
    // Both variable waits were met within the one resume, so the script now stands at wait-call
    // since time 0: 0 + 10000.
    EXPECT_EQ(runner.wakeAt(), 10000u);  // the default timeout
    ASSERT_EQ(player.records.size(), 1u);
    EXPECT_EQ(player.records[0][1], "first onFormResize!}}v{}!main!}}v{}!800");
    // The pattern is tried on the call's argument, while the name must be the one the script
    // gives. The match ends the wait at time 5, long before its limit.
    runner.noteFunctionCall("VYNAS3EVENTCALLBACK", {"onAppExit!}}v{}!true"});
    EXPECT_EQ(runner.resume(5), ScriptRunner::State::Finished) << runner.failure();
    EXPECT_EQ(player.records[1][1], "done");
}

TEST(MovieScriptRun, AWaitThatIsNeverAnsweredTimesOut) {
    FakePlayer player;
    ScriptRunner runner = makeRunner("timeout 300\nwait-call VYNAS3EVENTCALLBACK\n", player);
    // Variables and function calls are kept apart: the same name set as a variable must not answer
    // a wait-call.
    runner.noteSetVariable("VYNAS3EVENTCALLBACK", "a variable is not a call");
    EXPECT_EQ(runner.resume(100), ScriptRunner::State::Waiting);
    EXPECT_EQ(runner.wakeAt(), 400u);
    runner.noteFunctionCall("other", {});
    // The limit was fixed when the wait began, 100 + 300 = 400. Neither an unrelated call nor
    // another resume moves it, and reaching 400 exactly is already too late.
    EXPECT_EQ(runner.resume(399), ScriptRunner::State::Waiting);
    EXPECT_EQ(runner.resume(400), ScriptRunner::State::Failed);
    EXPECT_EQ(runner.failure(), "line 2: timed out waiting for a call of VYNAS3EVENTCALLBACK");
}

TEST(MovieScriptRun, CallbacksRequestsAndLevelZeroLoads) {
    FakePlayer player;
    ScriptRunner runner = makeRunner(
        "callback VYNAS3EVENTCALLBACK\n"
        "callback answer \"a<b\"\n"
        "request missing\n"
        "log ${status}\n"
        "request http://host/data.txt\n"
        "expect-reply \"content of http://host/*\"\n"
        "loadmovie ${moviebase}.dat\n"
        "log not reached\n",
        player, {{"moviebase", "C:\\w\\~swd1"}});
    // The failed request does not stop the script; it only sets the status that the next line
    // logs. A successful one puts the fetched bytes in the reply. The runner stops at loadmovie
    // and leaves the loading to its caller, with ${moviebase} already expanded in the name.
    EXPECT_EQ(runner.resume(0), ScriptRunner::State::LoadMovie) << runner.failure();
    EXPECT_EQ(runner.pendingMovie(), "C:\\w\\~swd1.dat");
    EXPECT_EQ(player.fetched, (std::vector<std::string>{"missing", "http://host/data.txt"}));
    ASSERT_EQ(player.records.size(), 1u);
    EXPECT_EQ(player.records[0][1], "failed");
    std::string reply;
    // A callback declared without a value answers undefined, one with a value answers it as an
    // escaped XML string, and an undeclared name gives false.
    ASSERT_TRUE(runner.callbackReply("VYNAS3EVENTCALLBACK", reply));
    EXPECT_EQ(reply, "<undefined/>");
    ASSERT_TRUE(runner.callbackReply("answer", reply));
    EXPECT_EQ(reply, "<string>a&lt;b</string>");
    EXPECT_FALSE(runner.callbackReply("nobody", reply));
    // A loaded movie replaces this one: its script does not go on.
    EXPECT_EQ(runner.resume(1), ScriptRunner::State::LoadMovie);
    // Still the one record from the status line: neither the last log nor a ScriptEnd was added.
    EXPECT_EQ(player.records.size(), 1u);
}

TEST(MovieScriptRun, QuitEndsEarly) {
    FakePlayer player;
    ScriptRunner runner = makeRunner("quit\ncall never 0\n", player);
    EXPECT_EQ(runner.resume(0), ScriptRunner::State::Finished);
    EXPECT_TRUE(player.requests.empty());
}

// The pattern must cover the whole text, so "exact" does not match "exactly". A * may stand for
// nothing, a ? needs exactly one character. In "a-c-b" the only c comes before the b, so "a*b*c"
// finds none left after it.
TEST(GlobMatch, Patterns) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    } const cases[] = {
        // clang-format off
      {"", "", true},          {"", "a", false},        {"*", "", true},          {"a*c", "abbbc", true},
      {"a*c", "abbbd", false}, {"a?c", "abc", true},    {"a?c", "ac", false},     {"*b*b*", "abcb", true},
      {"exact", "exact", true}, {"exact", "exactly", false}, {"**x", "yx", true}, {"a*b*c", "a-c-b", false},
        // clang-format on
    };
    for (const auto& c : cases) EXPECT_EQ(globMatch(c.pattern, c.text), c.match) << c.pattern << " / " << c.text;
}

// The examples in the guide for writing movies are scripts the player accepts.
TEST(MovieScriptParse, TheGuidesExamplesParse) {
    // A guide that cannot be opened reads as an empty string; the count at the end then fails the
    // test instead of letting it pass with nothing checked.
    std::ifstream in(VYN_MOVIE_GUIDE);
    std::string guide((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string open = "```movie-script\n";
    size_t count = 0;
    // The next search starts at the body of the block just read, which is past its opening fence,
    // so the same block is not found twice.
    for (size_t at = guide.find(open); at != std::string::npos; at = guide.find(open, at)) {
        at += open.size();
        size_t end = guide.find("```", at);
        // Without a closing fence the rest of the guide would be parsed as one script.
        ASSERT_NE(end, std::string::npos);
        MovieScript script;
        std::string error;
        EXPECT_TRUE(parseMovieScript(guide.substr(at, end - at), script, error)) << error;
        EXPECT_FALSE(script.commands.empty());
        ++count;
    }
    EXPECT_GE(count, 4u) << "no examples found in " << VYN_MOVIE_GUIDE;
}

}  // namespace
}  // namespace vyn::player
