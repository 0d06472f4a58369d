// Turning a shape picture into the horizontal runs of pixels that lie inside the shape. Portable:
// the window-region code feeds it the pixels of a 32-bit copy of the bitmap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace vyn::forms {

// One run of inside pixels: columns [x0, x1) of row y (row 0 is the top row of the picture).
struct ShapeRun {
    int32_t x0;
    int32_t x1;
    int32_t y;
};

// Pixels are four bytes each: blue, green, red and a byte that plays no part. A pixel is outside
// the shape when its blue, green and red are all 0. Rows are stored bottom row first (a 32-bit
// bottom-up DIB); stride is the distance in bytes between stored rows, at least width * 4 (a
// shorter stride, no pixels or an empty size give no runs). Calls back once per run, rows from the
// top, runs from the left.
void forEachShapeRun(const uint8_t* pixels, int32_t width, int32_t height, size_t stride,
                     const std::function<void(const ShapeRun&)>& run);

}  // namespace vyn::forms
