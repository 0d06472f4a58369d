// The stand-in player control module. It never plays Flash content: it reads the movie's header,
// paints the movie's background with a caption saying what it is, keeps the movie's variables,
// records every operation, and runs the movie script a test or demo gives it.
#include "player/control/movie_session.h"
#include "player/control_abi.h"

#include <windows.h>

#include <cwchar>
#include <memory>
#include <new>

using vyn::player::MovieSession;

// One control instance. The session is owned here, and both windows keep a raw pointer to this
// struct in their user data, so they must be destroyed or cut off before it is deleted.
struct VynControlInstance {
    std::unique_ptr<MovieSession> session;
    // The host's window, not owned: it is the parent of the inner window and the target of
    // forwarded operations.
    HWND player = nullptr;
    HWND window = nullptr;  // the visible inner window (windowed instances)
    HWND clock = nullptr;   // message-only window for timers and posted work
    bool windowless = false;
};

namespace {

// Kept with the class name because unregistering needs the same pair that was registered.
HINSTANCE gClassInstance = nullptr;
wchar_t gClassName[64];
bool gClassRegistered = false;

// Paints the caption box: the movie's background colour and two lines of text.
void paintMovie(const MovieSession& session, HDC dc, const RECT& area, bool boxOnly, RECT* box) {
    COLORREF bg = session.backgroundColour();
    // The weights add up to 1000, so the result stays within 0 to 255. Pure green gives 149 and
    // black text; pure red gives 76 and white text.
    int luminance = (GetRValue(bg) * 299 + GetGValue(bg) * 587 + GetBValue(bg) * 114) / 1000;
    COLORREF fg = luminance > 128 ? RGB(0, 0, 0) : RGB(255, 255, 255);
    std::wstring caption = session.caption();
    std::wstring detail = session.detail();

    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    HGDIOBJ oldFont = SelectObject(dc, font);
    SIZE a{}, b{};
    GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &a);
    GetTextExtentPoint32W(dc, detail.c_str(), static_cast<int>(detail.size()), &b);
    // The 16 is a margin of 8 on each side; the 12 is 5 above, 2 between the lines and 5 below.
    // Texts of 100x13 and 140x13 give a box of 156x38.
    RECT textBox{area.left, area.top, area.left + (a.cx > b.cx ? a.cx : b.cx) + 16, area.top + a.cy + b.cy + 12};
    if (box) *box = textBox;

    HBRUSH brush = CreateSolidBrush(bg);
    // A windowless stage fills just the box and leaves the rest see-through; a window fills its
    // whole area.
    FillRect(dc, boxOnly ? &textBox : &area, brush);
    DeleteObject(brush);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, fg);
    TextOutW(dc, area.left + 8, area.top + 5, caption.c_str(), static_cast<int>(caption.size()));
    TextOutW(dc, area.left + 8, area.top + 7 + a.cy, detail.c_str(), static_cast<int>(detail.size()));
    // The caller's DC gets its font back. The stock font needs no deletion.
    SelectObject(dc, oldFont);
}

