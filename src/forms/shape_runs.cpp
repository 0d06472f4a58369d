#include "forms/shape_runs.h"

namespace vyn::forms {

namespace {

// Pure black is the colour key; the fourth byte is ignored so that pictures with or without an
// alpha channel cut the same shape.
inline bool isInside(const uint8_t* pixel) { return (pixel[0] | pixel[1] | pixel[2]) != 0; }

}  // namespace

void forEachShapeRun(const uint8_t* pixels, int32_t width, int32_t height, size_t stride,
                     const std::function<void(const ShapeRun&)>& run) {
    if (pixels == nullptr || width <= 0 || height <= 0) return;
    // A stride shorter than a row would make rows overlap: no such buffer comes from a DIB.
    if (stride < static_cast<size_t>(width) * 4) return;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = pixels + static_cast<size_t>(height - 1 - y) * stride;
        int32_t x = 0;
        while (x < width) {
            while (x < width && !isInside(row + static_cast<size_t>(x) * 4)) ++x;
            if (x == width) break;
            const int32_t x0 = x;
            while (x < width && isInside(row + static_cast<size_t>(x) * 4)) ++x;
            run(ShapeRun{x0, x, y});
        }
    }
}

}  // namespace vyn::forms
