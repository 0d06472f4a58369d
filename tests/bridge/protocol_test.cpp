// The call protocol: text rules, request parsing, argument decoding, result encoding, the texts of
// calls into a movie and the value utilities.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "bridge/call_texts.h"
#include "bridge/protocol.h"
#include "bridge/text_rules.h"
#include "bridge/value_utils.h"

namespace vyn::bridge {
namespace {

using Texts = std::vector<std::wstring>;

// The search resumes behind the inserted text, so a replacement that contains its own pattern
// still ends: three backslashes become six. In "aaa" the match at 0 moves the search to index 2,
// where a single "a" is too short to match again.
TEST(TextRules, ReplaceAllContinuesAfterTheInsertedText) {
    struct Case {
        std::wstring text, from, to, expected;
    };
    const Case cases[] = {
        {L"a\\b\\\\c", L"\\", L"\\\\", L"a\\\\b\\\\\\\\c"},  // a replacement that contains its pattern
        {L"aaa", L"aa", L"b", L"ba"},                        // no overlapping matches
        {L"xyz", L"", L"q", L"xyz"},                         // an empty pattern changes nothing
        {L"@q@c@q@", L"@q@", L"\"", L"\"c\""},
        {L"", L"a", L"b", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(replacedAll(c.text, c.from, c.to), c.expected) << c.text;
}

// Three commas in "a,,b," give four pieces, the last one empty. An empty text gives one empty
// piece rather than an empty list, so a caller cannot tell "no arguments" from "one empty
// argument" by the count.
TEST(TextRules, SplitKeepsEmptyPiecesAndGivesOneMorePieceThanSeparators) {
    EXPECT_EQ(splitText(L"a,,b,", L","), (Texts{L"a", L"", L"b", L""}));
    EXPECT_EQ(splitText(L"", L","), (Texts{L""}));
    EXPECT_EQ(splitText(L"a{}b{}", L"{}"), (Texts{L"a", L"b", L""}));
    EXPECT_EQ(splitText(L"a,b", L""), (Texts{L"a,b"}));  // no delimiter: one argument
    // The empty middle piece shows as two adjacent separators, which keeps "b" in third place for
    // the receiver.
    EXPECT_EQ(joinText(Texts{L"a", L"", L"b"}, L"!}}v{}!"), L"a!}}v{}!!}}v{}!b");
}

// Reading skips leading white space, takes one sign and stops at the first character that is not a
// decimal digit, so "0x1F" yields the 0 before the "x" and "- 5" has no digits after its sign.
// Values out of range stop at the 32-bit limits instead of wrapping.
TEST(TextRules, ReadIntegerFollowsWcstolWith32BitLong) {
    struct Case {
        std::wstring text;
        int32_t expected;
    };
    const Case cases[] = {
        {L"000001", 1},
        {L"  \t-42xyz", -42},
        {L"+7", 7},
        {L"abc", 0},
        {L"", 0},
        {L"- 5", 0},
        {L"12 34", 12},
        {L"2147483647", INT32_MAX},
        {L"2147483648", INT32_MAX},
        {L"-2147483648", INT32_MIN},
        {L"-99999999999999999999", INT32_MIN},
        {L"0x1F", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(readInteger(c.text), c.expected) << c.text;
}

// The command is the text between the first two quotes, the form id the first string element and
// the argument text the second. Entities stay encoded here, because splitArguments looks for its
// marker in that form first.
TEST(ParseRequest, TakesCommandFormIdAndArgumentText) {
    const ParsedRequest parsed = parseRequest(
        L"<invoke name=\"vyn.Application.settitle\" returntype=\"xml\"><arguments>"
        L"<string>000001</string><string>&lt;{tarn}&gt;&quot;Hello&quot;</string></arguments></invoke>");
    EXPECT_FALSE(parsed.refused);
    EXPECT_EQ(parsed.command, L"vyn.Application.settitle");
    EXPECT_EQ(parsed.formIdText, L"000001");
    EXPECT_EQ(parsed.argumentText, L"&lt;{tarn}&gt;&quot;Hello&quot;");
}

// Each piece is looked up on its own, so one that is absent or unclosed comes back empty while the
// others are still found. The closing tag must be searched for behind its opening tag: in the last
// case a stray closing tag comes first and the form id is still "1".
TEST(ParseRequest, MalformedRequestsGiveEmptyPieces) {
    struct Case {
        std::wstring request, command, formId, arguments;
    };
    const Case cases[] = {
        // "vyn.hasEI" is sent with no string arguments at all.
        {L"<invoke name=\"vyn.hasEI\" returntype=\"xml\"><arguments></arguments></invoke>", L"vyn.hasEI", L"", L""},
        {L"vyn.x <string>7</string>", L"", L"7", L""},                   // no quotes
        {L"\"vyn.a.b <string>7</string>", L"", L"7", L""},               // one quote only
        {L"\"vyn.a\"<string>7", L"vyn.a", L"", L""},                     // unclosed form id
        {L"\"vyn.a\"<string>1</string><string>x", L"vyn.a", L"1", L""},  // unclosed argument text
        {L"\"vyn.a\"</string><string>1</string>", L"vyn.a", L"1", L""},
    };
    for (const Case& c : cases) {
        const ParsedRequest parsed = parseRequest(c.request);
        EXPECT_FALSE(parsed.refused) << c.request;
        EXPECT_EQ(parsed.command, c.command) << c.request;
        EXPECT_EQ(parsed.formIdText, c.formId) << c.request;
        EXPECT_EQ(parsed.argumentText, c.arguments) << c.request;
    }
}

TEST(ParseRequest, RefusesRequestsOutsideTheNamespace) {
    EXPECT_TRUE(
        parseRequest(L"<invoke name=\"other.call\"><arguments><string>0</string></arguments></invoke>").refused);
    // An empty request is refused because the prefix is absent, while a malformed one that
    // contains it passes with empty pieces.
    EXPECT_TRUE(parseRequest(L"").refused);
    EXPECT_TRUE(parseRequest(L"VYN.Application.exit").refused);  // the prefix is case-sensitive
    // The prefix anywhere is enough, even outside the command.
    EXPECT_FALSE(parseRequest(L"\"x\"<string>vyn.</string>").refused);
}

// Splitting at plain commas comes before "@co@" is decoded, so "a,b@co@c" gives "a" and "b,c". A
// missing marker means no arguments, but a marker with nothing behind it means one empty argument.
TEST(SplitArguments, DecodesTheMoviesEncoding) {
    struct Case {
        std::wstring argumentText;
        Texts expected;
    };
    // The combined sequences "@q@c@q@" and "@c@q@c@" have to be matched whole before the single
    // codes: undoing "@c@" first would turn the former into "@q,q@". The escaped marker wins even
    // when an unescaped one stands earlier.
    const Case cases[] = {
        {L"7", {}},  // no marker: no arguments
        {L"", {}},
        {L"7&lt;{tarn}&gt;", {L""}},
        {L"<{tarn}>", {L""}},
        {L"x&lt;{tarn}&gt;a,b@co@c", {L"a", L"b,c"}},
        {L"&lt;{tarn}&gt;&quot;a&quot;,&quot;b&quot;", {L"a", L"b"}},
        {L"&lt;{tarn}&gt;,,", {L"", L"", L""}},
        {L"&lt;{tarn}&gt;it&apos;s,say @dq@hi@dq@", {L"it's", L"say \"hi\""}},
        {L"&lt;{tarn}&gt;@q@c@q@|@c@q@c@|@c@|@q@", {L"\"c\"|\",\"|,|\""}},
        {L"&lt;{tarn}&gt;@c@q@", {L",q@"}},  // "@c@" is undone before "@q@"
        // Only the text after the first marker counts; the unescaped one is a fallback.
        {L"&lt;{tarn}&gt;a<{tarn}>b", {L"a<{tarn}>b"}},
        {L"<{tarn}>a&lt;{tarn}&gt;b", {L"b"}},
        // "@amp@" and "&lt;" are left for stage 2.
        {L"&lt;{tarn}&gt;1 &lt; 2 @amp@ 3", {L"1 &lt; 2 @amp@ 3"}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitArguments(c.argumentText), c.expected) << c.argumentText;
}

// decodeArgument changes its argument in place, and splitArguments leaves this stage to its
// caller.
TEST(SplitArguments, SecondStageRestoresAngleBracketsAndAmpersands) {
    std::wstring argument = L"1 &lt; 2 @amp@ 3 &gt; 0";
    decodeArgument(argument);
    EXPECT_EQ(argument, L"1 < 2 & 3 > 0");
    // Stage 2 runs once: an escaped entity in the decoded text stays as the movie wrote it.
    std::wstring once = L"@amp@lt;";
    // "@amp@" has to be restored after "&lt;" and "&gt;"; the other way round this text would end
    // as "<". A second call on the result would do the same.
    decodeArgument(once);
    EXPECT_EQ(once, L"&lt;");
}

// Quotes that enclose the value or an array element are notation and become "&quot;"; quotes
// inside a text become "@q@", so the reader can tell them apart. In the fourth case the last two
// quotes differ: the first closes "hi", the second closes the value.
TEST(EncodeResult, WritesTheValueNotationWithXmlEscaping) {
    struct Case {
        std::wstring result, expected;
    };
    const Case cases[] = {
        {L"", L""},
        {L"true", L"true"},
        {L"[1,2]", L"[1,2]"},
        {L"\"say \"hi\"\"", L"&quot;say @q@hi@q@&quot;"},
        {L"[\"a\",\"b\"]", L"[&quot;a&quot;,&quot;b&quot;]"},
        {L"\"a<b>\"", L"&quot;a&lt;b&gt;&quot;"},
        {L"\"", L"&quot;"},
        {L"a \"b\" c", L"a @q@b@q@ c"},  // unquoted text: inner quotes still become @q@
        {L"Extensions<{!!z!!}><{!z!!}>", L"Extensions&lt;{!!z!!}&gt;&lt;{!z!!}&gt;"},
        {L"a&b", L"a&b"},  // the ampersand is not escaped
    };
    for (const Case& c : cases) EXPECT_EQ(encodeResult(c.result, false), c.expected) << c.result;
}

// Doubling applies to each backslash, also inside quoted text: the leading pair becomes four and
// the single one two.
TEST(EncodeResult, DoublesBackslashesOnlyWhenAsked) {
    EXPECT_EQ(encodeResult(L"C:\\a", true), L"C:\\\\a");
    EXPECT_EQ(encodeResult(L"C:\\a", false), L"C:\\a");
    EXPECT_EQ(encodeResult(L"\"\\\\srv\\x\"", true), L"&quot;\\\\\\\\srv\\\\x&quot;");
    // Encoding has to come before this wrapping, since encodeResult would escape the angle
    // brackets of the string element too.
    EXPECT_EQ(replyText(L"x"), L"<string>x</string>");
}

// The variable and callback texts pack name and arguments into one string, with the separator
// written even when the arguments are empty. The invoke text instead gives each argument its own
// string element.
TEST(CallTexts, BuildTheThreeTransports) {
    EXPECT_EQ(variableCallText(L"onAppExit", L"true"), L"onAppExit!}}v{}!true");
    EXPECT_EQ(variableCallText(L"f", L""), L"f!}}v{}!");
    EXPECT_EQ(invokeText(L"showList", Texts{L"a", L"b"}),
              L"<invoke name=\"showList\" returntype=\"xml\"><arguments><string>a</string><string>b</string>"
              L"</arguments></invoke>");
    // An empty list writes no element at all, unlike a list holding one empty text.
    EXPECT_EQ(invokeText(L"f", Texts{}), L"<invoke name=\"f\" returntype=\"xml\"><arguments></arguments></invoke>");
    EXPECT_EQ(eventCallbackText(L"onAppExit", L"true"),
              L"<invoke name=\"VYNAS3EVENTCALLBACK\"><arguments><string>onAppExit!}}v{}!true</string>"
              L"</arguments></invoke>");
}

// Unlike encodeResult, these builders escape the ampersand as well. With successive replacements
// it has to go first, or "&lt;" would become "&amp;lt;".
TEST(CallTexts, EscapeTextsSoTheyCannotChangeTheRequest) {
    // A dropped file or menu text must arrive as one string, not add elements to the request.
    EXPECT_EQ(invokeText(L"f", Texts{L"a</string><string>b", L"Tom & Jerry"}),
              L"<invoke name=\"f\" returntype=\"xml\"><arguments><string>a&lt;/string&gt;&lt;string&gt;b</string>"
              L"<string>Tom &amp; Jerry</string></arguments></invoke>");
    // The name stands inside a quoted attribute, where a raw quote would end it and start a new
    // attribute.
    EXPECT_EQ(invokeText(L"f\" x=\"", Texts{}),
              L"<invoke name=\"f&quot; x=&quot;\" returntype=\"xml\"><arguments></arguments></invoke>");
    EXPECT_EQ(eventCallbackText(L"onDragDrop", L"C:\\a<b>.txt"),
              L"<invoke name=\"VYNAS3EVENTCALLBACK\"><arguments><string>onDragDrop!}}v{}!C:\\a&lt;b&gt;.txt</string>"
              L"</arguments></invoke>");
}

// Both functions act when the first and last characters are two separate quotes. unquote then
// drops just that pair, while quoteEscape rewrites every quote, the outer ones included.
TEST(ValueUtilities, UnquoteAndQuoteEscapeOnlyTouchQuotedTexts) {
    struct Case {
        std::wstring text, unquoted, escaped;
    };
    const Case cases[] = {
        {L"\"abc\"", L"abc", L"@q@abc@q@"},
        {L"\"a\"b\"", L"a\"b", L"@q@a@q@b@q@"},
        {L"\"\"", L"", L"@q@@q@"},
        {L"abc", L"abc", L"abc"},
        {L"\"abc", L"\"abc", L"\"abc"},
        {L"a\"", L"a\"", L"a\""},
        {L"\"", L"\"", L"\""},  // a lone quote does not enclose anything
        {L"", L"", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unquote(c.text), c.unquoted) << c.text;
        EXPECT_EQ(quoteEscape(c.text), c.escaped) << c.text;
    }
}

// The enclosing pair is removed before the split, so the quoted "a|b" still gives two elements. An
// empty list is "[]", but a list of two quotes gives one empty element, so the test for emptiness
// looks at the text before unquoting. Inner quotes become "@q@", leaving plain quotes as element
// borders; backslashes stay single.
TEST(ValueUtilities, ArrayTextQuotesEveryElement) {
    struct Case {
        std::wstring list, delimiter, expected;
    };
    const Case cases[] = {
        {L"", L"|", L"[]"},
        {L"a|b", L"|", L"[\"a\",\"b\"]"},
        {L"\"a|b\"", L"|", L"[\"a\",\"b\"]"},  // one pair of enclosing quotes is removed
        {L"say \"hi\"|x", L"|", L"[\"say @q@hi@q@\",\"x\"]"},
        {L"a||", L"|", L"[\"a\",\"\",\"\"]"},
        {L"C:\\x|C:\\y", L"|", L"[\"C:\\x\",\"C:\\y\"]"},
        {L"a|b", L"", L"[\"a|b\"]"},
        {L"\"\"", L"|", L"[\"\"]"},
    };
    for (const Case& c : cases) EXPECT_EQ(arrayText(c.list, c.delimiter), c.expected) << c.list;
}

}  // namespace
}  // namespace vyn::bridge
