// The texts a player exchanges with its container, and the trace line form.
#include "player/invoke_xml.h"
#include "player/trace_text.h"

#include <gtest/gtest.h>

namespace vyn::player {
namespace {

TEST(InvokeXml, RequestOfAMovieCallEscapesItsStrings) {
    std::vector<InvokeArgument> args(2);
    args[0].text = "0";
    args[1].text = "<{tarn}>\"a&b\",'c'";
    EXPECT_EQ(buildInvokeRequest("vyn.Application.settitle", args),
              "<invoke name=\"vyn.Application.settitle\" returntype=\"xml\"><arguments><string>0</string>"
              "<string>&lt;{tarn}&gt;&quot;a&amp;b&quot;,&apos;c&apos;</string></arguments></invoke>");
    InvokeArgument null;
    null.kind = InvokeArgument::Kind::Null;
    EXPECT_EQ(buildInvokeRequest("vyn.hasEI", {null}),
              "<invoke name=\"vyn.hasEI\" returntype=\"xml\"><arguments><null/></arguments></invoke>");
}

TEST(InvokeXml, ParsesTheRequestsAContainerSends) {
    struct Case {
        const char* text;
        bool ok;
        const char* name;
        std::vector<std::string> args;
    } const cases[] = {
        // Container texts put their strings in unescaped; a string runs to the next </string>.
        {"<invoke name=\"VYNAS3EVENTCALLBACK\"><arguments><string>onAppExit!}}v{}!true</string></arguments></invoke>",
         true,
         "VYNAS3EVENTCALLBACK",
         {"onAppExit!}}v{}!true"}},
        {"<invoke name=\"f\" returntype=\"xml\"><arguments><string>formname<{z}>main</string><string></string>"
         "<string>a &lt; b</string></arguments></invoke>",
         true,
         "f",
         {"formname<{z}>main", "", "a < b"}},
        {"<invoke name=\"g\" returntype=\"xml\"><arguments><number>4.5</number><true/><false/><null/><undefined/>"
         "<string/></arguments></invoke>",
         true,
         "g",
         {"4.5", "true", "false", "null", "undefined", ""}},
        {"<invoke name=\"h\" returntype=\"xml\"/>", true, "h", {}},
        {"<invoke name=\"h\" returntype=\"xml\"></invoke>", true, "h", {}},
        {"<invoke name=\"i\"><arguments><string>never closed</arguments></invoke>", false, "i", {}},
        {"<invoke name=\"j\"><arguments><object/></arguments></invoke>", false, "j", {}},
        {"<invoke returntype=\"xml\"/>", false, "", {}},
        {"not xml", false, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        InvokeRequest request;
        ASSERT_EQ(parseInvokeRequest(c.text, request), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(request.name, c.name);
        EXPECT_EQ(request.args, c.args);
    }
}

TEST(InvokeXml, ReplyValues) {
    struct Case {
        const char* reply;
        const char* value;
    } const cases[] = {
        {"<string>&quot;say @q@hi@q@&quot;</string>", "\"say @q@hi@q@\""},
        {"<string>[&quot;a&quot;,&quot;b&quot;]</string>", "[\"a\",\"b\"]"},
        {"<string>C:\\\\a & b</string>", "C:\\\\a & b"},  // a bare ampersand stays
        {"<string>&#65;&#x42;&#0;</string>", "AB&#0;"},
        {"<string></string>", ""},
        {"<true/>", "true"},
        {"<number>-3</number>", "-3"},
        {"<null/>", "null"},
        {"", "undefined"},
        {"<string>unterminated", "undefined"},
        {"plain text", "undefined"},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeReplyValue(c.reply), c.value) << c.reply;
}

TEST(InvokeXml, UnescapeUndoesEscape) {
    const std::string text = "<a href=\"x\">it's & \xC3\xA9</a>";
    EXPECT_EQ(xmlUnescape(xmlEscape(text)), text);
    EXPECT_EQ(xmlUnescape("&#x20AC;&#128512;"), "\xE2\x82\xAC\xF0\x9F\x98\x80");
}

TEST(TraceText, FieldsSurviveTabsNewlinesAndBackslashes) {
    const std::vector<std::string> fields = {"SetVariable", "vyn.__callFunction", "a\tb\nc\r\\d\\t", ""};
    std::string line = traceLine(fields);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(line, "SetVariable\tvyn.__callFunction\ta\\tb\\nc\\r\\\\d\\\\t\t");
    EXPECT_EQ(splitTraceLine(line), fields);
}

}  // namespace
}  // namespace vyn::player
