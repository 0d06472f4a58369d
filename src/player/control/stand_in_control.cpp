/*
 * Implements a COM control that answers to the Shockwave Flash class and interfaces and leaves the
 * movie work to a MovieSession. A container sets the client site, calls InitNew or Load, then
 * activates the control through DoVerb. Calls arrive through the vtable or IDispatch and become
 * SessionOp values for the session, which uses the SessionHost methods to fetch, repaint and raise
 * events through EventPoint. A hidden clock window drives the session, while painting goes to a
 * child window or to the site's device context. Session operations, clock ticks and event raising
 * hold an extra reference, because a handler may release the control.
 */
#include "player/control/stand_in_control.h"

#include "player/control/url_fetch.h"
#include "player/win_text.h"

#include <olectl.h>

#include <cstring>
#include <cwchar>
#include <new>
#include <string>

namespace vyn::player {

namespace {

using util::ComPtr;

constexpr UINT_PTR kScriptTimer = 1;
// Last number handed out to a control whose container gives no usable name. SetClientSite advances
// it, so the first such control gets 1.
std::atomic<int> gActivatedPlayers{0};

// A BSTR argument as text; a null BSTR is the empty text.
std::wstring textOf(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : std::wstring(); }

// The caller owns the BSTR left in out and frees it with SysFreeString. Empty text still yields a
// real BSTR of length zero, so a null result means that the allocation failed.
HRESULT giveText(const std::wstring& text, BSTR* out) {
    if (!out) return E_POINTER;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

bool envFlag(const wchar_t* name) {
    wchar_t value[8];
    const DWORD n = GetEnvironmentVariableW(name, value, 8);
    // The call returns the length without the terminator when the value fits, the size needed when
    // it does not, and 0 when the variable is missing or empty. So "1" and "10" switch the flag
    // on, "0" and "true" leave it off, and a value of eight or more characters also counts as off.
    return n > 0 && n < 8 && value[0] == L'1';
}

// The caption box: the movie's background colour and two lines of text.
RECT paintCaption(const MovieSession& session, HDC dc, const RECT& area, bool boxOnly) {
    const COLORREF bg = session.backgroundColour();
    // Weighted brightness from 0 to 255; the weights add up to 1000. White gives 255 and pure
    // green 149, so both get black text, while pure red gives 76 and gets white text.
    const int luminance = (GetRValue(bg) * 299 + GetGValue(bg) * 587 + GetBValue(bg) * 114) / 1000;
    const COLORREF fg = luminance > 128 ? RGB(0, 0, 0) : RGB(255, 255, 255);
    const std::wstring caption = session.caption();
    const std::wstring detail = session.detail();

    // The font must be selected before the two measurements below, because the extents depend on
    // the font in the device context.
    util::SelectedObject font(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE a{}, b{};
    GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &a);
    GetTextExtentPoint32W(dc, detail.c_str(), static_cast<int>(detail.size()), &b);
    const RECT box{area.left, area.top, area.left + (a.cx > b.cx ? a.cx : b.cx) + 16, area.top + a.cy + b.cy + 12};

    util::OwnedBrush brush(CreateSolidBrush(bg));
    // With boxOnly the pixels outside the box stay as they are, which a windowless player relies
    // on; otherwise the whole area is filled.
    FillRect(dc, boxOnly ? &box : &area, brush.get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, fg);
    TextOutW(dc, area.left + 8, area.top + 5, caption.c_str(), static_cast<int>(caption.size()));
    TextOutW(dc, area.left + 8, area.top + 7 + a.cy, detail.c_str(), static_cast<int>(detail.size()));
    return box;
}

// Routes window messages to the control that owns the window. Both the clock window and the
// visible window use it, and windowMessage tells them apart by handle.
LRESULT CALLBACK controlWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        // CreateWindowExW was given the control as its last argument. Storing it here, at
        // WM_NCCREATE, makes it available to the messages that follow during creation.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    auto* self = reinterpret_cast<StandInControl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // No owner means either a message that came before WM_NCCREATE or a window whose control has
    // zeroed the pointer before destroying it. Default handling then keeps late messages away from
    // the control.
    if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
    return self->windowMessage(hwnd, message, wParam, lParam);
}

}  // namespace

// ----- Module bookkeeping ----------------------------------------------------------------------

namespace control_module {

namespace {
// Number of live controls: the constructor adds one and the destructor takes it away as the last
// statement of its body.
std::atomic<long> gObjects{0};
// Has to be set before the first control is created, because registering the class and creating
// both kinds of window use it.
HINSTANCE gInstance = nullptr;
wchar_t gClassName[64];
bool gClassRegistered = false;
}  // namespace

void objectCreated() { ++gObjects; }
void objectDestroyed() { --gObjects; }
long objectCount() { return gObjects.load(); }
HINSTANCE instance() { return gInstance; }
void setInstance(HINSTANCE instance) { gInstance = instance; }

// Registers the class on first use and returns its name, or null if registration fails. The flag
// is set after success, so a failed attempt is tried again on the next call. The address in the
// name is that of a variable of this module, which differs between copies loaded in one process.
const wchar_t* windowClass() {
    if (gClassRegistered) return gClassName;
    // One class per loaded copy of this module: two copies never share a window procedure.
    std::swprintf(gClassName, 64, L"VynStandInPlayerControl_%p", static_cast<void*>(&gClassRegistered));
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = controlWindowProc;
    wc.hInstance = gInstance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = gClassName;
    if (!RegisterClassExW(&wc)) return nullptr;
    gClassRegistered = true;
    return gClassName;
}

// The windows of the class have to be destroyed first, since Windows refuses to unregister a class
// that is still in use. Clearing the flag lets windowClass register it afresh later.
void unregisterWindowClass() {
    if (gClassRegistered) UnregisterClassW(gClassName, gInstance);
    gClassRegistered = false;
}

}  // namespace control_module

// ----- The events connection point -------------------------------------------------------------

// The one connection point, for the events dispinterface. It lives inside the control and shares
// its reference count.
class StandInControl::EventPoint final : public IConnectionPoint {
public:
    explicit EventPoint(StandInControl& owner) : owner_(owner) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Asking for IUnknown here gives the connection point's own identity, not the control's.
        // To get back to the control, a client calls GetConnectionPointContainer.
        if (iid == IID_IUnknown || iid == IID_IConnectionPoint) {
            *out = static_cast<IConnectionPoint*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    // Counting on the owner means that a client holding just the connection point keeps the whole
    // control alive, so owner_ stays valid for as long as the point can be called.
    ULONG STDMETHODCALLTYPE AddRef() override { return owner_.AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return owner_.Release(); }

    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override {
        if (!iid) return E_POINTER;
        *iid = kDiidShockwaveFlashEvents;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** container) override {
        if (!container) return E_POINTER;
        *container = static_cast<IConnectionPointContainer*>(&owner_);
        owner_.AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override {
        if (!sink || !cookie) return E_POINTER;
        *cookie = 0;
        // The sink is reached through IDispatch::Invoke; a sink that offers neither the events
        // interface nor IDispatch cannot take events.
        ComPtr<IDispatch> dispatch;
        // The events interface is tried first and plain IDispatch second. Whichever answers is
        // kept as an IDispatch pointer, which is enough because events are sent by DISPID.
        if (FAILED(sink->QueryInterface(kDiidShockwaveFlashEvents, dispatch.putVoid())) &&
            FAILED(sink->QueryInterface(IID_IDispatch, dispatch.putVoid()))) {
            return CONNECT_E_CANNOTCONNECT;
        }
        // The cookie is stored with the sink and then advanced, so removing one sink does not
        // change the cookie of another. Numbering starts at 1, which keeps 0 free as the value
        // left in cookie when the connection is refused.
        sinks_.push_back({nextCookie_, dispatch});
        *cookie = nextCookie_++;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
        for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
            if (it->cookie == cookie) {
                sinks_.erase(it);
                return S_OK;
            }
        }
        return CONNECT_E_NOCONNECTION;
    }
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

    // The sinks as they are now: a sink may unadvise from inside an event.
    std::vector<ComPtr<IDispatch>> sinks() const {
        // The copies hold their own references, so a sink that disconnects during an event is
        // neither destroyed under the caller nor able to upset the loop over the list.
        std::vector<ComPtr<IDispatch>> all;
        for (const auto& s : sinks_) all.push_back(s.sink);
        return all;
    }
    void clear() { sinks_.clear(); }

private:
    struct Sink {
        DWORD cookie;
        ComPtr<IDispatch> sink;
    };
    StandInControl& owner_;
    std::vector<Sink> sinks_;
    DWORD nextCookie_ = 1;
};

// ----- Life --------------------------------------------------------------------------------------

StandInControl* StandInControl::create() {
    auto* control = new (std::nothrow) StandInControl;
    if (!control) return nullptr;
    // The constructor cannot return an error, so its two allocations are checked here. makeClock
    // has to come last, because it uses session_ and must be skipped when that is null.
    if (!control->session_ || !control->events_ || !control->makeClock()) {
        control->Release();
        return nullptr;
    }
    return control;
}

StandInControl::StandInControl() {
    control_module::objectCreated();
    // Read once per control: changing the environment variable later has no effect on a control
    // that already exists.
    strict_ = envFlag(kStrictModeVariable);
    session_.reset(new (std::nothrow) MovieSession(*this, 0));
    events_.reset(new (std::nothrow) EventPoint(*this));
}

StandInControl::~StandInControl() {
    // Covers a container that releases an activated control without calling Close. If Close has
    // already recorded the end, destroyRecorded_ prevents a second entry.
    if (activated_ && !destroyRecorded_ && session_) session_->record({"Destroy"});
    // Both windows lose their pointer to the control before they are destroyed, because destroying
    // a window sends it messages and those must not reach a half-destroyed object.
    if (clock_) SetWindowLongPtrW(clock_.get(), GWLP_USERDATA, 0);
    if (window_) SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
    window_.reset();
    clock_.reset();
    session_.reset();
    control_module::objectDestroyed();
}

// Creates the message-only window that receives timer and resume messages. It is separate from the
// visible window, so the session's clock also works when the control is windowless or not yet
// activated.
bool StandInControl::makeClock() {
    const wchar_t* cls = control_module::windowClass();
    if (!cls) return false;
    clock_.reset(CreateWindowExW(0, cls, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, control_module::instance(), this));
    if (!clock_) return false;
    session_->setClockWindow(clock_.get());
    return true;
}

HRESULT STDMETHODCALLTYPE StandInControl::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Each cast picks the vtable of one base, as a COM client calls through the pointer it gets.
    // IUnknown is answered through the same base on each request, which keeps the object's COM
    // identity stable; the shared bases IOleWindow and IPersist likewise go to one derived
    // interface.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == kIidShockwaveFlash) {
        *out = static_cast<IShockwaveFlash*>(this);
    } else if (iid == IID_IOleObject) {
        *out = static_cast<IOleObject*>(this);
    } else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceObject || iid == IID_IOleInPlaceObjectWindowless) {
        *out = static_cast<IOleInPlaceObjectWindowless*>(this);
    } else if (iid == IID_IOleInPlaceActiveObject) {
        *out = static_cast<IOleInPlaceActiveObject*>(this);
    } else if (iid == IID_IViewObject || iid == IID_IViewObject2) {
        *out = static_cast<IViewObject2*>(this);
    } else if (iid == IID_IPersist || iid == IID_IPersistStreamInit) {
        *out = static_cast<IPersistStreamInit*>(this);
    } else if (iid == IID_IConnectionPointContainer) {
        *out = static_cast<IConnectionPointContainer*>(this);
    } else if (iid == IID_IOleControl) {
        *out = static_cast<IOleControl*>(this);
    } else if (iid == kIidStandInHooks) {
        // Strict mode refuses the hooks and records the attempt. Outside strict mode violates
        // returns false and the interface is handed out.
        if (violates(true, "QueryInterface of the test hooks")) return E_NOINTERFACE;
        *out = static_cast<IStandInHooks*>(this);
    }
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE StandInControl::AddRef() { return ++references_; }

