// A windowless control's two drawings, over black and over white, become premultiplied pixels
// with their alpha: the table covers what a control leaves untouched, what it covers wholly, what
// it blends (antialiased edges, half-transparent fills) and drawings that contradict each other.
#include "player/layered_alpha.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vyn::player {
namespace {

TEST(LayeredAlpha, EachPixelGetsTheAlphaThatTheTwoDrawingsShow) {
    struct Case {
        const char* name;
        uint32_t black, white, expected;
    } const cases[] = {
        {"left untouched: see-through", 0x000000, 0xFFFFFF, 0x00000000},
        {"covered in red", 0xFF0000, 0xFF0000, 0xFFFF0000},
        {"covered in white", 0xFFFFFF, 0xFFFFFF, 0xFFFFFFFF},
        {"covered in black", 0x000000, 0x000000, 0xFF000000},
        {"grey at half alpha", 0x404040, 0xBFBFBF, 0x80404040},
        {"blue at a quarter", 0x000040, 0xBFBFFF, 0x40000040},
        {"the top byte of the drawings is ignored", 0xAB112233, 0xCD112233, 0xFF112233},
        {"white darker than black counts as opaque", 0x808080, 0x404040, 0xFF808080},
        {"colour above its alpha is cut to it", 0x0000F0, 0xFFFFF0, 0x00000000},
    };
    for (const auto& c : cases) {
        uint32_t out = 0x12345678;
        composeLayeredPixels(&c.black, &c.white, &out, 1);
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(LayeredAlpha, WorksInPlaceOverTheBlackDrawing) {
    std::vector<uint32_t> black = {0x000000, 0x404040, 0x00FF00};
    const std::vector<uint32_t> white = {0xFFFFFF, 0xBFBFBF, 0x00FF00};
    composeLayeredPixels(black.data(), white.data(), black.data(), black.size());
    EXPECT_EQ(black, (std::vector<uint32_t>{0x00000000, 0x80404040, 0xFF00FF00}));
}

}  // namespace
}  // namespace vyn::player
