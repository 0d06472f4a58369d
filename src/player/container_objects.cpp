/*
 * Answers a control's questions about its surroundings, runs its moniker binds and passes its
 * flash calls on to the form. The site's part is ambient properties, binding and window geometry;
 * the sink's part turns one event into a synchronous WM_NOTIFY. Both reach the player through
 * player_, which is null once detached, so each use is preceded by a test.
 */
#include "player/container_objects.h"

#include <olectl.h>

namespace vyn::player::detail {

using util::ComPtr;

HRESULT STDMETHODCALLTYPE PlayerSite::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                                 UINT*) {
    // Ambient properties can be read but not set. The result is initialised before the switch, so
    // an unknown id leaves it as VT_EMPTY.
    if (!(flags & DISPATCH_PROPERTYGET) || !result) return DISP_E_MEMBERNOTFOUND;
    VariantInit(result);
    switch (id) {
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

HRESULT PlayerSite::bind(IMoniker* moniker, IBindCtx* given, IBindStatusCallback* callback, REFIID iid, void** out,
             bool storage) {
    if (!moniker || !out) return E_POINTER;
    *out = nullptr;
    ComPtr<IBindCtx> context;
    HRESULT hr = S_OK;
    if (given) {
        // This reference is the one context holds, so the caller's own stays untouched.
        given->AddRef();
        context = ComPtr<IBindCtx>::adopt(given);
        // A callback joins the caller's context when there is one; otherwise a new context is
        // created around it.
        if (callback) hr = urlmon::registerBindStatusCallback(given, callback, nullptr, 0);
    } else if (callback) {
        hr = urlmon::createAsyncBindCtx(0, callback, nullptr, context.put());
    } else {
        hr = CreateBindCtx(0, context.put());
    }
    if (FAILED(hr)) return hr;
    // This object lives until the bind call below has returned, so the player's window is named
    // for its whole duration.
    CurrentPlayer current(player_ ? player_->hwnd : nullptr);
    return storage ? moniker->BindToStorage(context.get(), nullptr, iid, out)
                   : moniker->BindToObject(context.get(), nullptr, iid, out);
}

HRESULT STDMETHODCALLTYPE PlayerSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                                       LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
    // Cleared before the player test, so that a failure never leaves stale pointers with the
    // caller.
    if (frame) *frame = nullptr;
    if (document) *document = nullptr;
    if (!player_) return E_UNEXPECTED;
    if (frame && player_->frame) {
        *frame = player_->frame;
        (*frame)->AddRef();
    }
    RECT client{};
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

HRESULT STDMETHODCALLTYPE EventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                                 UINT*) {
    if (result) VariantInit(result);
    if (id != dispid::kFlashCall || !player_) return S_OK;
    if (!params || params->cArgs < 1) return DISP_E_BADPARAMCOUNT;
    VARIANT request;
    VariantInit(&request);
    // Automation stores arguments in reverse, so the first one is the last entry: with cArgs 3 it
    // is rgvarg[2].
    if (FAILED(VariantChangeType(&request, &params->rgvarg[params->cArgs - 1], 0, VT_BSTR))) {
        return DISP_E_TYPEMISMATCH;
    }
    // A null BSTR counts as an empty string, so the receiver gets a valid pointer.
    notify(request.bstrVal ? request.bstrVal : L"");
    VariantClear(&request);
    return S_OK;
}

void EventSink::notify(const wchar_t* request) {
    // The local copy stays usable if detach clears player_ while the message is being handled; the
    // counter below still needs it.
    Player* p = player_;
    HWND player = p->hwnd;
    HWND target = player ? notifyTarget(player) : nullptr;  // a player whose window went has no form
    if (!target) return;
    ControlCall call(*p);
    FlashCallNotify nm{};
    nm.hdr.hwndFrom = player;
    nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(player));
    nm.hdr.code = kFlashCallCode;
    nm.request = request;
    // The receiver answers with setReturnValue before SendMessageW returns; it may also
    // destroy the player window, and the player then lives on until the call is over.
    AddRef();
    // Raised around the send and lowered after it, so nested flash calls are counted too.
    ++p->flashCalls;
    SendMessageW(target, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
    --p->flashCalls;
    Release();
}

}  // namespace vyn::player::detail
