// Command execution: the handshake commands, module commands with their lookups and decoding, the
// reply encoding per calling form, and the whole exchange for a player's request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/command_executor.h"
#include "bridge/handshake.h"
#include "fake_form.h"
#include "fake_platform.h"
#include "modules/module_registry.h"
#include "test_modules.h"

namespace vyn::bridge {
namespace {

using vyn::testing::FakeForm;
using vyn::testing::FakePlatform;
using vyn::testing::TestModule;
using Texts = std::vector<std::wstring>;

// Copies the text character by character into the narrower type, so only characters that fit a
// char survive. It serves the failure message of the flash9ready test, whose argument texts are
// plain ASCII.
std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// GoogleTest builds a new fixture object for each test, so the hasEI counter, the forms' flags,
// the invocation counts and the fake platform's records start afresh and no test depends on the
// order of the others.
class CommandExecutorTest : public ::testing::Test {
protected:
    CommandExecutorTest() {
        application.registerMethods();
        registry.registerModule(application.name, &application);
        registry.addForm(0, &mainForm);
        // The key is the id that commands carry: both "1" and "000001" reach the palette. It
        // matches the id the form was built with, and the two must be kept in step by hand.
        registry.addForm(1, &palette);
    }

    FakePlatform platform;
    ModuleRegistry registry;
    // Members are initialised in the order of their declaration, so the registry and the platform
    // must stay above the executor that is built from them.
    CommandExecutor executor{registry, platform};
    // Each pair is a method name and its reply. With the asterisk echo answers with its decoded
    // arguments joined by a bar; getpath answers with a fixed text, C:\a in quotation marks, which
    // the escaping tests need.
    TestModule application{L"vyn.Application", {{L"echo", L"*"}, {L"getpath", L"\"C:\\a\""}}};
    FakeForm mainForm{0, L"main"};
    FakeForm palette{1, L"palette", true};
};

TEST_F(CommandExecutorTest, HasEICountsFromZeroWithSixDigits) {
    EXPECT_EQ(executor.executeCommand(L"vyn.hasEI", L"", L""), L"000000");
    EXPECT_EQ(executor.executeCommand(L"vyn.hasEI", L"", L""), L"000001");
    EXPECT_EQ(executor.executeCommand(L"vyn.hasEI", L"5", L"x"), L"000002");
    // Each reply is the count before its own call, so after the reply 000002 the counter stands at
    // 3. The form id and the argument text have no influence on it.
    EXPECT_EQ(executor.hasEICount(), 3u);
}

TEST_F(CommandExecutorTest, InitPpsvIsAlwaysInvalid) {
    EXPECT_EQ(executor.executeCommand(L"vyn.initppsv", L"0", L"&lt;{tarn}&gt;a=b"), L"invalid");
    EXPECT_EQ(executor.executeCommand(L"vyn.initppsv", L"99", L""), L"invalid");
}

TEST_F(CommandExecutorTest, InitFormsMarksTheCallingFormAndIsEncoded) {
    // An entry is the form's name and its style, and the calling form gets thisForm as a third
    // field before the entry end. The function itself returns the raw separators; only the
    // command's reply has the angle brackets escaped.
    EXPECT_EQ(formListText(registry, 1),
              L"main<{!z!}>standard<{!z!!}>palette<{!z!}>transparent<{!z!}>thisForm<{!z!!}>");
    EXPECT_EQ(
        executor.executeCommand(L"vyn.initforms", L"000001", L""),
        L"main&lt;{!z!}&gt;standard&lt;{!z!!}&gt;palette&lt;{!z!}&gt;transparent&lt;{!z!}&gt;thisForm&lt;{!z!!}&gt;");
    // A form id that names no form: no entry is marked. Without digits the id reads as 0.
    EXPECT_EQ(formListText(registry, 9), L"main<{!z!}>standard<{!z!!}>palette<{!z!}>transparent<{!z!!}>");
    EXPECT_EQ(
        executor.executeCommand(L"vyn.initforms", L"main", L""),
        L"main&lt;{!z!}&gt;standard&lt;{!z!}&gt;thisForm&lt;{!z!!}&gt;palette&lt;{!z!}&gt;transparent&lt;{!z!!}&gt;");
    EXPECT_EQ(formListText(ModuleRegistry(), 0), L"");
}

TEST_F(CommandExecutorTest, InitialiseAnswersWithTheDescriptorForTheCallingForm) {
    const std::wstring reply = executor.executeCommand(L"vyn.initialise", L"0", L"");
    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // the reply begins with this text.
    EXPECT_EQ(reply.rfind(L"Extensions&lt;{!!z!!}&gt;&lt;{!z!!}&gt;GlobalVariables", 0), 0u) << reply.substr(0, 80);
    // The form has not declared itself an ActionScript 3 movie: backslashes arrive doubled.
    EXPECT_NE(reply.find(L"path&lt;{z}&gt;string&lt;{z}&gt;ppsv&lt;{z}&gt;C:\\\\Apps\\\\&lt;{!z!}&gt;"),
              std::wstring::npos);
}

TEST_F(CommandExecutorTest, Flash9ReadyMarksOnlyAnExistingCallingForm) {
    // Id 7 names no form. The reply is the same empty text as on success, so a movie cannot tell
    // the two apart; only the flags show the difference.
    EXPECT_EQ(executor.executeCommand(L"vyn.flash9ready", L"000007", L""), L"");
    EXPECT_FALSE(mainForm.flash9Ready);
    EXPECT_FALSE(palette.flash9Ready);
    EXPECT_EQ(executor.executeCommand(L"vyn.flash9ready", L"1", L""), L"");
    EXPECT_TRUE(palette.flash9Ready);
    EXPECT_FALSE(mainForm.flash9Ready);
}

// The records come through the event callback only for a movie whose declaration asks for them
// by the argument "eventRecords"; each declaration decides anew for its form.
TEST_F(CommandExecutorTest, Flash9ReadyAsksForTheEventRecordsByItsArgument) {
    const struct {
        const wchar_t* argumentText;
        bool records;
    } cases[] = {
        {L"", false},
        {L"&lt;{tarn}&gt;", false},  // the marker alone: one empty argument
        {L"&lt;{tarn}&gt;&quot;events&quot;", false},
        {L"&lt;{tarn}&gt;&quot;eventrecords&quot;", false},
        {L"&lt;{tarn}&gt;&quot;eventRecords&quot;", true},
        {L"<{tarn}>\"eventRecords\"", true},  // unescaped, as a container may pass it on
        {L"&lt;{tarn}&gt;&quot;later&quot;,&quot;eventRecords&quot;", true},
    };
    for (const auto& c : cases) {
        // The flag is first set to the opposite of the expected value, so the check below passes
        // only if the command really wrote it, whether that means setting or clearing.
        palette.recordsThroughCallback = !c.records;
        EXPECT_EQ(executor.executeCommand(L"vyn.flash9ready", L"1", c.argumentText), L"");
        EXPECT_TRUE(palette.flash9Ready);
        EXPECT_EQ(palette.recordsThroughCallback, c.records) << narrow(c.argumentText);
    }
    EXPECT_FALSE(mainForm.recordsThroughCallback);
}

TEST_F(CommandExecutorTest, BackslashesAreDoubledUntilTheFormIsFlash9Ready) {
    EXPECT_EQ(executor.executeCommand(L"vyn.Application.getpath", L"1", L""), L"&quot;C:\\\\a&quot;");
    executor.executeCommand(L"vyn.flash9ready", L"1", L"");
    EXPECT_EQ(executor.executeCommand(L"vyn.Application.getpath", L"1", L""), L"&quot;C:\\a&quot;");
    // The declaration counts for one form: the palette now gets C:\a with a single backslash,
    // while the main form, which has declared nothing, still gets it doubled.
    EXPECT_EQ(executor.executeCommand(L"vyn.Application.getpath", L"0", L""), L"&quot;C:\\\\a&quot;");
}

TEST_F(CommandExecutorTest, ModuleCommandGetsTheCallingFormAndDecodedArguments) {
    // A bare comma separates arguments, so one inside an argument travels as @co@, just as an
    // ampersand travels as @amp@. On the way back the reply has its angle bracket escaped again,
    // but the ampersand and the comma stay as they are.
    EXPECT_EQ(executor.executeCommand(L"vyn.Application.echo", L"000001",
                                      L"&lt;{tarn}&gt;&quot;1 &lt; 2 @amp@ 3&quot;,&quot;b@co@c&quot;"),
              L"1 &lt; 2 & 3|b,c");
    auto* echo = application.method(L"echo");
    EXPECT_EQ(echo->lastForm, &palette);
    EXPECT_EQ(echo->lastArguments, (Texts{L"1 < 2 & 3", L"b,c"}));
    // An argument text without marker: the method runs without arguments.
    executor.executeCommand(L"vyn.Application.echo", L"0", L"7");
    EXPECT_EQ(echo->lastForm, &mainForm);
    EXPECT_TRUE(echo->lastArguments.empty());
    EXPECT_TRUE(platform.messages.empty());
}

TEST_F(CommandExecutorTest, CommandsThatResolveToNothingGiveAnEmptyReply) {
    struct Case {
        std::wstring command, formId, message;
    };
    // The last dot splits module from method, so "vyn.Application." asks for a method with an
    // empty name. Names are compared with case, which is why vyn.application is not found.
    const Case cases[] = {
        {L"vyn.Nothing.here", L"0", L"Error: couldn't locate runtime module: vyn.Nothing"},
        {L"vyn.Application.noSuchMethod", L"0",
         L"Error: couldn't locate method 'noSuchMethod' in runtime module: vyn.Application"},
        {L"vyn.application.echo", L"0", L"Error: couldn't locate runtime module: vyn.application"},
        {L"vyn.Application.", L"0", L"Error: couldn't locate method '' in runtime module: vyn.Application"},
        {L"nodot", L"0", L""},                  // no dot: nothing is looked up and nothing is shown
        {L"vyn.Application.echo", L"42", L""},  // no such form: no invocation, no message
    };
    for (const Case& c : cases) {
        platform.messages.clear();
        EXPECT_EQ(executor.executeCommand(c.command, c.formId, L"&lt;{tarn}&gt;x"), L"") << c.command;
        if (c.message.empty()) {
            EXPECT_TRUE(platform.messages.empty()) << c.command;
        } else {
            // This must be an ASSERT: the lines below read the first message, which does not exist
            // if none was shown.
            ASSERT_EQ(platform.messages.size(), 1u) << c.command;
            EXPECT_EQ(platform.messages[0].text, c.message);
            EXPECT_EQ(platform.messages[0].caption, L"RUNTIME ERROR");
            EXPECT_EQ(platform.messages[0].kind, 0x108);
        }
    }
    // The count covers all the cases above, so it also proves that neither the misspelt module
    // name nor the unknown form 42 reached the method.
    EXPECT_EQ(application.method(L"echo")->invocations, 0);
}

TEST_F(CommandExecutorTest, WritesTheCommandAndTheEncodedResultToTheDebugOutput) {
    executor.executeCommand(L"vyn.Application.echo", L"0", L"&lt;{tarn}&gt;a<b");
    // The argument text is logged as it came in, the result as it goes out. The size counts the
    // encoded result: a&lt;b has 6 characters, though the decoded text has 3.
    EXPECT_EQ(platform.debug, L"vyn.Application.echo - &lt;{tarn}&gt;a<b\n\na&lt;b\nsize = 6\n");
}

TEST_F(CommandExecutorTest, HandleRequestRepliesInAStringElementOrRefuses) {
    // The name attribute is the command, the first string the form id and the second the argument
    // text.
    EXPECT_EQ(executor.handleRequest(L"<invoke name=\"vyn.Application.echo\" returntype=\"xml\"><arguments>"
                                     L"<string>000000</string><string>&lt;{tarn}&gt;&quot;hi&quot;</string>"
                                     L"</arguments></invoke>"),
              L"<string>hi</string>");
    EXPECT_EQ(executor.handleRequest(L"<invoke name=\"vyn.hasEI\" returntype=\"xml\"><arguments></arguments></invoke>"),
              L"<string>000000</string>");
    // The two requests before this one were executed and left their output here; without clearing
    // it, the emptiness check below would say nothing about the refused request.
    platform.debug.clear();
    EXPECT_EQ(executor.handleRequest(L"<invoke name=\"other.echo\"><arguments></arguments></invoke>"),
              L"<string>only vyn calls are supported...</string>");
    EXPECT_TRUE(platform.debug.empty());  // nothing was executed
    EXPECT_EQ(application.method(L"echo")->invocations, 1);
}

}  // namespace
}  // namespace vyn::bridge
