#include "forms/form.h"

#include <mmsystem.h>
#include <process.h>

#include <algorithm>

#include "forms/form_layout.h"
#include "forms/movie_loader.h"
#include "forms/window_form_map.h"
#include "modules/module_registry.h"
#include "player/player_kit.h"

namespace vyn::forms {

namespace {

constexpr DWORD kThreadStopTimeoutMs = 10000;
constexpr UINT kTopmostFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE;  // 0x13

}  // namespace

std::map<HWND, Form*>& windowFormMap() {
    static std::map<HWND, Form*> map;
    return map;
}

Form* formOfPlayerWindow(HWND window) {
    auto& map = windowFormMap();
    auto found = map.find(window);
    return found == map.end() ? nullptr : found->second;
}

Form::Form(int32_t id, HWND ownerWindow, HINSTANCE instance, FormServices services)
    : id_(id), instance_(instance), ownerWindow_(ownerWindow), services_(std::move(services)) {
    if (services_.kit)
        resourceHandlerCookie_ = player::addLoadResourceHandler(services_.kit, loadResourceHandler, this);
}

Form::~Form() {
    stopThread();
    if (playerInput_) {
        windowFormMap().erase(playerInput_);
        if (previousPlayerProc_ && IsWindow(playerInput_))
            SetWindowLongPtrW(playerInput_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousPlayerProc_));
        previousPlayerProc_ = nullptr;
    }
    if (player_) DestroyWindow(player_);
    player_ = nullptr;
    playerInput_ = nullptr;
    if (window_) DestroyWindow(window_);  // its last message lets go of the form (formWindowDestroyed)
    window_ = nullptr;
    if (shapeBitmap_) DeleteObject(shapeBitmap_);
    shapeBitmap_ = nullptr;
    if (resourceHandlerCookie_ && services_.kit)
        player::removeLoadResourceHandler(services_.kit, resourceHandlerCookie_);
}

// ----- The form thread -------------------------------------------------------------------------

bool Form::startThread() {
    // Unnamed: the quit event of one form can never be signalled by another form or process.
    quitEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!quitEvent_) return false;
    thread_ = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &Form::threadMain, this, 0, &threadId_));
    if (!thread_) {
        CloseHandle(quitEvent_);
        quitEvent_ = nullptr;
        return false;
    }
    return true;
}

void Form::stopThread() {
    if (thread_) {
        SetEvent(quitEvent_);
        if (WaitForSingleObject(thread_, kThreadStopTimeoutMs) != WAIT_OBJECT_0) {
            DWORD code = 0;
            GetExitCodeThread(thread_, &code);
            TerminateThread(thread_, code);
        }
        CloseHandle(thread_);
        thread_ = nullptr;
    }
    if (quitEvent_) {
        CloseHandle(quitEvent_);
        quitEvent_ = nullptr;
    }
}

unsigned __stdcall Form::threadMain(void* argument) {
    Form* form = static_cast<Form*>(argument);
    do {
        form->threadPass();
        Sleep(10);
    } while (WaitForSingleObject(form->quitEvent_, 0) == WAIT_TIMEOUT);
    return 0;
}

void Form::threadPass() {
    if (!ready_.load(std::memory_order_acquire)) return;
    if (fadeIn_ && !fadeInDone_) {
        const int32_t steps = fadeInClock_.stepsDue(timeGetTime(), fadeStepMs_);
        if (steps > 0) {
            const FadeStep step = fadeInStep(currentAlpha_.load(), targetAlpha_, steps);
            currentAlpha_.store(step.alpha);
            applyAlpha(step.alpha);
            fadeInDone_ = step.done;
        }
    }
    if (fadeOut_ && !fadeOutDone_ && closeRequested_.load(std::memory_order_acquire)) {
        const int32_t steps = fadeOutClock_.stepsDue(timeGetTime(), fadeStepMs_);
        if (steps > 0) {
            const FadeStep step = fadeOutStep(currentAlpha_.load(), steps);
            if (step.done) {
                finishFadeOut();
            } else {
                currentAlpha_.store(step.alpha);
                applyAlpha(step.alpha);
            }
        }
    }
}

void Form::finishFadeOut() {
    currentAlpha_.store(targetAlpha_);
    // Asynchronous: the user-interface thread may be waiting for this thread to stop.
    ShowWindowAsync(window_, SW_HIDE);
    if (playerInput_) ShowWindowAsync(playerInput_, SW_HIDE);
    applyAlpha(targetAlpha_);
    fadeOutDone_ = true;
    if (id_ == 0) {
        mainFormClosed_.store(true, std::memory_order_release);
        // The message loop looks at the flag after each message it dispatches: give it one.
        PostMessageW(window_, WM_NULL, 0, 0);
    }
}

