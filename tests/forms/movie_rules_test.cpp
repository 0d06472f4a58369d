// Scale texts, the player's colour order, temporary names, the bridge placeholder and where a
// resource request is served from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/movie_rules.h"

namespace vyn::forms {
namespace {

TEST(MovieRules, ScaleTextFollowsTheScaleBits) {
    EXPECT_STREQ(scaleText(0x40 | 0x80), L"ShowAll");
    EXPECT_STREQ(scaleText(0x40), L"ExactFit");
    EXPECT_STREQ(scaleText(0x80), L"NoScale") << "aspect alone does not scale";
    EXPECT_STREQ(scaleText(0), L"NoScale");
}

TEST(MovieRules, PlayerColourExchangesRedAndBlue) {
    EXPECT_EQ(playerColour(0x00112233u), 0x00332211u);
    EXPECT_EQ(playerColour(0x000000FFu), 0x00FF0000u);
    EXPECT_EQ(playerColour(0x7FAABBCCu), 0x7FCCBBAAu) << "the highest byte stays";
}

TEST(MovieRules, TemporaryNamesCountFromOne) {
    EXPECT_EQ(temporaryMovieName(0), L"~swd1.dat");
    EXPECT_EQ(temporaryBridgeName(0), L"~swd1.swf");
    EXPECT_EQ(temporaryMovieName(11), L"~swd12.dat");
}

std::vector<uint8_t> bytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

TEST(MovieRules, PlaceholderTakesTheFormIdInSixDigits) {
    std::vector<uint8_t> movie = bytesOf("FWS\x08..!}id}!..!}id}!");
    ASSERT_TRUE(replaceBridgePlaceholder(movie, 0));
    EXPECT_EQ(movie, bytesOf("FWS\x08..000000..!}id}!")) << "only the first placeholder";
    ASSERT_TRUE(replaceBridgePlaceholder(movie, 12));
    EXPECT_EQ(movie, bytesOf("FWS\x08..000000..000012"));

    std::vector<uint8_t> none = bytesOf("FWS\x08 !}id} !");
    EXPECT_FALSE(replaceBridgePlaceholder(none, 0));

    // Seven digits would not fit into six bytes.
    std::vector<uint8_t> large = bytesOf("!}id}!");
    EXPECT_FALSE(replaceBridgePlaceholder(large, 1000000));
    EXPECT_EQ(large, bytesOf("!}id}!"));
    EXPECT_TRUE(replaceBridgePlaceholder(large, 999999));
    EXPECT_EQ(large, bytesOf("999999"));
}

struct UrlCase {
    const wchar_t* url;
    const wchar_t* directory;
    const wchar_t* path;  // null: not served
};

TEST(MovieRules, ResourceRequestsAreServedFromTheCurrentDirectory) {
    const std::wstring prefix = kInternalUrlPrefix;
    const std::wstring internalImage = prefix + L"images/a.png";
    const std::wstring internalClimb = prefix + L"../secret.txt";
    const std::wstring upperPrefix = L"HTTP://vynapp/a.png";
    const UrlCase cases[] = {
        {internalImage.c_str(), L"C:\\app", L"C:\\app\\images/a.png"},  // slashes after the prefix stay
        {internalImage.c_str(), L"C:\\", L"C:\\images/a.png"},          // no second backslash
        {L"file://data/b.xml", L"C:\\app", L"C:\\appdata\\b.xml"},      // nothing inserted
        {L"file:///data/b.xml", L"C:\\app", L"C:\\app\\data\\b.xml"},
        {upperPrefix.c_str(), L"C:\\app", upperPrefix.c_str()},  // the prefix is case-sensitive: passed on as it is
        {L"http://example.com/a.png", L"C:\\app", L"http://example.com/a.png"},  // no file name: it will not open
        {L"C:\\Windows\\win.ini", L"C:\\app", L"C:\\Windows\\win.ini"},     // a plain path stays as it is
        {L"data.xml", L"C:\\app", L"data.xml"},
        {L"..\\data.xml", L"C:\\app", nullptr},
        {internalClimb.c_str(), L"C:\\app", nullptr},
        {L"file:///a/../../b.txt", L"C:\\app", nullptr},
        {L"file:///a..b/c..txt", L"C:\\app", L"C:\\app\\a..b\\c..txt"},  // dots inside names are fine
    };
    for (const UrlCase& c : cases) {
        std::wstring path = L"untouched";
        const bool served = resourcePathForUrl(c.url, c.directory, path);
        if (c.path) {
            EXPECT_TRUE(served) << std::string(c.url, c.url + std::wcslen(c.url));
            EXPECT_EQ(path, c.path);
        } else {
            EXPECT_FALSE(served) << std::string(c.url, c.url + std::wcslen(c.url));
            EXPECT_EQ(path, L"untouched");
        }
    }
}

}  // namespace
}  // namespace vyn::forms
