// The form window's own state and look.
#include "forms/form_window.h"

#include <commctrl.h>

#include <algorithm>

#include "forms/form_layout.h"
#include "forms/shape_region.h"
#include "payload/file_io.h"
#include "payload/text.h"
#include "resources/resource_ids.h"
#include "util/dynamic_library.h"

namespace vyn::forms {

namespace {

constexpr int kStatusBarId = 100;
constexpr DWORD kStatusBarStyle = WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP;  // 0x50000100
// With these flags SetWindowPos ignores its position and size arguments, so callers can pass zeros
// and change only the stacking order, without activating the window.
constexpr UINT kTopmostFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE;   // 0x13

// A null window gives an all-zero rectangle, so heights worked out from it are 0.
RECT windowRect(HWND window) {
    RECT r = {};
    if (window) GetWindowRect(window, &r);
    return r;
}

int heightOf(HWND window) {
    const RECT r = windowRect(window);
    return r.bottom - r.top;
}

// Keeps left, top and width; changes the height by delta, repainting. The window rectangle is in
// screen coordinates, in which an owned or top-level window moves.
void growWindow(HWND window, int delta) {
    const RECT r = windowRect(window);
    // A window from top 100 to bottom 500 with a delta of 22 becomes 422 high, and the top edge
    // stays at 100. A negative delta shrinks it.
    MoveWindow(window, r.left, r.top, r.right - r.left, r.bottom - r.top + delta, TRUE);
}

// The status bar's class belongs to the common controls, loaded the first time a form shows a
// status bar rather than at every start: few forms have one, and the library is costly to load.
bool statusBarClassRegistered() {
    // The lambda runs once per process and its answer is kept, failure included: if the library or
    // the function cannot be had, later calls return false without trying again.
    static const bool registered = [] {
        const auto initialise =
            util::systemFunction<decltype(&InitCommonControlsEx)>(L"comctl32.dll", "InitCommonControlsEx");
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES};
        return initialise && initialise(&controls);
    }();
    return registered;
}

}  // namespace

bool FormWindow::create(DWORD exStyle, DWORD style, int x, int y, int width, int height, HWND owner, HINSTANCE instance,
                        void* form) {
    // The window procedure already gets messages before CreateWindowExW returns, and during those
    // window_ is still null. Code they reach must take the handle from the message.
    window_ =
        CreateWindowExW(exStyle, kFormWindowClass, L"", style, x, y, width, height, owner, nullptr, instance, form);
    return window_ != nullptr;
}

void FormWindow::destroy() {
    // DestroyWindow sends the closing messages before it returns. The status bar is a child window
    // and goes with its parent, so its handle is just dropped afterwards. A second call, such as
    // the destructor's, finds no window and does nothing.
    if (window_) DestroyWindow(window_);  // its last message clears the handle
    window_ = nullptr;
    statusBar_ = nullptr;
}

// ----- Alpha -----------------------------------------------------------------------------------

