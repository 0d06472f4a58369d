// Bitmap files written by tests: a picture given pixel by pixel, saved as the bytes of a Windows
// bitmap file, with the offsets of the header fields a test may damage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace vyn::testing::bmp {

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;

// A picture, top row first, one 0xRRGGBB colour per pixel.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> colours;

    uint32_t at(int x, int y) const { return colours[static_cast<size_t>(y) * width + x]; }
    bool inside(int x, int y) const { return at(x, y) != kBlack; }
};

inline Picture paint(int width, int height, const std::function<uint32_t(int, int)>& colourAt) {
    Picture p{width, height, {}};
    p.colours.reserve(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) p.colours.push_back(colourAt(x, y));
    return p;
}

inline void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Offsets of the fields a test changes.
constexpr size_t kPixelOffsetField = 10;
constexpr size_t kInfoSizeField = 14;
constexpr size_t kWidthField = 18;
constexpr size_t kHeightField = 22;
constexpr size_t kPlanesField = 26;
constexpr size_t kBitCountField = 28;
constexpr size_t kCompressionField = 30;
constexpr size_t kColoursUsedField = 46;

// The bytes of a bitmap file of the picture: 24 or 32 bits per pixel, or 8 with a two-colour
// table (black and white pictures only); bottom-up unless topDown.
inline std::vector<uint8_t> bitmapFile(const Picture& p, int bitCount, bool topDown = false) {
    const size_t tableSize = bitCount == 8 ? 2 * 4 : 0;
    const size_t rowSize = (static_cast<size_t>(p.width) * bitCount + 31) / 32 * 4;
    const size_t offset = 14 + 40 + tableSize;
    std::vector<uint8_t> b(offset + rowSize * p.height, 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, static_cast<uint32_t>(b.size()));
    put32(b, kPixelOffsetField, static_cast<uint32_t>(offset));
    put32(b, kInfoSizeField, 40);
    put32(b, kWidthField, static_cast<uint32_t>(p.width));
    put32(b, kHeightField, static_cast<uint32_t>(topDown ? -p.height : p.height));
    put16(b, kPlanesField, 1);
    put16(b, kBitCountField, static_cast<uint32_t>(bitCount));
    if (bitCount == 8) {
        put32(b, kColoursUsedField, 2);
        put32(b, 54 + 4, kWhite);  // entry 0 black, entry 1 white
    }
    for (int y = 0; y < p.height; ++y) {
        const int stored = topDown ? y : p.height - 1 - y;
        uint8_t* row = b.data() + offset + rowSize * stored;
        for (int x = 0; x < p.width; ++x) {
            const uint32_t c = p.at(x, y);
            if (bitCount == 8) {
                row[x] = c == kBlack ? 0 : 1;
                continue;
            }
            uint8_t* px = row + static_cast<size_t>(x) * (bitCount / 8);
            px[0] = static_cast<uint8_t>(c);
            px[1] = static_cast<uint8_t>(c >> 8);
            px[2] = static_cast<uint8_t>(c >> 16);
            if (bitCount == 32) px[3] = 0xFF;  // the spare byte plays no part
        }
    }
    return b;
}

}  // namespace vyn::testing::bmp
