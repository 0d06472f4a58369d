// The operations that modules, extension libraries and the script bridge call on a form.
#include <cwchar>
#include <vector>

#include "bridge/movie_delivery.h"
#include "forms/form.h"
#include "forms/form_layout.h"
#include "forms/form_events.h"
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
void Form::setVariable(const std::wstring& n, const std::wstring& value) {
    player::setVariable(player_, n.c_str(), value.c_str());
}
bool Form::setScaleMode(int mode) { return SUCCEEDED(player::putScaleMode(player_, mode)); }
bool Form::setAlignMode(int mode) { return SUCCEEDED(player::putAlignMode(player_, mode)); }
bool Form::loadMovie(int layer, const std::wstring& url) {
    return SUCCEEDED(player::loadMovie(player_, layer, url.c_str()));
}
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
int Form::getWidth() {
    const RECT r = windowRect(window_);
    return r.right - r.left;
}
int Form::getHeight() {
    const RECT r = windowRect(window_);
    return r.bottom - r.top;
}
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

// ----- Events -----------------------------------------------------------------------------------

void Form::deliverEvent(const EventCalls& calls) {
    bridge::deliverToMovie(*this, calls.handler.function, calls.handler.argumentText, calls.handler.delimiter);
    bridge::deliverToMovie(*this, calls.record.function, calls.record.argumentText, calls.record.delimiter);
}

FormSize Form::currentSize() const {
    FormSize size;
    if (!window_) return size;
    RECT client = {};
    GetClientRect(window_, &client);
    const RECT r = windowRect(window_);
    size.clientWidth = client.right - client.left;
    size.clientHeight = client.bottom - client.top;
    size.width = r.right - r.left;
    size.height = r.bottom - r.top;
    return size;
}

void Form::raiseFormChangeFocus(bool gained) { deliverEvent(formChangeFocusEventCalls(name, gained)); }
void Form::raiseAppChangeFocus(bool active) { deliverEvent(appChangeFocusEventCalls(active)); }
void Form::raiseAppExit() { deliverEvent(appExitEventCalls()); }
void Form::raiseFormClose() { deliverEvent(formCloseEventCalls()); }
void Form::raiseFormMaximize() { deliverEvent(sizeEventCalls(SizeEvent::Maximize, name, currentSize())); }
void Form::raiseFormResize() { deliverEvent(sizeEventCalls(SizeEvent::Resize, name, currentSize())); }
void Form::raiseAppMinimize() { deliverEvent(appMinimizeEventCalls()); }
void Form::raiseAppRestore() { deliverEvent(appRestoreEventCalls()); }
void Form::raiseEdgeHit(Edge edge) { deliverEvent(edgeHitEventCalls(edge)); }

void Form::raiseFormMinimize() {
    deliverEvent(sizeEventCalls(SizeEvent::Minimize, name, currentSize()));
    if (isMainForm()) raiseAppMinimize();
}

void Form::raiseFormRestore() {
    deliverEvent(sizeEventCalls(SizeEvent::Restore, name, currentSize()));
    if (isMainForm()) raiseAppRestore();
}

void Form::raiseFormReposition() {
    const RECT r = windowRect(window_);
    deliverEvent(repositionEventCalls(name, r.left, r.top));
}

// ----- Window state ------------------------------------------------------------------------------

void Form::maximize() {
    if (window_) ShowWindow(window_, SW_MAXIMIZE);
    raiseFormMaximize();
}

void Form::minimize() {
    if (window_) ShowWindow(window_, SW_SHOWMINIMIZED);
    raiseFormMinimize();
}

void Form::restore() {
    if (window_) ShowWindow(window_, SW_RESTORE);
    raiseFormRestore();
}

void Form::setSizeLimits(const std::wstring& maxWidth, const std::wstring& maxHeight, const std::wstring& minWidth,
                         const std::wstring& minHeight) {
    maxWidth_ = readNumber(maxWidth);
    maxHeight_ = readNumber(maxHeight);
    minWidth_ = readNumber(minWidth);
    minHeight_ = readNumber(minHeight);
    sizeLimitsSet_ = true;
}

