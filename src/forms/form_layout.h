// The arithmetic of a form's window: position and size from the definition, the option bits,
// and the window styles they give. Portable, so that every rule is tested without a window.
#pragma once

#include <cstdint>

#include "payload/settings.h"

namespace vyn::forms {

// Option bits of a form.
enum StyleFlag : uint32_t {
    kMinimizeBox = 0x1,
    kMaximizeBox = 0x2,
    kSystemMenu = 0x4,
    kVisibleAtStart = 0x10,
    kTopmost = 0x20,
    kScaleMovie = 0x40,
    kKeepAspect = 0x80,
    kStartMinimized = 0x1000,
    kStartMaximized = 0x2000,
    kBorderStandard = 0x10000,
    kBorderSizeableStandard = 0x20000,
    kBorderTool = 0x40000,
    kBorderSizeableTool = 0x80000,
    kBorderDialog = 0x100000,
    kBorderNone = 0x200000,
    kAlphaLayered = 0x400000,
    kShaped = 0x800000,
    kFixedPlayerSize = 0x1000000,
};

// A percentage of a screen dimension: screen × 0.01 × value, where 0.01 is the single-precision
// constant and the product is truncated toward zero (100 percent of 1024 gives 1023).
int32_t percentOfScreen(int32_t screenSize, int32_t value);

struct FormGeometry {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Where a span of the given size starts when it is centred on a screen: half the screen less half
// the span, each half truncated toward zero on its own (301 pixels on 1024 start at 362).
int32_t centredOrigin(int32_t screenSize, int32_t size);

// Position and size in pixels for a primary screen of the given size.
FormGeometry formGeometry(const payload::FormDefinition& definition, int32_t screenWidth, int32_t screenHeight);

// The option bits that the definition asks for (border, buttons, state, scaling, transparency
// kind and fixed player size).
uint32_t styleFlagsFor(const payload::FormDefinition& definition);

struct WindowStyles {
    uint32_t style = 0;
    uint32_t exStyle = 0;
};

// The styles of an ordinary (non-transparent) form window. fullScreen is the kiosk main form.
WindowStyles standardWindowStyles(uint32_t styleFlags, bool popupStyle, bool fullScreen);

// Fixed style values of the form windows.
inline constexpr uint32_t kWsClipChildren = 0x02000000;
inline constexpr uint32_t kWsExLayered = 0x00080000;
inline constexpr uint32_t kTransparentFormStyle = 0x10080000;    // visible, system menu
inline constexpr uint32_t kTransparentPlayerStyle = 0x80000001;  // pop-up plus bit 0x1
inline constexpr uint32_t kPlayerChildStyle = 0x52000000;        // child, visible, clip children
inline constexpr uint32_t kHiddenOwnerExStyle = 0x00000080;      // tool window

}  // namespace vyn::forms
