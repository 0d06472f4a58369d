#include "player/player_kit.h"

#include "player/control_abi.h"
#include "player/pe_image.h"
#include "player/player_test_hooks.h"

#include <atomic>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace vyn::player {

namespace {

constexpr wchar_t kPlayerProperty[] = L"vyn.player.kit";
constexpr UINT kAlphaMessage = WM_USER + 0x0F3B;   // wParam: alpha as given (from another thread)
constexpr UINT kRedrawMessage = WM_USER + 0x0F3C;  // redraw a transparent player's layered picture

std::atomic<int> gPlayerCount{0};
std::atomic<int> gClassCount{0};

HINSTANCE kitInstance() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

struct Player;

}  // namespace

struct Kit {
    std::unique_ptr<PeImage> image;
    VynControlApi api{};
    wchar_t className[32]{};
    bool classRegistered = false;

    struct Handler {
        DWORD cookie;
        LoadResourceHandler handler;
        void* context;
    };
    CRITICAL_SECTION lock;  // guards handlers and players
    std::vector<Handler> handlers;
    DWORD nextCookie = 1;
    std::vector<HWND> players;

    TraceObserver observer = nullptr;
    void* observerContext = nullptr;

    Kit() { InitializeCriticalSection(&lock); }
    ~Kit() { DeleteCriticalSection(&lock); }
};

