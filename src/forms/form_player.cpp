/*
 * Keeps a form's player from creation to teardown and passes the form's requests to it as kit
 * calls. create must come before attachInput, which picks the window that gets the mouse and keys,
 * enters it in the shared window-to-form map and puts playerWindowProcedure in front of its own
 * procedure. That map is how a bare window handle leads back to its form. Teardown can start on
 * either side: detach and destroy end the player from here, while inputWindowDestroyed forgets
 * handles that the system has already ended.
 */
#include "forms/form_player.h"

#include <vector>

#include "bridge/protocol.h"
#include "forms/form.h"
#include "forms/movie_loader.h"
#include "forms/movie_rules.h"
#include "forms/window_form_map.h"
#include "player/player_kit.h"

namespace vyn::forms {

std::map<HWND, Form*>& windowFormMap() {
    static std::map<HWND, Form*> map;
    return map;
}

Form* formOfPlayerWindow(HWND window) {
    auto& map = windowFormMap();
    // A find, not operator[], so asking about an unknown window adds no null entry to the map.
    auto found = map.find(window);
    return found == map.end() ? nullptr : found->second;
}

FormPlayer::FormPlayer(player::Kit* kit, Form& form) : kit_(kit), form_(form) {
    // Without a kit the cookie stays 0, and the destructor then has no handler to remove.
    if (!kit_) return;
    resourceHandlerCookie_ = player::addLoadResourceHandler(kit_, loadResourceHandler, &form_);
    // The internal prefix names no machine: what the forms decline under it is not found, never
    // asked of the network.
    player::addInProcessUrlPrefix(kit_, kInternalUrlPrefix);
}

FormPlayer::~FormPlayer() {
    // The player goes first, while its resource handler is still registered. The kit keeps the
    // form's address as the handler's context until the removal, so the form must live at least
    // that long.
    detach();
    if (resourceHandlerCookie_ && kit_) player::removeLoadResourceHandler(kit_, resourceHandlerCookie_);
}

void FormPlayer::detach() {
    if (input_) {
        windowFormMap().erase(input_);
        // The old procedure goes back before the player window is destroyed, so the messages of
        // that destruction no longer enter playerWindowProcedure. With input_ cleared, a late
        // inputWindowDestroyed returns at once.
        if (previousProcedure_ && IsWindow(input_))
            SetWindowLongPtrW(input_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProcedure_));
        previousProcedure_ = nullptr;
        input_ = nullptr;
    }
    destroy();
}

bool FormPlayer::create(DWORD exStyle, DWORD style, int x, int y, int width, int height, HWND parent,
                        HINSTANCE instance) {
    transparent_ = (exStyle & WS_EX_LAYERED) != 0;
    player_ = player::createPlayerWindow(kit_, exStyle, style, x, y, width, height, parent, instance);
    return player_ != nullptr;
}

HWND FormPlayer::innerWindow() const {
    HWND inner = nullptr;
    if (player_ && !transparent_ && SUCCEEDED(player::getInnerWindow(player_, &inner))) return inner;
    return nullptr;
}

void FormPlayer::attachInput() {
    HWND inner = innerWindow();
    input_ = inner ? inner : player_;
    // The map entry comes before the subclassing, because the new procedure can be called as soon
    // as it is installed and needs the entry to find the form.
    windowFormMap()[input_] = &form_;
    previousProcedure_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(input_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&playerWindowProcedure)));
    created_ = true;
    controlMenu_ = SUCCEEDED(player::enableContextMenu(input_, true));
}

void FormPlayer::destroy() {
    if (!player_) return;
    HWND player = player_;
    // Cleared first because DestroyWindow sends messages before it returns, and code they reach
    // must already see no player.
    player_ = nullptr;
    DestroyWindow(player);  // the subclassed input window leaves the map as it goes
}

void FormPlayer::inputWindowDestroyed() {
    if (!input_) return;
    controlMenu_ = false;
    windowFormMap().erase(input_);
    // For a transparent player both handles name the same window, so player_ is dropped too and a
    // later destroy does not touch a dead handle. After this method passOn falls back to
    // DefWindowProcW.
    if (input_ == player_) player_ = nullptr;
    input_ = nullptr;
    previousProcedure_ = nullptr;
}

LRESULT FormPlayer::passOn(HWND window, UINT message, WPARAM wParam, LPARAM lParam) const {
    return previousProcedure_ ? CallWindowProcW(previousProcedure_, window, message, wParam, lParam)
                              : DefWindowProcW(window, message, wParam, lParam);
}

