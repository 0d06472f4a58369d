#include "app/splash_screen.h"


#include <utility>

#include "forms/form_layout.h"
#include "forms/shape_region.h"
#include "util/multimedia_time.h"

namespace vyn::app {

namespace {

// Posted to the courier window: run the pending delivery of the closing event.
constexpr UINT kDeliverMessage = WM_APP + 0x53;

}  // namespace

SplashPlacement centredSplash(int screenWidth, int screenHeight, int width, int height) {
    return {forms::centredOrigin(screenWidth, width), forms::centredOrigin(screenHeight, height), width, height};
}

SplashScreen::~SplashScreen() {
    // The windows go while the object is whole: their last messages still find it.
    detachAndDestroy(window_);
    detachAndDestroy(courier_);
}

// Registered when a splash is first shown in the process; a second registration finds it there.
bool SplashScreen::registerWindowClass(HINSTANCE instance) {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kSplashWindowClass;
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// A window of ours that we destroy on purpose: it forgets the object first, so that its
// destruction is not taken for the user closing the splash.
void SplashScreen::detachAndDestroy(util::OwnedWindow& window) {
    if (!window) return;
    SetWindowLongPtrW(window.get(), GWLP_USERDATA, 0);
    window.reset();
}

// ----- Showing ---------------------------------------------------------------------------------

bool SplashScreen::show(HINSTANCE instance, const payload::ProjectSettings& settings) {
    if (!settings.splashEnabled) return false;
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    bool opened = false;
    {
        // The decoded file is freed as soon as the window has its own bitmap.
        payload::Bytes picture;
        if (!settings.decodeSplashImage(picture)) return false;
        opened = open(instance, picture.data(), picture.size(), settings.splashTime,
                      centredSplash(screenWidth, screenHeight, settings.splashWidth, settings.splashHeight));
    }
    if (!opened) return false;
    waitUntilClosed();
    dismiss();
    return true;
}

bool SplashScreen::open(HINSTANCE instance, const uint8_t* picture, size_t size, int32_t durationMs,
                        const SplashPlacement& at) {
    detachAndDestroy(window_);
    bitmap_.reset();
    done_ = false;
    if (!registerWindowClass(instance)) return false;

    // A bitmap file only, read as a window shape's picture is: headers and pixel data checked
    // against the bytes before the system reads any of them.
    bitmap_.reset(forms::loadShapeBitmap(picture, size));
    if (!bitmap_) return false;

    window_.reset(CreateWindowExW(0, kSplashWindowClass, L"", WS_POPUP, at.x, at.y, at.width, at.height, nullptr,
                                  nullptr, instance, this));
    if (!window_) {
        bitmap_.reset();
        return false;
    }
    SetWindowPos(window_.get(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ShowWindow(window_.get(), SW_SHOWNORMAL);
    // Without its timer the splash would never close.
    if (!SetTimer(window_.get(), kSplashTimerId, kSplashTickMs, nullptr)) {
        detachAndDestroy(window_);
        bitmap_.reset();
        return false;
    }
    duration_ = durationMs;
    elapsed_ = 0;
    elapsedBefore_ = -1;
    ticks_ = 0;
    lastTick_ = util::multimediaTime();
    return true;
}

void SplashScreen::waitUntilClosed() {
    // Asleep in GetMessage until something arrives: the timer's tick wakes the wait, so the
    // splash still closes on the first tick after its time, and no processor time goes to asking
    // again and again. Every window of the thread gets its messages meanwhile.
    while (window_ && !done_) {
        MSG message;
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            // The quit belongs to the message loop: it ends the wait, and the loop meets it again.
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        if (got < 0) return;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void SplashScreen::dismiss() {
    Sleep(kSplashPauseMs);
    detachAndDestroy(window_);
    bitmap_.reset();
    done_ = false;
    Sleep(kSplashPauseMs);
}

// ----- The window ------------------------------------------------------------------------------

LRESULT CALLBACK SplashScreen::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return DefWindowProcW(window, message, wParam, lParam);
    }
    auto* self = reinterpret_cast<SplashScreen*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) return DefWindowProcW(window, message, wParam, lParam);

    switch (message) {
    case WM_PAINT:
        self->paint(window);
        return 0;
    case WM_TIMER:
        if (wParam != kSplashTimerId) break;
        self->tick();
        return 0;
    case kDeliverMessage:
        self->runDelivery();
        return 0;
    case WM_DESTROY:
        // Closed from outside before its time (a WM_CLOSE to the application's windows): the
        // splash is over, and the wait must not go on for a timer that died with the window.
        if (window == self->window_.get()) {
            self->finish();
            self->window_.release();
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void SplashScreen::paint(HWND window) {
    util::PaintDc dc(window);
    if (!dc || !bitmap_) return;
    BITMAP picture = {};
    if (GetObjectW(bitmap_.get(), sizeof picture, &picture) != sizeof picture) return;
    RECT client = {};
    GetClientRect(window, &client);
    util::MemoryDc source(CreateCompatibleDC(dc.get()));
    if (!source) return;
    util::SelectedObject selected(source.get(), bitmap_.get());
    if (!selected.selected()) return;
    // The whole picture onto the whole window, stretched or shrunk; pixels are dropped rather
    // than merged, so that a shrunk picture keeps its colours.
    SetStretchBltMode(dc.get(), COLORONCOLOR);
    StretchBlt(dc.get(), 0, 0, client.right, client.bottom, source.get(), 0, 0, picture.bmWidth, picture.bmHeight,
               SRCCOPY);
}

void SplashScreen::tick() {
    if (done_) return;
    const DWORD now = util::multimediaTime();
    if (ticks_ > 0) elapsedBefore_ = elapsed_;
    // Unsigned difference: right across the clock's wrap.
    elapsed_ += static_cast<int32_t>(now - lastTick_);
    lastTick_ = now;
    ++ticks_;
    if (elapsed_ > duration_) finish();
}

void SplashScreen::finish() {
    if (done_) return;
    if (HWND window = window_.get()) {
        ShowWindow(window, SW_HIDE);
        KillTimer(window, kSplashTimerId);
    }
    done_ = true;
    eventPending_ = true;
}

// ----- The closing event -----------------------------------------------------------------------

void SplashScreen::deliverClosedEventSoon(HINSTANCE instance, std::function<void()> deliver) {
    if (!eventPending_) return;
    eventPending_ = false;
    delivery_ = std::move(deliver);
    if (!courier_ && registerWindowClass(instance)) {
        courier_.reset(
            CreateWindowExW(0, kSplashWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, this));
    }
    if (courier_ && PostMessageW(courier_.get(), kDeliverMessage, 0, 0)) return;
    // Nothing to carry it later: now rather than never.
    runDelivery();
}

void SplashScreen::runDelivery() {
    std::function<void()> deliver = std::move(delivery_);
    delivery_ = nullptr;
    detachAndDestroy(courier_);
    if (deliver) deliver();
}

}  // namespace vyn::app
