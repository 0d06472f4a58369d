// A player: the window the kit makes for it, the control hosted in it in place (with a window of
// its own in an ordinary player, windowless in a transparent one), the layered picture of a
// transparent player, and the tear-down that gives every reference back.
#include "player/container_objects.h"

#include "player/layered_alpha.h"
#include "player/stand_in_hooks.h"
#include "player/trace_sink.h"
#include "player/trace_text.h"
#include "player/win_text.h"

#include <cstring>
#include <new>

namespace vyn::player {

using util::ComPtr;

namespace detail {

namespace {

constexpr wchar_t kPlayerProperty[] = L"vyn.player.kit";
std::atomic<int> gPlayerCount{0};
thread_local HWND tCurrentPlayer = nullptr;

}  // namespace

CurrentPlayer::CurrentPlayer(HWND player) : previous_(tCurrentPlayer) { tCurrentPlayer = player; }
CurrentPlayer::~CurrentPlayer() { tCurrentPlayer = previous_; }

HWND currentPlayer() { return tCurrentPlayer; }

void LayeredSurface::release() {
    if (black && blackPrevious) SelectObject(black.get(), blackPrevious);
    if (white && whitePrevious) SelectObject(white.get(), whitePrevious);
    blackPrevious = whitePrevious = nullptr;
    blackBitmap.reset();
    whiteBitmap.reset();
    black.reset();
    white.reset();
    blackBits = whiteBits = nullptr;
    width = height = 0;
}

bool LayeredSurface::prepare(int w, int h) {
    if (w == width && h == height && blackBits) return true;
    release();
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = w;
    bmi.bmiHeader.biHeight = -h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    util::WindowDc screen;
    void* b = nullptr;
    void* wb = nullptr;
    black.reset(CreateCompatibleDC(screen.get()));
    white.reset(CreateCompatibleDC(screen.get()));
    blackBitmap.reset(CreateDIBSection(screen.get(), &bmi, DIB_RGB_COLORS, &b, nullptr, 0));
    whiteBitmap.reset(CreateDIBSection(screen.get(), &bmi, DIB_RGB_COLORS, &wb, nullptr, 0));
    if (!black || !white || !blackBitmap || !whiteBitmap || !b || !wb) {
        release();
        return false;
    }
    blackPrevious = SelectObject(black.get(), blackBitmap.get());
    whitePrevious = SelectObject(white.get(), whiteBitmap.get());
    blackBits = static_cast<uint32_t*>(b);
    whiteBits = static_cast<uint32_t*>(wb);
    width = w;
    height = h;
    return true;
}

Player* propertyPlayer(HWND hwnd) { return hwnd ? static_cast<Player*>(GetPropW(hwnd, kPlayerProperty)) : nullptr; }

bool ofAnotherThread(HWND window) { return GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId(); }

// The player window addressed by a player window or by its inner window, of this thread.
HWND resolvePlayer(HWND window) {
    if (!window || !IsWindow(window) || ofAnotherThread(window)) return nullptr;
    if (propertyPlayer(window)) return window;
    HWND parent = GetParent(window);
    if (!parent || ofAnotherThread(parent)) return nullptr;
    Player* p = propertyPlayer(parent);
    return p && p->inner == window ? parent : nullptr;
}

void record(Player& p, const std::vector<std::string>& fields) {
    std::vector<std::string> all;
    all.reserve(fields.size() + 1);
    all.push_back("P" + std::to_string(p.number));
    all.insert(all.end(), fields.begin(), fields.end());
    const std::string line = traceLine(all);
    if (p.kit->observer) p.kit->observer(toUtf16(line).c_str(), p.kit->observerContext);
    recordTraceLine(line);
}

HWND notifyTarget(HWND player) {
    LONG_PTR style = GetWindowLongPtrW(player, GWL_STYLE);
    return (style & WS_CHILD) ? GetParent(player) : GetWindow(player, GW_OWNER);
}

void postRedraw(Player& p) {
    if (p.transparent && p.hwnd && !p.redrawPosted) p.redrawPosted = PostMessageW(p.hwnd, kRedrawMessage, 0, 0) != 0;
}

// Draws a transparent player's control into its layered window: twice, over black and over
// white, so that each pixel's alpha is known; then the kit's alpha over the whole.
void drawLayered(Player& p) {
    if (!p.view || !p.windowlessActive || !p.hwnd) return;
    ControlCall call(p);
    RECT rc;
    GetClientRect(p.hwnd, &rc);
    const int width = rc.right - rc.left, height = rc.bottom - rc.top;
    if (width <= 0 || height <= 0 || !p.surface.prepare(width, height)) return;
    LayeredSurface& s = p.surface;
    const size_t count = static_cast<size_t>(width) * height;
    std::memset(s.blackBits, 0x00, count * 4);
    std::memset(s.whiteBits, 0xFF, count * 4);
    const RECTL bounds{0, 0, width, height};
    p.view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, s.black.get(), &bounds, nullptr, nullptr, 0);
    p.view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, s.white.get(), &bounds, nullptr, nullptr, 0);
    GdiFlush();
    composeLayeredPixels(s.blackBits, s.whiteBits, s.blackBits, count);
    SIZE size{width, height};
    POINT origin{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(p.alpha), AC_SRC_ALPHA};
    util::WindowDc screen;
    UpdateLayeredWindow(p.hwnd, screen.get(), nullptr, &size, s.black.get(), &origin, 0, &blend, ULW_ALPHA);
}

