/*
 * Builds a form from its definition, runs it and closes it, handing the real work to its window,
 * player, input and fade parts. Control starts in bootstrap, which copies the settings into the
 * parts, creates the windows in one of two ways, then loads the movie and lets the fade-in begin.
 * Closing the main form may pass through a fade-out whose end calls back into the form, while a
 * child form gives up its player at once. Window events become pairs of calls into the movie
 * through deliverEvent. The style flags and the transparent switch are shared by these paths and
 * must be set before a window is created.
 */
#include "forms/form.h"

#include <mmsystem.h>

#include <algorithm>
#include <vector>

#include "bridge/movie_delivery.h"
#include "forms/form_layout.h"
#include "forms/movie_loader.h"
#include "player/player_kit.h"

namespace vyn::forms {

namespace {

// Size, position and activation stay untouched, so a call with these flags changes only the
// stacking order and its zero coordinates are ignored.
constexpr UINT kTopmostFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE;  // 0x13
// Long enough for the paths of the long-path form; a longer one is cut by the system.
constexpr UINT kDroppedPathCapacity = 32768;

}  // namespace

// The host is created on first use and shared by every form that has none of its own. It keeps no
// state, so sharing it has no effect on the forms.
NullFormHost& NullFormHost::instance() {
    static NullFormHost host;
    return host;
}

// Members are initialised in declaration order, so services_ is already filled when player_ takes
// the kit from it. Moving services_ below player_ in the class would break this.
Form::Form(int32_t id, HWND ownerWindow, HINSTANCE instance, FormServices services)
    : id_(id),
      instance_(instance),
      ownerWindow_(ownerWindow),
      services_(std::move(services)),
      player_(services_.kit, *this) {
    // A caller can overwrite the default host with null. Replacing it here lets host() dereference
    // the pointer without a test.
    if (!services_.host) services_.host = &NullFormHost::instance();
}

Form::~Form() {
    // While the form is whole: the window's last messages (the main form's takes the modules
    // down) still reach it.
    player_.detach();
    window_.destroy();
}

// ----- Creation --------------------------------------------------------------------------------

bool Form::bootstrap(HINSTANCE instance, const payload::FormDefinition& d, const std::wstring& workspaceDirectory) {
    instance_ = instance;
    name = payload::toWide(d.name);
    const FormGeometry g = formGeometry(d, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));

    // The flags come first because the fade settings, both creation functions and the movie target
    // below read them back from the window.
    window_.setStyleFlags(styleFlagsFor(d));
    input_.escapeCloses = d.escapeKeyEnabled;
    input_.altF4Closes = d.altF4Closes;
    if (d.fixedPlayerSize)
        player_.setFixedSize(d.fixedPlayerWidth, d.fixedPlayerHeight, static_cast<uint32_t>(d.fixedPlayerBackground));
    // The definition can only switch transparency on; a value set before bootstrap is kept.
    if (d.formKind == payload::kFormKindTransparent) transparent = true;

    // Fades only change the alpha of forms that have one.
    const bool fades = window_.hasStyle(kAlphaLayered) || transparent;
    // The callbacks capture this, which holds because fade_ is a member and the form cannot be
    // copied. Only the value 1 enables a fade.
    fade_.configure(fades && d.fadeIn == 1, fades && d.fadeOut == 1, d.opacity,
                    {[this](int alpha) { applyAlpha(alpha); }, [this] { finishFadeOut(); }});
    input_.leftButton = FormInput::buttonMode(d.leftButtonMode);
    input_.middleButton = FormInput::buttonMode(d.middleButtonMode);
    input_.rightButton = FormInput::buttonMode(d.rightButtonMode);

    // The main form is owned by the application's owner window, while a child form uses the owner
    // passed to the constructor.
    const HWND owner = isMainForm() ? services_.applicationOwnerWindow : ownerWindow_;
    const bool fullScreen = isMainForm() && services_.applicationMode == payload::kApplicationModeKiosk;

    bool result = transparent ? createTransparentWindow(instance, g.x, g.y, g.width, g.height, owner)
                              : createStandardWindow(instance, g.x, g.y, g.width, g.height, d, owner, fullScreen);
    if (result) {
        player_.attachInput();
        title_ = payload::toWide(d.title);
        window_.setText(title_);
        if (!flashVars_.empty()) player_.setFlashVars(flashVars_);

        MovieTarget target;
        target.formId = id_;
        target.player = player_.window();
        target.styleFlags = window_.styleFlags();
        target.resourceModule = services_.resourceModule;
        // ready_ is set and the fade-in started only after the movie has loaded, so loading takes
        // no time from the fade. A failed load leaves the form not ready and makes bootstrap
        // return false.
        result = loadFormMovie(target, d, workspaceDirectory);
        if (result) {
            ready_ = true;
            fade_.formReady(window_.handle());
        }
    }

