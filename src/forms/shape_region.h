// Window regions cut from a bitmap: the black pixels of the picture lie outside the region.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace vyn::forms {

// Rectangles gathered before a partial region is made and combined into the result.
inline constexpr size_t kRectanglesPerPartialRegion = 2000;

// A device-dependent bitmap compatible with the screen, made from the bytes of a Windows bitmap
// file ("BM", file header, info header, pixel data at the header's pixel offset). Null when the
// bytes are no such file, or when the headers promise more pixel data than the bytes hold.
HBITMAP loadShapeBitmap(const uint8_t* bytes, size_t size);

// The region of the bitmap's inside pixels, every rectangle moved by (dx, dy). Null when there is
// no bitmap or the system refuses; an all-black bitmap gives an empty region.
HRGN regionFromBitmap(HBITMAP bitmap, int dx, int dy);

}  // namespace vyn::forms
