// The kit: an ActiveX container of the player control. It loads the control's module from its
// bytes, makes one control per player window and hosts it there in place (with a window of its
// own in an ordinary player, windowless in a transparent one), calls it through its public
// interface, turns its FlashCall events into the flash-call notification and serves its URL
// requests through the registered resource handlers.
#include "player/kit_internal.h"

#include "player/layered_alpha.h"
#include "player/stand_in_hooks.h"
#include "player/trace_sink.h"
#include "player/trace_text.h"
#include "player/win_text.h"
#include "util/workspace.h"

#include <olectl.h>
#include <servprov.h>
#include <urlmon.h>

#include <cstring>
#include <cwchar>
#include <new>

// The linker puts this symbol at the start of the module this code is linked into, so its address
// serves as that module's handle, be it a program or a library.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace vyn::player {

using util::ComPtr;

namespace detail {

namespace {

// The window property that holds a window's Player. It is set in WM_NCCREATE and removed in
// WM_NCDESTROY, and its presence is what makes a window count as a player window throughout this
// code.
constexpr wchar_t kPlayerProperty[] = L"vyn.player.kit";
constexpr UINT kCallMessage = WM_USER + 0x0F3A;    // lParam: the work to run, a std::function
constexpr UINT kAlphaMessage = WM_USER + 0x0F3B;   // wParam: alpha as given (from another thread)
constexpr UINT kRedrawMessage = WM_USER + 0x0F3C;  // redraw a transparent player's layered picture
constexpr UINT kServeMessage = WM_USER + 0x0F3D;   // lParam: a ServeRequest, on the service window
constexpr DWORD kServeTimeoutMs = 30000;
// The most a resource may hold: as much as a movie may.
constexpr size_t kMaxResourceBytes = 256u << 20;

// Shared by every kit in the process, so two kits do not hand out the same player number. A number
// is used up even when the window's creation fails afterwards.
std::atomic<int> gPlayerCount{0};
// Numbers the window class names, which keeps the classes of several kits apart.
std::atomic<int> gClassCount{0};
// Kept per thread, because players may live on different threads. CurrentPlayer sets it and
// currentPlayer() reads it.
thread_local HWND tCurrentPlayer = nullptr;

HINSTANCE kitInstance() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

// A null text becomes an empty BSTR, so a null result has one meaning: there was no memory.
BSTR makeBstr(const wchar_t* text) { return SysAllocString(text ? text : L""); }

// A BSTR owned for the length of a call.
class Text {
public:
    explicit Text(const wchar_t* text) : bstr_(makeBstr(text)) {}
    ~Text() { SysFreeString(bstr_); }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    BSTR get() const { return bstr_; }
    // False means that the allocation failed; an empty text still counts as true.
    explicit operator bool() const { return bstr_ != nullptr; }

private:
    BSTR bstr_;
};

// The player whose call the kit makes on this thread, for the duration of the call.
class CurrentPlayer {
public:
    // Remembering the former value makes nested calls work: when a call into player A leads to a
    // call into player B on the same thread, B is current for the inner call and A is current
    // again once that returns.
    explicit CurrentPlayer(HWND player) : previous_(tCurrentPlayer) { tCurrentPlayer = player; }
    ~CurrentPlayer() { tCurrentPlayer = previous_; }
    CurrentPlayer(const CurrentPlayer&) = delete;
    CurrentPlayer& operator=(const CurrentPlayer&) = delete;

private:
    HWND previous_;
};

}  // namespace

class PlayerSite;
class PlayerFrame;
class EventSink;

// The two pictures a windowless control is drawn into, over black and over white: their
// difference gives each pixel's alpha.
struct LayeredSurface {
    int width = 0, height = 0;
    util::MemoryDc black, white;
    util::OwnedBitmap blackBitmap, whiteBitmap;
    // These point into the memory of the two bitmaps, one 32-bit value per pixel, and hold good
    // until release() or a change of size.
    uint32_t* blackBits = nullptr;
    uint32_t* whiteBits = nullptr;
    // The bitmaps the device contexts had at the start. GDI does not delete a bitmap that is still
    // selected into a device context, so these go back in before ours are freed.
    HGDIOBJ blackPrevious = nullptr, whitePrevious = nullptr;