    if (isMainForm()) {
        if (HWND inner = player_.innerWindow()) SetFocus(inner);
    }
    return result;
}

bool Form::createStandardWindow(HINSTANCE instance, int x, int y, int width, int height,
                                const payload::FormDefinition& d, HWND owner, bool fullScreen) {
    const uint32_t flags = window_.styleFlags();
    const WindowStyles styles = standardWindowStyles(flags, d.popupStyle, fullScreen);
    int outerWidth = width;
    int outerHeight = height;
    if (fullScreen) {
        outerWidth = GetSystemMetrics(SM_CXSCREEN);
        outerHeight = GetSystemMetrics(SM_CYSCREEN);
    } else {
        // The defined size is that of the client area, so the frame is added around it. With
        // borders of 8 pixels, x = 100 and width = 800 become left 92 and right 908, an outer
        // width of 816.
        RECT r = {x, y, x + width, y + height};
        AdjustWindowRectEx(&r, styles.style, FALSE, styles.exStyle);
        outerWidth = r.right - r.left;
        outerHeight = r.bottom - r.top;
    }

    if (isMainForm() && services_.beforeMainWindow) services_.beforeMainWindow();

    if (!window_.create(styles.exStyle, styles.style | WS_CLIPCHILDREN, x, y, outerWidth, outerHeight, owner, instance,
                        this))
        return false;
    // Only a maximized or minimized start needs a call here, and maximized wins when both flags
    // are set.
    if (flags & kVisibleAtStart) {
        if (flags & kStartMaximized) ShowWindow(window_.handle(), SW_MAXIMIZE);
        else if (flags & kStartMinimized) ShowWindow(window_.handle(), SW_SHOWMINIMIZED);
    }

    // The starting alpha is set before UpdateWindow paints, so a form with a fade-in does not
    // appear at full opacity first. The fade is told the same value, because it counts on from its
    // current alpha.
    if (flags & kAlphaLayered) {
        const int alpha = fade_.fadeInEnabled() ? 0 : fade_.targetAlpha();
        applyAlpha(alpha);
        fade_.setCurrentAlpha(alpha);
    }
    if (flags & kShaped) {
        // A shaped form without a usable picture is not created; a picture without an inside
        // pixel region leaves the window as it is.
        payload::Bytes picture;
        if (!d.decodeShapeImage(picture) || !window_.applyShape(picture.data(), picture.size(), 0, 0)) return false;
    }

    UpdateWindow(window_.handle());
    if (flags & kTopmost) SetWindowPos(window_.handle(), HWND_TOPMOST, 0, 0, 0, 0, kTopmostFlags);

    // The client area is read after the window may have been maximized, so the player gets the
    // size the window really has.
    RECT client = {};
    GetClientRect(window_.handle(), &client);
    if (!player_.create(0, kPlayerChildStyle, 0, 0, client.right, client.bottom, window_.handle(), instance))
        return false;
    if (flags & kFixedPlayerSize) player_.layOut(client, true);
    return true;
}

bool Form::createTransparentWindow(HINSTANCE instance, int x, int y, int width, int height, HWND owner) {
    // A transparent form uses two windows: a form window that stays invisible and a player window,
    // owned by it, that shows the movie. The player is therefore placed at x and y instead of at
    // 0, 0.
    if (!player::transparencySupported()) return false;
    if (!window_.create(WS_EX_LAYERED, kTransparentFormStyle, x, y, width, height, owner, instance, this))
        return false;
    // Alpha 0 hides the form window's own surface while it still exists as owner, message target
    // and holder of the focus.
    SetLayeredWindowAttributes(window_.handle(), 0, 0, LWA_ALPHA);

    if (!player_.create(WS_EX_LAYERED, kTransparentPlayerStyle, x, y, width, height, window_.handle(), instance))
        return false;

    if (isMainForm() && services_.beforeMainWindow) services_.beforeMainWindow();

    const uint32_t flags = window_.styleFlags();
    HWND player = player_.window();
    UpdateWindow(player);
    // Without kVisibleAtStart the player stays hidden whatever the other flags say. Otherwise
    // minimized is tested before maximized.
    int show = SW_HIDE;
    if (flags & kVisibleAtStart)
        show = (flags & kStartMinimized) ? SW_MINIMIZE : (flags & kStartMaximized) ? SW_MAXIMIZE : SW_SHOW;
    ShowWindow(player, show);
    if (flags & kTopmost) SetWindowPos(player, HWND_TOPMOST, 0, 0, 0, 0, kTopmostFlags);

    // The fade-in ends at this target, so it is limited before use: 300 becomes 255 and -5 becomes
    // 0.
    fade_.setTargetAlpha(std::clamp(fade_.targetAlpha(), 0, 255));
    applyAlpha(fade_.targetAlpha());
    if (fade_.fadeInEnabled()) {
        applyAlpha(0);
        fade_.setCurrentAlpha(0);
    } else {
        fade_.setCurrentAlpha(fade_.targetAlpha());
    }
    SetFocus(window_.handle());
    return true;
}

