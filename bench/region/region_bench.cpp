// Cutting a window region from a 1920 x 1080 shape bitmap with many runs a row, against building
// the same region from a rectangle list prepared beforehand with one ExtCreateRegion call, both
// measured in the same run.
//
//   region_bench.exe [ROUNDS [diagonal [HEIGHT]]]     (default 5 rounds; medians are shown)
//
// The shape is vertical stripes, 3 pixels inside and 3 outside: 320 runs a row, 345,600
// rectangles that merge into one band of 320. With "diagonal" the stripes shift by one pixel every
// row, so that no two rows merge and the region keeps every rectangle; Wine builds such a region
// from one rectangle list in more than quadratic time, hence a smaller default HEIGHT (100) there.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "forms/shape_region.h"
#include "forms/shape_runs.h"

using namespace vyn::forms;

namespace {

constexpr int kWidth = 1920;

double milliseconds(LARGE_INTEGER a, LARGE_INTEGER b) {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return 1000.0 * double(b.QuadPart - a.QuadPart) / double(f.QuadPart);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::printf(
            "usage: region_bench.exe [ROUNDS [diagonal [HEIGHT]]]   (default 5 rounds)\n"
            "Times regionFromBitmap on a 1920x1080 striped shape against one ExtCreateRegion\n"
            "of the same rectangles, and prints both medians and their ratio. \"diagonal\"\n"
            "shifts the stripes every row (no rows merge), 1920xHEIGHT, default HEIGHT 100.\n");
        return 0;
    }
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    const bool diagonal = argc > 2 && std::strcmp(argv[2], "diagonal") == 0;
    const int height = argc > 3 ? std::atoi(argv[3]) : diagonal ? 100 : 1080;
    if (rounds < 1 || height < 1 || height > 1080 || (argc > 2 && !diagonal)) {
        std::fprintf(stderr, "region_bench: bad arguments (see -h)\n");
        return 2;
    }

    // The picture as a 32-bit bottom-up bitmap file in memory.
    const size_t stride = size_t{kWidth} * 4;
    std::vector<uint8_t> file(54 + stride * height, 0);
    file[0] = 'B';
    file[1] = 'M';
    put32(file, 2, static_cast<uint32_t>(file.size()));
    put32(file, 10, 54);
    put32(file, 14, 40);
    put32(file, 18, kWidth);
    put32(file, 22, height);
    file[26] = 1;
    file[28] = 32;
    uint8_t* pixels = file.data() + 54;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = pixels + size_t(height - 1 - y) * stride;
        for (int x = 0; x < kWidth; ++x) {
            if (((x + (diagonal ? y : 0)) / 3) % 2 == 0) std::memset(row + size_t(x) * 4, 0xFF, 3);
        }
    }

    // The rectangle list, prepared outside the measurement.
    std::vector<RECT> rects;
    forEachShapeRun(pixels, kWidth, height, stride, [&](const ShapeRun& r) {
        rects.push_back(RECT{r.x0, r.y, r.x1, r.y + 1});
    });
    std::vector<uint8_t> data(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    RGNDATA* rgnData = reinterpret_cast<RGNDATA*>(data.data());
    rgnData->rdh = RGNDATAHEADER{sizeof(RGNDATAHEADER), RDH_RECTANGLES, static_cast<DWORD>(rects.size()),
                                 static_cast<DWORD>(rects.size() * sizeof(RECT)), RECT{0, 0, kWidth, height}};
    std::memcpy(rgnData->Buffer, rects.data(), rects.size() * sizeof(RECT));

    HBITMAP bitmap = loadShapeBitmap(file.data(), file.size());
    if (!bitmap) {
        std::fprintf(stderr, "region_bench: the shape bitmap did not load\n");
        return 1;
    }

    std::vector<double> cut, direct;
    bool same = true;
    for (int i = 0; i < rounds; ++i) {
        LARGE_INTEGER a, b, c;
        QueryPerformanceCounter(&a);
        HRGN fromBitmap = regionFromBitmap(bitmap, 0, 0);
        QueryPerformanceCounter(&b);
        HRGN fromList = ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), rgnData);
        QueryPerformanceCounter(&c);
        if (!fromBitmap || !fromList) {
            std::fprintf(stderr, "region_bench: a region could not be made\n");
            return 1;
        }
        same = same && EqualRgn(fromBitmap, fromList);
        DeleteObject(fromBitmap);
        DeleteObject(fromList);
        cut.push_back(milliseconds(a, b));
        direct.push_back(milliseconds(b, c));
    }
    DeleteObject(bitmap);

    const double cutMs = median(cut), directMs = median(direct);
    std::printf("%s shape %dx%d, %zu rectangles (%zu a row), %d rounds, regions equal: %s\n",
                diagonal ? "diagonal" : "striped", kWidth, height, rects.size(), rects.size() / height, rounds,
                same ? "yes" : "NO");
    std::printf("regionFromBitmap (partial regions of %zu combined): %10.1f ms\n", kRectanglesPerPartialRegion, cutMs);
    std::printf("one ExtCreateRegion of the prepared list:        %10.1f ms\n", directMs);
    std::printf("ratio: %.2f\n", directMs > 0 ? cutMs / directMs : 0.0);
    return same ? 0 : 1;
}