bool FormWindow::applyAlpha(int value) {
    if (!window_) return false;
    const LONG_PTR exStyle = GetWindowLongPtrW(window_, GWL_EXSTYLE);
    // The layered style has to be there before SetLayeredWindowAttributes can work; a window that
    // already has it is left as it is.
    if (!(exStyle & WS_EX_LAYERED)) SetWindowLongPtrW(window_, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
    // Out-of-range values are pulled in before the cast to BYTE, which would wrap them: 300
    // becomes 255 and not 44, and -5 becomes 0. appliedAlpha_ changes only after the system
    // accepts the value.
    const int alpha = std::clamp(value, 0, 255);
    if (!SetLayeredWindowAttributes(window_, 0, static_cast<BYTE>(alpha), LWA_ALPHA)) return false;
    appliedAlpha_ = alpha;
    return true;
}

// ----- Shape -----------------------------------------------------------------------------------

bool FormWindow::applyShape(const uint8_t* bytes, size_t size, int dx, int dy) {
    // The previous picture goes before the load, so a failed load leaves none.
    shapeBitmap_.reset(loadShapeBitmap(bytes, size));
    if (!shapeBitmap_) return false;
    // The owner deletes the region on every path where the window did not take it: no window yet,
    // or a refusal by SetWindowRgn.
    util::OwnedRegion region(regionFromBitmap(shapeBitmap_.get(), dx, dy));
    // The window owns the region once SetWindowRgn took it.
    if (region && window_ && SetWindowRgn(window_, region.get(), TRUE)) region.release();
    // True means that the picture was loaded, even if no region could be made from it or set.
    return true;
}

void FormWindow::setShapeFromFile(const std::wstring& path, int x, int y) {
    payload::Bytes bytes;
    if (!payload::readWholeFile(payload::fromWide(path), bytes)) return;
    // An unreadable file or an unusable picture returns before kShaped is set, so the flag keeps
    // its earlier value.
    if (!applyShape(bytes.data(), bytes.size(), x, y)) return;
    // The window style stays as it is, so a captioned window keeps its caption, clipped by the
    // region.
    styleFlags_ |= kShaped;
}

void FormWindow::clearShape() {
    styleFlags_ &= ~kShaped;
    // A null region gives the window back its full rectangle. The bitmap stays loaded, but paint
    // no longer draws it once kShaped is off.
    if (window_) SetWindowRgn(window_, nullptr, TRUE);
}

// ----- Place and size --------------------------------------------------------------------------

RECT FormWindow::rect() const { return windowRect(window_); }

FormSize FormWindow::size() const {
    FormSize size;
    if (!window_) return size;
    RECT client = {};
    GetClientRect(window_, &client);
    const RECT r = rect();
    size.clientWidth = client.right - client.left;
    size.clientHeight = client.bottom - client.top;
    size.width = r.right - r.left;
    size.height = r.bottom - r.top;
    return size;
}

void FormWindow::moveTo(int x, int y, int width, int height) {
    if (window_) MoveWindow(window_, x, y, width, height, TRUE);
}

void FormWindow::shake(int times) {
    if (!window_) return;
    const RECT r = rect();
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    // Both moves are measured from the starting rectangle, so the offsets do not add up, and the
    // last move restores the exact place. Each round sleeps 20 ms on the calling thread, so 5
    // rounds hold it for at least 100 ms.
    for (int i = 0; i < times; ++i) {
        MoveWindow(window_, r.left + 2, r.top + 2, width, height, TRUE);
        Sleep(10);
        MoveWindow(window_, r.left - 2, r.top - 2, width, height, TRUE);
        Sleep(10);
    }
    MoveWindow(window_, r.left, r.top, width, height, TRUE);
}

void FormWindow::setSizeLimits(int maxWidth, int maxHeight, int minWidth, int minHeight) {
    // The parameters come maximum first, but the struct lists the minimum first. All four are
    // plain ints, so the compiler does not notice a swap. The window is not resized here.
    limits_ = {true, minWidth, minHeight, maxWidth, maxHeight};
}

bool FormWindow::correctSizeToLimits() {
    if (!limits_.set || correctingSize_ || !window_) return false;
    const RECT r = rect();
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    int newWidth = width;
    int newHeight = height;
    // The minimum is tested first and just one side applies per call. With limits of 200 to 800, a
    // width of 900 becomes 800; with a minimum of 500 above a maximum of 300, a width of 400
    // becomes 500 but 600 becomes 300.
    if (width < limits_.minWidth) newWidth = limits_.minWidth;
    else if (width > limits_.maxWidth) newWidth = limits_.maxWidth;
    if (height < limits_.minHeight) newHeight = limits_.minHeight;
    else if (height > limits_.maxHeight) newHeight = limits_.maxHeight;
    if (newWidth == width && newHeight == height) return false;
    correctingSize_ = true;
    MoveWindow(window_, r.left, r.top, newWidth, newHeight, TRUE);
    correctingSize_ = false;
    return true;
}

// ----- Frame and caption -----------------------------------------------------------------------

void FormWindow::setStyleBit(LONG_PTR bit, bool on) {
    if (!window_) return;
    LONG_PTR style = GetWindowLongPtrW(window_, GWL_STYLE);
    style = on ? (style | bit) : (style & ~bit);
    SetWindowLongPtrW(window_, GWL_STYLE, style);
    // RDW_FRAME has the border and caption repainted along with the client area, since a changed
    // style bit may show only there.
    RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

void FormWindow::setBorderStyle(const std::wstring& style) {
    if (!window_) return;
    LONG_PTR exStyle = GetWindowLongPtrW(window_, GWL_EXSTYLE);
    LONG_PTR windowStyle = GetWindowLongPtrW(window_, GWL_STYLE);
    struct Row {
        const wchar_t* text;
        bool toolWindow;
        bool thickFrame;
        bool dialogFrame;
        bool border;
    };
    // The match is exact and case-sensitive. For example, "sizeabletool" sets WS_EX_TOOLWINDOW,
    // WS_THICKFRAME and WS_BORDER, while "noborder" clears all three.
    static const Row kRows[] = {
        // clang-format off
        {L"standard", false, false, false, true},
        {L"sizeablestandard", false, true, false, true},
        {L"tool", true, false, false, true},
        {L"sizeabletool", true, true, false, true},
        {L"dialog", false, false, true, true},
        {L"noborder", false, false, false, false},
        // clang-format on
    };
    for (const Row& row : kRows) {
        if (style != row.text) continue;
        exStyle = row.toolWindow ? (exStyle | WS_EX_TOOLWINDOW) : (exStyle & ~static_cast<LONG_PTR>(WS_EX_TOOLWINDOW));
        windowStyle =
            row.thickFrame ? (windowStyle | WS_THICKFRAME) : (windowStyle & ~static_cast<LONG_PTR>(WS_THICKFRAME));
        // This bit is only ever added here; the other rows leave it as they find it. WS_DLGFRAME
        // and WS_BORDER together make up WS_CAPTION, so "dialog" also brings a title bar.
        if (row.dialogFrame) windowStyle |= WS_DLGFRAME;
        windowStyle = row.border ? (windowStyle | WS_BORDER) : (windowStyle & ~static_cast<LONG_PTR>(WS_BORDER));
        // Written styles do not change the frame by themselves; SWP_FRAMECHANGED in the
        // SetWindowPos call after the loop makes the system apply them.
        SetWindowLongPtrW(window_, GWL_EXSTYLE, exStyle);
        SetWindowLongPtrW(window_, GWL_STYLE, windowStyle);
        break;
    }
    // Every text, listed or not, ends here, so the window also loses the topmost state.
    SetWindowPos(window_, HWND_NOTOPMOST, 0, 0, 0, 0, kTopmostFlags | SWP_FRAMECHANGED);
}

void FormWindow::setTitleBarHidden(bool hidden) {
    if (!window_) return;
    const LONG_PTR style = GetWindowLongPtrW(window_, GWL_STYLE);
    if (!hidden) {
        SetWindowLongPtrW(window_, GWL_STYLE, style | WS_CAPTION);
        // A move there and back makes the system compute the frame anew.
        const RECT r = rect();
        MoveWindow(window_, r.left - 1, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        MoveWindow(window_, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        return;
    }
    // WS_CAPTION covers two bits, WS_BORDER and WS_DLGFRAME. Either one leads in here, and both
    // are cleared, so the thin border goes with the title bar.
    if (style & WS_CAPTION) {
        SetWindowLongPtrW(window_, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_CAPTION));
        InvalidateRect(window_, nullptr, TRUE);
        UpdateWindow(window_);
    }
}

std::wstring FormWindow::text() const {
    wchar_t buffer[2048] = {};
    // The count includes the closing zero, so a longer caption is cut to 2047 characters. Without
    // a window the text is empty.
    if (window_) GetWindowTextW(window_, buffer, 2048);
    return buffer;
}

void FormWindow::setText(const std::wstring& text) {
    if (window_) SetWindowTextW(window_, text.c_str());
}

// ----- Status bar ------------------------------------------------------------------------------

void FormWindow::showStatusBar() {
    if (!window_) return;
    // A bar already counted as shown is only made visible again; growing the window once more
    // would add the bar's height twice.
    if (statusBarShown_) {
        if (statusBar_) ShowWindow(statusBar_, SW_SHOW);
        return;
    }
    if (!statusBar_) {
        if (!statusBarClassRegistered()) return;
        statusBar_ = CreateWindowExW(0, STATUSCLASSNAMEW, L"", kStatusBarStyle, 0, 0, 0, 0, window_,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStatusBarId)),
                                     GetModuleHandleW(nullptr), nullptr);
        if (!statusBar_) return;
    }
    // Set before the window grows, because the sizing that follows can ask playerArea, which
    // subtracts the bar only when this is true. With a bar 22 high, a client height of 600 grows
    // to 622 and the player keeps 600.
    statusBarShown_ = true;
    growWindow(window_, heightOf(statusBar_));
    // The bar was created with no size or place; on WM_SIZE it fits itself to the bottom of its
    // parent.
    SendMessageW(statusBar_, WM_SIZE, 0, 0);
    ShowWindow(statusBar_, SW_SHOW);
}

void FormWindow::hideStatusBar() {
    if (!statusBarShown_) return;
    // Measured before the bar is destroyed, since the window must shrink by the same height it
    // gained.
    const int height = statusBar_ ? heightOf(statusBar_) : 0;
    if (statusBar_) DestroyWindow(statusBar_);
    statusBar_ = nullptr;
    // Cleared before the window shrinks, so that the sizing gives the player the whole client area.
    statusBarShown_ = false;
    if (window_) growWindow(window_, -height);
}

void FormWindow::setStatusText(const std::wstring& text) {
    // Text set while no bar is shown is dropped, not kept for a later one.
    if (statusBarShown_ && statusBar_) SendMessageW(statusBar_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

RECT FormWindow::playerArea() const {
    RECT client = {};
    if (window_) GetClientRect(window_, &client);
    if (statusBarShown_ && statusBar_) {
        // The bar takes its place from the parent's present size first, so the height measured
        // next is current.
        SendMessageW(statusBar_, WM_SIZE, 0, 0);
        RECT bar = {};
        GetClientRect(statusBar_, &bar);
        client.bottom -= bar.bottom - bar.top;
    }
    return client;
}

// ----- Painting --------------------------------------------------------------------------------

void FormWindow::paint(bool fixedPlayerBackground, uint32_t background, bool ready) {
    util::PaintDc dc(window_);
    if (!dc) return;
    if (fixedPlayerBackground) {
        RECT client = {};
        GetClientRect(window_, &client);
        util::OwnedBrush brush(CreateSolidBrush(static_cast<COLORREF>(background)));
        // Locals are destroyed in reverse order, so the selection ends before the brush is
        // deleted; GDI does not delete an object properly while it is selected.
        util::SelectedObject selected(dc.get(), brush.get());
        Rectangle(dc.get(), client.left, client.top, client.right, client.bottom);
    }
    // The picture is drawn after the fill, so it lies on top of the background.
    if ((styleFlags_ & kShaped) && ready && shapeBitmap_) {
        BITMAP info = {};
        GetObjectW(shapeBitmap_.get(), sizeof info, &info);
        util::MemoryDc memory(CreateCompatibleDC(dc.get()));
        util::SelectedObject selected(memory.get(), shapeBitmap_.get());
        // Copied at its own size from the client area's top left corner, without scaling;
        // GetObjectW above supplies the width and height.
        BitBlt(dc.get(), 0, 0, info.bmWidth, info.bmHeight, memory.get(), 0, 0, SRCCOPY);
    }
}

bool registerFormWindowClass(HINSTANCE instance) {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = formWindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(VYN_ICON_APPLICATION));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour stands in for a brush as its index plus one, so that index 0 is not mistaken
    // for no brush: COLOR_WINDOW is 5 and is passed as 6.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszMenuName = MAKEINTRESOURCEW(VYN_MENU_NONE);
    windowClass.lpszClassName = kFormWindowClass;
    return RegisterClassExW(&windowClass) != 0;
}

}  // namespace vyn::forms
