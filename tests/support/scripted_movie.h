// Movies that act by a script in the stand-in player, and reading what the player traced.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "payload/file_io.h"

namespace vyn::testing {

// A SWF 9 movie that carries a script for the stand-in player (a DefineBinaryData tag).
inline std::string scriptedMovie(const std::string& script) {
    std::string data = std::string("\x01\x00\x00\x00\x00\x00", 6) + "vyn-movie-script\n" + script;
    std::string body = std::string("\0\0\x18\x01\0", 5);  // empty frame rectangle, 24 fps, 1 frame
    body += std::string("\xff\x15", 2);                   // tag 87, long form
    const uint32_t length = static_cast<uint32_t>(data.size());
    for (int i = 0; i < 4; ++i) body.push_back(static_cast<char>(length >> (8 * i)));
    body += data + std::string("\x40\0\0\0", 4);  // ShowFrame, End
    const uint32_t total = static_cast<uint32_t>(8 + body.size());
    std::string swf = "FWS\x09";
    for (int i = 0; i < 4; ++i) swf.push_back(static_cast<char>(total >> (8 * i)));
    return swf + body;
}

// The lines of a text, each without its line feed; a last line without one is left out (it may be
// still being written).
inline std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

inline std::string readText(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    payload::readWholeFile(payload::fromWide(path), bytes);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace vyn::testing