namespace {

struct Player {
    Kit* kit = nullptr;
    HWND hwnd = nullptr;
    bool transparent = false;
    int number = 0;
    VynControlInstance* control = nullptr;
    HWND inner = nullptr;
    std::atomic<int> alpha{255};
    bool redrawPosted = false;
    bool* reachedWindow = nullptr;  // set while CreateWindowExW runs: the window took ownership
    VynControlHost host{};
};

Player* playerOf(HWND hwnd) { return hwnd ? static_cast<Player*>(GetPropW(hwnd, kPlayerProperty)) : nullptr; }

// The player window addressed by a player window or by its inner window.
HWND resolvePlayer(HWND window) {
    if (!window || !IsWindow(window)) return nullptr;
    if (playerOf(window)) return window;
    HWND parent = GetParent(window);
    Player* p = playerOf(parent);
    return p && p->inner == window ? parent : nullptr;
}

HRESULT sendOp(HWND window, VynControlOp& op) {
    HWND player = resolvePlayer(window);
    if (!player) return E_INVALIDARG;
    return static_cast<HRESULT>(SendMessageW(player, VYN_KIT_OP_MESSAGE, 0, reinterpret_cast<LPARAM>(&op)));
}

VynControlOp makeOp(unsigned code) {
    VynControlOp op{};
    op.code = code;
    return op;
}

HWND notifyTarget(HWND player) {
    LONG_PTR style = GetWindowLongPtrW(player, GWL_STYLE);
    return (style & WS_CHILD) ? GetParent(player) : GetWindow(player, GW_OWNER);
}

void hostFlashCall(void* context, const wchar_t* request) {
    auto* p = static_cast<Player*>(context);
    HWND target = notifyTarget(p->hwnd);
    if (!target) return;
    FlashCallNotify nm{};
    nm.hdr.hwndFrom = p->hwnd;
    nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(p->hwnd));
    nm.hdr.code = kFlashCallCode;
    nm.request = request;
    SendMessageW(target, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

HRESULT hostLoadResource(void* context, const wchar_t* url, IStream** stream) {
    auto* p = static_cast<Player*>(context);
    if (!stream) return E_POINTER;
    *stream = nullptr;
    EnterCriticalSection(&p->kit->lock);
    std::vector<Kit::Handler> handlers = p->kit->handlers;  // a handler may remove itself
    LeaveCriticalSection(&p->kit->lock);
    HRESULT last = E_FAIL;
    for (const auto& h : handlers) {
        IStream* s = nullptr;
        HRESULT hr = h.handler(url, &s, p->hwnd, h.context);
        if (hr == S_OK && s) {
            *stream = s;
            return S_OK;
        }
        if (s) s->Release();
        last = hr == S_OK ? E_FAIL : hr;
    }
    return last;
}

void hostTrace(void* context, const wchar_t* line) {
    auto* p = static_cast<Player*>(context);
    if (p->kit->observer) p->kit->observer(line, p->kit->observerContext);
}

void hostInvalidate(void* context) {
    auto* p = static_cast<Player*>(context);
    if (p->transparent) {
        if (!p->redrawPosted) p->redrawPosted = PostMessageW(p->hwnd, kRedrawMessage, 0, 0) != 0;
    } else if (p->inner) {
        InvalidateRect(p->inner, nullptr, FALSE);
    }
}

// Draws a transparent player's picture into its layered window with the kit's alpha.
void drawLayered(Player* p) {
    RECT rc;
    GetClientRect(p->hwnd, &rc);
    int width = rc.right - rc.left, height = rc.bottom - rc.top;
    if (width <= 0 || height <= 0 || !p->control) return;
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = width;
    bmi.bmiHeader.biHeight = -height;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dib && bits) {
        HGDIOBJ old = SelectObject(memory, dib);
        p->kit->api.paint(p->control, memory, bits, width, height);
        SIZE size{width, height};
        POINT origin{0, 0};
        BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(p->alpha.load()), AC_SRC_ALPHA};
        UpdateLayeredWindow(p->hwnd, screen, nullptr, &size, memory, &origin, 0, &blend, ULW_ALPHA);
        SelectObject(memory, old);
    }
    if (dib) DeleteObject(dib);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

int clampAlpha(int value) { return value < 0 ? 0 : value > 255 ? 255 : value; }

HRESULT handleOp(Player* p, VynControlOp* op) {
    if (!op) return E_INVALIDARG;
    if (!p->control) return E_UNEXPECTED;
    HRESULT hr = p->kit->api.invoke(p->control, op);
    if (op->code == VYN_OP_ALPHA && p->transparent) drawLayered(p);
    return hr;
}

LRESULT CALLBACK playerWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* p = static_cast<Player*>(cs->lpCreateParams);
        p->hwnd = hwnd;
        if (p->reachedWindow) *p->reachedWindow = true;
        SetPropW(hwnd, kPlayerProperty, p);
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    Player* p = playerOf(hwnd);
    if (!p) return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_CREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        p->host = VynControlHost{p, hostFlashCall, hostLoadResource, hostTrace, hostInvalidate};
        VynControlCreate params{};
        params.host = &p->host;
        params.player = hwnd;
        params.instance = kitInstance();
        params.windowless = p->transparent ? 1 : 0;
        params.playerNumber = p->number;
        params.width = cs->cx;
        params.height = cs->cy;
        p->control = p->kit->api.create(&params);
        if (!p->control) return -1;
        p->inner = p->transparent ? hwnd : p->kit->api.window(p->control);
        VynControlOp op = makeOp(VYN_OP_WMODE);
        op.text1 = p->transparent ? L"transparent" : L"opaque";
        p->kit->api.invoke(p->control, &op);
        EnterCriticalSection(&p->kit->lock);
        p->kit->players.push_back(hwnd);
        LeaveCriticalSection(&p->kit->lock);
        if (p->transparent) drawLayered(p);
        return 0;
    }
    case VYN_KIT_OP_MESSAGE:
        return handleOp(p, reinterpret_cast<VynControlOp*>(lParam));
    case kAlphaMessage: {
        VynControlOp op = makeOp(VYN_OP_ALPHA);
        op.number = static_cast<long>(static_cast<LONG_PTR>(wParam));
        return handleOp(p, &op);
    }
    case kRedrawMessage:
        p->redrawPosted = false;
        if (p->transparent) drawLayered(p);
        return 0;
    case WM_SIZE:
        if (p->control) {
            p->kit->api.resize(p->control, LOWORD(lParam), HIWORD(lParam));
            if (p->transparent) drawLayered(p);
        }
        return 0;
    case WM_SETFOCUS:
        if (!p->transparent && p->inner) SetFocus(p->inner);
        return 0;
    case WM_CONTEXTMENU:
        if (p->transparent && p->control) return p->kit->api.input(p->control, message, wParam, lParam);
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
        if (p->control) {
            p->kit->api.destroy(p->control);
            p->control = nullptr;
            p->inner = nullptr;
        }
        return 0;
    case WM_NCDESTROY: {
        RemovePropW(hwnd, kPlayerProperty);
        Kit* kit = p->kit;
        EnterCriticalSection(&kit->lock);
        for (auto it = kit->players.begin(); it != kit->players.end(); ++it) {
            if (*it == hwnd) {
                kit->players.erase(it);
                break;
            }
        }
        LeaveCriticalSection(&kit->lock);
        delete p;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

Kit* loadKit(const void* image, std::size_t size) {
    if (!image || size == 0) return nullptr;
    std::string error;
    auto loaded = PeImage::load(image, size, &error);
    if (!loaded) {
        OutputDebugStringA(("vyn-player-kit: the control image does not load: " + error + "\n").c_str());
        return nullptr;
    }
    auto query = reinterpret_cast<VynPlayerControlQueryFn>(loaded->symbol(VYN_PLAYER_CONTROL_QUERY));
    auto kit = std::make_unique<Kit>();
    if (!query || !query(VYN_CONTROL_ABI_VERSION, &kit->api) || kit->api.size < sizeof(VynControlApi) ||
        !kit->api.create || !kit->api.destroy || !kit->api.invoke || !kit->api.window || !kit->api.resize ||
        !kit->api.paint || !kit->api.input) {
        OutputDebugStringA("vyn-player-kit: the image is not a player control\n");
        return nullptr;
    }
    kit->image = std::move(loaded);
    std::swprintf(kit->className, 32, L"f_in_box__%d", gClassCount.fetch_add(1));
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = playerWindowProc;
    wc.hInstance = kitInstance();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kit->className;
    if (!RegisterClassExW(&wc)) return nullptr;
    kit->classRegistered = true;
    return kit.release();
}

void unloadKit(Kit* kit) {
    if (!kit) return;
    EnterCriticalSection(&kit->lock);
    std::vector<HWND> players = kit->players;
    LeaveCriticalSection(&kit->lock);
    for (HWND h : players) DestroyWindow(h);
    if (kit->classRegistered) UnregisterClassW(kit->className, kitInstance());
    kit->image.reset();
    delete kit;
}

DWORD addLoadResourceHandler(Kit* kit, LoadResourceHandler handler, void* context) {
    if (!kit || !handler) return 0;
    EnterCriticalSection(&kit->lock);
    DWORD cookie = kit->nextCookie++;
    if (cookie == 0) cookie = kit->nextCookie++;
    kit->handlers.push_back({cookie, handler, context});
    LeaveCriticalSection(&kit->lock);
    return cookie;
}

HRESULT removeLoadResourceHandler(Kit* kit, DWORD cookie) {
    if (!kit || !cookie) return E_INVALIDARG;
    HRESULT hr = E_INVALIDARG;
    EnterCriticalSection(&kit->lock);
    for (auto it = kit->handlers.begin(); it != kit->handlers.end(); ++it) {
        if (it->cookie == cookie) {
            kit->handlers.erase(it);
            hr = S_OK;
            break;
        }
    }
    LeaveCriticalSection(&kit->lock);
    return hr;
}

bool transparencySupported() {
    HDC screen = GetDC(nullptr);
    int bits = screen ? GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return bits > 15 && user32 && GetProcAddress(user32, "UpdateLayeredWindow");
}

HWND createPlayerWindow(Kit* kit, DWORD exStyle, DWORD style, int x, int y, int width, int height, HWND parent,
                        HINSTANCE) {
    if (!kit) return nullptr;
    auto* p = new Player;
    p->kit = kit;
    p->transparent = (exStyle & WS_EX_LAYERED) != 0;
    p->number = gPlayerCount.fetch_add(1) + 1;
    bool owned = false;
    p->reachedWindow = &owned;
    HWND hwnd =
        CreateWindowExW(exStyle, kit->className, L"", style, x, y, width, height, parent, nullptr, kitInstance(), p);
    // A window that got as far as WM_NCCREATE frees its player in WM_NCDESTROY, even when its
    // creation failed afterwards.
    if (!owned) {
        delete p;
        return nullptr;
    }
    if (hwnd) p->reachedWindow = nullptr;
    return hwnd;
}

bool isPlayerWindow(HWND window) { return playerOf(window) != nullptr; }

namespace {

HRESULT putText(HWND player, unsigned code, const wchar_t* text) {
    if (!text) return E_INVALIDARG;
    VynControlOp op = makeOp(code);
    op.text1 = text;
    return sendOp(player, op);
}

HRESULT putNumber(HWND player, unsigned code, long number) {
    VynControlOp op = makeOp(code);
    op.number = number;
    return sendOp(player, op);
}

}  // namespace

HRESULT putMovie(HWND player, const wchar_t* url) { return putText(player, VYN_OP_MOVIE, url); }
HRESULT putScale(HWND player, const wchar_t* scale) { return putText(player, VYN_OP_SCALE, scale); }
HRESULT putScaleMode(HWND player, long mode) { return putNumber(player, VYN_OP_SCALE_MODE, mode); }
HRESULT putAlignMode(HWND player, long mode) { return putNumber(player, VYN_OP_ALIGN_MODE, mode); }
HRESULT putBackgroundColor(HWND player, long rgb) { return putNumber(player, VYN_OP_BACKGROUND_COLOR, rgb); }
HRESULT putBGColor(HWND player, const wchar_t* colour) { return putText(player, VYN_OP_BGCOLOR, colour); }
HRESULT putBase(HWND player, const wchar_t* base) { return putText(player, VYN_OP_BASE, base); }
HRESULT putFlashVars(HWND player, const wchar_t* vars) { return putText(player, VYN_OP_FLASH_VARS, vars); }
HRESULT putWMode(HWND player, const wchar_t* mode) { return putText(player, VYN_OP_WMODE, mode); }

HRESULT loadMovie(HWND player, int layer, const wchar_t* url) {
    if (!url) return E_INVALIDARG;
    VynControlOp op = makeOp(VYN_OP_LOAD_MOVIE);
    op.number = layer;
    op.text1 = url;
    return sendOp(player, op);
}

HRESULT loadMovieFromMemory(HWND player, const void* data, DWORD size) {
    if (!data && size) return E_INVALIDARG;
    VynControlOp op = makeOp(VYN_OP_LOAD_MEMORY);
    op.data = data;
    op.size = size;
    return sendOp(player, op);
}

HRESULT stop(HWND player) {
    VynControlOp op = makeOp(VYN_OP_STOP);
    return sendOp(player, op);
}

HRESULT gotoFrame(HWND player, long frame) { return putNumber(player, VYN_OP_GOTO_FRAME, frame); }

HRESULT tGotoLabel(HWND player, const wchar_t* target, const wchar_t* label) {
    if (!target || !label) return E_INVALIDARG;
    VynControlOp op = makeOp(VYN_OP_TGOTO_LABEL);
    op.text1 = target;
    op.text2 = label;
    return sendOp(player, op);
}

HRESULT setVariable(HWND player, const wchar_t* name, const wchar_t* value) {
    if (!name || !value) return E_INVALIDARG;
    VynControlOp op = makeOp(VYN_OP_SET_VARIABLE);
    op.text1 = name;
    op.text2 = value;
    return sendOp(player, op);
}

HRESULT getVariable(HWND player, const wchar_t* name, wchar_t* buffer, DWORD* length) {
    if (!name || !length) return E_INVALIDARG;
    VynControlOp op = makeOp(VYN_OP_GET_VARIABLE);
    op.text1 = name;
    op.out = buffer;
    op.outLength = length;
    return sendOp(player, op);
}

HRESULT callFunction(HWND player, const wchar_t* request, wchar_t* reply, DWORD* length) {
    if (!request || !length || (!reply && *length)) return E_INVALIDARG;
    VynControlOp op = makeOp(VYN_OP_CALL_FUNCTION);
    op.text1 = request;
    op.out = reply;
    op.outLength = length;
    return sendOp(player, op);
}

HRESULT setReturnValue(HWND player, const wchar_t* reply) { return putText(player, VYN_OP_SET_RETURN_VALUE, reply); }

HRESULT enableContextMenu(HWND player, bool enabled) { return putNumber(player, VYN_OP_CONTEXT_MENU, enabled ? 1 : 0); }

HRESULT putAlpha(HWND player, int alpha) {
    HWND window = resolvePlayer(player);
    Player* p = playerOf(window);
    if (!p) return E_INVALIDARG;
    if (!p->transparent) return E_NOTIMPL;
    p->alpha.store(clampAlpha(alpha));
    if (GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) {
        return PostMessageW(window, kAlphaMessage, static_cast<WPARAM>(static_cast<LONG_PTR>(alpha)), 0)
                   ? S_OK
                   : HRESULT_FROM_WIN32(GetLastError());
    }
    return putNumber(window, VYN_OP_ALPHA, alpha);
}

HRESULT getAlpha(HWND player, int* alpha) {
    Player* p = playerOf(resolvePlayer(player));
    if (!p || !alpha) return E_INVALIDARG;
    if (!p->transparent) return E_NOTIMPL;
    *alpha = p->alpha.load();
    return S_OK;
}

HRESULT getInnerWindow(HWND player, HWND* inner) {
    Player* p = playerOf(resolvePlayer(player));
    if (!p || !inner) return E_INVALIDARG;
    *inner = p->inner;
    return p->inner ? S_OK : E_UNEXPECTED;
}

void setTraceObserver(Kit* kit, TraceObserver observer, void* context) {
    if (!kit) return;
    kit->observer = observer;
    kit->observerContext = context;
}

HRESULT runMovieScript(HWND player, const wchar_t* script) { return putText(player, VYN_OP_RUN_SCRIPT, script); }

HRESULT movieExternalCall(HWND player, const wchar_t* request, wchar_t* reply, DWORD* length) {
    if (!request || (length && !reply && *length)) return E_INVALIDARG;
    VynControlOp op = makeOp(VYN_OP_MOVIE_CALL);
    op.text1 = request;
    op.out = reply;
    op.outLength = length;
    return sendOp(player, op);
}

}  // namespace vyn::player
