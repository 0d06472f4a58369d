// The operations that modules, extension libraries and the script bridge call on a form.
#include <cwchar>
#include <vector>

#include "bridge/movie_delivery.h"
#include "forms/form.h"
#include "forms/form_layout.h"
#include "player/player_kit.h"

namespace vyn::forms {

namespace {

int readNumber(const std::wstring& text) { return static_cast<int>(std::wcstol(text.c_str(), nullptr, 10)); }

RECT windowRect(HWND window) {
    RECT r = {};
    if (window) GetWindowRect(window, &r);
    return r;
}

void switchStyleBit(HWND window, LONG_PTR bit, bool on) {
    if (!window) return;
    LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    style = on ? (style | bit) : (style & ~bit);
    SetWindowLongPtrW(window, GWL_STYLE, style);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

}  // namespace

// ----- Identity --------------------------------------------------------------------------------

bool Form::isTopmost() { return (styleFlags_ & kTopmost) != 0; }

// ----- Calls into the movie --------------------------------------------------------------------

void Form::callMovieFunction(const std::wstring& functionName, const std::wstring& argumentText,
                             const std::wstring& delimiter) {
    bridge::callMovieFunction(*this, functionName, argumentText, delimiter);
}

void Form::callMovieFunction2(const std::wstring& functionName, const std::wstring& argumentText,
                              const std::wstring& delimiter) {
    callMovieFunction(functionName, argumentText, delimiter);
}

bool Form::sendInvokeText(const std::wstring& invokeText) {
    if (!player_) return true;
    wchar_t reply[1024] = {};
    DWORD length = 1023;
    player::callFunction(player_, invokeText.c_str(), reply, &length);
    return true;
}

bool Form::setCallVariable(const std::wstring& functionName, const std::wstring& joinedArguments) {
    if (!player_) return true;
    const std::wstring value = functionName + L"!}}v{}!" + joinedArguments;
    return SUCCEEDED(player::setVariable(player_, L"vyn.__callFunction", value.c_str()));
}

// ----- Player ----------------------------------------------------------------------------------

void Form::gotoFrame(const std::wstring& frame) { player::gotoFrame(player_, readNumber(frame)); }
void Form::gotoLabel(const std::wstring& label) { player::tGotoLabel(player_, L"/", label.c_str()); }
void Form::setBaseURL(const std::wstring& url) { player::putBase(player_, url.c_str()); }
void Form::setBGColor(const std::wstring& colour) { player::putBGColor(player_, colour.c_str()); }
void Form::setVariable(const std::wstring& n, const std::wstring& value) { player::setVariable(player_, n.c_str(), value.c_str()); }
bool Form::setScaleMode(int mode) { return SUCCEEDED(player::putScaleMode(player_, mode)); }
bool Form::setAlignMode(int mode) { return SUCCEEDED(player::putAlignMode(player_, mode)); }
bool Form::loadMovie(int layer, const std::wstring& url) { return SUCCEEDED(player::loadMovie(player_, layer, url.c_str())); }
bool Form::setBase(const std::wstring& url) { return SUCCEEDED(player::putBase(player_, url.c_str())); }

bool Form::setVariableChecked(const std::wstring& n, const std::wstring& value) {
    return SUCCEEDED(player::setVariable(player_, n.c_str(), value.c_str()));
}

std::wstring Form::getVariable(const std::wstring& n) {
    DWORD length = 0;
    if (FAILED(player::getVariable(player_, n.c_str(), nullptr, &length)) || length == 0) return std::wstring();
    std::vector<wchar_t> buffer(length, L'\0');
    if (FAILED(player::getVariable(player_, n.c_str(), buffer.data(), &length))) return std::wstring();
    return std::wstring(buffer.data());
}

// ----- Window ----------------------------------------------------------------------------------

void Form::hide() {
    if (window_) ShowWindow(window_, SW_HIDE);
    if (player_) ShowWindow(player_, SW_HIDE);
}

void Form::show() {
    if (window_) ShowWindow(window_, SW_SHOW);
    if (player_) ShowWindow(player_, SW_SHOW);
    if (transparent && player_) InvalidateRect(player_, nullptr, TRUE);
}

void Form::focus() {
    if (window_) SetFocus(window_);
}

int Form::getAlpha() {
    if (transparent) {
        int alpha = 0;
        player::getAlpha(player_, &alpha);
        return alpha;
    }
    return appliedAlpha_.load();
}

void Form::setAlpha(const std::wstring& alpha) { applyAlpha(readNumber(alpha)); }

void Form::setTitle(const std::wstring& text) {
    if (window_) SetWindowTextW(window_, text.c_str());
}
void Form::setTitle2(const std::wstring& text) { setTitle(text); }

std::wstring Form::getTitle() {
    wchar_t buffer[2048] = {};
    if (window_) GetWindowTextW(window_, buffer, 2048);
    return buffer;
}

bool Form::isVisible() { return window_ && IsWindowVisible(window_); }

void Form::setVisible(const std::wstring& visible) {
    if (visible == L"false") hide();
    else show();
}

void Form::moveTo(int x, int y, int width, int height) {
    if (window_) MoveWindow(window_, x, y, width, height, TRUE);
}

int Form::getX() { return windowRect(window_).left; }
int Form::getY() { return windowRect(window_).top; }
int Form::getWidth() { const RECT r = windowRect(window_); return r.right - r.left; }
int Form::getHeight() { const RECT r = windowRect(window_); return r.bottom - r.top; }
void Form::setX(const std::wstring& x) { moveTo(readNumber(x), getY(), getWidth(), getHeight()); }
void Form::setY(const std::wstring& y) { moveTo(getX(), readNumber(y), getWidth(), getHeight()); }
void Form::setWidth(const std::wstring& width) { moveTo(getX(), getY(), readNumber(width), getHeight()); }
void Form::setHeight(const std::wstring& height) { moveTo(getX(), getY(), getWidth(), readNumber(height)); }

std::wstring Form::getWindowState() {
    const LONG_PTR style = window_ ? GetWindowLongPtrW(window_, GWL_STYLE) : 0;
    if (style & WS_MAXIMIZE) return L"max";
    if (style & WS_MINIMIZE) return L"min";
    return L"nor";
}

void Form::setMaximizeButton(bool enabled) { switchStyleBit(window_, WS_MAXIMIZEBOX, enabled); }
void Form::setMinimizeButton(bool enabled) { switchStyleBit(window_, WS_MINIMIZEBOX, enabled); }
void Form::setSystemMenu(bool enabled) { switchStyleBit(window_, WS_SYSMENU, enabled); }

// ----- Switches that are only recorded -----------------------------------------------------------

void Form::enableExitHandler() { exitHandlerEnabled_ = true; }
void Form::setMainMenuMode(const std::wstring& mode) { mainMenuMode = mode; }
void Form::setExitOnMouseMove(bool exits) { exitOnMouseMove_ = exits; }
void Form::setExitOnKey(bool exits) { exitOnKey_ = exits; }

void Form::setMouseMode(const std::wstring& mode) {
    if (mode == L"send") mouseMode_ = 0;
    else if (mode == L"drag") mouseMode_ = 1;
    else if (mode == L"ignore") mouseMode_ = 2;
}

// Places in the table of operations that have no effect.
void Form::reserved25(const std::wstring&) {}
void Form::reserved26(const std::wstring&) {}
bool Form::reserved39() { return false; }
void Form::reserved57(const std::wstring&) {}
void Form::reserved59(const std::wstring&) {}
void Form::reserved60(const std::wstring&) {}

// ----- Not built yet ---------------------------------------------------------------------------
// Shaping, size limits, file drop, the status bar, window drag, the title-bar and border
// switches, shaking, modal display, the state operations that raise form events, menus, the tray
// and the context menu arrive with the form-events, shaping, menu and tray work. Until then these
// operations do nothing.

void Form::setShapeFromFileAt(const std::wstring&, int, int) {}
void Form::setShapeFromFile(const std::wstring&) {}
void Form::clearShape() {}
void Form::setSizeLimits(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&) {}
void Form::disableFileDrop() {}
void Form::enableFileDrop() {}
void Form::setTitleBarHidden(const std::wstring&) {}
void Form::maximize() {}
void Form::minimize() {}
void Form::restore() {}
void Form::setStatusText(const std::wstring&) {}
void Form::shake(const std::wstring&) {}
std::wstring Form::showModal() { return std::wstring(); }
void Form::showStatusBar() {}
void Form::beginWindowDrag() {}
void Form::endWindowDrag() {}
void Form::hideStatusBar() {}
void Form::setBorderStyle(const std::wstring&) {}
void Form::addMenuSeparator(const std::wstring&) {}
void Form::addMenu(const std::wstring&) {}
void Form::addMenuItem(const std::wstring&, const std::wstring&) {}
void Form::setMenuItemChecked(const std::wstring&, const std::wstring&, bool) {}
void Form::setMenuItemEnabled(const std::wstring&, const std::wstring&, bool) {}
void Form::setMenuItemVisible(const std::wstring&, const std::wstring&, bool) {}
void Form::removeMenu(const std::wstring&) {}
void Form::removeMenuItem(const std::wstring&, const std::wstring&) {}
void Form::hideTrayIcon() {}
void Form::addTrayMenuSeparator() {}
void Form::addTrayMenuItem(const std::wstring&) {}
void Form::setTrayMenuItemChecked(const std::wstring&, bool) {}
void Form::setTrayMenuItemEnabled(const std::wstring&, bool) {}
void Form::setTrayMenuItemVisible(const std::wstring&, bool) {}
void Form::removeTrayMenuItem(const std::wstring&) {}
void Form::setTrayIcon(const std::wstring&) {}
void Form::showTrayBalloon(const std::wstring&, const std::wstring&, const std::wstring&, int, const std::wstring&) {}
void Form::showTrayIcon() {}
void Form::setTrayMenuMode(const std::wstring&) {}
void Form::setTrayTooltip(const std::wstring&) {}
void Form::disableContextMenu() {}
void Form::enableContextMenu() {}
void Form::addContextMenuSeparator() {}
void Form::addContextMenuItem(const std::wstring&) {}
void Form::setContextMenuItemChecked(const std::wstring&, bool) {}
void Form::setContextMenuItemEnabled(const std::wstring&, bool) {}
void Form::setContextMenuItemVisible(const std::wstring&, bool) {}
void Form::removeContextMenuItem(const std::wstring&) {}
void Form::setContextMenuMode(const std::wstring&) {}
std::wstring Form::getApplicationMenuTextA() { return std::wstring(); }
void Form::setApplicationMenuTextA(const std::wstring&) {}
std::wstring Form::getApplicationMenuTextB() { return std::wstring(); }
void Form::setApplicationMenuTextB(const std::wstring&) {}

}  // namespace vyn::forms