// ----- Alpha -----------------------------------------------------------------------------------

bool Form::applyAlpha(int value) {
    if (transparent) {
        player::putAlpha(player_, value);
        return true;
    }
    if (!window_) return false;
    const LONG_PTR exStyle = GetWindowLongPtrW(window_, GWL_EXSTYLE);
    if (!(exStyle & WS_EX_LAYERED)) SetWindowLongPtrW(window_, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
    const int alpha = std::clamp(value, 0, 255);
    if (!SetLayeredWindowAttributes(window_, 0, static_cast<BYTE>(alpha), LWA_ALPHA)) {
        GetLastError();
        return false;
    }
    appliedAlpha_.store(alpha);
    return true;
}

// ----- Creation --------------------------------------------------------------------------------

bool Form::bootstrap(HINSTANCE instance, const payload::FormDefinition& d, const std::wstring& workspaceDirectory) {
    instance_ = instance;
    if (!startThread()) return false;

    name = payload::toWide(d.name);
    const FormGeometry g = formGeometry(d, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));

    styleFlags_ = styleFlagsFor(d);
    escapeCloses_ = d.escapeKeyEnabled;
    altF4Closes_ = d.altF4Closes;
    if (d.fixedPlayerSize) {
        fixedPlayerWidth_ = d.fixedPlayerWidth;
        fixedPlayerHeight_ = d.fixedPlayerHeight;
        fixedPlayerBackground_ = static_cast<uint32_t>(d.fixedPlayerBackground);
    }
    if (d.formKind == 3) transparent = true;

    fadeIn_ = d.fadeIn == 1;
    fadeOut_ = d.fadeOut == 1;
    if (!(styleFlags_ & kAlphaLayered) && !transparent) fadeIn_ = fadeOut_ = false;
    fadeStepMs_ = 10;
    targetAlpha_ = d.opacity;
    leftButtonMode_ = d.leftButtonMode;
    middleButtonMode_ = d.middleButtonMode;
    rightButtonMode_ = d.rightButtonMode;

    const HWND owner = id_ == 0 ? services_.applicationOwnerWindow : ownerWindow_;
    const bool fullScreen = id_ == 0 && services_.applicationMode == 2;

    bool result = transparent ? createTransparentWindow(instance, g.x, g.y, g.width, g.height, d, owner, fullScreen)
                              : createStandardWindow(instance, g.x, g.y, g.width, g.height, d, owner, fullScreen);
    if (result) {
        if (transparent) {
            playerInput_ = player_;
        } else {
            HWND inner = nullptr;
            if (SUCCEEDED(player::getInnerWindow(player_, &inner)) && inner) playerInput_ = inner;
            else playerInput_ = player_;
        }
        windowFormMap()[playerInput_] = this;
        previousPlayerProc_ = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(playerInput_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&playerWindowProcedure)));

        playerCreated_ = true;
        player::enableContextMenu(playerInput_, true);

        SetWindowTextW(window_, payload::toWide(d.title).c_str());
        title_ = payload::toWide(d.title);

        if (!flashVars_.empty()) player::putFlashVars(player_, flashVars_.c_str());

        MovieTarget target;
        target.formId = id_;
        target.player = player_;
        target.styleFlags = styleFlags_;
        target.resourceModule = services_.resourceModule;
        result = loadFormMovie(target, d, workspaceDirectory);
        if (result) ready_.store(true, std::memory_order_release);
    }

    if (id_ == 0) {
        HWND inner = nullptr;
        if (player_ && SUCCEEDED(player::getInnerWindow(player_, &inner)) && inner) SetFocus(inner);
    }
    return result;
}

