// The stand-in player's SWF reader: header fields, background colour and movie script, for plain
// and compressed movies, and what it refuses.
#include "player/swf_header.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vyn::player {
namespace {

using Bytes = std::vector<uint8_t>;

// The usual 550 x 400 stage: 15-bit fields 0, 11000, 0, 8000 twips.
const Bytes kStage550x400 = {0x78, 0x00, 0x05, 0x5F, 0x00, 0x00, 0x0F, 0xA0, 0x00};

// Builds one tag record. The 16-bit header, low byte first, holds the code above six bits of
// length: code 9 with 3 bytes gives 9 * 64 + 3 = 0x0243, stored as 43 02. The length 0x3F is the
// mark for a 32-bit length that follows, so a body of 63 bytes or more has to take the long form;
// longForm forces it on a shorter one.
Bytes tag(unsigned code, const Bytes& body, bool longForm = false) {
    Bytes out;
    if (body.size() < 0x3F && !longForm) {
        unsigned h = (code << 6) | static_cast<unsigned>(body.size());
        out = {static_cast<uint8_t>(h), static_cast<uint8_t>(h >> 8)};
    } else {
        unsigned h = (code << 6) | 0x3F;
        uint32_t n = static_cast<uint32_t>(body.size());
        out = {static_cast<uint8_t>(h),      static_cast<uint8_t>(h >> 8),  static_cast<uint8_t>(n),
               static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 24)};
    }
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The six bytes in front are the tag's 16-bit character id and its four reserved bytes; the magic
// must follow directly after them. The long form is forced so that short scripts go through the
// 32-bit length too. Without the magic the tag is still well formed, but it is no script.
Bytes scriptTag(const std::string& script, bool withMagic = true) {
    Bytes body = {0xFF, 0xFF, 0, 0, 0, 0};
    std::string data = (withMagic ? std::string(kMovieScriptMagic) : std::string()) + script;
    body.insert(body.end(), data.begin(), data.end());
    return tag(kDefineBinaryDataTag, body, true);
}

// A movie body: 550 x 400, 24 fps, 1 frame, then the given tags.
Bytes body(const std::vector<Bytes>& tags) {
    Bytes out = kStage550x400;
    // The rate is 8.8 fixed point, low byte first: 00 18 is 0x1800, and 0x1800 / 256 = 24. The
    // frame count follows in the same byte order.
    out.insert(out.end(), {0x00, 0x18, 0x01, 0x00});
    for (const auto& t : tags) out.insert(out.end(), t.begin(), t.end());
    return out;
}

// The declared length counts the 8 header bytes and the uncompressed content, in both forms.
// declaredExtra changes only that number, not the bytes written. A content of 13 bytes, the stage
// with rate and count but no tags, declares 21.
Bytes movie(bool compressed, uint8_t version, const Bytes& content, long declaredExtra = 0) {
    uint32_t length = static_cast<uint32_t>(8 + content.size() + declaredExtra);
    Bytes out = {static_cast<uint8_t>(compressed ? 'C' : 'F'),
                 'W',
                 'S',
                 version,
                 static_cast<uint8_t>(length),
                 static_cast<uint8_t>(length >> 8),
                 static_cast<uint8_t>(length >> 16),
                 static_cast<uint8_t>(length >> 24)};
    if (compressed) {
        // compressBound gives room for the worst case, and compress then lowers size to what it
        // really wrote; only that many bytes may be appended. The 8 header bytes stay outside the
        // compressed stream.
        uLongf size = compressBound(static_cast<uLong>(content.size()));
        Bytes packed(size);
        compress(packed.data(), &size, content.data(), static_cast<uLong>(content.size()));
        out.insert(out.end(), packed.begin(), packed.begin() + size);
    } else {
        out.insert(out.end(), content.begin(), content.end());
    }
    return out;
}

const Bytes kBackground = tag(kSetBackgroundColorTag, {0x12, 0x34, 0x56});
// Code 0 with length 0: the End tag is two zero bytes.
const Bytes kEnd = {0, 0};

TEST(SwfHeader, ReadsPlainAndCompressedMoviesAlike) {
    Bytes content = body({kBackground, scriptTag("call a 0\n"), kEnd});
    for (bool compressed : {false, true}) {
        for (uint8_t version : {6, 8, 9, 10}) {
            SCOPED_TRACE(std::string(compressed ? "CWS v" : "FWS v") + std::to_string(version));
            Bytes m = movie(compressed, version, content);
            SwfInfo info;
            std::string error;
            ASSERT_TRUE(parseSwf(m.data(), m.size(), info, error)) << error;
            EXPECT_EQ(info.compressed, compressed);
            EXPECT_EQ(info.version, version);
            // This holds for the compressed movie as well, whose stored size differs from it.
            EXPECT_EQ(info.fileLength, 8 + content.size());
            EXPECT_EQ(info.widthPixels(), 550);
            EXPECT_EQ(info.heightPixels(), 400);
            EXPECT_DOUBLE_EQ(info.frameRate(), 24.0);
            EXPECT_EQ(info.frameCount, 1u);
            EXPECT_TRUE(info.hasBackground);
            EXPECT_EQ(info.backgroundRgb, 0x123456u);
            EXPECT_TRUE(info.hasScript);
            EXPECT_EQ(info.script, "call a 0\n");
        }
    }
}

TEST(SwfHeader, TagWalkKeepsWhatIsThereAndStopsWhereTheMovieEnds) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool background;
        bool script;
    };
    Bytes cutBackground = body({tag(kSetBackgroundColorTag, {0x12, 0x34, 0x56})});
    // The tag's header still promises three colour bytes but two are left. A reader that trusted
    // the header would read past the end.
    cutBackground.pop_back();
    Bytes afterEnd = body({kEnd, kBackground});
    Bytes pastDeclared = movie(false, 8, body({kEnd}));
    Bytes trailing = kBackground;  // outside the declared length: not the movie's
    // The tag goes in front of End, so it is not End that hides it. The declared length stays 21 +
    // 2 = 23, while the file grows by 5 to 28 bytes. The limit falls right after the inserted
    // tag's two-byte header, which leaves its colour outside the movie.
    pastDeclared.insert(pastDeclared.end() - 2, trailing.begin(), trailing.end());
    const Case cases[] = {
        {"no tags at all", movie(false, 9, body({})), false, false},
        {"background tag cut short", movie(false, 9, cutBackground), false, false},
        {"tags after End are not read", movie(false, 9, afterEnd), false, false},
        {"binary data without the magic is no script", movie(false, 9, body({scriptTag("x", false), kEnd})), false,
         false},
        {"first background wins", movie(false, 9, body({kBackground, tag(9, {1, 2, 3}), kEnd})), true, false},
        {"bytes past the declared length", pastDeclared, false, false},
        {"compressed stream cut short keeps the header",
         [] {
             Bytes m = movie(true, 10, body({kBackground, scriptTag(std::string(4000, 'x')), kEnd}));
             // The cut takes the tail of the compressed stream. What unpacks before it still holds
             // the frame header and the background, but not the complete script tag, so the script
             // is dropped and the movie is still accepted.
             m.resize(m.size() - 40);
             return m;
         }(),
         true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SwfInfo info;
        std::string error;
        ASSERT_TRUE(parseSwf(c.bytes.data(), c.bytes.size(), info, error)) << error;
        EXPECT_EQ(info.hasBackground, c.background);
        if (c.background) {
            // In the case with two backgrounds the later one would give 0x010203.
            EXPECT_EQ(info.backgroundRgb, 0x123456u);
        }
        EXPECT_EQ(info.hasScript, c.script);
        EXPECT_EQ(info.widthPixels(), 550);
    }
}