int clampAlpha(int value) { return value < 0 ? 0 : value > 255 ? 255 : value; }

bool isRightButtonOrMenu(UINT message) {
    return message == WM_RBUTTONDOWN || message == WM_RBUTTONUP || message == WM_RBUTTONDBLCLK ||
           message == WM_CONTEXTMENU;
}

namespace {

// The inner window of an ordinary player: with the context menu off, right-button and
// context-menu messages never reach the control. The filter stays until the window goes (others,
// the forms among them, may have subclassed the window after it, so it is never taken out from
// under them); it finds its player through the player window, so that it outlives it harmlessly.
// Plain subclassing through the window procedure keeps the common-controls library, and its cost
// at start-up, out of the process.
constexpr wchar_t kInnerPreviousProperty[] = L"vyn.kit.innerPrevious";
constexpr wchar_t kInnerPlayerProperty[] = L"vyn.kit.innerPlayer";

LRESULT CALLBACK innerWindowFilter(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto previous = reinterpret_cast<WNDPROC>(GetPropW(hwnd, kInnerPreviousProperty));
    Player* p = propertyPlayer(static_cast<HWND>(GetPropW(hwnd, kInnerPlayerProperty)));
    if (p && p->inner != hwnd) p = nullptr;
    if (p && !p->contextMenu && isRightButtonOrMenu(message)) return 0;
    if (message == WM_NCDESTROY) {
        RemovePropW(hwnd, kInnerPreviousProperty);
        RemovePropW(hwnd, kInnerPlayerProperty);
    }
    if (!previous) return DefWindowProcW(hwnd, message, wParam, lParam);
    if (!p) return CallWindowProcW(previous, hwnd, message, wParam, lParam);
    // The control's own procedure may raise events whose handlers close the player.
    ControlCall call(*p);
    return CallWindowProcW(previous, hwnd, message, wParam, lParam);
}

// Puts the filter on the control's window once; a window filtered already only learns its player.
bool filterInnerWindow(HWND inner, HWND player) {
    if (!SetPropW(inner, kInnerPlayerProperty, player)) return false;
    if (GetPropW(inner, kInnerPreviousProperty)) return true;
    const LONG_PTR previous = GetWindowLongPtrW(inner, GWLP_WNDPROC);
    if (!previous || !SetPropW(inner, kInnerPreviousProperty, reinterpret_cast<HANDLE>(previous))) {
        RemovePropW(inner, kInnerPlayerProperty);
        return false;
    }
    if (!SetWindowLongPtrW(inner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&innerWindowFilter))) {
        RemovePropW(inner, kInnerPreviousProperty);
        RemovePropW(inner, kInnerPlayerProperty);
        return false;
    }
    return true;
}

