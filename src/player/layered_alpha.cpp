#include "player/layered_alpha.h"

namespace vyn::player {

void composeLayeredPixels(const uint32_t* black, const uint32_t* white, uint32_t* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const uint32_t b = black[i] & 0x00FFFFFFu;
        const uint32_t w = white[i] & 0x00FFFFFFu;
        if (b == w) {  // the common case: wholly drawn
            out[i] = 0xFF000000u | b;
            continue;
        }
        // The green channel carries the most weight, and every channel lets the same amount through.
        const int through = static_cast<int>((w >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF);
        const uint32_t alpha = static_cast<uint32_t>(255 - (through < 0 ? 0 : through));
        uint32_t r = (b >> 16) & 0xFF, g = (b >> 8) & 0xFF, bl = b & 0xFF;
        if (r > alpha) r = alpha;  // premultiplied colour never exceeds its alpha
        if (g > alpha) g = alpha;
        if (bl > alpha) bl = alpha;
        out[i] = (alpha << 24) | (r << 16) | (g << 8) | bl;
    }
}

}  // namespace vyn::player
