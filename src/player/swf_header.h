// What the stand-in player reads of a movie: the SWF header (signature, version, frame size,
// frame rate, frame count), the background colour of its SetBackgroundColor tag, and the movie
// script a test or demo may carry in it (see docs/stand-in-player.md).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vyn::player {

// The movie script travels in a DefineBinaryData tag whose data begins with this line.
inline constexpr char kMovieScriptMagic[] = "vyn-movie-script\n";
inline constexpr unsigned kDefineBinaryDataTag = 87;
inline constexpr unsigned kSetBackgroundColorTag = 9;

struct SwfInfo {
    bool compressed = false;  // "CWS" (zlib) rather than "FWS"
    unsigned version = 0;
    uint32_t fileLength = 0;  // as declared in the header, uncompressed
    int32_t xMinTwips = 0, xMaxTwips = 0, yMinTwips = 0, yMaxTwips = 0;
    unsigned frameRate256 = 0;  // frames per second, 8.8 fixed point
    unsigned frameCount = 0;
    bool hasBackground = false;
    uint32_t backgroundRgb = 0;  // 0x00RRGGBB
    bool hasScript = false;
    std::string script;  // UTF-8, without the magic line

    int widthPixels() const { return (xMaxTwips - xMinTwips) / 20; }
    int heightPixels() const { return (yMaxTwips - yMinTwips) / 20; }
    double frameRate() const { return frameRate256 / 256.0; }
};

// Reads a movie from its bytes. Fails, with a one-line reason, when the signature is not "FWS" or
// "CWS" (the LZMA form "ZWS" is named as unsupported), when the compressed body does not inflate,
// or when the bytes end before the frame count. Tags are read up to the End tag or the end of the
// data, whichever comes first; a tag cut short ends the walk without failing, as a player plays
// what it has. A declared length beyond kMaxMovieBytes is refused.
inline constexpr uint32_t kMaxMovieBytes = 256u << 20;
bool parseSwf(const uint8_t* data, size_t size, SwfInfo& info, std::string& error);

}  // namespace vyn::player
