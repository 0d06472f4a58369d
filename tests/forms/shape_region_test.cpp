// Window regions cut from bitmaps, and shape bitmaps loaded from bitmap-file bytes, on a real
// GDI. Every region is compared pixel by pixel with the picture it came from.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bitmap_file.h"
#include "forms/shape_region.h"

namespace vyn::forms {
namespace {

using namespace vyn::testing::bmp;

// A white disc of radius 17 centred in a 41 x 41 black square, with one black pixel at (22, 20).
constexpr int kHoleX = 22;
constexpr int kHoleY = 20;
// Distances are compared squared, so nothing is rounded: at y = 20, x = 37 gives 17 * 17 = 289 and
// is white, x = 38 gives 324 and is black. White spans 3 to 37 on both axes, and a region box,
// whose right and bottom lie one past the last pixel, is 3 to 38.
Picture discWithHole() {
    return paint(41, 41, [](int x, int y) {
        if (x == kHoleX && y == kHoleY) return kBlack;
        const int dx = x - 20, dy = y - 20;
        return dx * dx + dy * dy <= 17 * 17 ? kWhite : kBlack;
    });
}

// The void pointer lets one deleter serve both handle types below. unique_ptr does not call it for
// a null handle. GDI refuses to delete a bitmap that is still selected into a device context, so a
// test selects it out before its Bitmap goes.
struct GdiDeleter {
    void operator()(void* h) const { DeleteObject(static_cast<HGDIOBJ>(h)); }
};
using Bitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, GdiDeleter>;
using Region = std::unique_ptr<std::remove_pointer_t<HRGN>, GdiDeleter>;

Bitmap load(const std::vector<uint8_t>& bytes) { return Bitmap(loadShapeBitmap(bytes.data(), bytes.size())); }

// ASSERT_ macros need a void function, so a failed load is only recorded here and the null comes
// back; callers assert on it before they use it.
Bitmap shapeBitmap(const Picture& p) {
    Bitmap b = load(bitmapFile(p, 32));
    EXPECT_NE(b, nullptr) << "the test picture did not load";
    return b;
}

// GetRegionData is called twice: without a buffer it returns the bytes needed, then it fills them
// in. A failure gives an empty list, just as an empty region does.
std::vector<RECT> rectanglesOf(HRGN region) {
    const DWORD size = GetRegionData(region, 0, nullptr);
    // Eight-byte words keep the buffer aligned for RGNDATA. The division rounds up: a 32-byte
    // header and one 16-byte rectangle make 48 bytes, or 6 words; 49 bytes would take 7.
    std::vector<uint64_t> storage((size + 7) / 8);
    auto* data = reinterpret_cast<RGNDATA*>(storage.data());
    if (size == 0 || GetRegionData(region, size, data) != size) return {};
    const auto* rects = reinterpret_cast<const RECT*>(data->Buffer);
    return std::vector<RECT>(rects, rects + data->rdh.nCount);
}

// RECT has no operator==, so boxes are compared as text, which also makes a failure readable.
std::string text(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

// Every pixel of the picture, and a one-pixel frame around it, moved by (dx, dy): inside the
// region exactly when the picture's pixel is not black.
void expectRegionIsPicture(HRGN region, const Picture& p, int dx, int dy) {
    ASSERT_NE(region, nullptr);
    int mismatches = 0;
    for (int y = -1; y <= p.height; ++y) {
        for (int x = -1; x <= p.width; ++x) {
            // The bounds come first so that p.inside is asked only about pixels the picture has.
            // For the frame the answer is false, which catches a region that spills over an edge.
            const bool want = x >= 0 && y >= 0 && x < p.width && y < p.height && p.inside(x, y);
            const bool got = PtInRegion(region, x + dx, y + dy) != FALSE;
            // The short circuit counts every real difference, while just the first five are
            // printed.
            if (want != got && ++mismatches <= 5) {
                ADD_FAILURE() << "picture pixel (" << x << "," << y << ") " << (want ? "should" : "should not")
                              << " be in the region at (" << x + dx << "," << y + dy << ")";
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(RegionFromBitmap, DiscWithOnePixelHole) {
    const Picture disc = discWithHole();
    Bitmap bitmap = shapeBitmap(disc);
    ASSERT_NE(bitmap, nullptr);
    Region region(regionFromBitmap(bitmap.get(), 0, 0));
    ASSERT_NE(region, nullptr);

    EXPECT_TRUE(PtInRegion(region.get(), 20, 20));
    EXPECT_TRUE(PtInRegion(region.get(), kHoleX - 1, kHoleY));
    EXPECT_TRUE(PtInRegion(region.get(), kHoleX + 1, kHoleY));
    EXPECT_FALSE(PtInRegion(region.get(), kHoleX, kHoleY));
    EXPECT_FALSE(PtInRegion(region.get(), 0, 0));
    EXPECT_FALSE(PtInRegion(region.get(), 40, 40));
    EXPECT_FALSE(PtInRegion(region.get(), 4, 4));  // inside the square, outside the disc

    RECT box{};
    EXPECT_EQ(GetRgnBox(region.get(), &box), COMPLEXREGION);
    EXPECT_EQ(text(box), text(RECT{3, 3, 38, 38}));

    // The hole's row is the only one cut in two.
    int holeRowRects = 0;
    // GDI joins equal neighbouring rows into one taller rectangle, so a rectangle counts when its
    // height covers row 20, not when it starts there. That row runs from 3 to 22 and from 23 to
    // 38, hence two.
    for (const RECT& r : rectanglesOf(region.get())) {
        EXPECT_LT(r.left, r.right);
        if (r.top <= kHoleY && kHoleY < r.bottom) ++holeRowRects;
    }
    EXPECT_EQ(holeRowRects, 2);
    expectRegionIsPicture(region.get(), disc, 0, 0);
}

TEST(RegionFromBitmap, ShapesAndOffsets) {
    const Picture white = paint(37, 23, [](int, int) { return kWhite; });
    const Picture black = paint(37, 23, [](int, int) { return kBlack; });
    // Two rows of alternating pixels, the second row shifted by one: 2201 + 2200 runs, each its
    // own rectangle, so that the region is built from three partial regions, two of them split
    // inside a row.
    const Picture wide = paint(4401, 2, [](int x, int y) { return (x + y) % 2 == 0 ? kWhite : kBlack; });
    // Colours that are dark but not black stay inside.
    const Picture nearBlack = paint(6, 1, [](int x, int) {
        // The first three colours each have a single channel at 1, as dark as a pixel can be
        // without being black. Pixels 0 to 2 and pixel 4 are inside, which gives two rectangles
        // and a box ending at 5.
        const uint32_t c[] = {0x000001, 0x000100, 0x010000, kBlack, 0x808080, kBlack};
        return c[x];
    });
    const Picture disc = discWithHole();

    struct Case {
        const char* name;
        const Picture& picture;
        int dx, dy;
        int regionKind;
        // Already moved by (dx, dy): the disc's 3, 3, 38, 38 moved by (-5, -7) is -2, -4, 33, 31.
        // The box of an empty region is not compared.
        RECT box;
        size_t rectangles;  // 0: not checked
    };
    const Case cases[] = {
        {"no black pixel", white, 0, 0, SIMPLEREGION, {0, 0, 37, 23}, 1},
        {"no black pixel, moved", white, 10, 20, SIMPLEREGION, {10, 20, 47, 43}, 1},
        {"all black", black, 0, 0, NULLREGION, {0, 0, 0, 0}, 0},
        {"all black, moved", black, 10, 20, NULLREGION, {0, 0, 0, 0}, 0},
        {"disc moved right and down", disc, 10, 20, COMPLEXREGION, {13, 23, 48, 58}, 0},
        {"disc moved left and up", disc, -5, -7, COMPLEXREGION, {-2, -4, 33, 31}, 0},
        {"more than 2000 runs a row", wide, 0, 0, COMPLEXREGION, {0, 0, 4401, 2}, 4401},
        {"more than 2000 runs a row, moved", wide, 10, 20, COMPLEXREGION, {10, 20, 4411, 22}, 4401},
        {"dark colours", nearBlack, 0, 0, COMPLEXREGION, {0, 0, 5, 1}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap bitmap = shapeBitmap(c.picture);
        ASSERT_NE(bitmap, nullptr);
        Region region(regionFromBitmap(bitmap.get(), c.dx, c.dy));
        ASSERT_NE(region, nullptr) << "an all-black picture gives an empty region, not none";
        RECT box{};
        EXPECT_EQ(GetRgnBox(region.get(), &box), c.regionKind);
        if (c.regionKind != NULLREGION) {
            EXPECT_EQ(text(box), text(c.box));
        }
        if (c.rectangles) {
            EXPECT_EQ(rectanglesOf(region.get()).size(), c.rectangles);
        }
        expectRegionIsPicture(region.get(), c.picture, c.dx, c.dy);
    }
}

TEST(RegionFromBitmap, NoBitmapGivesNoRegion) { EXPECT_EQ(regionFromBitmap(nullptr, 0, 0), nullptr); }

TEST(RegionFromBitmap, LeavesTheBitmapUsable) {
    // The bitmap is the form's: after a region is cut, it can be selected and painted again.
    const Picture disc = discWithHole();
    Bitmap bitmap = shapeBitmap(disc);
    ASSERT_NE(bitmap, nullptr);
    Region first(regionFromBitmap(bitmap.get(), 0, 0));
    Region second(regionFromBitmap(bitmap.get(), 0, 0));
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(EqualRgn(first.get(), second.get()));
    HDC dc = CreateCompatibleDC(nullptr);
    // A bitmap can be selected into only one device context at a time, so if cutting a region had
    // left it selected elsewhere, this would return null.
    HGDIOBJ old = SelectObject(dc, bitmap.get());
    EXPECT_NE(old, nullptr);
    // Selected out before the context goes, because `bitmap` deletes its handle at the end of the
    // test and DeleteObject fails on a selected bitmap.
    SelectObject(dc, old);
    DeleteDC(dc);
}

TEST(LoadShapeBitmap, LoadsBitmapFiles) {
    // Width 5: 24-bit rows of 15 bytes padded to 16, 8-bit rows of 5 padded to 8.
    const Picture picture = paint(5, 4, [](int x, int y) { return (x == 1 || y == 2) ? kBlack : kWhite; });
    struct Case {
        const char* name;
        int bitCount;
        bool topDown;
    };
    const Case cases[] = {
        {"24-bit", 24, false},
        {"32-bit", 32, false},
        {"24-bit top-down", 24, true},
        {"8-bit with a colour table", 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An exact copy on the heap: the file ends where its pixel data ends.
        Bitmap bitmap = load(bitmapFile(picture, c.bitCount, c.topDown));
        ASSERT_NE(bitmap, nullptr);
        BITMAP info{};
        ASSERT_EQ(GetObjectW(bitmap.get(), sizeof info, &info), static_cast<int>(sizeof info));
        EXPECT_EQ(info.bmWidth, 5);
        EXPECT_EQ(info.bmHeight, 4);
        Region region(regionFromBitmap(bitmap.get(), 0, 0));
        // The black row is the third of four and the black column the second of five, so a picture
        // read upside down or mirrored has them elsewhere and fails.
        expectRegionIsPicture(region.get(), picture, 0, 0);
    }
}

TEST(LoadShapeBitmap, RefusesFilesThatAreNotWhole) {
    const Picture picture = paint(4, 3, [](int x, int) { return x % 2 ? kWhite : kBlack; });
    // A row is 4 * 3 = 12 bytes, already a multiple of four, so the three rows are 36 bytes with
    // no padding. The cases below count on that: a fourth row would need 48 bytes, and so would
    // three rows at 32 bits.
    const std::vector<uint8_t> good = bitmapFile(picture, 24);
    // The unchanged file has to load, or the refusals below would say nothing about the cut or the
    // changed field.
    ASSERT_NE(load(good), nullptr);

    // Every shorter prefix cuts a header or the pixel data.
    for (size_t n = 0; n < good.size(); ++n) {
        const std::vector<uint8_t> prefix(good.begin(), good.begin() + n);
        EXPECT_EQ(load(prefix), nullptr) << "prefix of " << n << " bytes";
    }
    EXPECT_EQ(loadShapeBitmap(nullptr, good.size()), nullptr);

    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> change;
    };
    const Case cases[] = {
        {"no BM", [](auto& b) { b[1] = 'N'; }},
        {"pixel offset beyond the end",
         [](auto& b) { put32(b, kPixelOffsetField, static_cast<uint32_t>(b.size() + 1)); }},
        {"pixel offset near 4 GiB", [](auto& b) { put32(b, kPixelOffsetField, 0xFFFFFFF0u); }},
        {"pixel offset leaves too few bytes", [](auto& b) { put32(b, kPixelOffsetField, 55); }},
        {"one row more than the data", [](auto& b) { put32(b, kHeightField, 4); }},
        {"one row more, top-down", [](auto& b) { put32(b, kHeightField, static_cast<uint32_t>(-4)); }},
        {"huge width", [](auto& b) { put32(b, kWidthField, 0x7FFFFFFF); }},
        {"huge width and height",
         [](auto& b) {
             // A row would take about 6.4e9 bytes, more than 32 bits hold, and row bytes times
             // height, about 1.4e19, is beyond a signed 64-bit number.
             put32(b, kWidthField, 0x7FFFFFFF);
             put32(b, kHeightField, 0x7FFFFFFF);
         }},
        {"most negative height", [](auto& b) { put32(b, kHeightField, 0x80000000u); }},
        {"negative width", [](auto& b) { put32(b, kWidthField, static_cast<uint32_t>(-4)); }},
        {"zero height", [](auto& b) { put32(b, kHeightField, 0); }},
        {"zero bits per pixel", [](auto& b) { put16(b, kBitCountField, 0); }},
        {"7 bits per pixel", [](auto& b) { put16(b, kBitCountField, 7); }},
        {"more bits per pixel than data", [](auto& b) { put16(b, kBitCountField, 32); }},
        {"two planes", [](auto& b) { put16(b, kPlanesField, 2); }},
        {"run-length compressed",
         [](auto& b) {
             // BI_RLE8 belongs to 8-bit pixels, so the bit count is changed too and does not
             // contradict the compression.
             put16(b, kBitCountField, 8);
             put32(b, kCompressionField, BI_RLE8);
         }},
        {"bit fields on 24 bits", [](auto& b) { put32(b, kCompressionField, BI_BITFIELDS); }},
        {"embedded image", [](auto& b) { put32(b, kCompressionField, BI_PNG); }},
        {"colour table beyond the end",
         [](auto& b) {
             put16(b, kBitCountField, 8);
             put32(b, kColoursUsedField, 256);
         }},
        {"more colours than 8 bits hold",
         [](auto& b) {
             // Eight bits name colours 0 to 255, so 257 entries are one more than a pixel can use.
             put16(b, kBitCountField, 8);
             put32(b, kColoursUsedField, 257);
         }},
        {"colour table of a 24-bit file beyond the end", [](auto& b) { put32(b, kColoursUsedField, 100); }},
        {"info header too short", [](auto& b) { put32(b, kInfoSizeField, 12); }},
        {"info header longer than the file",
         [](auto& b) { put32(b, kInfoSizeField, static_cast<uint32_t>(b.size())); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case keeps the changes from adding up.
        std::vector<uint8_t> bytes = good;
        c.change(bytes);
        EXPECT_EQ(load(bytes), nullptr);
    }
}

}  // namespace
}  // namespace vyn::forms
