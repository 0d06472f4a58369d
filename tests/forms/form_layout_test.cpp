// Position, size, option bits and window styles of a form, from its definition.
#include <gtest/gtest.h>

#include <cstdint>

#include "forms/form_layout.h"

namespace vyn::forms {
namespace {

// One extent of the screen in pixels, a percentage of it, and the whole number of pixels expected.
struct PercentCase {
    int32_t screen;
    int32_t value;
    int32_t pixels;
};

// For 50% of 1024 the exact product is 51200 * 0.0099999997765, about 511.99999, which truncates
// to 511. Rounding that product to single precision first would give 512, so the constant is a
// float but the product has to be held more precisely.
TEST(FormLayout, PercentOfScreenKeepsTheSinglePrecisionConstantAndTruncates) {
    // 0.01f is 0.0099999997764825820922851562, so whole screens come out one pixel short.
    const PercentCase cases[] = {
        {1024, 50, 511}, {1024, 100, 1023}, {768, 100, 767}, {1280, 25, 319},
        {1000, 10, 99},  {0, 50, 0},        {1024, 0, 0},    {1024, -50, -511},
    };
    // Truncation goes toward zero: -50% of 1024 gives -511, where rounding down would give -512. A
    // zero screen or a zero percentage gives 0.
    for (const PercentCase& c : cases)
        EXPECT_EQ(percentOfScreen(c.screen, c.value), c.pixels) << c.value << "% of " << c.screen;
}

// The same definition is changed step by step, so each block depends on the fields set by the
// blocks before it. Moving a block changes what the later ones test.
TEST(FormLayout, GeometryFollowsUnitsAndCentring) {
    payload::FormDefinition d;
    d.x = 10;
    d.y = 20;
    d.width = 400;
    d.height = 300;
    // The screen size is an argument, so the results do not depend on the display of the machine
    // that runs the test.
    FormGeometry g = formGeometry(d, 1024, 768);
    EXPECT_EQ(g.x, 10);
    EXPECT_EQ(g.y, 20);
    EXPECT_EQ(g.width, 400);
    EXPECT_EQ(g.height, 300);

    // Centring overrides the position: x and y are still 10 and 20 here, yet the form lands at 312
    // and 234.
    d.centered = true;
    g = formGeometry(d, 1024, 768);
    EXPECT_EQ(g.x, 512 - 200);
    EXPECT_EQ(g.y, 384 - 150);

    // Odd sizes: each halving truncates on its own.
    d.width = 401;
    d.height = 301;
    g = formGeometry(d, 1023, 767);
    EXPECT_EQ(g.x, 511 - 200);
    EXPECT_EQ(g.y, 383 - 150);

    // Centring uses the size in pixels after the percent rule.
    d.sizeUnit = 1;
    // 100% of 1024 is 1023 pixels, and half of that truncates to 511, so the centred form starts
    // at x = 1 and not at 0.
    d.width = 100;
    d.height = 100;
    g = formGeometry(d, 1024, 768);
    EXPECT_EQ(g.width, 1023);
    EXPECT_EQ(g.height, 767);
    EXPECT_EQ(g.x, 512 - 511);
    EXPECT_EQ(g.y, 384 - 383);

    // Centring has to be off again, or the position and its unit would be ignored. Each axis takes
    // its percentage of its own screen extent: 511 of 1024 and 383 of 768.
    d.centered = false;
    d.positionUnit = 1;
    d.x = 50;
    d.y = 50;
    g = formGeometry(d, 1024, 768);
    EXPECT_EQ(g.x, 511);
    EXPECT_EQ(g.y, 383);

    // Unknown units give 0.
    d.positionUnit = 2;
    // Position and size still hold 50 and 100, so the zeros below come from the unknown units and
    // not from empty values.
    d.sizeUnit = 7;
    g = formGeometry(d, 1024, 768);
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 0);
    EXPECT_EQ(g.width, 0);
    EXPECT_EQ(g.height, 0);
}

TEST(FormLayout, StyleFlagsComeFromTheDefinition) {
    payload::FormDefinition d;
    // The border bit is present without any field being set, so code that starts from a default
    // definition does not start from zero flags.
    EXPECT_EQ(styleFlagsFor(d), 0x10000u) << "a default definition has only the standard border";

    // Every option of this block is set at once. As each contributes a bit of its own, a missing
    // or extra bit in the result points to one field.
    d.maximizeBox = d.minimizeBox = d.systemMenu = true;
    d.visibleAtStart = d.alwaysOnTop = d.scaleToWindow = d.keepAspectRatio = true;
    d.windowState = 2;
    d.borderStyle = 3;
    d.formKind = 1;
    d.fixedPlayerSize = true;
    EXPECT_EQ(styleFlagsFor(d),
              0x2u | 0x1u | 0x4u | 0x10u | 0x20u | 0x40u | 0x80u | 0x2000u | 0x80000u | 0x400000u | 0x1000000u);

    // A fresh definition keeps the options set above out of this result. State 1 and kind 2 give
    // other bits than state 2 and kind 1 did.
    payload::FormDefinition e;
    e.windowState = 1;
    e.borderStyle = 6;  // outside the table: no border bit
    e.formKind = 2;
    EXPECT_EQ(styleFlagsFor(e), 0x1000u | 0x800000u);
    // Three values without a bit are combined, so the expected result is exactly 0. A border style
    // of -1 must be caught just like one past the end of the table.
    e.formKind = 3;     // transparency is a field of the form, not a bit
    e.windowState = 3;  // any other state is normal
    e.borderStyle = -1;
    EXPECT_EQ(styleFlagsFor(e), 0u);
}

// The inputs of one call, then the two style words expected from it. The first field serves as the
// failure text.
struct StyleCase {
    const char* what;
    uint32_t flags;
    bool popup;
    bool fullScreen;
    uint32_t style;
    uint32_t exStyle;
};

// Rows are meant to be read in pairs. The first two have the same flags and differ in popup alone,
// and the two sizeable rows differ in the extended style alone. The later rows fix which flag wins
// when several are set, up to full screen, where border, layering and buttons leave no trace.
TEST(FormLayout, StandardWindowStyles) {
    const StyleCase cases[] = {
        {"caption with all buttons", 0x10000 | 0x1 | 0x2 | 0x4, false, false, 0x02CB0000, 0},
        {"popup replaces the buttons", 0x10000 | 0x1 | 0x2 | 0x4, true, false, 0x82880000, 0},
        {"sizeable standard", 0x20000, false, false, 0x02C40000, 0},
        {"tool", 0x40000, false, false, 0x02C00000, 0x80},
        {"sizeable tool", 0x80000, false, false, 0x02C40000, 0x80},
        {"dialog", 0x100000 | 0x1, false, false, 0x02C80000, 0},
        {"dialog popup", 0x100000, true, false, 0x82400000, 0},
        {"no border", 0x200000 | 0x2, false, false, 0x82080000, 0},
        {"layered", 0x10000 | 0x400000, false, false, 0x02C00000, 0x80000},
        {"shaped replaces the caption", 0x20000 | 0x800000, false, false, 0x82080000, 0},
        {"minimised wins over maximised", 0x10000 | 0x1000 | 0x2000 | 0x10, false, false, 0x32C00000, 0},
        {"maximised and visible", 0x10000 | 0x2000 | 0x10, false, false, 0x13C00000, 0},
        {"full screen ignores everything", 0x80000 | 0x400000 | 0x4, false, true, 0x90000000, 0},
    };
    for (const StyleCase& c : cases) {
        // Both words are compared, because an option may show in one of them only: the layered row
        // has the normal caption style and differs from it in the extended word.
        const WindowStyles s = standardWindowStyles(c.flags, c.popup, c.fullScreen);
        EXPECT_EQ(s.style, c.style) << c.what << std::hex << ": style 0x" << s.style;
        EXPECT_EQ(s.exStyle, c.exStyle) << c.what << std::hex << ": extended style 0x" << s.exStyle;
    }
}

}  // namespace
}  // namespace vyn::forms