SIZEL himetricOf(int width, int height) {
    util::WindowDc screen;
    const int dpiX = screen ? GetDeviceCaps(screen.get(), LOGPIXELSX) : 96;
    const int dpiY = screen ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 96;
    return SIZEL{MulDiv(width, 2540, dpiX ? dpiX : 96), MulDiv(height, 2540, dpiY ? dpiY : 96)};
}

void attachObserver(Player& p) {
    if (!p.ole) return;
    ComPtr<IStandInHooks> hooks;
    if (SUCCEEDED(p.ole->QueryInterface(kIidStandInHooks, hooks.putVoid())) && hooks) {
        hooks->SetObserver(p.kit->observer, p.kit->observerContext);
    }
}

// Makes the player's control and activates it in place, in the order a control expects: the
// site first when the control asks for it, initialisation, the window mode, the event sink,
// then activation.
bool hostControl(Player& p, int width, int height) {
    Kit& kit = *p.kit;
    if (FAILED(kit.factory->CreateInstance(nullptr, IID_IOleObject, p.ole.putVoid())) || !p.ole) return false;
    if (FAILED(p.ole->QueryInterface(kIidShockwaveFlash, p.flash.putVoid())) || !p.flash) return false;
    if (kit.observer) attachObserver(p);

    p.site = new (std::nothrow) PlayerSite(&p);
    p.frame = new (std::nothrow) PlayerFrame(&p);
    p.sink = new (std::nothrow) EventSink(&p);
    if (!p.site || !p.frame || !p.sink) return false;
    IOleClientSite* site = p.site;

    DWORD misc = 0;
    p.ole->GetMiscStatus(DVASPECT_CONTENT, &misc);
    const bool siteFirst = (misc & OLEMISC_SETCLIENTSITEFIRST) != 0;
    if (siteFirst) {
        if (FAILED(p.ole->SetClientSite(site))) return false;
        p.clientSiteSet = true;
    }
    ComPtr<IPersistStreamInit> persist;
    if (FAILED(p.ole->QueryInterface(IID_IPersistStreamInit, persist.putVoid())) || !persist ||
        FAILED(persist->InitNew())) {
        return false;
    }
    if (!siteFirst) {
        if (FAILED(p.ole->SetClientSite(site))) return false;
        p.clientSiteSet = true;
    }
    {
        Text mode(p.transparent ? L"transparent" : L"opaque");
        CurrentPlayer current(p.hwnd);
        p.flash->put_WMode(mode.get());
    }
    ComPtr<IConnectionPointContainer> points;
    if (SUCCEEDED(p.ole->QueryInterface(IID_IConnectionPointContainer, points.putVoid())) && points &&
        SUCCEEDED(points->FindConnectionPoint(kDiidShockwaveFlashEvents, p.eventPoint.put())) && p.eventPoint) {
        if (FAILED(p.eventPoint->Advise(static_cast<IDispatch*>(p.sink), &p.eventCookie))) p.eventPoint.reset();
    }
    SIZEL extent = himetricOf(width, height);
    p.ole->SetExtent(DVASPECT_CONTENT, &extent);

    RECT position{0, 0, width, height};
    {
        CurrentPlayer current(p.hwnd);
        if (FAILED(p.ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site, 0, p.hwnd, &position))) return false;
    }
    p.ole->QueryInterface(IID_IOleInPlaceObject, p.inPlace.putVoid());
    p.ole->QueryInterface(IID_IOleInPlaceActiveObject, p.accelerators.putVoid());
    if (p.transparent) {
        if (!p.windowlessActive) return false;  // a layered player shows nothing but what it draws
        p.ole->QueryInterface(IID_IOleInPlaceObjectWindowless, p.windowless.putVoid());
        p.ole->QueryInterface(IID_IViewObject, p.view.putVoid());
        if (!p.view) return false;
        p.inner = p.hwnd;
    } else {
        HWND inner = nullptr;
        ComPtr<IOleWindow> window;
        if (SUCCEEDED(p.ole->QueryInterface(IID_IOleWindow, window.putVoid())) && window &&
            SUCCEEDED(window->GetWindow(&inner)) && inner && inner != p.hwnd) {
            p.inner = inner;
            if (!filterInnerWindow(inner, p.hwnd)) return false;
        }
        if (!p.inner) return false;
    }
    return true;
}