ULONG STDMETHODCALLTYPE StandInControl::Release() {
    // The new count is copied first, because no member may be read once delete has run.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

// Returns true, and records what, when the condition holds in strict mode. Otherwise it returns
// false and the caller carries on, so the same early call is refused in strict mode and let
// through without it.
bool StandInControl::violates(bool condition, const char* what) {
    if (!condition || !strict_) return false;
    session_->record({"StrictViolation", what});
    return true;
}

// Nothing reaches the movie before the container has initialised the control (InitNew or Load),
// as with a real control.
bool StandInControl::ready(const char* member) {
    // The member name becomes part of the recorded text, for example "put_Movie before InitNew or
    // Load". Outside strict mode the result is true even for a control that has not been
    // initialised.
    return !violates(!initialised_, (std::string(member) + " before InitNew or Load").c_str());
}

// Returns the number found in the container's display name, or 0 if there is no site, no ambient
// IDispatch, no such property or no name of the expected form.
int StandInControl::ambientPlayerNumber() {
    // The container names each control (the display-name ambient property); the stand-in numbers
    // its record after the name the kit gives, "player N", so that the kit's own lines and the
    // control's carry the same number. Any other container gets the order of activation.
    ComPtr<IDispatch> ambient;
    if (site_ && SUCCEEDED(site_->QueryInterface(IID_IDispatch, ambient.putVoid())) && ambient) {
        DISPPARAMS none{};
        VARIANT name;
        VariantInit(&name);
        if (SUCCEEDED(ambient->Invoke(DISPID_AMBIENT_DISPLAYNAME, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET,
                                      &none, &name, nullptr, nullptr)) &&
            name.vt == VT_BSTR && name.bstrVal) {
            const std::wstring text = textOf(name.bstrVal);
            // The name has already been copied into text, so the BSTR can be freed before either
            // way out. Clearing leaves the variant empty, which makes the second VariantClear
            // below harmless.
            VariantClear(&name);
            int number = 0;
            wchar_t rest = 0;
            // The extra %lc detects anything after the digits: "player 3" converts one item and
            // gives 3, while "player 3b" converts two and is rejected. "Player 3" fails the
            // case-sensitive prefix and "player 0" the test for a positive number. The prefix test
            // comes first so that skipping seven characters stays inside the string.
            if (text.compare(0, 7, L"player ") == 0 && std::swscanf(text.c_str() + 7, L"%d%lc", &number, &rest) == 1 &&
                number > 0) {
                return number;
            }
        }
        VariantClear(&name);
    }
    return 0;
}

// ----- SessionHost ------------------------------------------------------------------------------

void StandInControl::fireEvent(DISPID id, VARIANT* arguments, UINT count) {
    // The argument array goes to the sinks as it is, so a caller with several arguments must store
    // them last first, as IDispatch expects. The array stays the caller's to clear.
    DISPPARAMS params{arguments, nullptr, count, 0};
    for (const auto& sink : events_->sinks()) {
        // The result is ignored, so a sink that fails does not keep the event from the sinks after
        // it.
        sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    }
}

void StandInControl::raiseFlashCall(const std::wstring& request) {
    // The container may close and release the control from inside its handler.
    AddRef();
    VARIANT argument;
    VariantInit(&argument);
    argument.vt = VT_BSTR;
    argument.bstrVal = SysAllocStringLen(request.data(), static_cast<UINT>(request.size()));
    // If the string could not be allocated, the event is left out instead of being sent with a
    // null request. VariantClear then frees the string once the sinks have returned.
    if (argument.bstrVal) fireEvent(dispid::kFlashCall, &argument, 1);
    VariantClear(&argument);
    Release();
}

bool StandInControl::fetchUrl(const std::wstring& url, const std::string& mode, DWORD timeoutMs,
                              std::vector<uint8_t>& bytes, std::string& how, std::string& reason) {
    // Records which way the fetch was made, which can differ from the mode asked for; its name
    // goes back to the session in how.
    FetchMode used = FetchMode::Site;
    AddRef();
    const bool ok =
        player::fetchUrl(url, fetchModeOf(mode), site_.get(), kMaxMovieBytes, timeoutMs, bytes, &used, reason);
    how = fetchModeName(used);
    Release();
    return ok;
}

void StandInControl::observe(const std::wstring& line) {
    if (observer_) observer_(line.c_str(), observerContext_);
}

// Asks for a repaint without painting. A windowless control has no window to invalidate, so it
// asks its site, and the null rectangle stands for its whole area. Before activation and after
// deactivation this does nothing.
void StandInControl::invalidate() {
    if (!inPlaceActive_) return;
    if (windowless_) {
        if (windowlessSite_) windowlessSite_->InvalidateRect(nullptr, FALSE);
    } else if (window_) {
        InvalidateRect(window_.get(), nullptr, FALSE);
    }
}

void StandInControl::movieLoaded() {
    AddRef();
    VARIANT argument;
    VariantInit(&argument);
    argument.vt = VT_I4;
    argument.lVal = 100;
    fireEvent(dispid::kOnProgress, &argument, 1);
    // The ready state changes once in the control's life, so a second movie raises the progress
    // event but not this one. The field is set before the event goes out, so a handler that reads
    // ReadyState sees the new value.
    if (readyState_ != kReadyStateComplete) {
        readyState_ = kReadyStateComplete;
        argument.lVal = kReadyStateComplete;
        fireEvent(dispid::kOnReadyStateChange, &argument, 1);
    }
    Release();
}

// ----- IShockwaveFlash ---------------------------------------------------------------------------

HRESULT StandInControl::run(SessionOp op, const char* member) {
    // Gate for the property setters and movie methods of the interface. Property getters do not
    // pass through it and can be read before InitNew or Load.
    if (!ready(member)) return E_UNEXPECTED;
    AddRef();  // a movie script may run, and the container react, inside the call
    const HRESULT hr = session_->invoke(op);
    Release();
    return hr;
}

HRESULT StandInControl::putText(SessionOpCode code, BSTR text, const char* member) {
    SessionOp op{code};
    op.text1 = textOf(text);
    return run(std::move(op), member);
}

// Reads the session directly; the reply is a fresh BSTR that the caller frees.
HRESULT StandInControl::getText(SessionOpCode code, BSTR* text) { return giveText(session_->property(code), text); }

HRESULT STDMETHODCALLTYPE StandInControl::get_ReadyState(long* state) {
    if (!state) return E_POINTER;
    *state = readyState_;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE StandInControl::get_TotalFrames(long* frames) {
    if (!frames) return E_POINTER;
    *frames = static_cast<long>(session_->frameCount());
    return S_OK;
}

HRESULT STDMETHODCALLTYPE StandInControl::get_ScaleMode(int* mode) {
    if (!mode) return E_POINTER;
    *mode = static_cast<int>(session_->numberProperty(SessionOpCode::ScaleMode));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE StandInControl::put_ScaleMode(int mode) {
    SessionOp op{SessionOpCode::ScaleMode};
    op.number = mode;
    return run(std::move(op), "put_ScaleMode");
}

HRESULT STDMETHODCALLTYPE StandInControl::get_AlignMode(int* mode) {
    if (!mode) return E_POINTER;
    *mode = static_cast<int>(session_->numberProperty(SessionOpCode::AlignMode));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE StandInControl::put_AlignMode(int mode) {
    SessionOp op{SessionOpCode::AlignMode};
    op.number = mode;
    return run(std::move(op), "put_AlignMode");
}

HRESULT STDMETHODCALLTYPE StandInControl::get_BackgroundColor(long* colour) {
    if (!colour) return E_POINTER;
    *colour = session_->overrideColour();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE StandInControl::put_BackgroundColor(long colour) {
    SessionOp op{SessionOpCode::BackgroundColor};
    op.number = colour;
    return run(std::move(op), "put_BackgroundColor");
}

HRESULT STDMETHODCALLTYPE StandInControl::get_Movie(BSTR* movie) { return getText(SessionOpCode::Movie, movie); }
HRESULT STDMETHODCALLTYPE StandInControl::put_Movie(BSTR movie) {
    return putText(SessionOpCode::Movie, movie, "put_Movie");
}
HRESULT STDMETHODCALLTYPE StandInControl::Stop() { return run(SessionOp{SessionOpCode::Stop}, "Stop"); }

HRESULT STDMETHODCALLTYPE StandInControl::GotoFrame(long frame) {
    SessionOp op{SessionOpCode::GotoFrame};
    op.number = frame;
    return run(std::move(op), "GotoFrame");
}

HRESULT STDMETHODCALLTYPE StandInControl::get_WMode(BSTR* mode) { return getText(SessionOpCode::WMode, mode); }
HRESULT STDMETHODCALLTYPE StandInControl::put_WMode(BSTR mode) {
    return putText(SessionOpCode::WMode, mode, "put_WMode");
}
HRESULT STDMETHODCALLTYPE StandInControl::get_Base(BSTR* base) { return getText(SessionOpCode::Base, base); }
HRESULT STDMETHODCALLTYPE StandInControl::put_Base(BSTR base) { return putText(SessionOpCode::Base, base, "put_Base"); }
HRESULT STDMETHODCALLTYPE StandInControl::get_Scale(BSTR* scale) { return getText(SessionOpCode::Scale, scale); }
HRESULT STDMETHODCALLTYPE StandInControl::put_Scale(BSTR scale) {
    return putText(SessionOpCode::Scale, scale, "put_Scale");
}
HRESULT STDMETHODCALLTYPE StandInControl::get_BGColor(BSTR* colour) { return getText(SessionOpCode::BGColor, colour); }
HRESULT STDMETHODCALLTYPE StandInControl::put_BGColor(BSTR colour) {
    return putText(SessionOpCode::BGColor, colour, "put_BGColor");
}
HRESULT STDMETHODCALLTYPE StandInControl::get_FlashVars(BSTR* vars) { return getText(SessionOpCode::FlashVars, vars); }
HRESULT STDMETHODCALLTYPE StandInControl::put_FlashVars(BSTR vars) {
    return putText(SessionOpCode::FlashVars, vars, "put_FlashVars");
}

HRESULT STDMETHODCALLTYPE StandInControl::LoadMovie(int layer, BSTR url) {
    SessionOp op{SessionOpCode::LoadMovie};
    op.number = layer;
    op.text1 = textOf(url);
    return run(std::move(op), "LoadMovie");
}

HRESULT STDMETHODCALLTYPE StandInControl::TGotoLabel(BSTR target, BSTR label) {
    SessionOp op{SessionOpCode::TGotoLabel};
    op.text1 = textOf(target);
    op.text2 = textOf(label);
    return run(std::move(op), "TGotoLabel");
}

HRESULT STDMETHODCALLTYPE StandInControl::SetVariable(BSTR name, BSTR value) {
    SessionOp op{SessionOpCode::SetVariable};
    op.text1 = textOf(name);
    op.text2 = textOf(value);
    return run(std::move(op), "SetVariable");
}

HRESULT STDMETHODCALLTYPE StandInControl::GetVariable(BSTR name, BSTR* value) {
    // Clearing the output at once means that the caller gets null, not a stale pointer, when the
    // call below fails.
    if (!value) return E_POINTER;
    *value = nullptr;
    std::wstring text;
    SessionOp op{SessionOpCode::GetVariable};
    op.text1 = textOf(name);
    // The session writes its answer into this local string, so the pointer is good just until this
    // method returns. CallFunction and MovieCall collect their replies in the same way.
    op.reply = &text;
    const HRESULT hr = run(std::move(op), "GetVariable");
    return SUCCEEDED(hr) ? giveText(text, value) : hr;
}

HRESULT STDMETHODCALLTYPE StandInControl::CallFunction(BSTR request, BSTR* response) {
    if (!response) return E_POINTER;
    *response = nullptr;
    std::wstring text;
    SessionOp op{SessionOpCode::CallFunction};
    op.text1 = textOf(request);
    op.reply = &text;
    const HRESULT hr = run(std::move(op), "CallFunction");
    return SUCCEEDED(hr) ? giveText(text, response) : hr;
}

HRESULT STDMETHODCALLTYPE StandInControl::SetReturnValue(BSTR value) {
    return putText(SessionOpCode::SetReturnValue, value, "SetReturnValue");
}

// ----- IDispatch ---------------------------------------------------------------------------------

namespace {

struct DispatchName {
    const wchar_t* name;
    DISPID id;
};

// Names a late-bound client may ask for. GetIDsOfNames turns them into the numbers that Invoke
// switches on, so a new member needs an entry here and a case there.
const DispatchName kDispatchNames[] = {
    {L"ReadyState", dispid::kReadyState},
    {L"Movie", dispid::kMovie},
    {L"Stop", dispid::kStop},
    {L"ScaleMode", dispid::kScaleMode},
    {L"AlignMode", dispid::kAlignMode},
    {L"BackgroundColor", dispid::kBackgroundColor},
    {L"GotoFrame", dispid::kGotoFrame},
    {L"WMode", dispid::kWMode},
    {L"Base", dispid::kBase},
    {L"Scale", dispid::kScale},
    {L"BGColor", dispid::kBGColor},
    {L"LoadMovie", dispid::kLoadMovie},
    {L"TGotoLabel", dispid::kTGotoLabel},
    {L"SetVariable", dispid::kSetVariable},
    {L"GetVariable", dispid::kGetVariable},
    {L"FlashVars", dispid::kFlashVars},
    {L"CallFunction", dispid::kCallFunction},
    {L"SetReturnValue", dispid::kSetReturnValue},
};

// The arguments of an Invoke, first argument first, converted as the member wants them.
class DispatchArguments {
public:
    // Keeps the caller's DISPPARAMS by pointer and converts into variants of its own, so the
    // caller's arguments are left unchanged. Strings given out by text belong to this object and
    // last until it is destroyed at the end of Invoke.
    explicit DispatchArguments(DISPPARAMS* params) : params_(params) {}
    ~DispatchArguments() {
        for (auto& v : converted_) VariantClear(&v);
    }
    size_t count() const { return params_ ? params_->cArgs : 0; }
    // DISP_E_BADPARAMCOUNT, DISP_E_TYPEMISMATCH or S_OK.
    HRESULT text(size_t index, BSTR* out) {
        VARIANT* v = converted(index, VT_BSTR);
        // A null from converted means that status_ holds the reason, either a missing argument or
        // one that cannot be converted.
        if (!v) return status_;
        *out = v->bstrVal;
        return S_OK;
    }
    HRESULT number(size_t index, long* out) {
        VARIANT* v = converted(index, VT_I4);
        if (!v) return status_;
        *out = v->lVal;
        return S_OK;
    }

private:
    VARIANT* converted(size_t index, VARTYPE type) {
        if (index >= count()) {
            status_ = DISP_E_BADPARAMCOUNT;
            return nullptr;
        }
        // With two arguments, index 0 reads rgvarg[1] and index 1 reads rgvarg[0]. The range check
        // above keeps the subtraction from wrapping below zero.
        VARIANT& source = params_->rgvarg[params_->cArgs - 1 - index];  // stored last first
        converted_.emplace_back();
        VARIANT& v = converted_.back();
        // VariantChangeType clears its destination first, so the new variant must be a valid empty
        // one. If the conversion fails, it stays in the vector and the destructor clears it with
        // the others.
        VariantInit(&v);
        if (FAILED(VariantChangeType(&v, &source, 0, type))) {
            status_ = DISP_E_TYPEMISMATCH;
            return nullptr;
        }
        return &v;
    }
    DISPPARAMS* params_;
    std::vector<VARIANT> converted_;
    HRESULT status_ = S_OK;
};

}  // namespace

HRESULT STDMETHODCALLTYPE StandInControl::GetTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE StandInControl::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info) *info = nullptr;
    return E_NOTIMPL;
}

// Looks names up without regard to case, so "movie" and "Movie" give the same number. The first
// name is the member; further ones would be argument names and are reported as unknown, though the
// member's own number is still filled in.
HRESULT STDMETHODCALLTYPE StandInControl::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    if (!names || !ids) return E_POINTER;
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) {
        ids[i] = DISPID_UNKNOWN;
        if (i > 0) {  // no member takes named arguments
            hr = DISP_E_UNKNOWNNAME;
            continue;
        }
        for (const auto& entry : kDispatchNames) {
            if (names[i] && _wcsicmp(names[i], entry.name) == 0) ids[i] = entry.id;
        }
        if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

// Maps a late-bound call onto the same methods that vtable clients use, so both routes share one
// behaviour. Unknown members, and a kind of access that a member does not have, give
// DISP_E_MEMBERNOTFOUND.
HRESULT STDMETHODCALLTYPE StandInControl::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                                 VARIANT* result, EXCEPINFO*, UINT* argError) {
    if (argError) *argError = 0;
    DispatchArguments args(params);
    // A property read may come flagged as a method call, because some script languages cannot tell
    // the two apart. It counts as a read when no arguments were sent.
    const bool get = (flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)) && args.count() == 0;
    const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
    const bool call = (flags & DISPATCH_METHOD) != 0;
    // Takes ownership of text: it moves into result on success, and is freed when the call failed
    // or the caller wants no result. SysFreeString accepts null, so a failed getter needs no
    // special case.
    auto giveBstr = [&](HRESULT hr, BSTR text) {
        if (SUCCEEDED(hr) && result) {
            VariantInit(result);
            result->vt = VT_BSTR;
            result->bstrVal = text;
        } else {
            SysFreeString(text);
        }
        return hr;
    };
    auto giveLong = [&](HRESULT hr, long value) {
        if (SUCCEEDED(hr) && result) {
            VariantInit(result);
            result->vt = VT_I4;
            result->lVal = value;
        }
        return hr;
    };
    using TextGetter = HRESULT (STDMETHODCALLTYPE StandInControl::*)(BSTR*);
    using TextPutter = HRESULT (STDMETHODCALLTYPE StandInControl::*)(BSTR);
    // Handles one string property from its two member functions. A put is tested first and takes
    // its value from the first argument; the setter borrows that string, which args frees later.
    auto textProperty = [&](TextGetter getter, TextPutter putter) -> HRESULT {
        if (put) {
            BSTR value = nullptr;
            HRESULT hr = args.text(0, &value);
            return FAILED(hr) ? hr : (this->*putter)(value);
        }
        if (!get) return DISP_E_MEMBERNOTFOUND;
        BSTR value = nullptr;
        HRESULT hr = (this->*getter)(&value);
        return giveBstr(hr, value);
    };
    BSTR a = nullptr, b = nullptr;
    long n = 0;
    HRESULT hr = S_OK;
    switch (id) {
    case dispid::kReadyState: {
        if (!get) return DISP_E_MEMBERNOTFOUND;
        long state = 0;
        hr = get_ReadyState(&state);
        return giveLong(hr, state);
    }
    case dispid::kMovie:
        return textProperty(&StandInControl::get_Movie, &StandInControl::put_Movie);
    case dispid::kWMode:
        return textProperty(&StandInControl::get_WMode, &StandInControl::put_WMode);
    case dispid::kBase:
        return textProperty(&StandInControl::get_Base, &StandInControl::put_Base);
    case dispid::kScale:
        return textProperty(&StandInControl::get_Scale, &StandInControl::put_Scale);
    case dispid::kBGColor:
        return textProperty(&StandInControl::get_BGColor, &StandInControl::put_BGColor);
    case dispid::kFlashVars:
        return textProperty(&StandInControl::get_FlashVars, &StandInControl::put_FlashVars);
    case dispid::kScaleMode:
    case dispid::kAlignMode:
    case dispid::kBackgroundColor:
        if (put) {
            // The new value is converted to a 32-bit integer first, so a script may pass "2" as
            // well as 2. A value that cannot be converted is refused before any setter runs.
            if (FAILED(hr = args.number(0, &n))) return hr;
            return id == dispid::kScaleMode   ? put_ScaleMode(static_cast<int>(n))
                   : id == dispid::kAlignMode ? put_AlignMode(static_cast<int>(n))
                                              : put_BackgroundColor(n);
        }
        if (!get) return DISP_E_MEMBERNOTFOUND;
        if (id == dispid::kBackgroundColor) {
            hr = get_BackgroundColor(&n);
        } else {
            int mode = 0;
            hr = id == dispid::kScaleMode ? get_ScaleMode(&mode) : get_AlignMode(&mode);
            n = mode;
        }
        return giveLong(hr, n);
    case dispid::kStop:
        return call ? Stop() : DISP_E_MEMBERNOTFOUND;
    case dispid::kGotoFrame:
        if (!call) return DISP_E_MEMBERNOTFOUND;
        return FAILED(hr = args.number(0, &n)) ? hr : GotoFrame(n);
    case dispid::kLoadMovie:
        if (!call) return DISP_E_MEMBERNOTFOUND;
        // The conversions run in order and stop at the first failure, so LoadMovie is reached just
        // when both arguments are usable.
        if (FAILED(hr = args.number(0, &n)) || FAILED(hr = args.text(1, &a))) return hr;
        return LoadMovie(static_cast<int>(n), a);
    case dispid::kTGotoLabel:
    case dispid::kSetVariable:
        if (!call) return DISP_E_MEMBERNOTFOUND;
        if (FAILED(hr = args.text(0, &a)) || FAILED(hr = args.text(1, &b))) return hr;
        return id == dispid::kTGotoLabel ? TGotoLabel(a, b) : SetVariable(a, b);
    case dispid::kGetVariable:
    case dispid::kCallFunction: {
        if (!call) return DISP_E_MEMBERNOTFOUND;
        if (FAILED(hr = args.text(0, &a))) return hr;
        BSTR value = nullptr;
        hr = id == dispid::kGetVariable ? GetVariable(a, &value) : CallFunction(a, &value);
        return giveBstr(hr, value);
    }
    case dispid::kSetReturnValue:
        if (!call) return DISP_E_MEMBERNOTFOUND;
        return FAILED(hr = args.text(0, &a)) ? hr : SetReturnValue(a);
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

// ----- IOleObject --------------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE StandInControl::SetClientSite(IOleClientSite* site) {
    // The reference is taken first because adopt takes over one that already exists. Having it
    // before site_ changes also keeps the site alive if the same pointer is set again.
    if (site) site->AddRef();
    site_ = ComPtr<IOleClientSite>::adopt(site);
    if (site && session_) {
        // The control's number in the record, known from here on (properties may be set before
        // the control is activated).
        int number = ambientPlayerNumber();
        // A control whose container supplies a number leaves the counter alone. Two controls
        // without one, given their sites in turn, get 1 and 2.
        if (number == 0) number = gActivatedPlayers.fetch_add(1) + 1;
        session_->setPlayerNumber(number);
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE StandInControl::GetClientSite(IOleClientSite** site) {
    if (!site) return E_POINTER;
    *site = site_.get();
    if (*site) (*site)->AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE StandInControl::Close(DWORD) {
    // Deactivation comes first, while the site and the session are still in place to be told about
    // it.
    InPlaceDeactivate();
    if (activated_ && !destroyRecorded_) {
        // Set before recording so that neither a second Close nor the destructor writes another
        // entry. A control that was never activated has no "Create" entry and gets no "Destroy"
        // either.
        destroyRecorded_ = true;
        session_->record({"Destroy"});
    }
    // The movie ends here: no script runs after the container has closed the control.
    if (clock_) {
        SetWindowLongPtrW(clock_.get(), GWLP_USERDATA, 0);
        clock_.reset();
        // The session is told that its clock window is gone, so it does not go on using the old
        // handle.
        session_->setClockWindow(nullptr);
    }
    viewSink_.reset();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE StandInControl::DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND, LPCRECT) {
    if (violates(!initialised_, "DoVerb before InitNew or Load")) return E_UNEXPECTED;
    // The site passed with the verb is used just as a fallback, and goes through SetClientSite so
    // that the control also gets its number. The window and rectangle arguments are ignored;
    // activate asks the site for both.
    if (site && !site_) SetClientSite(site);
    switch (verb) {
    case OLEIVERB_SHOW:
    case OLEIVERB_INPLACEACTIVATE:
        return activate(false);
    case OLEIVERB_UIACTIVATE:
    case OLEIVERB_PRIMARY:
        return activate(true);
    case OLEIVERB_HIDE:
        return InPlaceDeactivate();
    default:
        // This is a success code: the container learns that the verb is unknown without treating
        // the call as failed.
        return OLEOBJ_S_INVALIDVERB;
    }
}

HRESULT STDMETHODCALLTYPE StandInControl::GetUserClassID(CLSID* id) {
    if (!id) return E_POINTER;
    *id = kClsidShockwaveFlash;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE StandInControl::SetExtent(DWORD aspect, SIZEL* size) {
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!size) return E_POINTER;
    extent_ = *size;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE StandInControl::GetExtent(DWORD aspect, SIZEL* size) {
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!size) return E_POINTER;
    *size = extent_;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE StandInControl::GetMiscStatus(DWORD aspect, DWORD* status) {
    if (!status) return E_POINTER;
    *status = 0;
    if (aspect != DVASPECT_CONTENT) return S_OK;
    // The control reads its ambient properties as soon as it has a site, so the container must
    // give it one first.
    *status = OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_RECOMPOSEONRESIZE | OLEMISC_INSIDEOUT |
              OLEMISC_CANTLINKINSIDE;
    return S_OK;
}

// ----- In-place activation ------------------------------------------------------------------------

HRESULT StandInControl::activate(bool ui) {
    // Brings the control in place, and with ui also makes it UI-active and gives it the focus.
    // When it is already in place, the first part is skipped, so repeated verbs do not build a
    // second window.
    if (!site_) return E_UNEXPECTED;
    if (!inPlaceActive_) {
        ComPtr<IOleInPlaceSite> site;
        if (FAILED(site_->QueryInterface(IID_IOleInPlaceSite, site.putVoid())) || !site) return E_NOINTERFACE;
        if (site->CanInPlaceActivate() != S_OK) return E_FAIL;
        // Windowless when the site allows it, as the real control does whatever its mode.
        ComPtr<IOleInPlaceSiteWindowless> windowlessSite;
        site_->QueryInterface(IID_IOleInPlaceSiteWindowless, windowlessSite.putVoid());
        // The comparison with S_OK matters: a site says no with S_FALSE, which is also a success
        // code.
        windowless_ = windowlessSite && windowlessSite->CanWindowlessActivate() == S_OK;
        HRESULT hr;
        // A site that offers the windowless interface is told through the extended call even when
        // it refused windowless mode; the flag then is 0. InPlaceDeactivate picks its call by the
        // same interface, so the two notifications match.
        if (windowlessSite) {
            BOOL noRedraw = FALSE;
            hr = windowlessSite->OnInPlaceActivateEx(&noRedraw, windowless_ ? ACTIVATE_WINDOWLESS : 0);
        } else {
            hr = site->OnInPlaceActivate();
        }
        if (FAILED(hr)) return hr;
        inPlaceSite_ = site;
        windowlessSite_ = windowlessSite;
        // State is kept from here on, after the site has accepted. The flag must be set before the
        // window is created, because InPlaceDeactivate, used to undo a failed creation, returns at
        // once without it.
        inPlaceActive_ = true;

        RECT position{}, clip{};
        OLEINPLACEFRAMEINFO frameInfo{};
        frameInfo.cb = sizeof frameInfo;
        site->GetWindow(&parent_);
        site->GetWindowContext(frame_.put(), uiWindow_.put(), &position, &clip, &frameInfo);
        position_ = position;
        const int width = position.right - position.left, height = position.bottom - position.top;
        if (!windowless_) {
            window_.reset(CreateWindowExW(
                0, control_module::windowClass(), L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP,
                position.left, position.top, width, height, parent_, nullptr, control_module::instance(), this));
            if (!window_) {
                // The site has already been told of the activation, so a failure here has to be
                // undone with the matching notification and the release of the frame and site
                // pointers.
                InPlaceDeactivate();
                return E_FAIL;
            }
        }
        // activated_ stays set when the control is hidden, so showing it again adds no second
        // "Create" entry. A position from (10, 20) to (810, 620) is recorded as "800x600".
        if (!activated_) {
            activated_ = true;
            session_->record({"Create", windowless_ ? "transparent" : "ordinary",
                              std::to_string(width) + "x" + std::to_string(height)});
        }
        invalidate();
    }
    if (ui) {
        uiActivate();
        // Focusing the window sends WM_SETFOCUS, which calls uiActivate again. That call returns
        // at once because the control is already UI-active.
        if (window_) SetFocus(window_.get());
        else if (windowlessSite_) windowlessSite_->SetFocus(TRUE);
    }
    return S_OK;
}

void StandInControl::uiActivate() {
    if (uiActive_ || !inPlaceSite_) return;
    // Set before the container is called, so that a nested activation from inside OnUIActivate
    // returns straight away. The frame and the document window are tested separately, since a
    // container may supply just one of them.
    uiActive_ = true;
    inPlaceSite_->OnUIActivate();
    IOleInPlaceActiveObject* self = this;
    if (frame_) frame_->SetActiveObject(self, L"stand-in player");
    if (uiWindow_) uiWindow_->SetActiveObject(self, L"stand-in player");
}

HRESULT STDMETHODCALLTYPE StandInControl::UIDeactivate() {
    if (!uiActive_) return S_OK;
    // Cleared first for the same reason as in uiActivate. The steps then undo the activation in
    // reverse: document window, frame, site.
    uiActive_ = false;
    if (uiWindow_) uiWindow_->SetActiveObject(nullptr, nullptr);
    if (frame_) frame_->SetActiveObject(nullptr, nullptr);
    if (inPlaceSite_) inPlaceSite_->OnUIDeactivate(FALSE);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE StandInControl::InPlaceDeactivate() {
    if (!inPlaceActive_) return S_OK;
    // UI state is taken down first, because it still needs the frame, the document window and the
    // site that are released below.
    UIDeactivate();
    // Cleared before the site is notified, so that a container calling back into this method finds
    // nothing left to do.
    inPlaceActive_ = false;
    if (window_) {
        // Without this, the messages sent while the window is being destroyed would still reach
        // windowMessage on this control.
        SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
        window_.reset();
    }
    if (windowlessSite_) windowlessSite_->OnInPlaceDeactivateEx(TRUE);
    else if (inPlaceSite_) inPlaceSite_->OnInPlaceDeactivate();
    frame_.reset();
    uiWindow_.reset();
    windowlessSite_.reset();
    inPlaceSite_.reset();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE StandInControl::GetWindow(HWND* window) {
    if (!window) return E_POINTER;
    *window = window_.get();
    if (*window) return S_OK;
    // A windowless control answers with the window it draws in, as its site reports it.
    if (windowless_ && inPlaceActive_ && parent_) {
        *window = parent_;
        return S_OK;
    }
    return E_FAIL;
}

HRESULT STDMETHODCALLTYPE StandInControl::SetObjectRects(LPCRECT position, LPCRECT) {
    if (!position) return E_POINTER;
    // Kept even when there is a child window, because Draw falls back on this rectangle and
    // windowless mouse positions are measured from it.
    position_ = *position;
    if (window_) {
        MoveWindow(window_.get(), position->left, position->top, position->right - position->left,
                   position->bottom - position->top, TRUE);
    } else {
        invalidate();
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE StandInControl::OnWindowMessage(UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
    if (result) *result = 0;
    // A control with its own window gets its messages through windowMessage; the site forwards
    // them here just while the control is windowless and active.
    if (!windowless_ || !inPlaceActive_) return E_UNEXPECTED;
    switch (message) {
    case WM_CONTEXTMENU: {
        // The position comes in screen coordinates. Going through short keeps the sign on a
        // monitor left of or above the primary one: 0xFFF6 becomes -10, not 65526.
        POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (parent_) ScreenToClient(parent_, &pt);
        // The control shares its parent's window, so its own offset is subtracted: with
        // position_.left at 10, a click at x 50 in the parent is x 40 in the movie.
        session_->onContextMenu(pt.x - position_.left, pt.y - position_.top);
        return S_OK;
    }
    case WM_LBUTTONDOWN:
        // There is no child window to receive WM_SETFOCUS, so the control becomes UI-active here
        // and asks the site for the focus.
        uiActivate();
        if (windowlessSite_) windowlessSite_->SetFocus(TRUE);
        return S_OK;
    default:
        return S_FALSE;  // the container does its default processing
    }
}

HRESULT STDMETHODCALLTYPE StandInControl::TranslateAccelerator(LPMSG message) {
    if (!message) return E_POINTER;
    // The session sees the message before the container does, and S_FALSE below lets normal
    // dispatch continue.
    session_->onAccelerator(*message);
    return S_FALSE;  // the stand-in has no accelerators: the container dispatches the message
}

// ----- IViewObject2 -------------------------------------------------------------------------------

void StandInControl::paint(HDC dc, const RECT& area, bool windowless) {
    if (!windowless) {
        // A control with its own window fills the whole area, since WM_ERASEBKGND is answered
        // without erasing and nothing else would cover the old pixels.
        paintCaption(*session_, dc, area, false);
        return;
    }
    // A windowless player leaves its stage see-through: only the caption box and a two-pixel
    // frame in the background colour are drawn.
    paintCaption(*session_, dc, area, true);
    util::OwnedBrush frame(CreateSolidBrush(session_->backgroundColour()));
    // Top, bottom, left and right strips, each 2 pixels thick. They overlap at the corners, which
    // does no harm as they share one colour.
    const RECT edges[] = {
        {area.left, area.top, area.right, area.top + 2},
        {area.left, area.bottom - 2, area.right, area.bottom},
        {area.left, area.top, area.left + 2, area.bottom},
        {area.right - 2, area.top, area.right, area.bottom},
    };
    for (const RECT& edge : edges) FillRect(dc, &edge, frame.get());
}

HRESULT STDMETHODCALLTYPE StandInControl::Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC dc, LPCRECTL bounds,
                                               LPCRECTL, BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) {
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!dc) return E_INVALIDARG;
    RECT area = position_;
    // Bounds from the container take priority over the stored position, so it can draw the control
    // at another place or size.
    if (bounds) area = RECT{bounds->left, bounds->top, bounds->right, bounds->bottom};
    // An empty or inverted rectangle leaves nothing to draw and counts as success.
    if (area.right <= area.left || area.bottom <= area.top) return S_OK;
    paint(dc, area, windowless_);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE StandInControl::SetAdvise(DWORD, DWORD, IAdviseSink* sink) {
    // One sink is held at a time: a new one replaces the old, and null removes it. The reference
    // is taken first because adopt takes over an existing one.
    if (sink) sink->AddRef();
    viewSink_ = ComPtr<IAdviseSink>::adopt(sink);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE StandInControl::GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) {
    if (aspects) *aspects = DVASPECT_CONTENT;
    if (flags) *flags = 0;
    if (sink) {
        *sink = viewSink_.get();
        if (*sink) (*sink)->AddRef();
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE StandInControl::GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, LPSIZEL size) {
    // Two interfaces declare GetExtent with different parameters; both answer from the size kept
    // by SetExtent.
    return GetExtent(aspect, size);
}

// ----- IPersistStreamInit -------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE StandInControl::GetClassID(CLSID* id) { return GetUserClassID(id); }

HRESULT STDMETHODCALLTYPE StandInControl::InitNew() {
    // Its misc status asks for the site first.
    if (violates(!site_, "InitNew before SetClientSite")) return E_UNEXPECTED;
    // Opens the gate that ready and DoVerb check in strict mode.
    initialised_ = true;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE StandInControl::Load(LPSTREAM stream) {
    if (violates(!site_, "Load before SetClientSite")) return E_UNEXPECTED;
    if (!stream) return E_POINTER;
    // Set before the stream is read, because run at the end passes through ready and would be
    // refused in strict mode. It stays set even if the stream turns out to be unusable.
    initialised_ = true;
    // The signature and the movie's length, then the movie.
    uint8_t header[8];
    ULONG got = 0;
    HRESULT hr = stream->Read(header, sizeof header, &got);
    if (FAILED(hr) || got != sizeof header) return E_FAIL;
    DWORD signature, length;
    // The header is a plain byte array, so memcpy is used to read the numbers without assuming any
    // alignment.
    std::memcpy(&signature, header, 4);
    std::memcpy(&length, header + 4, 4);
    // The length is checked before the buffer is allocated, so a damaged header cannot ask for
    // more than kMaxMovieBytes.
    if (signature != kMemoryMovieSignature || length > kMaxMovieBytes) return E_FAIL;
    std::vector<uint8_t> movie(length);
    size_t have = 0;
    // A stream may return fewer bytes than asked for: a movie of 100 bytes may come as 60 and then
    // 40. An error or an empty read ends the loop, and the size check after it rejects a movie cut
    // short. A length of 0 skips the loop.
    while (have < movie.size()) {
        ULONG n = 0;
        hr = stream->Read(movie.data() + have, static_cast<ULONG>(movie.size() - have), &n);
        if (FAILED(hr) || n == 0) break;
        have += n;
    }
    if (have != movie.size()) return E_FAIL;
    SessionOp op{SessionOpCode::LoadMemory};
    // Points into the local buffer, which is freed when Load returns, so the bytes are there for
    // the session just during the call to run.
    op.data = movie.data();
    op.size = movie.size();
    return run(std::move(op), "Load");
}

// ----- IConnectionPointContainer -----------------------------------------------------------------

HRESULT STDMETHODCALLTYPE StandInControl::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
    if (!point) return E_POINTER;
    *point = nullptr;
    if (iid != kDiidShockwaveFlashEvents) return CONNECT_E_NOCONNECTION;
    *point = events_.get();
    // The connection point counts on the control, so this is the reference that the caller later
    // gives back by releasing the point.
    AddRef();
    return S_OK;
}

// ----- IStandInHooks ------------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE StandInControl::SetObserver(StandInObserver observer, void* context) {
    // Replaces the previous observer, and a null one switches observation off. The context is
    // handed back as it is with each line, so the caller must keep it valid while the observer is
    // set.
    observer_ = observer;
    observerContext_ = context;
    return S_OK;
}

// Goes to the session directly instead of through run, so the initialisation check does not apply
// to it. MovieCall does the same.
HRESULT STDMETHODCALLTYPE StandInControl::RunScript(const wchar_t* script) {
    if (!script) return E_POINTER;
    SessionOp op{SessionOpCode::RunScript};
    op.text1 = script;
    AddRef();
    const HRESULT hr = session_->invoke(op);
    Release();
    return hr;
}

HRESULT STDMETHODCALLTYPE StandInControl::MovieCall(const wchar_t* request, BSTR* reply) {
    if (!request || !reply) return E_POINTER;
    *reply = nullptr;
    std::wstring text;
    SessionOp op{SessionOpCode::MovieCall};
    op.text1 = request;
    op.reply = &text;
    AddRef();
    const HRESULT hr = session_->invoke(op);
    Release();
    return SUCCEEDED(hr) ? giveText(text, reply) : hr;
}

// ----- Windows ------------------------------------------------------------------------------------

LRESULT StandInControl::windowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The clock window takes no part in the painting and focus handling below. While it is still
    // being created, clock_ is not yet set, so its first messages fall through to the switch and
    // mostly end in default handling.
    if (hwnd == clock_.get()) {
        if (message == WM_TIMER || message == MovieSession::kResumeMessage) {
            // onClock may lead to a handler that releases the control. The extra reference keeps
            // it alive until the session has returned, and after Release no member is touched.
            AddRef();
            session_->onClock();
            Release();
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    switch (message) {
    case WM_ERASEBKGND:
        // Claims that the background is erased. paint fills the whole client area, so a separate
        // erase would just add flicker.
        return 1;
    case WM_PAINT: {
        util::PaintDc dc(hwnd);
        RECT client;
        GetClientRect(hwnd, &client);
        if (dc) paint(dc.get(), client, false);
        return 0;
    }
    case WM_CONTEXTMENU: {
        POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        // The child window's own client area starts at the movie's corner, so no offset is
        // subtracted here, unlike in OnWindowMessage.
        ScreenToClient(hwnd, &pt);
        session_->onContextMenu(pt.x, pt.y);
        return 0;
    }
    case WM_SETFOCUS:
        // Focus can also arrive by the Tab key or from the container, so UI activation hangs on
        // the focus message and not on the click.
        uiActivate();
        return 0;
    case WM_LBUTTONDOWN:
        // Taking the focus leads to the WM_SETFOCUS case above, which does the UI activation.
        SetFocus(hwnd);
        return 0;
    case WM_GETDLGCODE:
        // Keeps a dialog-style container from using Tab, the arrows and Enter for its own
        // navigation while the control has the focus.
        return DLGC_WANTALLKEYS;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace vyn::player