// ----- Alpha -----------------------------------------------------------------------------------

bool Form::applyAlpha(int value) {
    // The visible pixels of a transparent form belong to the player, so the alpha goes there and
    // the answer is always true. Other forms return the window's own result.
    if (transparent) {
        player_.putAlpha(value);
        return true;
    }
    return window_.applyAlpha(value);
}

// ----- Closing ---------------------------------------------------------------------------------

void Form::close() {
    if (isMainForm()) {
        if (fade_.beginFadeOut(window_.handle())) return;  // the fade-out finishes the close
        if (window_) ShowWindow(window_.handle(), SW_HIDE);
        markMainFormClosed();
        return;
    }
    // A child form loses its player here, so its movie ends. The host is told last, after the
    // final use of the form's members.
    if (window_) ShowWindow(window_.handle(), SW_HIDE);
    player_.stop();
    player_.destroy();
    host().formClosed(*this);
}

void Form::finishFadeOut() {
    // The windows are hidden before the opacity is restored; the other order would flash the form
    // at full strength. Restoring it means a form shown again is not left at alpha 0.
    ShowWindow(window_.handle(), SW_HIDE);
    if (HWND input = player_.inputWindow()) ShowWindow(input, SW_HIDE);
    applyAlpha(fade_.targetAlpha());
    if (isMainForm()) markMainFormClosed();
}

void Form::markMainFormClosed() {
    // The flag is set first, so a host that asks mainFormIsClosed() during the call already gets
    // true.
    mainFormClosed_ = true;
    host().mainFormClosed();
}

// Unlike close(), this keeps a child form's player and does not tell the host, so the form can be
// shown again.
void Form::dismiss() {
    if (isMainForm()) {
        close();
        return;
    }
    if (window_) ShowWindow(window_.handle(), SW_HIDE);
}

void Form::formWindowDestroyed() {
    // The player (a child or an owned window) went before its form window.
    window_.destroyed();
}

// ----- Events ----------------------------------------------------------------------------------

void Form::deliverEvent(const EventCalls& calls) {
    // Both calls are always delivered, and only their order varies: RecordThenHandler sends the
    // record first, any other order sends the handler first.
    const bool recordFirst = calls.order == api::EventOrder::RecordThenHandler;
    for (const EventCall* call :
         {recordFirst ? &calls.record : &calls.handler, recordFirst ? &calls.handler : &calls.record})
        bridge::deliverToMovie(*this, call->function, call->argumentText, call->delimiter);
}

void Form::raiseFormChangeFocus(bool gained) { deliverEvent(formChangeFocusEventCalls(name, gained)); }
void Form::raiseAppChangeFocus(bool active) { deliverEvent(appChangeFocusEventCalls(active)); }
void Form::raiseAppExit() { deliverEvent(appExitEventCalls()); }
void Form::raiseFormClose() { deliverEvent(formCloseEventCalls()); }
void Form::raiseFormMaximize() { deliverEvent(sizeEventCalls(SizeEvent::Maximize, name, window_.size())); }
void Form::raiseFormResize() { deliverEvent(sizeEventCalls(SizeEvent::Resize, name, window_.size())); }
void Form::raiseAppMinimize() { deliverEvent(appMinimizeEventCalls()); }
void Form::raiseAppRestore() { deliverEvent(appRestoreEventCalls()); }
void Form::raiseEdgeHit(Edge edge) { deliverEvent(edgeHitEventCalls(edge)); }

void Form::raiseFormMinimize() {
    // The form's own event goes out before the application's, and a child form raises only its
    // own.
    deliverEvent(sizeEventCalls(SizeEvent::Minimize, name, window_.size()));
    if (isMainForm()) raiseAppMinimize();
}

void Form::raiseFormRestore() {
    deliverEvent(sizeEventCalls(SizeEvent::Restore, name, window_.size()));
    if (isMainForm()) raiseAppRestore();
}

void Form::raiseFormReposition() {
    const RECT r = window_.rect();
    deliverEvent(repositionEventCalls(name, r.left, r.top));
}

void Form::filesDropped(HDROP drop) {
    // The index 0xFFFFFFFF asks for the number of files instead of a path.
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    std::vector<std::wstring> paths;
    std::vector<wchar_t> buffer(kDroppedPathCapacity);
    for (UINT i = 0; i < count; ++i) {
        // The returned length leaves out the terminating null, so it is exactly the length of the
        // string to copy. One buffer serves all the paths.
        const UINT length = DragQueryFileW(drop, i, buffer.data(), kDroppedPathCapacity);
        paths.emplace_back(buffer.data(), length);
    }
    deliverEvent(dragDropEventCalls(paths));
    // This frees the drop's memory, so it must follow the last query. The event works on copies of
    // the paths.
    DragFinish(drop);
}

}  // namespace vyn::forms