void FormPlayer::setFixedSize(int width, int height, uint32_t background) {
    fixedWidth_ = width;
    fixedHeight_ = height;
    fixedBackground_ = background;
}

void FormPlayer::layOut(const RECT& area, bool fixedSize) {
    if (!player_) return;
    // A transparent form's pop-up player sent to (0, 0) here snaps back at once: its own WM_MOVE
    // puts it over the form window again.
    if (fixedSize) {
        // Each half is cut to a whole number separately: an area of 800 by 600 and a player of 300
        // by 201 give x = 400 - 150 = 250 and y = 300 - 100 = 200.
        MoveWindow(player_, area.right / 2 - fixedWidth_ / 2, area.bottom / 2 - fixedHeight_ / 2, fixedWidth_,
                   fixedHeight_, TRUE);
    } else {
        MoveWindow(player_, 0, 0, area.right, area.bottom, TRUE);
    }
}

void FormPlayer::cover(const RECT& r) {
    if (player_) MoveWindow(player_, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

// ----- Calls into the player -------------------------------------------------------------------

bool FormPlayer::sendInvokeText(const std::wstring& invokeText) {
    if (!player_) return true;
    // The movie's reply is not wanted, but the player needs room to write it.
    wchar_t reply[1024] = {};
    // One less than the buffer holds, so the last character stays zero. The outcome of the call is
    // ignored, and true is returned in every case.
    DWORD length = 1023;
    player::callFunction(player_, invokeText.c_str(), reply, &length);
    return true;
}

bool FormPlayer::setCallVariable(const std::wstring& functionName, const std::wstring& joinedArguments) {
    if (!player_) return true;
    // Name and arguments travel as one string in a single variable write. Without a player this
    // counts as done; otherwise the kit's answer decides.
    const std::wstring value = functionName + bridge::kCallFieldSeparator + joinedArguments;
    return SUCCEEDED(player::setVariable(player_, L"vyn.__callFunction", value.c_str()));
}

void FormPlayer::setFlashVars(const std::wstring& vars) {
    // Empty text is not sent, so it does not clear variables set earlier.
    if (!vars.empty()) player::putFlashVars(player_, vars.c_str());
}

void FormPlayer::gotoFrame(long frame) { player::gotoFrame(player_, frame); }
void FormPlayer::gotoLabel(const std::wstring& label) { player::tGotoLabel(player_, L"/", label.c_str()); }
bool FormPlayer::setBase(const std::wstring& url) { return SUCCEEDED(player::putBase(player_, url.c_str())); }
void FormPlayer::setBGColor(const std::wstring& colour) { player::putBGColor(player_, colour.c_str()); }
bool FormPlayer::setVariable(const std::wstring& name, const std::wstring& value) {
    return SUCCEEDED(player::setVariable(player_, name.c_str(), value.c_str()));
}
bool FormPlayer::setScaleMode(int mode) { return SUCCEEDED(player::putScaleMode(player_, mode)); }
bool FormPlayer::setAlignMode(int mode) { return SUCCEEDED(player::putAlignMode(player_, mode)); }
bool FormPlayer::loadMovie(int layer, const std::wstring& url) {
    return SUCCEEDED(player::loadMovie(player_, layer, url.c_str()));
}

std::wstring FormPlayer::getVariable(const std::wstring& name) {
    DWORD length = 0;
    // The first call passes no buffer and fetches just the length; the second fills a buffer of
    // that size. Failure and an empty value both give an empty string, so a caller cannot tell
    // them apart.
    if (FAILED(player::getVariable(player_, name.c_str(), nullptr, &length)) || length == 0) return std::wstring();
    std::vector<wchar_t> buffer(length, L'\0');
    if (FAILED(player::getVariable(player_, name.c_str(), buffer.data(), &length))) return std::wstring();
    return std::wstring(buffer.data());
}

void FormPlayer::stop() {
    if (input_) player::stop(input_);
}

void FormPlayer::letControlMenuShow(bool allowed) {
    // The stored setting changes only when the kit agrees, so a refused change is tried again on
    // the next call.
    if (input_ && allowed != controlMenu_ && SUCCEEDED(player::enableContextMenu(input_, allowed)))
        controlMenu_ = allowed;
}

void FormPlayer::putAlpha(int alpha) { player::putAlpha(player_, alpha); }

int FormPlayer::alpha() const {
    int alpha = 0;
    player::getAlpha(player_, &alpha);
    return alpha;
}

}  // namespace vyn::forms
