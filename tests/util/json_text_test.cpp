// JSON strings as the bridge trace and the API reference write them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "util/json_text.h"

namespace vyn::util {
namespace {

TEST(JsonString, EscapesWhatJsonRequiresAndNothingElse) {
    const struct {
        std::string text;
        std::string json;
    } cases[] = {
        {"", R"("")"},
        {"plain text", R"("plain text")"},
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(C:\Apps\)", R"("C:\\Apps\\")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {std::string("a\0b", 3), R"("a\u0000b")"},
        {"\x01\x1f", R"("\u0001\u001f")"},
        {"\x7f / <&>", "\"\x7f / <&>\""},
        {"\xC3\xA9 \xF0\x9F\x98\x80", "\"\xC3\xA9 \xF0\x9F\x98\x80\""},  // UTF-8 as it is
    };
    for (const auto& c : cases) EXPECT_EQ(jsonString(c.text), c.json) << c.text;
}

// Whatever the text, a JSON reader gets it back unchanged: every byte below 0x80 and a few
// UTF-8 sequences.
TEST(JsonString, AJsonReaderReadsTheTextBack) {
    std::string text;
    for (int c = 0; c < 0x80; ++c) text += static_cast<char>(c);
    text += "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    const nlohmann::json read = nlohmann::json::parse(jsonString(text));
    ASSERT_TRUE(read.is_string());
    EXPECT_EQ(read.get<std::string>(), text);
}

}  // namespace
}  // namespace vyn::util