// Tears the control down in the reverse order, and lets go of every reference the kit holds.
void releaseControl(Player& p) {
    if (p.eventPoint) p.eventPoint->Unadvise(p.eventCookie);
    p.eventPoint.reset();
    if (p.inPlace) p.inPlace->InPlaceDeactivate();
    if (p.ole) {
        p.ole->Close(OLECLOSE_NOSAVE);
        if (p.clientSiteSet) p.ole->SetClientSite(nullptr);
    }
    p.uiActive.reset();
    p.accelerators.reset();
    p.view.reset();
    p.windowless.reset();
    p.inPlace.reset();
    p.flash.reset();
    p.ole.reset();
    p.inner = nullptr;
    if (p.site) {
        p.site->detach();
        p.site->Release();
        p.site = nullptr;
    }
    if (p.frame) {
        p.frame->detach();
        p.frame->Release();
        p.frame = nullptr;
    }
    if (p.sink) {
        p.sink->detach();
        p.sink->Release();
        p.sink = nullptr;
    }
    p.surface.release();
}

bool isMouseMessage(UINT message) { return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST; }
bool isKeyMessage(UINT message) { return message >= WM_KEYFIRST && message <= WM_KEYLAST; }

}  // namespace

LRESULT CALLBACK playerWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* p = static_cast<Player*>(cs->lpCreateParams);
        p->hwnd = hwnd;
        if (p->reachedWindow) *p->reachedWindow = true;
        SetPropW(hwnd, kPlayerProperty, p);
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    Player* p = propertyPlayer(hwnd);
    if (!p) return DefWindowProcW(hwnd, message, wParam, lParam);
    // A transparent player's control has no window: its input arrives here and is passed on,
    // right-button and context-menu messages only while the context menu is on.
    if (p->transparent && p->windowless &&
        (isMouseMessage(message) || isKeyMessage(message) || message == WM_CONTEXTMENU || message == WM_SETFOCUS ||
         message == WM_KILLFOCUS)) {
        if (!p->contextMenu && isRightButtonOrMenu(message)) return 0;
        LRESULT result = 0;
        HRESULT handled;
        {
            ControlCall call(*p);
            ComPtr<IOleInPlaceObjectWindowless> control = p->windowless;
            handled = control->OnWindowMessage(message, wParam, lParam, &result);
        }
        return handled == S_OK ? result : DefWindowProcW(hwnd, message, wParam, lParam);
    }
    switch (message) {
    case WM_CREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        if (!hostControl(*p, cs->cx, cs->cy)) {
            releaseControl(*p);
            return -1;
        }
        {
            util::CriticalSectionLock hold(p->kit->lock);
            p->kit->players.push_back(hwnd);
        }
        if (p->transparent) drawLayered(*p);
        return 0;
    }
    case kCallMessage: {
        auto* work = reinterpret_cast<PlayerWork*>(lParam);
        if (!work) return 0;
        // The window the caller addressed: this one, or (found out here, where the player is
        // safe to read) its control's inner window.
        const auto addressed = reinterpret_cast<HWND>(wParam);
        if (addressed != hwnd && (!addressed || addressed != p->inner)) return 0;
        if (!p->ole) {
            work->status = E_UNEXPECTED;
            return 0;
        }
        CurrentPlayer current(hwnd);
        ControlCall call(*p);
        work->status = work->run(*p);
        return 0;
    }
    case kAlphaMessage:
        record(*p, {"Alpha", std::to_string(static_cast<long>(static_cast<LONG_PTR>(wParam)))});
        drawLayered(*p);
        return 0;
    case kRedrawMessage:
        p->redrawPosted = false;
        drawLayered(*p);
        return 0;
    case WM_SIZE:
        if (p->inPlace) {
            ControlCall call(*p);
            RECT rc{0, 0, LOWORD(lParam), HIWORD(lParam)};
            p->inPlace->SetObjectRects(&rc, &rc);
            SIZEL extent = himetricOf(rc.right, rc.bottom);
            if (p->ole) p->ole->SetExtent(DVASPECT_CONTENT, &extent);
        }
        if (p->transparent) drawLayered(*p);
        return 0;
    case WM_SETFOCUS:
        if (!p->transparent && p->inner) SetFocus(p->inner);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        if (p->transparent) {
            ValidateRect(hwnd, nullptr);
            return 0;
        }
        break;
    case WM_DESTROY:
        // Inside a call of the control the tear-down waits for the call to return.
        if (p->calls == 0) releaseControl(*p);
        return 0;
    case WM_NCDESTROY: {
        RemovePropW(hwnd, kPlayerProperty);
        Kit* kit = p->kit;
        {
            util::CriticalSectionLock hold(kit->lock);
            for (auto it = kit->players.begin(); it != kit->players.end(); ++it) {
                if (*it == hwnd) {
                    kit->players.erase(it);
                    break;
                }
            }
            if (p->calls > 0) {
                // The player outlives its window until the outermost call has returned.
                p->windowGone = true;
                p->hwnd = nullptr;
                p->inner = nullptr;
                p->surface.release();
                kit->leftPlayers.push_back(p);
            }
        }
        if (!p->windowGone) {
            releaseControl(*p);  // a window whose creation failed after WM_NCCREATE got no WM_DESTROY
            delete p;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

ControlCall::ControlCall(Player& p) : p_(p) {
    if (p.ole) p.ole->QueryInterface(IID_IUnknown, control_.putVoid());
    ++p.calls;
}

ControlCall::~ControlCall() {
    if (--p_.calls == 0 && p_.windowGone && p_.kit->serviceWindow) {
        PostMessageW(p_.kit->serviceWindow, kFinishMessage, 0, 0);
    }
}

void finishLeftPlayers(Kit& kit) {
    std::vector<Player*> done;
    {
        util::CriticalSectionLock hold(kit.lock);
        for (auto it = kit.leftPlayers.begin(); it != kit.leftPlayers.end();) {
            if ((*it)->calls == 0) {
                done.push_back(*it);
                it = kit.leftPlayers.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (Player* p : done) {
        releaseControl(*p);
        delete p;
    }
}

Player* playerOf(HWND window) { return propertyPlayer(resolvePlayer(window)); }

HRESULT onPlayerThread(HWND window, const std::function<HRESULT(Player&)>& work) {
    if (!window || !IsWindow(window)) return E_INVALIDARG;
    // The player window itself, or the parent a control's inner window has: which of the two
    // (if either) is asked of the player's thread.
    HWND player = propertyPlayer(window) ? window : GetParent(window);
    if (!player || !propertyPlayer(player)) return E_INVALIDARG;
    // The status stays E_INVALIDARG when the window turns out to be no player's, or went before
    // the message reached it.
    PlayerWork call{work, E_INVALIDARG};
    SendMessageW(player, kCallMessage, reinterpret_cast<WPARAM>(window), reinterpret_cast<LPARAM>(&call));
    return call.status;
}

IUnknown* controlOf(Player& player) { return player.ole.get(); }

}  // namespace detail

using detail::Player;

bool transparencySupported() {
    util::WindowDc screen;
    const int bits = screen ? GetDeviceCaps(screen.get(), BITSPIXEL) * GetDeviceCaps(screen.get(), PLANES) : 0;
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return bits > 15 && user32 && GetProcAddress(user32, "UpdateLayeredWindow");
}

HWND createPlayerWindow(Kit* kit, DWORD exStyle, DWORD style, int x, int y, int width, int height, HWND parent,
                        HINSTANCE) {
    if (!kit) return nullptr;
    auto* p = new Player;
    p->kit = kit;
    p->transparent = (exStyle & WS_EX_LAYERED) != 0;
    p->number = detail::gPlayerCount.fetch_add(1) + 1;
    bool owned = false;
    p->reachedWindow = &owned;
    HWND hwnd = CreateWindowExW(exStyle, kit->className, L"", style, x, y, width, height, parent, nullptr,
                                detail::kitInstance(), p);
    // A window that got as far as WM_NCCREATE frees its player in WM_NCDESTROY, even when its
    // creation failed afterwards.
    if (!owned) {
        delete p;
        return nullptr;
    }
    if (hwnd) p->reachedWindow = nullptr;
    return hwnd;
}

bool isPlayerWindow(HWND window) { return detail::propertyPlayer(window) != nullptr; }

}  // namespace vyn::player