bool Form::createStandardWindow(HINSTANCE instance, int x, int y, int width, int height,
                                const payload::FormDefinition& d, HWND owner, bool fullScreen) {
    const WindowStyles styles = standardWindowStyles(styleFlags_, d.popupStyle, fullScreen);
    int outerWidth = width;
    int outerHeight = height;
    if (fullScreen) {
        outerWidth = GetSystemMetrics(SM_CXSCREEN);
        outerHeight = GetSystemMetrics(SM_CYSCREEN);
    } else {
        RECT r = {x, y, x + width, y + height};
        AdjustWindowRectEx(&r, styles.style, FALSE, styles.exStyle);
        outerWidth = r.right - r.left;
        outerHeight = r.bottom - r.top;
    }

    if (id_ == 0 && services_.beforeMainWindow) services_.beforeMainWindow();

    window_ = CreateWindowExW(styles.exStyle, kFormWindowClass, L"", styles.style | WS_CLIPCHILDREN, x, y, outerWidth,
                              outerHeight, owner, nullptr, instance, this);
    const bool visible = styleFlags_ & kVisibleAtStart;
    if (window_ && visible) {
        if (styleFlags_ & kStartMaximized) ShowWindow(window_, SW_MAXIMIZE);
        else if (styleFlags_ & kStartMinimized) ShowWindow(window_, SW_SHOWMINIMIZED);
    }
    if (!window_) return false;

    if (styleFlags_ & kAlphaLayered) {
        const int alpha = fadeIn_ ? 0 : targetAlpha_;
        applyAlpha(alpha);
        currentAlpha_.store(alpha);
    }
    if (styleFlags_ & kShaped) {
        // A shaped form without a usable picture is not created; a picture without an inside
        // pixel region leaves the window as it is.
        payload::Bytes picture;
        if (!d.decodeShapeImage(picture) || !applyShape(picture.data(), picture.size(), 0, 0)) return false;
    }

    UpdateWindow(window_);
    if (styleFlags_ & kTopmost) SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, kTopmostFlags);

    RECT client = {};
    GetClientRect(window_, &client);
    player_ = player::createPlayerWindow(services_.kit, 0, kPlayerChildStyle, 0, 0, client.right, client.bottom,
                                         window_, instance);
    if (!player_) return false;

    if (styleFlags_ & kFixedPlayerSize) {
        MoveWindow(player_, client.right / 2 - fixedPlayerWidth_ / 2, client.bottom / 2 - fixedPlayerHeight_ / 2,
                   fixedPlayerWidth_, fixedPlayerHeight_, TRUE);
    }
    return true;
}

bool Form::createTransparentWindow(HINSTANCE instance, int x, int y, int width, int height,
                                   const payload::FormDefinition&, HWND owner, bool) {
    if (!player::transparencySupported()) return false;
    window_ = CreateWindowExW(WS_EX_LAYERED, kFormWindowClass, L"", kTransparentFormStyle, x, y, width, height, owner,
                              nullptr, instance, this);
    if (!window_) return false;
    SetLayeredWindowAttributes(window_, 0, 0, LWA_ALPHA);

    player_ = player::createPlayerWindow(services_.kit, WS_EX_LAYERED, kTransparentPlayerStyle, x, y, width, height,
                                         window_, instance);
    if (!player_) return false;

    if (id_ == 0 && services_.beforeMainWindow) services_.beforeMainWindow();

    UpdateWindow(player_);
    int show = SW_HIDE;
    if (styleFlags_ & kVisibleAtStart) {
        show = (styleFlags_ & kStartMinimized) ? SW_MINIMIZE : (styleFlags_ & kStartMaximized) ? SW_MAXIMIZE : SW_SHOW;
    }
    ShowWindow(player_, show);
    if (styleFlags_ & kTopmost) SetWindowPos(player_, HWND_TOPMOST, 0, 0, 0, 0, kTopmostFlags);

    targetAlpha_ = std::clamp(targetAlpha_, 0, 255);
    applyAlpha(targetAlpha_);
    if (fadeIn_) {
        applyAlpha(0);
        currentAlpha_.store(0);
    } else {
        currentAlpha_.store(targetAlpha_);
    }
    SetFocus(window_);
    return true;
}

// ----- Closing ---------------------------------------------------------------------------------

void Form::close() {
    if (id_ == 0) {
        if (fadeOut_) {
            closeRequested_.store(true, std::memory_order_release);
        } else {
            if (window_) ShowWindow(window_, SW_HIDE);
            mainFormClosed_.store(true, std::memory_order_release);
        }
        return;
    }
    if (window_) ShowWindow(window_, SW_HIDE);
    if (playerInput_) player::stop(playerInput_);
    if (player_) {
        HWND player = player_;
        player_ = nullptr;
        DestroyWindow(player);  // the subclassed input window leaves the map as it goes
    }
    if (services_.registry) services_.registry->removeForm(id_);
}

void Form::dismiss() {
    if (id_ == 0) {
        close();
        return;
    }
    if (window_) ShowWindow(window_, SW_HIDE);
}

void Form::formWindowDestroyed() {
    // The player (a child or an owned window) went before its form window.
    window_ = nullptr;
    player_ = nullptr;
}

void Form::playerInputWindowDestroyed() {
    if (!playerInput_) return;
    windowFormMap().erase(playerInput_);
    if (playerInput_ == player_) player_ = nullptr;
    playerInput_ = nullptr;
    previousPlayerProc_ = nullptr;
}

}  // namespace vyn::forms