void Form::setTitleBarHidden(const std::wstring& hidden) {
    if (!window_) return;
    const LONG_PTR style = GetWindowLongPtrW(window_, GWL_STYLE);
    if (hidden == L"false") {
        SetWindowLongPtrW(window_, GWL_STYLE, style | WS_CAPTION);
        // A move there and back makes the system compute the frame anew.
        const RECT r = windowRect(window_);
        MoveWindow(window_, r.left - 1, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        MoveWindow(window_, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        return;
    }
    if (style & WS_CAPTION) {
        SetWindowLongPtrW(window_, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_CAPTION));
        InvalidateRect(window_, nullptr, TRUE);
        UpdateWindow(window_);
    }
}

void Form::shake(const std::wstring& count) {
    if (!window_) return;
    const RECT r = windowRect(window_);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    const int times = readNumber(count);
    for (int i = 0; i < times; ++i) {
        MoveWindow(window_, r.left + 2, r.top + 2, width, height, TRUE);
        Sleep(10);
        MoveWindow(window_, r.left - 2, r.top - 2, width, height, TRUE);
        Sleep(10);
    }
    MoveWindow(window_, r.left, r.top, width, height, TRUE);
}

std::wstring Form::showModal() {
    FormHost* host = services_.host;
    if (host) host->clearModalResult();
    show();
    std::vector<HWND> others;
    if (host) {
        for (HWND other : host->formWindows())
            if (other && other != window_) others.push_back(other);
    }
    for (HWND other : others) EnableWindow(other, FALSE);
    // The form's movie ends the loop by closing the form, which hides its window. A quit message
    // ends it too and is put back for the application's own loop.
    MSG message;
    while (window_ && IsWindowVisible(window_)) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        if (got < 0) break;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    for (HWND other : others)
        if (IsWindow(other)) EnableWindow(other, TRUE);
    return host ? host->modalResult() : std::wstring();
}

void Form::beginWindowDrag() {
    windowDragEnabled_ = true;
    dragArmed_ = true;
    if (transparent && player_) SetCapture(player_);
}

void Form::endWindowDrag() {
    windowDragEnabled_ = false;
    dragArmed_ = false;
}

void Form::setBorderStyle(const std::wstring& style) {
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
    static const Row kRows[] = {
        // clang-format off
        {L"standard", false, false, false, true},  {L"sizeablestandard", false, true, false, true},
        {L"tool", true, false, false, true},       {L"sizeabletool", true, true, false, true},
        {L"dialog", false, false, true, true},     {L"noborder", false, false, false, false},
        // clang-format on
    };
    for (const Row& row : kRows) {
        if (style != row.text) continue;
        exStyle = row.toolWindow ? (exStyle | WS_EX_TOOLWINDOW) : (exStyle & ~static_cast<LONG_PTR>(WS_EX_TOOLWINDOW));
        windowStyle =
            row.thickFrame ? (windowStyle | WS_THICKFRAME) : (windowStyle & ~static_cast<LONG_PTR>(WS_THICKFRAME));
        if (row.dialogFrame) windowStyle |= WS_DLGFRAME;
        windowStyle = row.border ? (windowStyle | WS_BORDER) : (windowStyle & ~static_cast<LONG_PTR>(WS_BORDER));
        SetWindowLongPtrW(window_, GWL_EXSTYLE, exStyle);
        SetWindowLongPtrW(window_, GWL_STYLE, windowStyle);
        break;
    }
    // Every text, listed or not, ends here, so the window also loses the topmost state.
    SetWindowPos(window_, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// ----- Menus, the tray and the context menu ------------------------------------------------------
// These belong to the application's menus and tray icon, which are not part of the runtime yet:
// until they are, the operations keep their places in the table and do nothing.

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
