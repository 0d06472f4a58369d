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
        {L"C:\\Windows\\win.ini", L"C:\\app", L"C:\\Windows\\win.ini"},          // a plain path stays as it is
        {L"data.xml", L"C:\\app", L"data.xml"},
        {L"..\\data.xml", L"C:\\app", nullptr},
        {internalClimb.c_str(), L"C:\\app", nullptr},
        {L"file:///a/../../b.txt", L"C:\\app", nullptr},
        {L"file:///a..b/c..txt", L"C:\\app", L"C:\\app\\a..b\\c..txt"},  // dots inside names are fine
    };
    for (const UrlCase& c : cases) {
        ResourceFile file;
        file.path = L"untouched";
        const bool served = resourcePathForUrl(c.url, c.directory, file);
        if (c.path) {
            EXPECT_TRUE(served) << std::string(c.url, c.url + std::wcslen(c.url));
            EXPECT_EQ(file.path, c.path);
            const bool internal = std::wstring(c.url).rfind(prefix, 0) == 0;
            EXPECT_EQ(file.internal, internal) << std::string(c.url, c.url + std::wcslen(c.url));
            EXPECT_EQ(file.folder, internal ? std::wstring(c.directory) : std::wstring());
        } else {
            EXPECT_FALSE(served) << std::string(c.url, c.url + std::wcslen(c.url));
            EXPECT_EQ(file.path, L"untouched");
        }
    }
}

// The player hands over canonical URLs: the internal prefix's path is percent-encoded UTF-8 and
// may carry a query and a fragment. What it names must be a file inside the current directory.
TEST(MovieRules, InternalUrlsAreDecodedAndMustNameAFileInsideTheDirectory) {
    const struct {
        const wchar_t* urlPath;   // after the prefix
        const wchar_t* relative;  // null: refused
    } cases[] = {
        {L"my%20file.xml", L"my file.xml"},
        {L"data.xml?lang=en&v=2#top", L"data.xml"},
        {L"page#part?not-a-query", L"page"},
        {L"caf%C3%A9/%E2%82%AC.txt", L"caf\u00e9/\u20ac.txt"},
        {L"images%2Fa.png", L"images/a.png"},
        {L"100%.txt", L"100%.txt"},  // no escape: kept as it is
        {L"a%zz%4", L"a%zz%4"},
        {L"a/./b.txt", L"a/./b.txt"},
        {L"..data/x..y", L"..data/x..y"},
        {L"console.txt", L"console.txt"},
        {L"com10.txt", L"com10.txt"},
        {L"nul_file", L"nul_file"},
        {L"%E9t%E9.txt", nullptr},     // Latin-1 escapes are no UTF-8
        {L"%C0%AE%C0%AE/x", nullptr},  // an overlong dot
        {L"a%00b.txt", nullptr},
        {L"a%3Ab.txt", nullptr},  // an alternate stream
        {L"file.txt:stream", nullptr},
        {L"C:/Windows/win.ini", nullptr},
        {L"../secret.txt", nullptr},
        {L"%2E%2E/secret.txt", nullptr},
        {L"a%2F..%2F..%2Fsecret.txt", nullptr},
        {L"a%5C..%5Csecret.txt", nullptr},
        {L"..%20/secret.txt", nullptr},  // the system drops the space and climbs
        {L".../secret.txt", nullptr},
        {L"con", nullptr},
        {L"CON.txt", nullptr},
        {L"nul%20.xml", nullptr},
        {L"images/Lpt1.png", nullptr},
        {L"aux/x.txt", nullptr},
        {L"COM%C2%B9", nullptr},
        {L"prn...", nullptr},
        {L"conout$", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.urlPath, c.urlPath + std::wcslen(c.urlPath)));
        std::wstring relative = L"untouched";
        EXPECT_EQ(internalResourcePath(c.urlPath, relative), c.relative != nullptr);
        EXPECT_EQ(relative, c.relative ? c.relative : L"untouched");
    }

    // Through the whole mapping: the directory in front, the rest as decoded.
    ResourceFile file;
    ASSERT_TRUE(resourcePathForUrl(std::wstring(kInternalUrlPrefix) + L"my%20file.xml?x=1", L"C:\\app", file));
    EXPECT_EQ(file.path, L"C:\\app\\my file.xml");
    EXPECT_TRUE(file.internal);
    EXPECT_EQ(file.folder, L"C:\\app");
    // Plain paths and file URLs are taken as they are, escapes and all.
    ASSERT_TRUE(resourcePathForUrl(L"file:///my%20file.xml", L"C:\\app", file));
    EXPECT_EQ(file.path, L"C:\\app\\my%20file.xml");
    EXPECT_FALSE(file.internal);
}

}  // namespace
}  // namespace vyn::forms
