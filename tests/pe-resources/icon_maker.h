// Icon files for tests: images of any size as 32-bit bitmaps or PNG streams, drawn by a function
// of the pixel position, so that a test can compare what the system shows with what it packed.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vyn::testing {

// Colour of a pixel as 0xAARRGGBB.
using IconPattern = std::function<uint32_t(int x, int y)>;

struct IconSpec {
    int size;  // width and height, 1 to 256
    bool png;
    IconPattern pattern;
};

namespace detail {

inline void put32le(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
inline void put16le(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
inline void put32be(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}

inline std::vector<uint8_t> bitmapImage(const IconSpec& s) {
    std::vector<uint8_t> out;
    const uint32_t maskRow = uint32_t((s.size + 31) / 32 * 4);
    const uint32_t colourBytes = uint32_t(s.size * s.size * 4);
    put32le(out, 40);
    put32le(out, uint32_t(s.size));
    put32le(out, uint32_t(s.size * 2));  // colour and mask
    put16le(out, 1);
    put16le(out, 32);
    put32le(out, 0);
    put32le(out, colourBytes + maskRow * uint32_t(s.size));
    for (int i = 0; i < 4; ++i) put32le(out, 0);
    for (int y = s.size - 1; y >= 0; --y)  // bottom-up rows of B, G, R, A
        for (int x = 0; x < s.size; ++x) put32le(out, s.pattern(x, y));
    out.resize(out.size() + maskRow * uint32_t(s.size), 0);  // alpha carries the shape
    return out;
}

inline void pngChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    put32be(out, uint32_t(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32be(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

inline std::vector<uint8_t> pngImage(const IconSpec& s) {
    std::vector<uint8_t> raw;
    for (int y = 0; y < s.size; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < s.size; ++x) {
            const uint32_t c = s.pattern(x, y);
            raw.push_back(uint8_t(c >> 16));
            raw.push_back(uint8_t(c >> 8));
            raw.push_back(uint8_t(c));
            raw.push_back(uint8_t(c >> 24));
        }
    }
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    compress(packed.data(), &packedSize, raw.data(), uLong(raw.size()));
    packed.resize(packedSize);
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> header;
    put32be(header, uint32_t(s.size));
    put32be(header, uint32_t(s.size));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA
    pngChunk(out, "IHDR", header);
    pngChunk(out, "IDAT", packed);
    pngChunk(out, "IEND", {});
    return out;
}

}  // namespace detail

// The bytes of an .ico file holding the images in order.
inline std::vector<uint8_t> iconFile(const std::vector<IconSpec>& specs) {
    std::vector<std::vector<uint8_t>> images;
    for (const IconSpec& s : specs) images.push_back(s.png ? detail::pngImage(s) : detail::bitmapImage(s));
    std::vector<uint8_t> out;
    detail::put16le(out, 0);
    detail::put16le(out, 1);
    detail::put16le(out, uint16_t(specs.size()));
    uint32_t offset = uint32_t(6 + 16 * specs.size());
    for (size_t i = 0; i < specs.size(); ++i) {
        out.push_back(uint8_t(specs[i].size));  // 256 is written as 0
        out.push_back(uint8_t(specs[i].size));
        out.push_back(0);
        out.push_back(0);
        detail::put16le(out, 1);
        detail::put16le(out, 32);
        detail::put32le(out, uint32_t(images[i].size()));
        detail::put32le(out, offset);
        offset += uint32_t(images[i].size());
    }
    for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());
    return out;
}

// A pattern that no scaling leaves unchanged: four opaque quadrants of strong colours with a
// one-pixel diagonal.
inline uint32_t quadrants(int size, int x, int y) {
    if (x == y) return 0xFF000000;
    const bool right = x >= size / 2, bottom = y >= size / 2;
    if (!right && !bottom) return 0xFFFF0000;
    if (right && !bottom) return 0xFF00C000;
    if (!right && bottom) return 0xFF0000FF;
    return 0xFFFFD000;
}

}  // namespace vyn::testing