    ~LayeredSurface() { release(); }
    // The order matters: first the former bitmaps are selected again, then ours are deleted, then
    // the device contexts. Each step copes with a missing part, so prepare() can call this on a
    // half-made surface, and a second call does nothing.
    void release() {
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
    // Keeps the surface when the size is unchanged, which spares two bitmaps per redraw; otherwise
    // builds it anew. The caller passes a width and height above zero. On success both pictures
    // hold whatever was there before, so drawLayered fills them itself.
    bool prepare(int w, int h) {
        if (w == width && h == height && blackBits) return true;
        release();
        BITMAPINFO bmi{};
        bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
        bmi.bmiHeader.biWidth = w;
        // A negative height asks for rows from the top down, so that the first value in memory is
        // the top left pixel.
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
        // One missing part gives up the lot. release() also sets the size back to 0, so the next
        // call with the same size tries again instead of taking the early return above.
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
};

struct Player {
    // The state of one player window. createPlayerWindow makes it, the window owns it from
    // WM_NCCREATE on, and WM_NCDESTROY deletes it. The kit must outlive it, since the window
    // procedure still takes the kit's lock while the window goes.
    Kit* kit = nullptr;
    HWND hwnd = nullptr;
    bool transparent = false;
    int number = 0;
    bool* reachedWindow = nullptr;  // set while CreateWindowExW runs: the window took ownership

    // The control, by the interfaces the kit calls.
    ComPtr<IOleObject> ole;
    // ole and flash are two interfaces of the same object; hostControl fails without either. The
    // interfaces below may stay null, as far as hostControl does not insist on them, so their
    // users test them first.
    ComPtr<IShockwaveFlash> flash;
    ComPtr<IOleInPlaceObject> inPlace;
    ComPtr<IOleInPlaceObjectWindowless> windowless;
    ComPtr<IViewObject> view;
    ComPtr<IOleInPlaceActiveObject> accelerators;
    ComPtr<IConnectionPoint> eventPoint;
    // What Advise returned; it has a meaning while eventPoint is set.
    DWORD eventCookie = 0;
    // Tells releaseControl whether there is a site to take back from the control.
    bool clientSiteSet = false;

    // The container's side.
    PlayerSite* site = nullptr;
    // site, frame and sink are plain pointers, but each stands for the one reference its object is
    // born with. releaseControl gives that reference up; the object itself may live on as long as
    // the control holds it.
    PlayerFrame* frame = nullptr;
    EventSink* sink = nullptr;
    ComPtr<IOleInPlaceActiveObject> uiActive;  // what the control made active through the frame

    // The control's own window in an ordinary player, and the player window itself in a
    // transparent one.
    HWND inner = nullptr;
    bool contextMenu = false;
    // Atomic because putAlpha and getAlpha may run on another thread than the window's. The value
    // is already clamped to 0..255.
    std::atomic<int> alpha{255};
    // True while a kRedrawMessage waits in the queue, so that many invalidations in a row lead to
    // one redraw.
    bool redrawPosted = false;
    // Set and cleared by PlayerSite as the control reports its activation; drawLayered draws
    // nothing without it.
    bool windowlessActive = false;
    int flashCalls = 0;  // flash-call notifications under way
    LayeredSurface surface;
};

namespace {

Player* propertyPlayer(HWND hwnd) { return hwnd ? static_cast<Player*>(GetPropW(hwnd, kPlayerProperty)) : nullptr; }

// The player window addressed by a player window or by its inner window.
HWND resolvePlayer(HWND window) {
    // The parent test alone would accept other children of a player window too. Comparing with
    // p->inner limits it to the control's window, and other windows give null.
    if (!window || !IsWindow(window)) return nullptr;
    if (propertyPlayer(window)) return window;
    HWND parent = GetParent(window);
    Player* p = propertyPlayer(parent);
    return p && p->inner == window ? parent : nullptr;
}

// Puts the player's number in front, so {"ContextMenu", "on"} from player 2 becomes the fields P2,
// ContextMenu, on. The same line goes to the kit's observer, as UTF-16, and to the trace sink.
void record(Player& p, const std::vector<std::string>& fields) {
    std::vector<std::string> all;
    all.reserve(fields.size() + 1);
    all.push_back("P" + std::to_string(p.number));
    all.insert(all.end(), fields.begin(), fields.end());
    const std::string line = traceLine(all);
    if (p.kit->observer) p.kit->observer(toUtf16(line).c_str(), p.kit->observerContext);
    recordTraceLine(line);
}

// A child window reports to its parent and another window to its owner. A window without an owner
// gives null, and EventSink then drops the notification.
HWND notifyTarget(HWND player) {
    LONG_PTR style = GetWindowLongPtrW(player, GWL_STYLE);
    return (style & WS_CHILD) ? GetParent(player) : GetWindow(player, GW_OWNER);
}

// The flag takes the result of the post: if posting fails it stays false, and the next
// invalidation tries again rather than waiting for a message that does not come.
void postRedraw(Player& p) {
    if (p.transparent && !p.redrawPosted) p.redrawPosted = PostMessageW(p.hwnd, kRedrawMessage, 0, 0) != 0;
}

// Draws a transparent player's control into its layered window: twice, over black and over
// white, so that each pixel's alpha is known; then the kit's alpha over the whole.
void drawLayered(Player& p) {
    if (!p.view || !p.windowlessActive) return;
    RECT rc;
    GetClientRect(p.hwnd, &rc);
    const int width = rc.right - rc.left, height = rc.bottom - rc.top;
    if (width <= 0 || height <= 0 || !p.surface.prepare(width, height)) return;
    LayeredSurface& s = p.surface;
    const size_t count = static_cast<size_t>(width) * height;
    // The fills are the two backgrounds the comparison rests on. A pixel the control leaves alone
    // differs by 255 between the pictures and ends up transparent; one it covers fully is equal in
    // both and ends up opaque; one it half covers differs by about 127, which gives an alpha of
    // about 128.
    std::memset(s.blackBits, 0x00, count * 4);
    std::memset(s.whiteBits, 0xFF, count * 4);
    const RECTL bounds{0, 0, width, height};
    p.view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, s.black.get(), &bounds, nullptr, nullptr, 0);
    p.view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, s.white.get(), &bounds, nullptr, nullptr, 0);
    // GDI may hold drawing back in a batch. The pixels are read directly next, so the batch has to
    // be carried out first.
    GdiFlush();
    // The result overwrites the black picture, because s.black is the device context handed to
    // UpdateLayeredWindow below.
    composeLayeredPixels(s.blackBits, s.whiteBits, s.blackBits, count);
    SIZE size{width, height};
    POINT origin{0, 0};
    // Two alphas multiply here: the one in each pixel and the player's own over the whole picture.
    // The cast to a byte loses nothing, as putAlpha stores clamped values.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(p.alpha.load()), AC_SRC_ALPHA};
    util::WindowDc screen;
    UpdateLayeredWindow(p.hwnd, screen.get(), nullptr, &size, s.black.get(), &origin, 0, &blend, ULW_ALPHA);
}

// For example 300 becomes 255 and -5 becomes 0.
int clampAlpha(int value) { return value < 0 ? 0 : value > 255 ? 255 : value; }

bool isRightButtonOrMenu(UINT message) {
    return message == WM_RBUTTONDOWN || message == WM_RBUTTONUP || message == WM_RBUTTONDBLCLK ||
           message == WM_CONTEXTMENU;
}

// The inner window of an ordinary player: with the context menu off, right-button and
// context-menu messages never reach the control. The filter stays until the window goes (others,
// the forms among them, may have subclassed the window after it, so it is never taken out from
// under them); it finds its player through the player window, so that it outlives it harmlessly.
// Plain subclassing through the window procedure keeps the common-controls library, and its cost
// at start-up, out of the process.
constexpr wchar_t kInnerPreviousProperty[] = L"vyn.kit.innerPrevious";
constexpr wchar_t kInnerPlayerProperty[] = L"vyn.kit.innerPlayer";

LRESULT CALLBACK innerWindowFilter(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Read before anything else, because WM_NCDESTROY removes the property below and the message
    // still has to reach the former procedure.
    const auto previous = reinterpret_cast<WNDPROC>(GetPropW(hwnd, kInnerPreviousProperty));
    if (isRightButtonOrMenu(message)) {
        Player* p = propertyPlayer(static_cast<HWND>(GetPropW(hwnd, kInnerPlayerProperty)));
        // The message is swallowed when the player is still there, still calls this window its
        // inner one and has its menu off. Once the player is gone the lookup gives null, and the
        // message passes through as if there were no filter.
        if (p && p->inner == hwnd && !p->contextMenu) return 0;
    }
    if (message == WM_NCDESTROY) {
        RemovePropW(hwnd, kInnerPreviousProperty);
        RemovePropW(hwnd, kInnerPlayerProperty);
    }
    return previous ? CallWindowProcW(previous, hwnd, message, wParam, lParam)
                    : DefWindowProcW(hwnd, message, wParam, lParam);
}

// Puts the filter on the control's window once; a window filtered already only learns its player.
bool filterInnerWindow(HWND inner, HWND player) {
    // The player comes first, so that a window filtered before, which returns on the next line, is
    // tied to its present player as well.
    if (!SetPropW(inner, kInnerPlayerProperty, player)) return false;
    // A stored procedure means the filter is in place. Going on would store the present procedure,
    // which may be the filter itself, as the former one, and the filter would then call itself
    // without end.
    if (GetPropW(inner, kInnerPreviousProperty)) return true;
    const LONG_PTR previous = GetWindowLongPtrW(inner, GWLP_WNDPROC);
    // The former procedure is stored before the switch below, since the filter looks it up from
    // its first message on and would otherwise send that message to DefWindowProcW.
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

}  // namespace

// ----- The container's COM objects --------------------------------------------------------------

// Reference counting shared by the container's objects; each lives while the control holds it
// and forgets its player when the player goes.
template <typename Derived>
class ContainerObject {
public:
    ULONG addRef() { return ++references_; }
    // The count starts at 1 for the Player's own reference, so an object goes when releaseControl
    // and the control have both let go, in whichever order. The return value comes from the local
    // copy, because the object may be gone by then.
    ULONG release() {
        const ULONG left = --references_;
        // The cast is needed for the right destructor: this base has no virtual one and knows the
        // full type through its template parameter.
        if (left == 0) delete static_cast<Derived*>(this);
        return left;
    }
    // After this the methods find player_ null and answer with an error, or with a harmless
    // default, instead of reaching into a deleted Player. It must come before the Player is
    // deleted.
    void detach() { player_ = nullptr; }

protected:
    explicit ContainerObject(Player* player) : player_(player) {}
    Player* player_;

private:
    std::atomic<ULONG> references_{1};
};

// A class here inherits IUnknown through several interfaces. One override of AddRef and Release
// covers all of those paths, so the object has a single count whichever interface it is held by.
#define VYN_CONTAINER_REFCOUNT                                     \
    ULONG STDMETHODCALLTYPE AddRef() override { return addRef(); } \
    ULONG STDMETHODCALLTYPE Release() override { return release(); }

// The client site: in-place site (windowless only for transparent players), ambient properties,
// and the bind host through which a control may fetch its URLs.
class PlayerSite final : public ContainerObject<PlayerSite>,
                         public IOleClientSite,
                         public IOleInPlaceSiteWindowless,
                         public IDispatch,
                         public IServiceProvider,
                         public IBindHost {
public:
    explicit PlayerSite(Player* player) : ContainerObject(player) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // IUnknown is answered with the same pointer each time, as COM tells objects apart by it.
        // The in-place interfaces below derive from one another, so a single pointer serves the
        // four of them.
        if (iid == IID_IUnknown || iid == IID_IOleClientSite) *out = static_cast<IOleClientSite*>(this);
        else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite || iid == IID_IOleInPlaceSiteEx ||
                 iid == IID_IOleInPlaceSiteWindowless)
            *out = static_cast<IOleInPlaceSiteWindowless*>(this);
        else if (iid == IID_IDispatch) *out = static_cast<IDispatch*>(this);
        else if (iid == IID_IServiceProvider) *out = static_cast<IServiceProvider*>(this);
        else if (iid == IID_IBindHost) *out = static_cast<IBindHost*>(this);
        if (!*out) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    VYN_CONTAINER_REFCOUNT

