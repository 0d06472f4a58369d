#include "forms/shape_region.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "forms/shape_runs.h"
#include "util/win32_owners.h"

namespace vyn::forms {

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
constexpr size_t kRectangleGrowth = 100;

uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t readU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

int32_t readI32(const uint8_t* p) {
    const uint32_t u = readU32(p);
    int32_t i;
    std::memcpy(&i, &u, sizeof i);
    return i;
}

// Where the parts of a bitmap file lie, once every one of them has been found inside the bytes.
struct BitmapLayout {
    size_t headerAndColoursSize = 0;  // info header, bit masks and colour table, from byte 14
    size_t pixelOffset = 0;
};

// The system reads the info header, whatever follows it as masks or colours, and the whole pixel
// array from the bytes we hand it; a file that promises more than it holds must be refused here,
// before anything reads past its end.
bool layoutOf(const uint8_t* bytes, size_t size, BitmapLayout& layout) {
    if (bytes == nullptr || size < kFileHeaderSize + kInfoHeaderSize) return false;
    if (bytes[0] != 'B' || bytes[1] != 'M') return false;
    const uint64_t pixelOffset = readU32(bytes + 10);

    const uint8_t* info = bytes + kFileHeaderSize;
    const uint64_t headerSize = readU32(info);
    const int32_t width = readI32(info + 4);
    const int32_t height = readI32(info + 8);
    const uint16_t planes = readU16(info + 12);
    const uint16_t bitCount = readU16(info + 14);
    const uint32_t compression = readU32(info + 16);
    const uint64_t coloursUsed = readU32(info + 32);

    // Only the Windows info headers (40 bytes and the later, longer ones that begin like it).
    if (headerSize < kInfoHeaderSize || headerSize > size - kFileHeaderSize) return false;
    if (width <= 0 || height == 0 || height == INT32_MIN || planes != 1) return false;
    switch (bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return false;
    }
    // Run-length and embedded-image pixel data cannot be sized from the header.
    const bool bitFields = compression == BI_BITFIELDS;
    if (compression != BI_RGB && !(bitFields && (bitCount == 16 || bitCount == 32))) return false;

    uint64_t tableSize = 0;
    if (bitCount <= 8) {
        const uint64_t maxColours = uint64_t{1} << bitCount;
        if (coloursUsed > maxColours) return false;
        tableSize = (coloursUsed == 0 ? maxColours : coloursUsed) * 4;
    } else {
        tableSize = coloursUsed * 4;
        // The three channel masks follow a 40-byte header; the longer headers hold them.
        if (bitFields && headerSize == kInfoHeaderSize) tableSize += 12;
    }
    const uint64_t headerAndColours = headerSize + tableSize;
    if (headerAndColours > size - kFileHeaderSize) return false;

    const uint64_t rowSize = (static_cast<uint64_t>(width) * bitCount + 31) / 32 * 4;
    const uint64_t rows = height < 0 ? -static_cast<int64_t>(height) : height;
    const uint64_t pixelSize = rowSize * rows;  // below 2^62: no overflow
    if (pixelOffset > size || pixelSize > size - pixelOffset) return false;

    layout.headerAndColoursSize = static_cast<size_t>(headerAndColours);
    layout.pixelOffset = static_cast<size_t>(pixelOffset);
    return true;
}

// Rectangles of the region being gathered, in the layout ExtCreateRegion takes, and the region
// that the full batches have been combined into so far.
class RegionBuilder {
public:
    RegionBuilder(int dx, int dy) : translated_(dx != 0 || dy != 0) {
        transform_ = XFORM{1.0f, 0.0f, 0.0f, 1.0f, static_cast<FLOAT>(dx), static_cast<FLOAT>(dy)};
    }

    ~RegionBuilder() { std::free(data_); }

    // False when memory or the system gives out; the builder is then of no further use.
    bool add(const ShapeRun& run) {
        if (failed_) return false;
        if (count_ == capacity_ && !grow()) return fail();
        RECT& r = rectangles()[count_++];
        r = RECT{run.x0, run.y, run.x1, run.y + 1};
        RECT& bound = data_->rdh.rcBound;
        if (count_ == 1) {
            bound = r;
        } else {
            if (r.left < bound.left) bound.left = r.left;
            if (r.top < bound.top) bound.top = r.top;
            if (r.right > bound.right) bound.right = r.right;
            if (r.bottom > bound.bottom) bound.bottom = r.bottom;
        }
        if (count_ == kRectanglesPerPartialRegion && !flush()) return fail();
        return true;
    }