TEST(SwfHeader, RefusesWhatIsNoMovie) {
    // The signature and the declared length of 100 are fine; the bytes after them are no zlib
    // stream.
    Bytes garbage = {'C', 'W', 'S', 10, 100, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Five of the nine bytes of the frame rectangle are kept. The movie after this one keeps the
    // whole rectangle and ends before the rate, so each refusal has its own cause.
    Bytes cutRect = movie(false, 9, Bytes(kStage550x400.begin(), kStage550x400.begin() + 5));
    Bytes noRate = movie(false, 9, kStage550x400);
    // The last length byte is the highest, so this declares 0x7F000000 bytes, about 2 GB, in a
    // file of 17. It has to be refused for the number alone.
    Bytes huge = {'F', 'W', 'S', 9, 0, 0, 0, 0x7F};
    huge.insert(huge.end(), kStage550x400.begin(), kStage550x400.end());
    struct Case {
        const char* name;
        Bytes bytes;
        const char* error;
    } const cases[] = {
        {"empty", {}, "too short"},
        {"seven bytes", {'F', 'W', 'S', 9, 8, 0, 0}, "too short"},
        {"LZMA form", {'Z', 'W', 'S', 13, 20, 0, 0, 0, 0, 0, 0, 0}, "ZWS"},
        {"another format", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0}, "bad signature"},
        {"lower-case signature", {'f', 'w', 's', 9, 8, 0, 0, 0, 0}, "bad signature"},
        {"corrupt compressed body", garbage, "corrupt"},
        {"frame size cut", cutRect, "frame size"},
        {"no frame rate", noRate, "frame rate"},
        {"declared length too large", huge, "too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SwfInfo info;
        std::string error;
        EXPECT_FALSE(parseSwf(c.bytes.data(), c.bytes.size(), info, error));
        // The expected words need only occur somewhere in the message, so its other wording can
        // change freely.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

Bytes readFile(const std::string& path) {
    // Binary mode keeps line-end translation away from the movie's bytes. A file that cannot be
    // opened gives an empty result, which the caller checks for.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The movies mkswf writes are what the reader expects: the tool and the player agree.
TEST(SwfHeader, ReadsTheMoviesMkswfWrites) {
    const std::string dir = VYN_TEST_MOVIES;
    // The script must come back byte for byte, with its comment line and last line end, since the
    // reader hands the text on unparsed.
    const std::string script =
        "# Says hello to the container and echoes its reply into a log line.\n"
        "call vyn.test.hello 0 \"<{tarn}>\\\"from the movie\\\"\"\n"
        "log reply=${reply}\n";
    for (int version : {6, 8, 9, 10}) {
        uint32_t plainLength = 0;
        // The plain movie must come first: its file size becomes plainLength, which the compressed
        // one of the same version is then measured against.
        for (const char* kind : {"fws", "cws"}) {
            std::string name = kind + std::to_string(version) + ".swf";
            SCOPED_TRACE(name);
            Bytes m = readFile(dir + "/" + name);
            ASSERT_FALSE(m.empty());
            SwfInfo info;
            std::string error;
            ASSERT_TRUE(parseSwf(m.data(), m.size(), info, error)) << error;
            EXPECT_EQ(info.compressed, kind[0] == 'c');
            EXPECT_EQ(info.version, static_cast<unsigned>(version));
            // The declared length is the plain movie's, whether or not it is stored compressed.
            if (!info.compressed) plainLength = static_cast<uint32_t>(m.size());
            EXPECT_EQ(info.fileLength, plainLength);
            EXPECT_EQ(info.widthPixels(), 320);
            EXPECT_EQ(info.heightPixels(), 240);
            // A rate with a fraction shows that both bytes are used: 12.5 is 0x0C80 / 256, and the
            // high byte alone would give 12.
            EXPECT_DOUBLE_EQ(info.frameRate(), 12.5);
            EXPECT_EQ(info.frameCount, 3u);
            EXPECT_EQ(info.backgroundRgb, 0x1A2B3Cu);
            EXPECT_EQ(info.script, script);
        }
    }
}

}  // namespace
}  // namespace vyn::player