    // IOleClientSite
    HRESULT STDMETHODCALLTYPE SaveObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** moniker) override {
        if (moniker) *moniker = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override {
        if (container) *container = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
        if (!window) return E_POINTER;
        *window = player_ ? player_->hwnd : nullptr;
        return *window ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IOleInPlaceSite
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return player_ ? S_OK : S_FALSE; }
    // The older form without flags counts as an activation with a window, because flags 0 lacks
    // ACTIVATE_WINDOWLESS.
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return OnInPlaceActivateEx(nullptr, 0); }
    HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                               LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO info) override;
    HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return OnInPlaceDeactivateEx(TRUE); }
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return S_OK; }
    // The control asks for another place and gets it as asked, with the same rectangle as its
    // clip. Before hostControl has fetched inPlace there is nothing to call, and the request
    // counts as done.
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT position) override {
        if (!player_ || !position || !player_->inPlace) return S_OK;
        return player_->inPlace->SetObjectRects(position, position);
    }

    // IOleInPlaceSiteEx
    HRESULT STDMETHODCALLTYPE OnInPlaceActivateEx(BOOL* noRedraw, DWORD flags) override {
        if (noRedraw) *noRedraw = FALSE;
        if (!player_) return E_UNEXPECTED;
        // An ordinary player refuses windowless activation (CanWindowlessActivate), so that its
        // control has an inner window; a control that went windowless anyway cannot be shown.
        const bool windowless = (flags & ACTIVATE_WINDOWLESS) != 0;
        if (windowless && !player_->transparent) return E_UNEXPECTED;
        // hostControl reads this right after DoVerb to learn how the control chose to activate.
        player_->windowlessActive = windowless;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivateEx(BOOL) override {
        if (player_) player_->windowlessActive = false;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RequestUIActivate() override { return S_OK; }

    // IOleInPlaceSiteWindowless
    HRESULT STDMETHODCALLTYPE CanWindowlessActivate() override {
        return player_ && player_->transparent ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE GetCapture() override {
        // The leading :: matters in this method and the ones below: without it the name would mean
        // the interface method itself and not the Windows function.
        return player_ && ::GetCapture() == player_->hwnd ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE SetCapture(BOOL capture) override {
        if (!player_) return E_UNEXPECTED;
        // Releasing is tied to the player window holding the capture, so a late release by the
        // control does not take the mouse from another window.
        if (capture) ::SetCapture(player_->hwnd);
        else if (::GetCapture() == player_->hwnd) ReleaseCapture();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFocus() override { return player_ && ::GetFocus() == player_->hwnd ? S_OK : S_FALSE; }
    // Giving up the focus is left to whoever takes it next: FALSE changes nothing and still
    // reports success.
    HRESULT STDMETHODCALLTYPE SetFocus(BOOL focus) override {
        if (!player_) return E_UNEXPECTED;
        if (focus) ::SetFocus(player_->hwnd);
        return S_OK;
    }
    // The layered window shows only what the kit gives it; the control asks for a redraw instead.
    HRESULT STDMETHODCALLTYPE GetDC(LPCRECT, DWORD, HDC* dc) override {
        if (dc) *dc = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ReleaseDC(HDC) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InvalidateRect(LPCRECT, BOOL) override {
        // The rectangle is ignored, as a layered picture is composed and handed over whole. The
        // redraw is posted and not done here, because the control may call this in the middle of
        // its own work.
        if (player_) postRedraw(*player_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE InvalidateRgn(HRGN, BOOL) override { return InvalidateRect(nullptr, FALSE); }
    HRESULT STDMETHODCALLTYPE ScrollRect(INT, INT, LPCRECT, LPCRECT) override { return InvalidateRect(nullptr, FALSE); }
    HRESULT STDMETHODCALLTYPE AdjustRect(LPRECT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDefWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        if (!player_) return E_UNEXPECTED;
        // Goes straight to the default procedure. Sending the message to the player window instead
        // would pass it to the control again, which has just asked for the default handling.
        const LRESULT r = DefWindowProcW(player_->hwnd, message, wParam, lParam);
        if (result) *result = r;
        return S_OK;
    }

    // IDispatch: the ambient properties.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info) *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                                     UINT*) override {
        // Ambient properties are there to be read, so a call without DISPATCH_PROPERTYGET, or
        // without room for the result, finds no member.
        if (!(flags & DISPATCH_PROPERTYGET) || !result) return DISP_E_MEMBERNOTFOUND;
        VariantInit(result);
        switch (id) {
        // User mode tells the control that it runs in a finished program and not in a designer.
        // The group below answers false, so the control draws no handles or hatching around
        // itself.
        case DISPID_AMBIENT_USERMODE:
        case DISPID_AMBIENT_AUTOCLIP:
            result->vt = VT_BOOL;
            result->boolVal = VARIANT_TRUE;
            return S_OK;
        case DISPID_AMBIENT_UIDEAD:
        case DISPID_AMBIENT_SHOWGRABHANDLES:
        case DISPID_AMBIENT_SHOWHATCHING:
        case DISPID_AMBIENT_MESSAGEREFLECT:
        case DISPID_AMBIENT_SUPPORTSMNEMONICS:
            result->vt = VT_BOOL;
            result->boolVal = VARIANT_FALSE;
            return S_OK;
        case DISPID_AMBIENT_LOCALEID:
            result->vt = VT_I4;
            result->lVal = static_cast<LONG>(GetUserDefaultLCID());
            return S_OK;
        // The one ambient property that needs the player. The control receives a new BSTR and
        // frees it along with the variant.
        case DISPID_AMBIENT_DISPLAYNAME: {
            if (!player_) return DISP_E_MEMBERNOTFOUND;
            const std::wstring name = L"player " + std::to_wstring(player_->number);
            result->vt = VT_BSTR;
            result->bstrVal = SysAllocString(name.c_str());
            return result->bstrVal ? S_OK : E_OUTOFMEMORY;
        }
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }

    // IServiceProvider
    HRESULT STDMETHODCALLTYPE QueryService(REFGUID service, REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // The bind host is the one service offered; it is this same object, so the request goes
        // through QueryInterface.
        if (service == SID_SBindHost) return QueryInterface(iid, out);
        return E_NOINTERFACE;
    }

    // IBindHost: a URL the control fetches through its site is known to be this player's.
    HRESULT STDMETHODCALLTYPE CreateMoniker(LPOLESTR name, IBindCtx*, IMoniker** moniker, DWORD) override {
        if (!name || !moniker) return E_POINTER;
        *moniker = nullptr;
        // No base moniker is given, so a relative name is not resolved against anything here.
        return CreateURLMonikerEx(nullptr, name, moniker, URL_MK_UNIFORM);
    }
    HRESULT STDMETHODCALLTYPE MonikerBindToStorage(IMoniker* moniker, IBindCtx* context, IBindStatusCallback* callback,
                                                   REFIID iid, void** out) override {
        return bind(moniker, context, callback, iid, out, true);
    }
    HRESULT STDMETHODCALLTYPE MonikerBindToObject(IMoniker* moniker, IBindCtx* context, IBindStatusCallback* callback,
                                                  REFIID iid, void** out) override {
        return bind(moniker, context, callback, iid, out, false);
    }

private:
    HRESULT bind(IMoniker* moniker, IBindCtx* given, IBindStatusCallback* callback, REFIID iid, void** out,
                 bool storage) {
        if (!moniker || !out) return E_POINTER;
        *out = nullptr;
        ComPtr<IBindCtx> context;
        HRESULT hr = S_OK;
        // The three cases: a context given by the caller is used, with the callback registered on
        // it if there is one; a callback alone gets a new asynchronous context; neither gets a
        // plain one. The AddRef balances the release by the ComPtr, since the caller keeps its own
        // reference.
        if (given) {
            given->AddRef();
            context = ComPtr<IBindCtx>::adopt(given);
            if (callback) hr = RegisterBindStatusCallback(given, callback, nullptr, 0);
        } else if (callback) {
            hr = CreateAsyncBindCtx(0, callback, nullptr, context.put());
        } else {
            hr = CreateBindCtx(0, context.put());
        }
        if (FAILED(hr)) return hr;
        // Marks the player for the length of the bind, so that code the bind runs on this thread
        // can find out through currentPlayer() whose request it is. A detached site sets null,
        // which also hides an outer player.
        CurrentPlayer current(player_ ? player_->hwnd : nullptr);
        return storage ? moniker->BindToStorage(context.get(), nullptr, iid, out)
                       : moniker->BindToObject(context.get(), nullptr, iid, out);
    }
};

// The frame the control's in-place window sits in: the control makes itself the active object
// here when it takes the focus.
class PlayerFrame final : public ContainerObject<PlayerFrame>, public IOleInPlaceFrame {
public:
    explicit PlayerFrame(Player* player) : ContainerObject(player) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid == IID_IUnknown || iid == IID_IOleWindow || iid == IID_IOleInPlaceUIWindow ||
            iid == IID_IOleInPlaceFrame) {
            *out = static_cast<IOleInPlaceFrame*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    VYN_CONTAINER_REFCOUNT

    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
        if (!window) return E_POINTER;
        *window = player_ ? GetAncestor(player_->hwnd, GA_ROOT) : nullptr;
        return *window ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    // The control asks here for room for toolbars around its window. There is none to give, so
    // this and RequestBorderSpace refuse.
    HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
    HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
    // Null means the control wants no tools of its own, which is fine; an actual request for space
    // is refused.
    HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS widths) override {
        return widths ? INPLACE_E_NOTOOLSPACE : S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR) override {
        if (!player_) return S_OK;
        // The pointer is the caller's, so it gets a reference of its own before the ComPtr adopts
        // it. A null object clears uiActive, which is how a control gives up being active;
        // preTranslateMessage then turns to other controls.
        if (object) object->AddRef();
        player_->uiActive = ComPtr<IOleInPlaceActiveObject>::adopt(object);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }
};

// The sink of the control's events. FlashCall becomes the flash-call notification to the form;
// the other events (ready state, progress, FSCommand) need nothing of the container.
class EventSink final : public ContainerObject<EventSink>, public IDispatch {
public:
    explicit EventSink(Player* player) : ContainerObject(player) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == kDiidShockwaveFlashEvents) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    VYN_CONTAINER_REFCOUNT

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info) *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                                     UINT*) override {
        if (result) VariantInit(result);
        // Other events, and events that arrive after the player has gone, are acknowledged and
        // ignored.
        if (id != dispid::kFlashCall || !player_) return S_OK;
        if (!params || params->cArgs < 1) return DISP_E_BADPARAMCOUNT;
        VARIANT request;
        VariantInit(&request);
        // Automation passes arguments in reverse order, so the first one is last in rgvarg, at
        // cArgs - 1. The conversion makes a copy as a BSTR, which leaves the control's own
        // argument untouched.
        if (FAILED(VariantChangeType(&request, &params->rgvarg[params->cArgs - 1], 0, VT_BSTR))) {
            return DISP_E_TYPEMISMATCH;
        }
        notify(request.bstrVal ? request.bstrVal : L"");
        // Freed after notify() returns, since the notification points at this text while the
        // receiver works on it. A receiver that needs it longer has to copy it.
        VariantClear(&request);
        return S_OK;
    }

private:
    void notify(const wchar_t* request) {
        Player* p = player_;
        HWND player = p->hwnd;
        HWND target = notifyTarget(player);
        // A player with neither parent nor owner has nobody to tell; the movie's call then ends
        // without a reply from a container.
        if (!target) return;
        FlashCallNotify nm{};
        nm.hdr.hwndFrom = player;
        nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(player));
        nm.hdr.code = kFlashCallCode;
        nm.request = request;
        // The receiver answers with setReturnValue before SendMessageW returns; it may also
        // destroy the player, which then detaches this sink.
        AddRef();
        // setReturnValue accepts a reply while this is above zero. It is a counter because one
        // flash call can lead to another before the first is done.
        ++p->flashCalls;
        SendMessageW(target, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
        // Goes through player_ and not p: if the receiver destroyed the player, detach() has made
        // player_ null while p points at freed memory. The reference taken above keeps this object
        // itself alive until here.
        if (player_) --player_->flashCalls;
        Release();
    }
};

// Defined after PlayerFrame, whose full type it needs. The out pointers are cleared first, so a
// failure leaves the control nothing to release. document stays null, which tells the control that
// the frame and the document share one window.
HRESULT STDMETHODCALLTYPE PlayerSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                                       LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
    if (frame) *frame = nullptr;
    if (document) *document = nullptr;
    if (!player_) return E_UNEXPECTED;
    if (frame && player_->frame) {
        *frame = player_->frame;
        (*frame)->AddRef();
    }
    RECT client{};
    // The control fills the whole client area; the clip is the same rectangle, so it cuts nothing
    // off.
    GetClientRect(player_->hwnd, &client);
    if (position) *position = client;
    if (clip) *clip = client;
    if (info) {
        info->fMDIApp = FALSE;
        info->hwndFrame = GetAncestor(player_->hwnd, GA_ROOT);
        info->haccel = nullptr;
        info->cAccelEntries = 0;
    }
    return S_OK;
}

// ----- Players -----------------------------------------------------------------------------------

namespace {

// OLE measures extents in hundredths of a millimetre, 2540 to the inch. At 96 dots per inch a
// width of 800 pixels becomes 800 * 2540 / 96, rounded to 21167. 96 also stands in when the
// screen's resolution cannot be had.
SIZEL himetricOf(int width, int height) {
    util::WindowDc screen;
    const int dpiX = screen ? GetDeviceCaps(screen.get(), LOGPIXELSX) : 96;
    const int dpiY = screen ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 96;
    return SIZEL{MulDiv(width, 2540, dpiX ? dpiX : 96), MulDiv(height, 2540, dpiY ? dpiY : 96)};
}

// Asks whether the control knows the hooks interface, and hands it the kit's observer if so. Other
// controls lack the interface, and hosting them goes on unchanged.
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
    // A return of false here or below may leave the player half made. The WM_CREATE handler then
    // calls releaseControl, which tests each member, so nothing needs to be undone on the spot.
    if (FAILED(kit.factory->CreateInstance(nullptr, IID_IOleObject, p.ole.putVoid())) || !p.ole) return false;
    if (FAILED(p.ole->QueryInterface(kIidShockwaveFlash, p.flash.putVoid())) || !p.flash) return false;
    if (kit.observer) attachObserver(p);

    p.site = new (std::nothrow) PlayerSite(&p);
    p.frame = new (std::nothrow) PlayerFrame(&p);
    p.sink = new (std::nothrow) EventSink(&p);
    if (!p.site || !p.frame || !p.sink) return false;
    IOleClientSite* site = p.site;

    // Stays 0 if the control does not answer, and the site is then set after initialisation.
    DWORD misc = 0;
    p.ole->GetMiscStatus(DVASPECT_CONTENT, &misc);
    const bool siteFirst = (misc & OLEMISC_SETCLIENTSITEFIRST) != 0;
    if (siteFirst) {
        if (FAILED(p.ole->SetClientSite(site))) return false;
        p.clientSiteSet = true;
    }
    ComPtr<IPersistStreamInit> persist;
    // A control that loads no saved state has to be told to start afresh; one that cannot do so is
    // not hosted.
    if (FAILED(p.ole->QueryInterface(IID_IPersistStreamInit, persist.putVoid())) || !persist ||
        FAILED(persist->InitNew())) {
        return false;
    }
    if (!siteFirst) {
        if (FAILED(p.ole->SetClientSite(site))) return false;
        p.clientSiteSet = true;
    }
    {
        // Set before activation, since that is when the control decides between a window and
        // windowless. The result is not looked at: the check of windowlessActive below shows
        // whether it worked for a transparent player.
        Text mode(p.transparent ? L"transparent" : L"opaque");
        CurrentPlayer current(p.hwnd);
        p.flash->put_WMode(mode.get());
    }
    ComPtr<IConnectionPointContainer> points;
    if (SUCCEEDED(p.ole->QueryInterface(IID_IConnectionPointContainer, points.putVoid())) && points &&
        SUCCEEDED(points->FindConnectionPoint(kDiidShockwaveFlashEvents, p.eventPoint.put())) && p.eventPoint) {
        // Dropping the connection point after a failed Advise keeps releaseControl from calling
        // Unadvise with a cookie that was not given out. The player goes on without events, so
        // flash calls do not reach the container.
        if (FAILED(p.eventPoint->Advise(static_cast<IDispatch*>(p.sink), &p.eventCookie))) p.eventPoint.reset();
    }
    SIZEL extent = himetricOf(width, height);
    p.ole->SetExtent(DVASPECT_CONTENT, &extent);

    RECT position{0, 0, width, height};
    {
        CurrentPlayer current(p.hwnd);
        // During this call the control comes back to the site, among others to
        // CanWindowlessActivate, GetWindowContext and OnInPlaceActivateEx. That is why the site,
        // the frame and transparent must be in place by now.
        if (FAILED(p.ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site, 0, p.hwnd, &position))) return false;
    }
    p.ole->QueryInterface(IID_IOleInPlaceObject, p.inPlace.putVoid());
    p.ole->QueryInterface(IID_IOleInPlaceActiveObject, p.accelerators.putVoid());
    if (p.transparent) {
        if (!p.windowlessActive) return false;  // a layered player shows nothing but what it draws
        p.ole->QueryInterface(IID_IOleInPlaceObjectWindowless, p.windowless.putVoid());
        p.ole->QueryInterface(IID_IViewObject, p.view.putVoid());
        if (!p.view) return false;
        // There is no inner window, so the player stands for it, and getInnerWindow succeeds for
        // both kinds of player.
        p.inner = p.hwnd;
    } else {
        HWND inner = nullptr;
        ComPtr<IOleWindow> window;
        // A control that reports the player's own window, or none, has no window of its own.
        // p.inner then stays null and hosting fails below.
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
    // Events are cut off first, so that closing the control does not send flash calls to a
    // container that is taking the player down. An ordinary window comes through here twice, in
    // WM_DESTROY and WM_NCDESTROY; the second time the members are empty and nothing happens.
    if (p.eventPoint) p.eventPoint->Unadvise(p.eventCookie);
    p.eventPoint.reset();
    if (p.inPlace) p.inPlace->InPlaceDeactivate();
    if (p.ole) {
        p.ole->Close(OLECLOSE_NOSAVE);
        if (p.clientSiteSet) p.ole->SetClientSite(nullptr);
    }
    // The remaining interfaces are let go before the kit's own objects below, so that the control
    // can drop its references to the site, frame and sink first.
    p.uiActive.reset();
    p.accelerators.reset();
    p.view.reset();
    p.windowless.reset();
    p.inPlace.reset();
    p.flash.reset();
    p.ole.reset();
    p.inner = nullptr;
    if (p.site) {
        // Detaching comes before Release, because the control may still hold the site and call it
        // later. The same goes for the frame and the sink.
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

// Runs a player's life: WM_NCCREATE ties the Player to the window, WM_CREATE makes the control,
// WM_DESTROY releases it and WM_NCDESTROY deletes the Player. In between, kCallMessage carries the
// public operations onto this thread, and the other messages deal with size, focus and drawing.
LRESULT CALLBACK playerWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* p = static_cast<Player*>(cs->lpCreateParams);
        p->hwnd = hwnd;
        // Tells createPlayerWindow that the window owns the Player from here on, so it must not
        // delete it as well.
        if (p->reachedWindow) *p->reachedWindow = true;
        SetPropW(hwnd, kPlayerProperty, p);
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    Player* p = propertyPlayer(hwnd);
    // Windows sends some messages before WM_NCCREATE, and messages may come after WM_NCDESTROY has
    // removed the property; there is no Player to work with then.
    if (!p) return DefWindowProcW(hwnd, message, wParam, lParam);
    // A transparent player's control has no window: its input arrives here and is passed on,
    // right-button and context-menu messages only while the context menu is on.
    if (p->transparent && p->windowless &&
        (isMouseMessage(message) || isKeyMessage(message) || message == WM_CONTEXTMENU || message == WM_SETFOCUS ||
         message == WM_KILLFOCUS)) {
        if (!p->contextMenu && isRightButtonOrMenu(message)) return 0;
        LRESULT result = 0;
        // A reference of its own, because the control may destroy the player while it handles the
        // message, and that resets p->windowless. For the same reason p is not used after the
        // call.
        ComPtr<IOleInPlaceObjectWindowless> control = p->windowless;
        // S_OK means the control took the message and result is its answer; other codes leave it
        // to the default handling.
        if (control->OnWindowMessage(message, wParam, lParam, &result) == S_OK) return result;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    switch (message) {
    case WM_CREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        if (!hostControl(*p, cs->cx, cs->cy)) {
            releaseControl(*p);
            // -1 makes CreateWindowExW fail and Windows destroy the window. The player joins the
            // kit's list after this point, so the list holds players whose control was made.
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
        // The function belongs to the sender, which waits in SendMessageW until this returns, so a
        // plain pointer is enough. Such a message must therefore be sent, not posted.
        auto* work = reinterpret_cast<const std::function<HRESULT(Player&)>*>(lParam);
        // Without ole the player is still being made or already being torn down, and work that
        // calls the control would meet null interfaces.
        if (!work || !p->ole) return E_UNEXPECTED;
        CurrentPlayer current(hwnd);
        return (*work)(*p);
    }
    case kAlphaMessage:
        // The trace shows the value as the caller gave it, such as 300 or -5, while the clamped
        // one is already in p->alpha. The casts bring back the sign that the trip through wParam
        // hides.
        record(*p, {"Alpha", std::to_string(static_cast<long>(static_cast<LONG_PTR>(wParam)))});
        drawLayered(*p);
        return 0;
    case kRedrawMessage:
        // Cleared before drawing and not after: if the control invalidates itself while it draws,
        // a new message has to be posted, or that change would stay unseen.
        p->redrawPosted = false;
        drawLayered(*p);
        return 0;
    case WM_SIZE:
        // inPlace is null until hostControl has activated the control, so sizes that arrive during
        // creation are passed over; WM_CREATE gives the control its first size.
        if (p->inPlace) {
            RECT rc{0, 0, LOWORD(lParam), HIWORD(lParam)};
            p->inPlace->SetObjectRects(&rc, &rc);
            SIZEL extent = himetricOf(rc.right, rc.bottom);
            if (p->ole) p->ole->SetExtent(DVASPECT_CONTENT, &extent);
        }
        if (p->transparent) drawLayered(*p);
        return 0;
    case WM_SETFOCUS:
        // Hands the keyboard on to the control's own window. The focus of a transparent player
        // with a windowless interface was dealt with above.
        if (!p->transparent && p->inner) SetFocus(p->inner);
        return 0;
    case WM_ERASEBKGND:
        // Claims the background is erased. The control covers the client area, and painting under
        // it would show as flicker.
        return 1;
    case WM_PAINT:
        if (p->transparent) {
            // The picture comes from UpdateLayeredWindow, so there is nothing to paint. The area
            // must still be marked valid, or Windows would go on sending WM_PAINT.
            ValidateRect(hwnd, nullptr);
            return 0;
        }
        break;
    case WM_DESTROY:
        releaseControl(*p);
        return 0;
    case WM_NCDESTROY: {
        // From here on lookups by window no longer find the player, so calls that arrive during
        // the rest of the teardown are refused with an error.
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
        }
        releaseControl(*p);  // a window whose creation failed after WM_NCCREATE got no WM_DESTROY
        // The last use of p; the default procedure below needs the window alone.
        delete p;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// ----- Resource requests from other threads ----------------------------------------------------

struct ServeRequest {
    Kit* kit;
    const std::wstring* url;
    HWND player;
    std::vector<uint8_t>* bytes;
};

// The service window belongs to the thread that loaded the kit, so a message sent to it from
// another thread runs the handlers there. The HRESULT travels back as the message's result.
LRESULT CALLBACK serviceWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kServeMessage) {
        auto* request = reinterpret_cast<ServeRequest*>(lParam);
        return askHandlers(request->kit, *request->url, request->player, *request->bytes);
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Appends the stream's content from its present position on; the caller empties bytes first. Where
// the size limit or a read error ends the loop, the chunks read before it stay in bytes, so the
// result has to be tested before they are used.
HRESULT readStream(IStream* stream, std::vector<uint8_t>& bytes) {
    uint8_t chunk[65536];
    for (;;) {
        ULONG got = 0;
        const HRESULT hr = stream->Read(chunk, sizeof chunk, &got);
        // The bytes are taken before the code is judged, since a stream may deliver its last bytes
        // together with S_FALSE. Streams mark their end either that way or with S_OK and no bytes,
        // and both end the loop.
        if (got) {
            if (bytes.size() + got > kMaxResourceBytes) return E_OUTOFMEMORY;
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
        if (FAILED(hr)) return hr;
        if (got == 0 || hr == S_FALSE) return S_OK;
    }
}

}  // namespace

// Accepts the player window or its inner window and gives null for others. The pointer stays good
// until the window is destroyed.
Player* playerOf(HWND window) { return propertyPlayer(resolvePlayer(window)); }

// Runs work on the thread that owns the player and waits for it, so work may refer to the caller's
// locals. On that same thread SendMessageW calls the window procedure directly, without a trip
// through the queue. From another thread it waits until the player's thread handles messages.
HRESULT onPlayerThread(HWND window, const std::function<HRESULT(Player&)>& work) {
    HWND player = resolvePlayer(window);
    if (!player) return E_INVALIDARG;
    return static_cast<HRESULT>(SendMessageW(player, kCallMessage, 0, reinterpret_cast<LPARAM>(&work)));
}

// The pointer is borrowed: no reference is added for the caller.
IUnknown* controlOf(Player& player) { return player.ole.get(); }

HWND currentPlayer() { return tCurrentPlayer; }

// Asks the handlers in the order they were added, and the first that returns S_OK with a stream
// settles the matter. If reading that stream fails, its error is the result and later handlers are
// not asked. If none supplies the URL, the last refusal is returned, or E_FAIL when there are no
// handlers.
HRESULT askHandlers(Kit* kit, const std::wstring& url, HWND player, std::vector<uint8_t>& bytes) {
    std::vector<Kit::Handler> handlers;
    {
        util::CriticalSectionLock hold(kit->lock);
        // The copy also means that the lock is not held while handlers run, so they may add or
        // remove handlers and other threads are not held up.
        handlers = kit->handlers;  // a handler may remove itself
    }
    HRESULT last = E_FAIL;
    for (const auto& h : handlers) {
        IStream* raw = nullptr;
        const HRESULT hr = h.handler(url.c_str(), &raw, player, h.context);
        // Adopted before the code is tested, so a stream handed over together with a failure is
        // released as well.
        ComPtr<IStream> stream = ComPtr<IStream>::adopt(raw);
        if (hr == S_OK && stream) {
            bytes.clear();
            return readStream(stream.get(), bytes);
        }
        // S_OK without a stream supplies nothing, so it is turned into a failure; otherwise the
        // caller would take empty bytes for the resource.
        last = hr == S_OK ? E_FAIL : hr;
    }
    return last;
}

// May be called from any thread. The kit's details are copied under the lock, which is let go
// before handlers run, since they may take their time. After the service is detached kit_ is null,
// and requests end in E_FAIL.
HRESULT ResourceService::serve(const std::wstring& url, HWND player, std::vector<uint8_t>& bytes) {
    Kit* kit = nullptr;
    HWND window = nullptr;
    DWORD thread = 0;
    {
        util::CriticalSectionLock hold(lock_);
        kit = kit_;
        if (kit) {
            window = kit->serviceWindow;
            thread = kit->threadId;
        }
    }
    if (!kit) return E_FAIL;
    // On the kit's own thread the handlers can be called directly, without the service window.
    if (GetCurrentThreadId() == thread) return askHandlers(kit, url, player, bytes);
    // The handlers run on the kit's thread; a kit thread that does not answer in time declines.
    ServeRequest request{kit, &url, player, &bytes};
    // The result is pointer-sized and the HRESULT sits in its low 32 bits, which the cast at the
    // end takes out again.
    DWORD_PTR result = static_cast<DWORD_PTR>(E_FAIL);
    if (!window || !SendMessageTimeoutW(window, kServeMessage, 0, reinterpret_cast<LPARAM>(&request),
                                        SMTO_NORMAL | SMTO_ABORTIFHUNG, kServeTimeoutMs, &result)) {
        return E_FAIL;
    }
    return static_cast<HRESULT>(result);
}

// A directory of the kit's own under the user's temporary directory, made new and marked as in
// use like a workspace, so that the directory of a process that was killed is removed by a later
// run's sweep. Leaves the kit without one when it cannot be made.
void makePrivateDirectory(Kit& kit) {
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    if (n == 0 || n > MAX_PATH) return;
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    for (int attempt = 0; attempt < 100; ++attempt) {
        wchar_t name[64];
        std::swprintf(name, 64, L"vynkit-%lx-%llx-%d", GetCurrentProcessId(),
                      static_cast<unsigned long long>(counter.QuadPart), attempt);
        const std::wstring path = std::wstring(temp) + name;
        // Creating a directory fails when the name exists, so success proves that this call made
        // it and that nothing else is in it yet. A taken name leads to the next attempt number;
        // another error would repeat itself and ends the search.
        if (CreateDirectoryW(path.c_str(), nullptr)) {
            kit.privateDirectory = path;
            kit.privateLock.reset(util::holdDirectoryLock(path));
            return;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) return;
    }
}

// Writes the bytes to a new file in the kit's private directory and returns its path, or an empty
// text when there is no kit, no directory or the write fails. Empty bytes give an empty file. The
// files are not deleted one by one: they go with the directory when the kit is destroyed.
std::wstring ResourceService::cacheFileFor(const std::vector<uint8_t>& bytes) {
    std::wstring directory;
    {
        util::CriticalSectionLock hold(lock_);
        if (kit_) {
            // Made when first needed: most runs never serve a resource through a file, and a
            // directory made at every start would be left behind by every killed process.
            if (kit_->privateDirectory.empty()) makePrivateDirectory(*kit_);
            directory = kit_->privateDirectory;
        }
    }
    if (directory.empty()) return std::wstring();
    const std::wstring path = directory + L"\\resource" + std::to_wstring(nextFile_++) + L".bin";
    // CREATE_NEW refuses a name that exists, so an earlier resource is not overwritten. The
    // temporary attribute asks Windows to keep the content in memory where it can.
    util::OwnedFile file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                     CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr));
    if (!file) return std::wstring();
    DWORD written = 0;
    if (!bytes.empty() && (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
                           written != bytes.size())) {
        // The handle is closed first, so that the half-written file goes at once and not when the
        // last handle does.
        file.reset();
        DeleteFileW(path.c_str());
        return std::wstring();
    }
    return path;
}

}  // namespace detail

// ----- Loading -------------------------------------------------------------------------------------

namespace {

using detail::Player;
using detail::Text;

using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
using CanUnloadNowFn = HRESULT(STDAPICALLTYPE*)();

void debugLine(const std::wstring& text) { OutputDebugStringW((L"vyn-player-kit: " + text + L"\n").c_str()); }

// The class object of the player control, once one instance has been made and released with it:
// a control that cannot make a player fails here, at start-up.
ComPtr<IClassFactory> playerClassObject(GetClassObjectFn getClassObject) {
    ComPtr<IClassFactory> factory;
    // getClassObject is null when the module does not export the function, which fails here like a
    // refusal.
    if (!getClassObject || FAILED(getClassObject(kClsidShockwaveFlash, IID_IClassFactory, factory.putVoid())) ||
        !factory) {
        return nullptr;
    }
    ComPtr<IOleObject> ole;
    if (FAILED(factory->CreateInstance(nullptr, IID_IOleObject, ole.putVoid())) || !ole) return nullptr;
    ComPtr<IShockwaveFlash> flash;
    if (FAILED(ole->QueryInterface(kIidShockwaveFlash, flash.putVoid())) || !flash) return nullptr;
    ComPtr<IPersistStreamInit> persist;
    // Together these are the three interfaces hostControl cannot do without. The trial object is
    // released on return, and the factory is what remains.
    if (FAILED(ole->QueryInterface(IID_IPersistStreamInit, persist.putVoid())) || !persist) return nullptr;
    return factory;
}

// Removes the files in the directory and then the directory itself. It does not go into
// subdirectories; the attribute test also skips the "." and ".." entries. If something is left
// inside, RemoveDirectoryW fails and the directory stays.
void removePrivateDirectory(const std::wstring& directory) {
    if (directory.empty()) return;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((directory + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileW((directory + L"\\" + found.cFileName).c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(directory.c_str());
}

// tryFile tells loadKit whether a file copy is worth a try. When mapping fails that is the case if
// the image's start failed; for other errors the file is not tried. Once the image is mapped it is
// set, because a control that makes no player from memory may still do so from a file.
bool loadFromMemory(Kit& kit, const void* image, size_t size, bool& tryFile) {
    std::string error;
    bool startFailed = false;
    auto mapped = PeImage::load(image, size, &error, &startFailed);
    if (!mapped) {
        debugLine(L"the control does not load from memory: " + toUtf16(error));
        tryFile = startFailed;
        return false;
    }
    tryFile = true;
    ComPtr<IClassFactory> factory =
        playerClassObject(reinterpret_cast<GetClassObjectFn>(mapped->symbol("DllGetClassObject")));
    if (!factory) {
        debugLine(L"the control makes no player from memory");
        return false;
    }
    // The kit is changed once everything has worked, so a failed attempt leaves it as it was for
    // loadFromFile.
    kit.factory = factory;
    kit.canUnloadNow = reinterpret_cast<CanUnloadNowFn>(mapped->symbol("DllCanUnloadNow"));
    kit.image = std::move(mapped);
    return true;
}

// The control from a copy in a file of the kit's own directory, loaded by its full path, so
// that the system never looks for it anywhere else.
bool loadFromFile(Kit& kit, const void* image, size_t size) {
    if (kit.privateDirectory.empty()) return false;
    const std::wstring path = kit.privateDirectory + L"\\player.ocx";
    {
        // The inner block closes the file before it is loaded: it was opened without sharing, so
        // the loader could not open it at the same time.
        util::OwnedFile file(
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        if (!file || !WriteFile(file.get(), image, static_cast<DWORD>(size), &written, nullptr) || written != size) {
            debugLine(L"the control's file copy cannot be written");
            return false;
        }
    }
    // With this flag and a full path, the search for libraries the control depends on begins in
    // the control's own directory and not in the program's.
    util::OwnedLibrary library(LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (!library) {
        debugLine(L"the control's file copy does not load (error " + std::to_wstring(GetLastError()) + L")");
        return false;
    }
    ComPtr<IClassFactory> factory = playerClassObject(reinterpret_cast<GetClassObjectFn>(
        reinterpret_cast<void*>(GetProcAddress(library.get(), "DllGetClassObject"))));
    if (!factory) {
        debugLine(L"the control makes no player");
        return false;
    }
    kit.factory = factory;
    kit.canUnloadNow =
        reinterpret_cast<CanUnloadNowFn>(reinterpret_cast<void*>(GetProcAddress(library.get(), "DllCanUnloadNow")));
    kit.library = std::move(library);
    return true;
}

// Lets go of the control's module, unless the control still has objects alive: unmapping its
// code under them would crash the process later, so such a module stays.
void releaseModule(Kit& kit) {
    // The class object belongs to the control too. It has to go first, or it could count as an
    // object alive and make DllCanUnloadNow refuse.
    kit.factory.reset();
    // A module that does not export DllCanUnloadNow is not asked and is unloaded.
    if ((kit.image || kit.library) && kit.canUnloadNow && kit.canUnloadNow() != S_OK) {
        debugLine(L"the control still has objects alive; its module stays loaded");
        (void)kit.image.release();
        (void)kit.library.release();
        // The empty path also makes removePrivateDirectory return at once in destroyKit.
        kit.privateDirectory.clear();  // the file copy stays with it, marked in use until the process ends
        (void)kit.privateLock.release();
    }
    kit.canUnloadNow = nullptr;
    kit.image.reset();
    kit.library.reset();
}

// Also takes apart a kit that loadKit gave up on half way, so each part is tested. The service is
// detached first, so that other threads get no more answers from the kit. The module goes before
// the private directory, as a loaded file cannot be deleted. Players must be gone by now: a class
// with open windows cannot be unregistered.
void destroyKit(Kit* kit) {
    if (!kit) return;
    if (kit->resources) kit->resources->detach();
    if (kit->protocolFactory) detail::unregisterResourceProtocol(kit->protocolFactory.get());
    kit->protocolFactory.reset();
    kit->resources.reset();
    releaseModule(*kit);
    if (kit->classRegistered) UnregisterClassW(kit->className, detail::kitInstance());
    if (kit->serviceWindow) DestroyWindow(kit->serviceWindow);
    // The hold on the directory is given up before the directory is removed.
    kit->privateLock.reset();
    removePrivateDirectory(kit->privateDirectory);
    // Remembered because the kit is deleted first: its remaining COM pointers are released while
    // OLE is still up. The call must balance the one in loadKit and therefore run on the same
    // thread.
    const bool ole = kit->oleInitialised;
    delete kit;
    if (ole) OleUninitialize();
}

}  // namespace

// Returns a kit ready for players, or null with everything undone. The calling thread becomes the
// kit's thread: resource handlers run on it, and it should handle messages so that requests from
// other threads get through.
Kit* loadKit(const void* image, std::size_t size) {
    if (!image || size == 0) return nullptr;
    auto* kit = new Kit;
    const HRESULT ole = OleInitialize(nullptr);
    // S_FALSE, which means that OLE was already up on this thread, counts as success and needs its
    // own OleUninitialize. A failure is noted and loading goes on.
    kit->oleInitialised = SUCCEEDED(ole);
    kit->threadId = GetCurrentThreadId();

    bool tryFile = false;
    bool loaded = false;
    if (PeImage::declaresThreadLocalData(image, size)) {
        debugLine(L"the control declares thread-local data: loading it from a file");
        tryFile = true;
    } else {
        loaded = loadFromMemory(*kit, image, size, tryFile);
    }
    if (!loaded && tryFile) {
        // Made here and not earlier, since a control that loads from memory needs no directory.
        detail::makePrivateDirectory(*kit);
        loaded = loadFromFile(*kit, image, size);
    }
    if (!loaded) {
        destroyKit(kit);
        return nullptr;
    }

    const int number = detail::gClassCount.fetch_add(1);
    std::swprintf(kit->className, 32, L"f_in_box__%d", number);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // Without this style Windows sends no double-click messages, and a transparent player's
    // control gets its mouse input through this window.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = detail::playerWindowProc;
    wc.hInstance = detail::kitInstance();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kit->className;
    if (!RegisterClassExW(&wc)) {
        destroyKit(kit);
        return nullptr;
    }
    kit->classRegistered = true;

    // Registered once per process and shared by later kits, as the name is the same for all. If it
    // fails, kits still load, but without a service window requests from other threads end in
    // E_FAIL.
    static const ATOM serviceClass = [] {
        WNDCLASSEXW service{};
        service.cbSize = sizeof service;
        service.lpfnWndProc = detail::serviceWindowProc;
        service.hInstance = detail::kitInstance();
        service.lpszClassName = L"vyn.player.kit.service";
        return RegisterClassExW(&service);
    }();
    if (serviceClass) {
        // A message-only window: it is not shown and takes no part in broadcasts. It belongs to
        // this thread, which is what brings requests here.
        kit->serviceWindow = CreateWindowExW(0, L"vyn.player.kit.service", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                             detail::kitInstance(), nullptr);
    }
    // Shared ownership, because the protocol's side gets the service too. destroyKit detaches it
    // from the kit, so whoever still holds it afterwards finds no kit.
    kit->resources = std::make_shared<detail::ResourceService>(kit);
    if (FAILED(detail::registerResourceProtocol(kit->resources, kit->protocolFactory))) {
        debugLine(L"the resource protocol could not be registered; the control's URLs go to the system alone");
    }
    return kit;
}

// Destroys the kit's remaining players and then the kit. It has to run on the thread that owns
// those windows, because DestroyWindow does not work from another one.
void unloadKit(Kit* kit) {
    if (!kit) return;
    std::vector<HWND> players;
    {
        util::CriticalSectionLock hold(kit->lock);
        // A copy is needed, since each DestroyWindow leads to WM_NCDESTROY, which takes the window
        // out of kit->players and would upset a loop over the list itself.
        players = kit->players;
    }
    for (HWND h : players) DestroyWindow(h);
    destroyKit(kit);
}

DWORD addLoadResourceHandler(Kit* kit, LoadResourceHandler handler, void* context) {
    if (!kit || !handler) return 0;
    util::CriticalSectionLock hold(kit->lock);
    DWORD cookie = kit->nextCookie++;
    // 0 is the sign of failure, so it is passed over when the counter wraps: after 0xFFFFFFFF
    // comes 0, which is skipped, and the handler gets 1.
    if (cookie == 0) cookie = kit->nextCookie++;
    kit->handlers.push_back({cookie, handler, context});
    return cookie;
}

// A request already under way works on its own copy of the list, so it may still call the handler
// after this returns; context has to last until then.
HRESULT removeLoadResourceHandler(Kit* kit, DWORD cookie) {
    if (!kit || !cookie) return E_INVALIDARG;
    util::CriticalSectionLock hold(kit->lock);
    for (auto it = kit->handlers.begin(); it != kit->handlers.end(); ++it) {
        if (it->cookie == cookie) {
            kit->handlers.erase(it);
            return S_OK;
        }
    }
    return E_INVALIDARG;
}

// Asks for more than 15 bits per pixel, counted over the colour planes, and looks the function up
// by name instead of relying on the system's version.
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
    // The layered style at creation decides the kind of player for good; a later change of the
    // window's style does not alter it. The caller's module handle is not used, because the class
    // is registered under the kit's own.
    p->transparent = (exStyle & WS_EX_LAYERED) != 0;
    p->number = detail::gPlayerCount.fetch_add(1) + 1;
    bool owned = false;
    p->reachedWindow = &owned;
    HWND hwnd = CreateWindowExW(exStyle, kit->className, L"", style, x, y, width, height, parent, nullptr,
                                detail::kitInstance(), p);
    // A window that got as far as WM_NCCREATE frees its player in WM_NCDESTROY, even when its
    // creation failed afterwards.
    if (!owned) {
        // The window did not reach WM_NCCREATE, so nobody else knows this Player and it is deleted
        // here. In the other failure case p has already been freed and must not be touched.
        delete p;
        return nullptr;
    }
    // owned is a local of this function, so the Player must not keep its address.
    if (hwnd) p->reachedWindow = nullptr;
    return hwnd;
}

bool isPlayerWindow(HWND window) { return detail::propertyPlayer(window) != nullptr; }

// ----- Operations ----------------------------------------------------------------------------------

namespace {

using TextSetter = HRESULT (STDMETHODCALLTYPE IShockwaveFlash::*)(BSTR);

// Shared by the text properties: setter picks the property by a pointer to member. Null is refused
// before the player is looked up, while an empty text is a value like others and is passed on.
HRESULT putText(HWND player, TextSetter setter, const wchar_t* text) {
    if (!text) return E_INVALIDARG;
    return detail::onPlayerThread(player, [&](Player& p) {
        Text value(text);
        return value ? (p.flash.get()->*setter)(value.get()) : E_OUTOFMEMORY;
    });
}

// Copies a reply into a caller's buffer of *length characters and a zero.
HRESULT copyReply(const wchar_t* reply, UINT replyLength, wchar_t* buffer, DWORD* length) {
    // Read before the next line overwrites it with the full length of the reply. The buffer must
    // hold one character more than *length says, for the zero. A reply of 5 characters with
    // *length 3 gives 3 characters and a zero, sets *length to 5 and returns ERROR_MORE_DATA.
    const DWORD room = *length;
    *length = replyLength;
    // Without a buffer the call serves to ask for the length.
    if (!buffer) return S_OK;
    const size_t n = replyLength < room ? replyLength : room;
    if (n) wmemcpy(buffer, reply, n);
    buffer[n] = L'\0';
    return n < replyLength ? HRESULT_FROM_WIN32(ERROR_MORE_DATA) : S_OK;
}

}  // namespace

HRESULT putMovie(HWND player, const wchar_t* url) { return putText(player, &IShockwaveFlash::put_Movie, url); }
HRESULT putScale(HWND player, const wchar_t* scale) { return putText(player, &IShockwaveFlash::put_Scale, scale); }
HRESULT putBGColor(HWND player, const wchar_t* colour) {
    return putText(player, &IShockwaveFlash::put_BGColor, colour);
}
HRESULT putBase(HWND player, const wchar_t* base) { return putText(player, &IShockwaveFlash::put_Base, base); }
HRESULT putFlashVars(HWND player, const wchar_t* vars) {
    return putText(player, &IShockwaveFlash::put_FlashVars, vars);
}
HRESULT putWMode(HWND player, const wchar_t* mode) { return putText(player, &IShockwaveFlash::put_WMode, mode); }

HRESULT putScaleMode(HWND player, long mode) {
    return detail::onPlayerThread(player, [&](Player& p) { return p.flash->put_ScaleMode(static_cast<int>(mode)); });
}
HRESULT putAlignMode(HWND player, long mode) {
    return detail::onPlayerThread(player, [&](Player& p) { return p.flash->put_AlignMode(static_cast<int>(mode)); });
}
HRESULT putBackgroundColor(HWND player, long rgb) {
    return detail::onPlayerThread(player, [&](Player& p) { return p.flash->put_BackgroundColor(rgb); });
}

HRESULT loadMovie(HWND player, int layer, const wchar_t* url) {
    if (!url) return E_INVALIDARG;
    return detail::onPlayerThread(player, [&](Player& p) {
        Text value(url);
        return value ? p.flash->LoadMovie(layer, value.get()) : E_OUTOFMEMORY;
    });
}

HRESULT loadMovieFromMemory(HWND player, const void* data, DWORD size) {
    // Null data is accepted together with size 0; the control then gets the header alone.
    if (!data && size) return E_INVALIDARG;
    return detail::onPlayerThread(player, [&](Player& p) {
        // The control reads a signature and the movie's length, then the movie.
        ComPtr<IStream> stream;
        // TRUE makes the stream free its memory when its last reference goes, so the movie lives
        // on if the control keeps the stream.
        HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, stream.put());
        if (FAILED(hr)) return hr;
        const DWORD header[2] = {kMemoryMovieSignature, size};
        ULONG written = 0;
        hr = stream->Write(header, sizeof header, &written);
        if (SUCCEEDED(hr) && size) hr = stream->Write(data, size, &written);
        if (FAILED(hr)) return hr;
        const LARGE_INTEGER start{};
        // Writing left the position at the end, and Load reads from where the stream stands.
        stream->Seek(start, STREAM_SEEK_SET, nullptr);
        ComPtr<IPersistStreamInit> persist;
        hr = p.ole->QueryInterface(IID_IPersistStreamInit, persist.putVoid());
        if (FAILED(hr) || !persist) return FAILED(hr) ? hr : E_NOINTERFACE;
        persist->InitNew();
        return persist->Load(stream.get());
    });
}

HRESULT stop(HWND player) {
    return detail::onPlayerThread(player, [](Player& p) { return p.flash->Stop(); });
}

HRESULT gotoFrame(HWND player, long frame) {
    return detail::onPlayerThread(player, [&](Player& p) { return p.flash->GotoFrame(frame); });
}

HRESULT tGotoLabel(HWND player, const wchar_t* target, const wchar_t* label) {
    if (!target || !label) return E_INVALIDARG;
    return detail::onPlayerThread(player, [&](Player& p) {
        Text t(target), l(label);
        return t && l ? p.flash->TGotoLabel(t.get(), l.get()) : E_OUTOFMEMORY;
    });
}

HRESULT setVariable(HWND player, const wchar_t* name, const wchar_t* value) {
    if (!name || !value) return E_INVALIDARG;
    return detail::onPlayerThread(player, [&](Player& p) {
        Text n(name), v(value);
        return n && v ? p.flash->SetVariable(n.get(), v.get()) : E_OUTOFMEMORY;
    });
}

// *length counts the closing zero here, unlike in callFunction. For the value "abc" 4 characters
// are needed: with *length 3 nothing is copied, *length becomes 4 and the result is
// ERROR_INSUFFICIENT_BUFFER. A null buffer gets the needed length and S_OK. If the control fails,
// *length stays as it was.
HRESULT getVariable(HWND player, const wchar_t* name, wchar_t* buffer, DWORD* length) {
    if (!name || !length) return E_INVALIDARG;
    return detail::onPlayerThread(player, [&](Player& p) {
        Text n(name);
        if (!n) return E_OUTOFMEMORY;
        BSTR value = nullptr;
        HRESULT hr = p.flash->GetVariable(n.get(), &value);
        if (FAILED(hr)) {
            SysFreeString(value);
            return hr;
        }
        const DWORD needed = (value ? SysStringLen(value) : 0) + 1;
        if (buffer) {
            if (*length < needed) {
                *length = needed;
                SysFreeString(value);
                return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
            }
            if (needed > 1) wmemcpy(buffer, value, needed - 1);
            buffer[needed - 1] = L'\0';
        }
        *length = needed;
        SysFreeString(value);
        return S_OK;
    });
}

// reply may be null if *length is 0, which asks for the length of the answer; the function is
// called in the movie all the same. A buffer must hold *length characters and a zero, and a longer
// answer is cut, as copyReply does it. On failure the caller gets an empty text and length 0.
HRESULT callFunction(HWND player, const wchar_t* request, wchar_t* reply, DWORD* length) {
    if (!request || !length || (!reply && *length)) return E_INVALIDARG;
    return detail::onPlayerThread(player, [&](Player& p) {
        Text r(request);
        if (!r) return E_OUTOFMEMORY;
        BSTR response = nullptr;
        const HRESULT hr = p.flash->CallFunction(r.get(), &response);
        if (FAILED(hr)) {
            SysFreeString(response);
            if (reply) reply[0] = L'\0';
            *length = 0;
            return hr;
        }
        const HRESULT copied =
            copyReply(response ? response : L"", response ? SysStringLen(response) : 0, reply, length);
        SysFreeString(response);
        return copied;
    });
}

// Works from inside the handling of a flash-call notification, which holds flashCalls above zero;
// at other times it is refused.
HRESULT setReturnValue(HWND player, const wchar_t* reply) {
    if (!reply) return E_INVALIDARG;
    return detail::onPlayerThread(player, [&](Player& p) {
        // A reply outside a flash call would be taken by whatever call the control makes next.
        if (p.flashCalls == 0) return E_UNEXPECTED;
        Text value(reply);
        return value ? p.flash->SetReturnValue(value.get()) : E_OUTOFMEMORY;
    });
}

HRESULT enableContextMenu(HWND player, bool enabled) {
    return detail::onPlayerThread(player, [&](Player& p) {
        // Takes effect with the next message: innerWindowFilter reads it for ordinary players and
        // playerWindowProc for transparent ones. It is off until this is called.
        p.contextMenu = enabled;
        detail::record(p, {"ContextMenu", enabled ? "on" : "off"});
        return S_OK;
    });
}

// May be called from a thread other than the player's. The value is stored at once, so getAlpha
// sees it straight away. From another thread the redraw is posted and the caller does not wait; on
// the player's thread it is done before this returns. Ordinary players have no layered picture and
// answer E_NOTIMPL.
HRESULT putAlpha(HWND player, int alpha) {
    HWND window = detail::resolvePlayer(player);
    Player* p = detail::propertyPlayer(window);
    if (!p) return E_INVALIDARG;
    if (!p->transparent) return E_NOTIMPL;
    p->alpha.store(detail::clampAlpha(alpha));
    // Carries the value before clamping, which the message handler writes to the trace.
    const WPARAM given = static_cast<WPARAM>(static_cast<LONG_PTR>(alpha));
    if (GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) {
        return PostMessageW(window, detail::kAlphaMessage, given, 0) ? S_OK : HRESULT_FROM_WIN32(GetLastError());
    }
    SendMessageW(window, detail::kAlphaMessage, given, 0);
    return S_OK;
}

HRESULT getAlpha(HWND player, int* alpha) {
    Player* p = detail::playerOf(player);
    if (!p || !alpha) return E_INVALIDARG;
    if (!p->transparent) return E_NOTIMPL;
    *alpha = p->alpha.load();
    return S_OK;
}

HRESULT getInnerWindow(HWND player, HWND* inner) {
    Player* p = detail::playerOf(player);
    if (!p || !inner) return E_INVALIDARG;
    *inner = p->inner;
    // There is no inner window while the control is being made or after it was released.
    return p->inner ? S_OK : E_UNEXPECTED;
}

// For a message loop to call before it translates and dispatches a message: true means the control
// has used the key and the loop should drop it. Messages outside the keyboard range return at
// once.
bool preTranslateMessage(Kit* kit, MSG* message) {
    if (!kit || !message || message->message < WM_KEYFIRST || message->message > WM_KEYLAST) return false;
    // The control whose window the key is for; otherwise the one that made itself active.
    ComPtr<IOleInPlaceActiveObject> target;
    // Climbs from the window the key is meant for to its parents until one belongs to a player of
    // this kit. What the control made active through the frame goes first, then the interface
    // fetched at creation.
    for (HWND h = message->hwnd; h && !target; h = GetParent(h)) {
        Player* p = detail::playerOf(h);
        if (p && p->kit == kit) target = p->uiActive ? p->uiActive : p->accelerators;
    }
    if (!target) {
        std::vector<HWND> players;
        {
            util::CriticalSectionLock hold(kit->lock);
            players = kit->players;
        }
        for (HWND h : players) {
            Player* p = detail::propertyPlayer(h);
            // An active object is to be called on the thread of its player, so players on other
            // threads are passed over.
            if (p && p->uiActive && GetWindowThreadProcessId(h, nullptr) == GetCurrentThreadId()) {
                target = p->uiActive;
                break;
            }
        }
    }
    // target holds its own reference, so the object outlasts the call even if the key makes the
    // control give up its active state or the player go.
    return target && target->TranslateAccelerator(message) == S_OK;
}

}  // namespace vyn::player
