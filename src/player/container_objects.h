// The container's side of a player as its control sees it: the client site (in-place site,
// windowless site, ambient properties, bind host), the in-place frame, and the sink of the
// control's events. Each is a COM object the control holds; each forgets its player when the
// player goes, and then answers without acting.
#pragma once

#include "player/kit_internal.h"

#include <servprov.h>
#include <urlmon.h>

#include "player/url_monikers.h"

namespace vyn::player::detail {

// Reference counting shared by the container's objects; each lives while the control holds it
// and forgets its player when the player goes.
template <typename Derived>
class ContainerObject {
public:
    // The count is atomic, and each interface of an object shares it.
    ULONG addRef() { return ++references_; }
    // The object may be gone after the delete, so the count to return is kept in a local. The cast
    // to Derived runs the full destructor, since this base has no virtual one.
    ULONG release() {
        const ULONG left = --references_;
        if (left == 0) delete static_cast<Derived*>(this);
        return left;
    }
    // Cuts the link to the player without touching the count: the control may hold the object for
    // longer, and later calls then find player_ null.
    void detach() { player_ = nullptr; }

protected:
    explicit ContainerObject(Player* player) : player_(player) {}
    // Not owned. Null after detach, so a method must test it before each use.
    Player* player_;

private:
    // Starts at 1 for whoever creates the object; that reference has to be released like the
    // others.
    std::atomic<ULONG> references_{1};
};

// The overrides must stand in the final class, where a single pair serves AddRef and Release of
// all its COM bases. Without them each interface would leave its own pair abstract.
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
        // IUnknown is answered through IOleClientSite each time, because COM compares this pointer
        // to tell whether two interfaces belong to one object. With several COM bases a direct
        // cast to IUnknown would also be ambiguous.
        if (iid == IID_IUnknown || iid == IID_IOleClientSite) *out = static_cast<IOleClientSite*>(this);
        else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite || iid == IID_IOleInPlaceSiteEx ||
                 iid == IID_IOleInPlaceSiteWindowless)
            *out = static_cast<IOleInPlaceSiteWindowless*>(this);
        else if (iid == IID_IDispatch) *out = static_cast<IDispatch*>(this);
        else if (iid == IID_IServiceProvider) *out = static_cast<IServiceProvider*>(this);
        else if (iid == IID_IBindHost) *out = static_cast<IBindHost*>(this);
        // Still null means that no branch matched. The reference is added only after a match, so a
        // refused request leaves the count alone.
        if (!*out) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    VYN_CONTAINER_REFCOUNT

    // IOleClientSite
    HRESULT STDMETHODCALLTYPE SaveObject() override { return S_OK; }
    // The site offers no moniker, and the out pointer is cleared so that the caller has nothing to
    // release.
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
        // Fails both after detach and while the player has no window, so success comes with a
        // handle that is not null.
        return *window ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IOleInPlaceSite
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return player_ ? S_OK : S_FALSE; }
    // The older form carries no flags; passing 0 records the activation as windowed.
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return OnInPlaceActivateEx(nullptr, 0); }
    HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                               LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO info) override;
    HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return OnInPlaceDeactivateEx(TRUE); }
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT position) override {
        // With nothing to move the call still succeeds, so the control is not told of an error
        // during setup or teardown.
        if (!player_ || !position || !player_->inPlace) return S_OK;
        // The same rectangle serves as position and clip, so the object is shown whole.
        return player_->inPlace->SetObjectRects(position, position);
    }

    // IOleInPlaceSiteEx
    HRESULT STDMETHODCALLTYPE OnInPlaceActivateEx(BOOL* noRedraw, DWORD flags) override {
        // FALSE tells the control that it has to draw itself after activation.
        if (noRedraw) *noRedraw = FALSE;
        if (!player_) return E_UNEXPECTED;
        // An ordinary player refuses windowless activation (CanWindowlessActivate), so that its
        // control has an inner window; a control that went windowless anyway cannot be shown.
        const bool windowless = (flags & ACTIVATE_WINDOWLESS) != 0;
        // Tested before windowlessActive is written, so a refused activation leaves the player's
        // state unchanged.
        if (windowless && !player_->transparent) return E_UNEXPECTED;
        player_->windowlessActive = windowless;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivateEx(BOOL) override {
        // Reached from OnInPlaceDeactivate as well; its argument has no effect here.
        if (player_) player_->windowlessActive = false;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RequestUIActivate() override { return S_OK; }

    // IOleInPlaceSiteWindowless
    HRESULT STDMETHODCALLTYPE CanWindowlessActivate() override {
        // Transparency alone decides. OnInPlaceActivateEx applies the same test, and the two must
        // stay in step or a control could be invited and then refused.
        return player_ && player_->transparent ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE GetCapture() override {
        // The :: is needed: inside this class the plain name means the site's own method, not the
        // Windows function. The same holds for SetCapture, GetFocus and SetFocus.
        return player_ && ::GetCapture() == player_->hwnd ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE SetCapture(BOOL capture) override {
        if (!player_) return E_UNEXPECTED;
        // A windowless control has no window of its own, so the player's window captures the mouse
        // for it. Release happens only while that window holds the capture, so another window's
        // capture is not taken away.
        if (capture) ::SetCapture(player_->hwnd);
        else if (::GetCapture() == player_->hwnd) ReleaseCapture();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFocus() override { return player_ && ::GetFocus() == player_->hwnd ? S_OK : S_FALSE; }
    HRESULT STDMETHODCALLTYPE SetFocus(BOOL focus) override {
        if (!player_) return E_UNEXPECTED;
        // Giving up the focus needs no action: it moves when another window takes it, and the call
        // still reports success.
        if (focus) ::SetFocus(player_->hwnd);
        return S_OK;
    }
    // The layered window shows only what the kit gives it; the control asks for a redraw instead.
    HRESULT STDMETHODCALLTYPE GetDC(LPCRECT, DWORD, HDC* dc) override {
        // Cleared so that a control ignoring the failure does not draw into a stale handle.
        if (dc) *dc = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ReleaseDC(HDC) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InvalidateRect(LPCRECT, BOOL) override {
        // The rectangle is not passed on; the request is for the player as a whole. InvalidateRgn
        // and ScrollRect rely on this and come here with a null rectangle.
        if (player_) postRedraw(*player_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE InvalidateRgn(HRGN, BOOL) override { return InvalidateRect(nullptr, FALSE); }
    HRESULT STDMETHODCALLTYPE ScrollRect(INT, INT, LPCRECT, LPCRECT) override { return InvalidateRect(nullptr, FALSE); }
    HRESULT STDMETHODCALLTYPE AdjustRect(LPRECT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDefWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        if (!player_) return E_UNEXPECTED;
        // Default handling runs on the player's window, which stands in for the window a
        // windowless control lacks.
        const LRESULT r = DefWindowProcW(player_->hwnd, message, wParam, lParam);
        if (result) *result = r;
        return S_OK;
    }

    // IDispatch: the ambient properties.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        // Zero says that there is no type information, which agrees with GetTypeInfo failing
        // below.
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info) *info = nullptr;
        return E_NOTIMPL;
    }
    // Names are not resolved, so callers must know the DISPIDs beforehand, as they do for the
    // standard ambient properties.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                                     UINT*) override;

    // IServiceProvider
    HRESULT STDMETHODCALLTYPE QueryService(REFGUID service, REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // The bind host is this same object, so QueryInterface picks the pointer and adds the
        // reference the caller must release.
        if (service == SID_SBindHost) return QueryInterface(iid, out);
        return E_NOINTERFACE;
    }

    // IBindHost: a URL the control fetches through its site is known to be this player's.
    HRESULT STDMETHODCALLTYPE CreateMoniker(LPOLESTR name, IBindCtx*, IMoniker** moniker, DWORD) override {
        if (!name || !moniker) return E_POINTER;
        *moniker = nullptr;
        // No base moniker is passed, so there is nothing here to resolve a relative name against.
        // The bind context the control supplied is not used.
        return urlmon::createUrlMonikerEx(nullptr, name, moniker, URL_MK_UNIFORM);
    }
    HRESULT STDMETHODCALLTYPE MonikerBindToStorage(IMoniker* moniker, IBindCtx* context, IBindStatusCallback* callback,
                                                   REFIID iid, void** out) override {
        // The last argument selects BindToStorage; the object variant below passes false for
        // BindToObject.
        return bind(moniker, context, callback, iid, out, true);
    }
    HRESULT STDMETHODCALLTYPE MonikerBindToObject(IMoniker* moniker, IBindCtx* context, IBindStatusCallback* callback,
                                                  REFIID iid, void** out) override {
        return bind(moniker, context, callback, iid, out, false);
    }

private:
    // Shared path of both MonikerBindTo methods. given and callback may each be null; moniker and
    // out may not. It also works after detach, with no player window named for the bind.
    HRESULT bind(IMoniker* moniker, IBindCtx* given, IBindStatusCallback* callback, REFIID iid, void** out,
                 bool storage);
};

// The frame the control's in-place window sits in: the control makes itself the active object
// here when it takes the focus.
class PlayerFrame final : public ContainerObject<PlayerFrame>, public IOleInPlaceFrame {
public:
    explicit PlayerFrame(Player* player) : ContainerObject(player) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // These interfaces form a single inheritance chain, so one pointer serves them all and
        // IUnknown keeps its identity.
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
        // The frame's window is the top-level window above the player, whereas
        // PlayerSite::GetWindow gives the player's own.
        if (!window) return E_POINTER;
        *window = player_ ? GetAncestor(player_->hwnd, GA_ROOT) : nullptr;
        return *window ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    // The frame has no room for toolbars, so the control has to keep its tools inside its own
    // area.
    HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
    HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
    HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS widths) override {
        // Null means that the control wants no border space, which can be granted; any actual
        // widths are refused.
        return widths ? INPLACE_E_NOTOOLSPACE : S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR) override {
        if (!player_) return S_OK;
        // The added reference is the one uiActive keeps. A null object is valid and clears the
        // field when the control stops being active.
        if (object) object->AddRef();
        player_->uiActive = util::ComPtr<IOleInPlaceActiveObject>::adopt(object);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
    // S_FALSE reports the key as not handled, so the control goes on processing it.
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
        // The events arrive through Invoke, so the event interface is answered with the plain
        // IDispatch pointer.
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
                                     UINT*) override;

private:
    // Sends the request and returns only when the form has handled it, so the string needs to stay
    // valid just for the call.
    void notify(const wchar_t* request);
};

}  // namespace vyn::player::detail
