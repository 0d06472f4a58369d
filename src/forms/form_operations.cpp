// The operations that modules, extension libraries and the script bridge call on a form, in the
// order of the form interface.
#include <cwchar>
#include <vector>

#include "bridge/movie_delivery.h"
#include "forms/form.h"
#include "forms/form_layout.h"

namespace vyn::forms {

namespace {

// wcstol skips leading blanks and stops at the first character that is not a digit: "12px" gives
// 12, and "abc" or an empty text gives 0. Callers cannot tell a bad number from a real zero.
int readNumber(const std::wstring& text) { return static_cast<int>(std::wcstol(text.c_str(), nullptr, 10)); }

}  // namespace

int Form::getId() { return id_; }
HWND Form::getWindow() { return window_.handle(); }
HINSTANCE Form::getInstance() { return instance_; }
HWND Form::getPlayerWindow() { return player_.inputWindow(); }
// kTopmost is the form's own option bit (0x20), not the system's WS_EX_TOPMOST.
bool Form::isTopmost() { return window_.hasStyle(kTopmost); }
// The pointer leads into title_, so it holds only while that string is unchanged and the form
// exists. A caller that needs the text longer must copy it.
const wchar_t* Form::getDefinedTitle() { return title_.c_str(); }

void Form::setShapeFromFileAt(const std::wstring& path, int x, int y) { window_.setShapeFromFile(path, x, y); }

// ----- Calls into the movie --------------------------------------------------------------------

void Form::callMovieFunction(const std::wstring& functionName, const std::wstring& argumentText,
                             const std::wstring& delimiter) {
    // The qualifier is needed: without it the name would resolve to this member function, which
    // takes no form.
    bridge::callMovieFunction(*this, functionName, argumentText, delimiter);
}

void Form::callMovieFunction2(const std::wstring& functionName, const std::wstring& argumentText,
                              const std::wstring& delimiter) {
    // The second entry goes through the first, so the two positions of the table behave alike.
    callMovieFunction(functionName, argumentText, delimiter);
}

void Form::setSizeLimits(const std::wstring& maxWidth, const std::wstring& maxHeight, const std::wstring& minWidth,
                         const std::wstring& minHeight) {
    // The maxima come before the minima. All four are plain texts, so the compiler will not notice
    // a swapped pair.
    window_.setSizeLimits(readNumber(maxWidth), readNumber(maxHeight), readNumber(minWidth), readNumber(minHeight));
}

void Form::disableFileDrop() {
    if (window_) DragAcceptFiles(window_.handle(), FALSE);
}

void Form::enableFileDrop() {
    // Without a window nothing happens, and the wish is not remembered here for a window made
    // later.
    if (window_) DragAcceptFiles(window_.handle(), TRUE);
}

void Form::gotoFrame(const std::wstring& frame) { player_.gotoFrame(readNumber(frame)); }
void Form::gotoLabel(const std::wstring& label) { player_.gotoLabel(label); }

void Form::hide() {
    if (window_) ShowWindow(window_.handle(), SW_HIDE);
    // A pop-up player window would stay on the screen when the form's window is hidden, as only
    // child windows vanish with their parent. It therefore gets a call of its own.
    if (HWND player = player_.window()) ShowWindow(player, SW_HIDE);
}

void Form::clearShape() { window_.clearShape(); }
// Only the exact text "false" brings the title bar back; "False", "0" and an empty text all hide
// it.
void Form::setTitleBarHidden(const std::wstring& hidden) { window_.setTitleBarHidden(hidden != L"false"); }

void Form::maximize() {
    if (window_) ShowWindow(window_.handle(), SW_MAXIMIZE);
    // The event is raised after the window has changed, and also when there is no window.
    raiseFormMaximize();
}

void Form::minimize() {
    // SW_SHOWMINIMIZED keeps the form the active window, where SW_MINIMIZE would activate the next
    // one.
    if (window_) ShowWindow(window_.handle(), SW_SHOWMINIMIZED);
    raiseFormMinimize();
}

void Form::restore() {
    if (window_) ShowWindow(window_.handle(), SW_RESTORE);
    raiseFormRestore();
}

void Form::focus() {
    if (window_) SetFocus(window_.handle());
}

void Form::setStatusText(const std::wstring& text) { window_.setStatusText(text); }
void Form::shake(const std::wstring& count) { window_.shake(readNumber(count)); }

void Form::show() {
    if (window_) ShowWindow(window_.handle(), SW_SHOW);
    if (HWND player = player_.window()) {
        ShowWindow(player, SW_SHOW);
        // Marks the whole transparent player window for repainting, background included. The
        // painting itself follows later, from the message loop.
        if (transparent) InvalidateRect(player, nullptr, TRUE);
    }
}

// Places in the table of operations that have no effect.
void Form::reserved25(const std::wstring&) {}
void Form::reserved26(const std::wstring&) {}

void Form::setShapeFromFile(const std::wstring& path) { setShapeFromFileAt(path, 0, 0); }

// Shows the form, disables the other forms and runs a message loop of its own until the form's
// window is hidden or gone. The caller waits here all that time, while timers, painting and the
// movie go on through the dispatched messages.
std::wstring Form::showModal() {
    // Cleared before the form appears, so that the result read at the end cannot be left over from
    // an earlier modal form.
    host().clearModalResult();
    show();
    std::vector<HWND> others;
    // The handles are copied first so that the same windows are enabled again at the end, even if
    // forms come and go during the loop. A form opened meanwhile is not in the list and stays
    // usable.
    for (HWND other : host().formWindows())
        if (other && other != window_.handle()) others.push_back(other);
    for (HWND other : others) EnableWindow(other, FALSE);
    // The form's movie ends the loop by closing the form, which hides its window. A quit message
    // ends it too and is put back for the application's own loop.
    MSG message;
    // Tested again after each message, because a dispatched message may hide or destroy the
    // window. Hiding is enough to end the loop, so hide() or setVisible("false") does it too;
    // minimizing does not, as a minimized window still counts as visible. With no window the loop
    // is skipped.
    while (window_ && IsWindowVisible(window_.handle())) {
        // The null window handle takes the messages of every window of this thread; a filter on
        // this form would starve the others and miss the quit message.
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        // GetMessageW returns -1 on failure and leaves no message to dispatch, so a plain test for
        // non-zero would not do.
        if (got < 0) break;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // Each way out of the loop leads here; otherwise the other forms would stay deaf to input. A
    // handle is tested first because its window may have been destroyed in the meantime.
    for (HWND other : others)
        if (IsWindow(other)) EnableWindow(other, TRUE);
    return host().modalResult();
}

void Form::showStatusBar() { window_.showStatusBar(); }

void Form::beginWindowDrag() {
    // Nothing moves yet: these switches only tell the window procedures that a drag may start.
    input_.windowDragEnabled = true;
    input_.dragArmed = true;
    // With the capture, the player window keeps getting mouse messages when the cursor outruns it.
    if (transparent && player_.window()) SetCapture(player_.window());
}

void Form::endWindowDrag() {
    input_.windowDragEnabled = false;
    input_.dragArmed = false;
}

void Form::hideStatusBar() { window_.hideStatusBar(); }

// A transparent form is drawn by its player window, so the value comes from there; other forms
// report what was applied to their own window.
int Form::getAlpha() { return transparent ? player_.alpha() : window_.appliedAlpha(); }
void Form::setAlpha(const std::wstring& alpha) { applyAlpha(readNumber(alpha)); }
void Form::setBaseURL(const std::wstring& url) { player_.setBase(url); }
void Form::setBGColor(const std::wstring& colour) { player_.setBGColor(colour); }

int Form::getHeight() {
    const RECT r = window_.rect();
    // A RECT's bottom edge lies just outside it, so the plain difference is the height: top 100
    // and bottom 400 give 300.
    return r.bottom - r.top;
}

// moveTo takes the whole rectangle, so the three other values are read back and passed on
// unchanged. A form at 10, 20 sized 400 by 300 that gets "500" is moved to 10, 20 with 400 by 500.
// The setters for width, x and y work the same way.
void Form::setHeight(const std::wstring& height) { window_.moveTo(getX(), getY(), getWidth(), readNumber(height)); }
bool Form::reserved39() { return false; }
void Form::setTitle(const std::wstring& text) { window_.setText(text); }
void Form::setTitle2(const std::wstring& text) { setTitle(text); }
std::wstring Form::getTitle() { return window_.text(); }
bool Form::isVisible() { return window_ && IsWindowVisible(window_.handle()); }

void Form::setVisible(const std::wstring& visible) {
    // Only the exact text "false" hides the form; any other text, even an empty one, shows it.
    if (visible == L"false") hide();
    else show();
}

int Form::getWidth() {
    const RECT r = window_.rect();
    return r.right - r.left;
}

void Form::setWidth(const std::wstring& width) { window_.moveTo(getX(), getY(), readNumber(width), getHeight()); }

std::wstring Form::getWindowState() {
    // Without a window the style counts as 0, which reads as "nor". The maximized bit is tested
    // first and so wins over the minimized one.
    const LONG_PTR style = window_ ? GetWindowLongPtrW(window_.handle(), GWL_STYLE) : 0;
    if (style & WS_MAXIMIZE) return L"max";
    if (style & WS_MINIMIZE) return L"min";
    return L"nor";
}

int Form::getX() { return window_.rect().left; }
void Form::setX(const std::wstring& x) { window_.moveTo(readNumber(x), getY(), getWidth(), getHeight()); }
int Form::getY() { return window_.rect().top; }
void Form::setY(const std::wstring& y) { window_.moveTo(getX(), readNumber(y), getWidth(), getHeight()); }
// This takes the system's style bit WS_MAXIMIZEBOX, not the form's option bit kMaximizeBox, which
// has another value. The same goes for the two setters below.
void Form::setMaximizeButton(bool enabled) { window_.setStyleBit(WS_MAXIMIZEBOX, enabled); }
void Form::setMinimizeButton(bool enabled) { window_.setStyleBit(WS_MINIMIZEBOX, enabled); }
void Form::setSystemMenu(bool enabled) { window_.setStyleBit(WS_SYSMENU, enabled); }
// close: form.cpp
void Form::setBorderStyle(const std::wstring& style) { window_.setBorderStyle(style); }
void Form::reserved57(const std::wstring&) {}

void Form::setMouseMode(const std::wstring& mode) {
    // The comparison is exact, and an unknown word leaves the mode as it was. These numbers are
    // not those of ButtonMode: drag is 1 and ignore is 2 here, the reverse of that enumeration, so
    // the value must not be passed to buttonMode().
    if (mode == L"send") input_.mouseMode = 0;
    else if (mode == L"drag") input_.mouseMode = 1;
    else if (mode == L"ignore") input_.mouseMode = 2;
}

void Form::reserved59(const std::wstring&) {}
void Form::reserved60(const std::wstring&) {}
void Form::setVariable(const std::wstring& n, const std::wstring& value) { player_.setVariable(n, value); }
bool Form::setScaleMode(int mode) { return player_.setScaleMode(mode); }
bool Form::setAlignMode(int mode) { return player_.setAlignMode(mode); }
std::wstring Form::getVariable(const std::wstring& n) { return player_.getVariable(n); }
bool Form::loadMovie(int layer, const std::wstring& url) { return player_.loadMovie(layer, url); }
bool Form::setBase(const std::wstring& url) { return player_.setBase(url); }
// The same player call as setVariable, except that the caller gets its result.
bool Form::setVariableChecked(const std::wstring& n, const std::wstring& value) { return player_.setVariable(n, value); }
// One way only: the form interface has no operation that switches this off again.
void Form::enableExitHandler() { input_.exitHandlerEnabled = true; }

// ----- The menu bar -------------------------------------------------------------------------------

void Form::addMenuSeparator(const std::wstring& menu) { menus_.addMenuSeparator(window_.handle(), menu); }
void Form::addMenu(const std::wstring& menu) { menus_.addMenu(window_.handle(), menu); }
// An entry is addressed by two texts, the menu first and then the item. The window handle goes
// along with each call because a menu bar belongs to a window.
void Form::addMenuItem(const std::wstring& menu, const std::wstring& item) {
    menus_.addMenuItem(window_.handle(), menu, item);
}
void Form::setMenuItemChecked(const std::wstring& menu, const std::wstring& item, bool checked) {
    menus_.setItemChecked(window_.handle(), menu, item, checked);
}
void Form::setMenuItemEnabled(const std::wstring& menu, const std::wstring& item, bool enabled) {
    menus_.setItemEnabled(window_.handle(), menu, item, enabled);
}
void Form::setMenuItemVisible(const std::wstring& menu, const std::wstring& item, bool visible) {
    menus_.setItemVisible(window_.handle(), menu, item, visible);
}
void Form::removeMenu(const std::wstring& menu) { menus_.removeMenu(window_.handle(), menu); }
void Form::removeMenuItem(const std::wstring& menu, const std::wstring& item) {
    menus_.removeItem(window_.handle(), menu, item);
}
// The mode is stored unchecked in a public field of the interface, so extension libraries can also
// read or set it without this call.
void Form::setMainMenuMode(const std::wstring& mode) { mainMenuMode = mode; }

// ----- The application's tray icon and its menu ----------------------------------------------------

void Form::hideTrayIcon() { host().hideTrayIcon(); }
void Form::addTrayMenuSeparator() {
    // The tray menu belongs to the application, so a change made through one form holds for all of
    // them. While the host has no application menus, the request is dropped without a sign to the
    // caller; the other tray and context menu operations do the same.
    if (ApplicationMenus* menus = host().applicationMenus()) menus->addSeparator(MenuKind::Tray);
}
void Form::addTrayMenuItem(const std::wstring& item) {
    if (ApplicationMenus* menus = host().applicationMenus()) menus->addItem(MenuKind::Tray, item);
}
void Form::setTrayMenuItemChecked(const std::wstring& item, bool checked) {
    if (ApplicationMenus* menus = host().applicationMenus()) menus->setItemChecked(MenuKind::Tray, item, checked);
}
void Form::setTrayMenuItemEnabled(const std::wstring& item, bool enabled) {
    if (ApplicationMenus* menus = host().applicationMenus()) menus->setItemEnabled(MenuKind::Tray, item, enabled);
}
void Form::setTrayMenuItemVisible(const std::wstring& item, bool visible) {
    if (ApplicationMenus* menus = host().applicationMenus()) menus->setItemVisible(MenuKind::Tray, item, visible);
}
void Form::removeTrayMenuItem(const std::wstring& item) {
    if (ApplicationMenus* menus = host().applicationMenus()) menus->removeItem(MenuKind::Tray, item);
}
void Form::setTrayIcon(const std::wstring& iconPath) { host().setTrayIconFile(iconPath); }
void Form::showTrayBalloon(const std::wstring& title, const std::wstring& text, const std::wstring& iconKind,
                           int timeoutMs, const std::wstring& callbackName) {
    host().showTrayBalloon(title, text, iconKind, timeoutMs, callbackName);
}
void Form::showTrayIcon() { host().showTrayIcon(); }
// Unlike the entries, which the application holds, the mode is kept in this form's own menus_ and
// needs no null test.
void Form::setTrayMenuMode(const std::wstring& mode) { menus_.trayMenuMode = mode; }
void Form::setTrayTooltip(const std::wstring& tip) { host().setTrayTip(tip); }

// ----- The application's context menu --------------------------------------------------------------

void Form::disableContextMenu() {
    // Switches the menu as a whole; setContextMenuItemEnabled deals with a single entry.
    if (ApplicationMenus* menus = host().applicationMenus()) menus->setContextMenuEnabled(false);
}
void Form::enableContextMenu() {
    if (ApplicationMenus* menus = host().applicationMenus()) menus->setContextMenuEnabled(true);
}
void Form::addContextMenuSeparator() {
    if (ApplicationMenus* menus = host().applicationMenus()) menus->addSeparator(MenuKind::Context);
}
void Form::addContextMenuItem(const std::wstring& item) {
    if (ApplicationMenus* menus = host().applicationMenus()) menus->addItem(MenuKind::Context, item);
}
void Form::setContextMenuItemChecked(const std::wstring& item, bool checked) {
    if (ApplicationMenus* menus = host().applicationMenus()) menus->setItemChecked(MenuKind::Context, item, checked);
}
void Form::setContextMenuItemEnabled(const std::wstring& item, bool enabled) {
    if (ApplicationMenus* menus = host().applicationMenus()) menus->setItemEnabled(MenuKind::Context, item, enabled);
}
void Form::setContextMenuItemVisible(const std::wstring& item, bool visible) {
    if (ApplicationMenus* menus = host().applicationMenus()) menus->setItemVisible(MenuKind::Context, item, visible);
}
void Form::removeContextMenuItem(const std::wstring& item) {
    if (ApplicationMenus* menus = host().applicationMenus()) menus->removeItem(MenuKind::Context, item);
}
void Form::setContextMenuMode(const std::wstring& mode) { menus_.contextMenuMode = mode; }

// The two texts are kept for extensions; nothing in the runtime reads them.
std::wstring Form::getApplicationMenuTextA() {
    ApplicationMenus* menus = host().applicationMenus();
    // An empty text may mean that none was set or that there are no application menus.
    return menus ? menus->textA : std::wstring();
}
void Form::setApplicationMenuTextA(const std::wstring& text) {
    if (ApplicationMenus* menus = host().applicationMenus()) menus->textA = text;
}
std::wstring Form::getApplicationMenuTextB() {
    ApplicationMenus* menus = host().applicationMenus();
    return menus ? menus->textB : std::wstring();
}
void Form::setApplicationMenuTextB(const std::wstring& text) {
    if (ApplicationMenus* menus = host().applicationMenus()) menus->textB = text;
}

// ----- The exit switches of a screen saver -----------------------------------------------------

void Form::setExitOnMouseMove(bool exits) { input_.exitOnMouseMove = exits; }
// Only the switch changes here; the window procedures act on it when a key arrives.
void Form::setExitOnKey(bool exits) { input_.exitOnKey = exits; }

// ----- The two senders into the movie ------------------------------------------------------------

bool Form::sendInvokeText(const std::wstring& invokeText) { return player_.sendInvokeText(invokeText); }
// The arguments arrive already joined and go on as they are, so no delimiter is passed, unlike in
// callMovieFunction.
bool Form::setCallVariable(const std::wstring& functionName, const std::wstring& joinedArguments) {
    return player_.setCallVariable(functionName, joinedArguments);
}

}  // namespace vyn::forms
