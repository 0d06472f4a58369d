/*
 * Turns a form definition into pixel geometry, option bits and window style values, by arithmetic
 * alone and with no state kept between calls. formGeometry settles the size before the position,
 * because centring needs the finished size. styleFlagsFor packs the definition into option bits,
 * and standardWindowStyles works from those bits instead of the definition, so a choice must have
 * its bit to show in the styles.
 */
#include "forms/form_layout.h"

namespace vyn::forms {

namespace {

// Window style bits, spelled out so that this file needs no window system.
constexpr uint32_t kWsCaptionClip = 0x02C00000;  // caption, clip children
constexpr uint32_t kWsMinimizeBox = 0x00020000;
constexpr uint32_t kWsMaximizeBox = 0x00010000;
constexpr uint32_t kWsSysMenu = 0x00080000;
constexpr uint32_t kWsThickFrame = 0x00040000;
constexpr uint32_t kWsMinimize = 0x20000000;
constexpr uint32_t kWsMaximize = 0x01000000;
constexpr uint32_t kWsVisible = 0x10000000;
constexpr uint32_t kWsExToolWindow = 0x00000080;
constexpr uint32_t kPopupBorderSysMenu = 0x82880000;
constexpr uint32_t kDialogCaption = 0x02C80000;
constexpr uint32_t kDialogPopup = 0x82400000;
constexpr uint32_t kPopupSysMenu = 0x82080000;
constexpr uint32_t kFullScreen = 0x90000000;

// Unit 0 means pixels and unit 1 a percentage of the screen. Another unit gives 0, that is, no
// extent or the screen's origin.
int32_t sizeIn(int32_t unit, int32_t value, int32_t screenSize) {
    if (unit == 0) return value;
    if (unit == 1) return percentOfScreen(screenSize, value);
    return 0;
}

}  // namespace

int32_t percentOfScreen(int32_t screenSize, int32_t value) {
    // The single-precision constant, multiplied out in double precision so that the product keeps
    // the constant's error (1024 × 0.01f × 50 is 511.99998..., which single precision would round
    // up to 512 before the truncation).
    const double onePercent = static_cast<double>(0.01f);
    return static_cast<int32_t>(static_cast<double>(screenSize) * onePercent * static_cast<double>(value));
}

// A span larger than the screen starts at a negative coordinate: 1200 on 1024 gives 512 - 600 =
// -88.
int32_t centredOrigin(int32_t screenSize, int32_t size) { return screenSize / 2 - size / 2; }

FormGeometry formGeometry(const payload::FormDefinition& d, int32_t screenWidth, int32_t screenHeight) {
    FormGeometry g;
    g.width = sizeIn(d.sizeUnit, d.width, screenWidth);
    g.height = sizeIn(d.sizeUnit, d.height, screenHeight);
    if (d.centered) {
        g.x = centredOrigin(screenWidth, g.width);
        g.y = centredOrigin(screenHeight, g.height);
    } else {
        g.x = sizeIn(d.positionUnit, d.x, screenWidth);
        g.y = sizeIn(d.positionUnit, d.y, screenHeight);
    }
    return g;
}

uint32_t styleFlagsFor(const payload::FormDefinition& d) {
    uint32_t flags = 0;
    if (d.maximizeBox) flags |= kMaximizeBox;
    if (d.minimizeBox) flags |= kMinimizeBox;
    if (d.systemMenu) flags |= kSystemMenu;
    // The border bits follow one another, so the style number is the shift: 3 gives 0x10000 << 3 =
    // 0x80000, kBorderSizeableTool. The range check matters, since 6 would land on kAlphaLayered.
    if (d.borderStyle >= 0 && d.borderStyle <= 5) flags |= kBorderStandard << d.borderStyle;
    if (d.windowState == 1) flags |= kStartMinimized;
    if (d.windowState == 2) flags |= kStartMaximized;
    if (d.visibleAtStart) flags |= kVisibleAtStart;
    if (d.alwaysOnTop) flags |= kTopmost;
    if (d.scaleToWindow) flags |= kScaleMovie;
    if (d.keepAspectRatio) flags |= kKeepAspect;
    if (d.fixedPlayerSize) flags |= kFixedPlayerSize;
    if (d.formKind == 1) flags |= kAlphaLayered;
    if (d.formKind == 2) flags |= kShaped;
    return flags;
}

WindowStyles standardWindowStyles(uint32_t flags, bool popupStyle, bool fullScreen) {
    WindowStyles s;
    // The kiosk form ignores the option bits altogether; its fixed value already includes the
    // visible bit.
    if (fullScreen) {
        s.style = kFullScreen;
        return s;
    }
    s.style = kWsCaptionClip;
    if (flags & kMinimizeBox) s.style |= kWsMinimizeBox;
    if (flags & kMaximizeBox) s.style |= kWsMaximizeBox;
    if (flags & kSystemMenu) s.style |= kWsSysMenu;
    // This assigns instead of adding, so a pop-up loses the minimize and maximize boxes and has
    // the system menu whatever the flags say.
    if (popupStyle) s.style = kPopupBorderSysMenu;

    if (flags & kBorderSizeableStandard) {
        s.style |= kWsThickFrame;
    } else if (flags & kBorderTool) {
        s.exStyle |= kWsExToolWindow;
    } else if (flags & kBorderSizeableTool) {
        s.style |= kWsThickFrame;
        s.exStyle |= kWsExToolWindow;
    } else if (flags & kBorderDialog) {
        s.style = popupStyle ? kDialogPopup : kDialogCaption;
    } else if (flags & kBorderNone) {
        s.style = kPopupSysMenu;
    }

    if (flags & kAlphaLayered) s.exStyle |= kWsExLayered;
    // This comes after the border choice because a shaped form must override it, and before the
    // state bits below, which the assignment would wipe out.
    if (flags & kShaped) s.style = kPopupSysMenu;

    if (flags & kStartMinimized) s.style |= kWsMinimize;
    else if (flags & kStartMaximized) s.style |= kWsMaximize;
    if (flags & kVisibleAtStart) s.style |= kWsVisible;
    return s;
}

}  // namespace vyn::forms