LRESULT CALLBACK controlWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<VynControlInstance*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        // The pointer given to CreateWindowExW arrives here and is stored for later messages.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    // Covers messages sent before WM_NCCREATE and those sent after destroyInstance has cleared the
    // pointer.
    if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == VYN_KIT_OP_MESSAGE) {
        // Operations addressed to the inner window belong to the player window that hosts it.
        return self->player ? SendMessageW(self->player, message, wParam, lParam) : E_INVALIDARG;
    }
    switch (message) {
    case WM_TIMER:
    case MovieSession::kResumeMessage:
        // Both windows share this procedure, so a timer or resume message counts only when it
        // reaches the clock window.
        if (hwnd == self->clock && self->session) self->session->onClock();
        return 0;
    case WM_ERASEBKGND:
        // Reports the background as erased: WM_PAINT fills the whole client area, and erasing
        // first would flicker.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint runs even without a session, because it validates the area; otherwise Windows
        // would keep sending WM_PAINT.
        HDC dc = BeginPaint(hwnd, &ps);
        RECT client;
        GetClientRect(hwnd, &client);
        if (self->session) paintMovie(*self->session, dc, client, false, nullptr);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_CONTEXTMENU: {
        // The coordinates are signed: a monitor left of the primary one gives negative values,
        // which a plain LOWORD would turn into large positive ones.
        POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ScreenToClient(hwnd, &pt);
        if (self->session) self->session->onContextMenu(pt.x, pt.y);
        return 0;
    }
    case WM_LBUTTONDOWN:
        SetFocus(hwnd);
        return 0;
    case WM_GETDLGCODE:
        // Keeps a dialog from taking Tab, arrows and Enter before the control sees them.
        return DLGC_WANTALLKEYS;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

bool registerClass(HINSTANCE instance) {
    if (gClassRegistered) return true;
    // One class per loaded copy of this module: two copies never share a window procedure.
    std::swprintf(gClassName, 64, L"VynStandInPlayerControl_%p", static_cast<void*>(&gClassRegistered));
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = controlWindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = gClassName;
    // The flag is set only after success, so a failed registration is tried again with the next
    // instance.
    if (!RegisterClassExW(&wc)) return false;
    gClassInstance = instance;
    gClassRegistered = true;
    return true;
}

VynControlInstance* createInstance(const VynControlCreate* params) {
    if (!params || !params->host || !params->player) return nullptr;
    HINSTANCE instance = params->instance ? params->instance : GetModuleHandleW(nullptr);
    if (!registerClass(instance)) return nullptr;
    auto* self = new (std::nothrow) VynControlInstance;
    if (!self) return nullptr;
    self->player = params->player;
    self->windowless = params->windowless != 0;
    self->session = std::make_unique<MovieSession>(*params->host, params->playerNumber);
    // Created for windowed and windowless instances alike, since the session's timers need a
    // window even when nothing is shown.
    self->clock = CreateWindowExW(0, gClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, gClassInstance, self);
    if (!self->clock) {
        delete self;
        return nullptr;
    }
    self->session->setClockWindow(self->clock);
    if (!self->windowless) {
        self->window = CreateWindowExW(0, gClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP, 0, 0,
                                       params->width, params->height, params->player, nullptr, gClassInstance, self);
        if (!self->window) {
            // The clock window still points to self, so it has to go before the delete.
            DestroyWindow(self->clock);
            delete self;
            return nullptr;
        }
    }
    // Recorded last, so an instance that could not be completed leaves no Create entry.
    self->session->record({"Create", self->windowless ? "transparent" : "ordinary",
                           std::to_string(params->width) + "x" + std::to_string(params->height)});
    return self;
}

void destroyInstance(VynControlInstance* self) {
    if (!self) return;
    if (self->session) self->session->record({"Destroy"});
    if (self->window) {
        // Cleared first, so messages sent during destruction get default handling instead of
        // reaching an instance that is being taken down.
        SetWindowLongPtrW(self->window, GWLP_USERDATA, 0);
        DestroyWindow(self->window);
    }
    if (self->clock) {
        SetWindowLongPtrW(self->clock, GWLP_USERDATA, 0);
        DestroyWindow(self->clock);
    }
    // The session goes after the windows, as it was given the clock window's handle.
    self->session.reset();
    delete self;
}

HRESULT invokeOp(VynControlInstance* self, const VynControlOp* op) {
    if (!self || !op || !self->session) return E_INVALIDARG;
    HRESULT hr = self->session->invoke(*op);
    // The result of the operation does not matter here: these codes repaint the inner window even
    // on failure. A windowless instance has no window to invalidate.
    if (self->window &&
        (op->code == VYN_OP_BACKGROUND_COLOR || op->code == VYN_OP_BGCOLOR || op->code == VYN_OP_STOP)) {
        InvalidateRect(self->window, nullptr, FALSE);
    }
    return hr;
}

// Null for a windowless instance as well as for a null one.
HWND windowOf(VynControlInstance* self) { return self ? self->window : nullptr; }

void resizeInstance(VynControlInstance* self, int width, int height) {
    if (self && self->window) MoveWindow(self->window, 0, 0, width, height, TRUE);
}

// pixels must hold width * height 32-bit values with the top row first, and dc must draw into that
// same memory, because the GDI output is patched there afterwards.
void paintWindowless(VynControlInstance* self, HDC dc, void* pixels, int width, int height) {
    if (!self || !self->session || !pixels || width <= 0 || height <= 0) return;
    auto* px = static_cast<uint32_t*>(pixels);
    // Widened before the multiplication, so a large stage does not overflow int.
    size_t count = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < count; ++i) px[i] = 0;  // the stage itself is see-through
    RECT area{0, 0, width, height};
    RECT box{};
    paintMovie(*self->session, dc, area, true, &box);
    // GDI may batch its drawing; it has to be finished before the pixels are read and changed
    // directly.
    GdiFlush();
    // The caption box and a two-pixel frame around the stage are opaque, in the background colour.
    COLORREF bg = self->session->backgroundColour();
    // COLORREF keeps red in the low byte, the pixel keeps blue there. RGB(0x12, 0x34, 0x56)
    // becomes 0xFF123456.
    uint32_t frame = 0xFF000000u | (GetRValue(bg) << 16) | (GetGValue(bg) << 8) | GetBValue(bg);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t& p = px[static_cast<size_t>(y) * width + x];
            if (x < box.right && y < box.bottom) {
                // GDI leaves the alpha byte at zero, so it is set here while the drawn colours
                // stay. The box is tested before the frame, so the caption survives where they
                // overlap.
                p |= 0xFF000000u;
            } else if (x < 2 || y < 2 || x >= width - 2 || y >= height - 2) {
                p = frame;
            }
        }
    }
}

LRESULT inputWindowless(VynControlInstance* self, UINT message, WPARAM wParam, LPARAM lParam) {
    if (self && self->session && message == WM_CONTEXTMENU) {
        POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        // Without an inner window the stage is the player's client area, so screen positions are
        // converted against that window.
        ScreenToClient(self->player, &pt);
        self->session->onContextMenu(pt.x, pt.y);
    }
    return 0;
}

}  // namespace

extern "C" __declspec(dllexport) int VynPlayerControlQuery(unsigned abiVersion, VynControlApi* api) {
    // Tested before anything is written: on a version mismatch the table stays untouched and the
    // caller gets 0.
    if (abiVersion != VYN_CONTROL_ABI_VERSION || !api) return 0;
    api->size = sizeof(VynControlApi);
    api->create = createInstance;
    api->destroy = destroyInstance;
    api->invoke = invokeOp;
    api->window = windowOf;
    api->resize = resizeInstance;
    api->paint = paintWindowless;
    api->input = inputWindowless;
    return 1;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    // A class registered by a DLL is not removed when the DLL unloads, and its procedure address
    // would then point to unmapped code.
    if (reason == DLL_PROCESS_DETACH && gClassRegistered) {
        UnregisterClassW(gClassName, gClassInstance);
        gClassRegistered = false;
    }
    return TRUE;
}