    // The finished region (the caller owns it), or null when something failed. With no inside
    // pixel at all the region is empty, not missing: the window then shows nothing.
    HRGN finish() {
        if (failed_) return nullptr;
        if (count_ > 0 && !flush()) return nullptr;
        if (!result_) result_.reset(CreateRectRgn(0, 0, 0, 0));
        return result_.release();
    }

private:
    RECT* rectangles() { return reinterpret_cast<RECT*>(data_->Buffer); }

    bool grow() {
        const size_t capacity = capacity_ + kRectangleGrowth;
        void* grown = std::realloc(data_, sizeof(RGNDATAHEADER) + capacity * sizeof(RECT));
        if (!grown) return false;
        const bool first = data_ == nullptr;
        data_ = static_cast<RGNDATA*>(grown);
        capacity_ = capacity;
        if (first) std::memset(&data_->rdh, 0, sizeof data_->rdh);
        return true;
    }

    bool flush() {
        RGNDATAHEADER& header = data_->rdh;
        header.dwSize = sizeof(RGNDATAHEADER);
        header.iType = RDH_RECTANGLES;
        header.nCount = static_cast<DWORD>(count_);
        header.nRgnSize = static_cast<DWORD>(count_ * sizeof(RECT));
        const DWORD bytes = static_cast<DWORD>(sizeof(RGNDATAHEADER) + count_ * sizeof(RECT));
        HRGN part = ExtCreateRegion(translated_ ? &transform_ : nullptr, bytes, data_);
        count_ = 0;
        std::memset(&header.rcBound, 0, sizeof header.rcBound);
        if (!part) return false;
        if (!result_) {
            result_.reset(part);
            return true;
        }
        util::OwnedRegion owned(part);
        return CombineRgn(result_.get(), result_.get(), owned.get(), RGN_OR) != ERROR;
    }

    bool fail() {
        failed_ = true;
        return false;
    }

    bool translated_;
    XFORM transform_;
    RGNDATA* data_ = nullptr;
    size_t capacity_ = 0;
    size_t count_ = 0;
    bool failed_ = false;
    util::OwnedRegion result_;
};

}  // namespace

HBITMAP loadShapeBitmap(const uint8_t* bytes, size_t size) {
    BitmapLayout layout;
    if (!layoutOf(bytes, size, layout)) return nullptr;
    // The headers sit at an odd offset in the file; hand the system an aligned copy.
    std::vector<uint32_t> info((layout.headerAndColoursSize + 3) / 4);
    std::memcpy(info.data(), bytes + kFileHeaderSize, layout.headerAndColoursSize);
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(info.data());
    const auto* bitmapInfo = reinterpret_cast<const BITMAPINFO*>(info.data());

    util::WindowDc screen;
    if (!screen) return nullptr;
    return CreateDIBitmap(screen.get(), header, CBM_INIT, bytes + layout.pixelOffset, bitmapInfo, DIB_RGB_COLORS);
}

HRGN regionFromBitmap(HBITMAP bitmap, int dx, int dy) {
    if (!bitmap) return nullptr;
    BITMAP source{};
    if (GetObjectW(bitmap, sizeof source, &source) != sizeof source) return nullptr;
    if (source.bmWidth <= 0 || source.bmHeight <= 0) return nullptr;
    const int32_t width = source.bmWidth;
    const int32_t height = source.bmHeight;

    // A 32-bit bottom-up copy, whatever the bitmap's own format, so that every pixel reads as
    // blue, green, red and a spare byte.
    BITMAPINFO copyInfo{};
    copyInfo.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    copyInfo.bmiHeader.biWidth = width;
    copyInfo.bmiHeader.biHeight = height;
    copyInfo.bmiHeader.biPlanes = 1;
    copyInfo.bmiHeader.biBitCount = 32;
    copyInfo.bmiHeader.biCompression = BI_RGB;

    util::WindowDc screen;
    if (!screen) return nullptr;
    void* bits = nullptr;
    util::OwnedBitmap copy(CreateDIBSection(screen.get(), &copyInfo, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!copy || !bits) return nullptr;
    util::MemoryDc from(CreateCompatibleDC(screen.get()));
    util::MemoryDc to(CreateCompatibleDC(screen.get()));
    if (!from || !to) return nullptr;
    {
        util::SelectedObject source(from.get(), bitmap);
        util::SelectedObject target(to.get(), copy.get());
        if (!source.selected() || !target.selected()) return nullptr;
        if (!BitBlt(to.get(), 0, 0, width, height, from.get(), 0, 0, SRCCOPY)) return nullptr;
        GdiFlush();
    }

    RegionBuilder builder(dx, dy);
    bool ok = true;
    forEachShapeRun(static_cast<const uint8_t*>(bits), width, height, static_cast<size_t>(width) * 4,
                    [&](const ShapeRun& run) {
                        if (ok) ok = builder.add(run);
                    });
    if (!ok) return nullptr;
    return builder.finish();
}

}  // namespace vyn::forms
