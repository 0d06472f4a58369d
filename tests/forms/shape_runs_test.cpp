// The runs of inside pixels read from a 32-bit bottom-up pixel buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "forms/shape_runs.h"

namespace vyn::forms {
namespace {

// Rows are written top row first, one character per pixel:
//   '#' white, '.' black, 'a' black with the fourth byte 0xFF, 'r' red only, 'b' blue only.
// They are stored bottom row first, each padded to `stride` bytes with 0xFF (non-black) bytes, so
// reading into the padding or reading the rows in the wrong order changes the runs.
std::vector<uint8_t> pixelBuffer(const std::vector<std::string>& rows, size_t stride) {
    std::vector<uint8_t> buffer(rows.size() * stride, 0xFF);
    for (size_t i = 0; i < rows.size(); ++i) {
        uint8_t* stored = buffer.data() + (rows.size() - 1 - i) * stride;
        for (size_t x = 0; x < rows[i].size(); ++x) {
            uint8_t* p = stored + x * 4;
            switch (rows[i][x]) {
            case '#':
                p[0] = p[1] = p[2] = 0xFF;
                p[3] = 0;
                break;
            case '.':
                p[0] = p[1] = p[2] = p[3] = 0;
                break;
            case 'a':
                p[0] = p[1] = p[2] = 0;
                p[3] = 0xFF;
                break;
            case 'r':
                p[0] = p[1] = 0;
                p[2] = 1;
                p[3] = 0;
                break;
            case 'b':
                p[0] = 1;
                p[1] = p[2] = p[3] = 0;
                break;
            default:
                ADD_FAILURE() << "unknown pixel " << rows[i][x];
            }
        }
    }
    return buffer;
}

std::string describe(const std::vector<ShapeRun>& runs) {
    std::string text;
    for (const ShapeRun& r : runs) {
        text += "(" + std::to_string(r.x0) + "," + std::to_string(r.x1) + "," + std::to_string(r.y) + ")";
    }
    return text;
}

struct RunCase {
    const char* name;
    std::vector<std::string> rows;
    size_t extraStride;  // bytes of padding after each row
    std::string expected;
};

TEST(ShapeRuns, Cases) {
    const RunCase cases[] = {
        {"all inside", {"###", "###"}, 0, "(0,3,0)(0,3,1)"},
        {"top row is the last stored row", {"#..", "..#"}, 0, "(0,1,0)(2,3,1)"},
        {"three rows keep their order", {".#.", "##.", "..#"}, 0, "(1,2,0)(0,2,1)(2,3,2)"},
        {"padding after the row is not read", {"..##", "#..."}, 4, "(2,4,0)(0,1,1)"},
        {"odd padding", {"#.#"}, 3, "(0,1,0)(2,3,0)"},
        {"black with a set fourth byte is outside", {"#a#", "aaa"}, 0, "(0,1,0)(2,3,0)"},
        {"one non-zero colour byte is inside", {"r.b", ".r."}, 0, "(0,1,0)(2,3,0)(1,2,1)"},
        {"runs reach the row end", {"..##", "####"}, 0, "(2,4,0)(0,4,1)"},
        {"alternating single pixels", {"#.#.#"}, 0, "(0,1,0)(2,3,0)(4,5,0)"},
        {"all black", {"...", "aaa"}, 8, ""},
        {"hole inside a row", {"##.##"}, 0, "(0,2,0)(3,5,0)"},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t width = static_cast<int32_t>(c.rows[0].size());
        const size_t stride = static_cast<size_t>(width) * 4 + c.extraStride;
        const std::vector<uint8_t> buffer = pixelBuffer(c.rows, stride);
        std::vector<ShapeRun> runs;
        forEachShapeRun(buffer.data(), width, static_cast<int32_t>(c.rows.size()), stride,
                        [&](const ShapeRun& r) { runs.push_back(r); });
        EXPECT_EQ(describe(runs), c.expected);
    }
}

TEST(ShapeRuns, NothingToReadGivesNoRuns) {
    const std::vector<uint8_t> buffer = pixelBuffer({"##", "##"}, 8);
    struct Input {
        const char* name;
        const uint8_t* pixels;
        int32_t width, height;
        size_t stride;
    };
    const Input inputs[] = {
        {"zero width", buffer.data(), 0, 2, 8},
        {"zero height", buffer.data(), 2, 0, 8},
        {"negative size", buffer.data(), -2, -2, 8},
        {"no pixels", nullptr, 2, 2, 8},
        {"stride shorter than a row", buffer.data(), 2, 2, 7},
    };
    for (const Input& in : inputs) {
        SCOPED_TRACE(in.name);
        int calls = 0;
        forEachShapeRun(in.pixels, in.width, in.height, in.stride, [&](const ShapeRun&) { ++calls; });
        EXPECT_EQ(calls, 0);
    }
}

}  // namespace
}  // namespace vyn::forms
