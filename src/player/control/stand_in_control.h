// The stand-in player control as an in-process ActiveX control: the same class, interfaces and
// events a container sees on the real control, with a MovieSession behind them that reads the
// movie's header, paints its background, keeps its variables, records every operation and runs
// the movie script. It never plays Flash content.
#pragma once

#include "player/control/movie_session.h"
#include "player/shockwave_flash.h"
#include "player/stand_in_hooks.h"
#include "util/win32_owners.h"

#include <ocidl.h>
#include <oleidl.h>

#include <atomic>
#include <memory>
#include <vector>

namespace vyn::player {

// Module-wide bookkeeping for DllCanUnloadNow and the window class.
namespace control_module {
// Live controls and server locks: the module may be unloaded when none is left.
void objectCreated();
// Balances one objectCreated() call. An object that counts itself on construction has to call this
// exactly once, at the end of its destruction; one call too few keeps the module loaded for good,
// one too many lets it be unloaded under a live object.
void objectDestroyed();
// Covers more than controls: a download receiver in url_fetch.cpp counts itself too. With one
// control and one bind still held by the system the count is 2, and releasing the control alone
// leaves 1, so the receiver's code stays mapped.
long objectCount();
// The module's instance as its entry point received it (the mapping base when it was loaded
// from memory).
HINSTANCE instance();
void setInstance(HINSTANCE instance);
// The class of the control's windows, registered on first use; null when that failed.
const wchar_t* windowClass();
// Windows refuses to unregister a class while a window of it exists, so this belongs after the
// last control's windows are gone. It has to happen before the module goes away, because a class
// registered by a DLL is not removed on unload and would keep pointing at a window procedure that
// is no longer mapped.
void unregisterWindowClass();
}  // namespace control_module

// One object behind many COM interfaces. IUnknown is inherited along several paths, so a plain
// conversion of this to IUnknown is ambiguous and has to name the base it goes through; COM
// identity also requires the same IUnknown pointer on each query. SessionHost is a private base:
// the session's callbacks reach the control through it, but holders of a control pointer cannot
// call them.
class StandInControl final : public IShockwaveFlash,
                             public IOleObject,
                             public IOleInPlaceObjectWindowless,
                             public IOleInPlaceActiveObject,
                             public IViewObject2,
                             public IPersistStreamInit,
                             public IConnectionPointContainer,
                             public IOleControl,
                             public IStandInHooks,
                             private SessionHost {
public:
    // Null when the control's windows cannot be made.
    static StandInControl* create();

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    // One override fills the slot of each inherited interface, so a reference taken through one
    // interface pointer may be given back through another.
    ULONG STDMETHODCALLTYPE AddRef() override;
    // The destructor is private, so holders end the object's life through here and not with
    // delete. After giving up its reference a caller must not touch the object again.
    ULONG STDMETHODCALLTYPE Release() override;

    // IDispatch: the members of the control's interface by their dispatch identifiers; there is
    // no type library.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
    // Automation passes positional arguments last first: for SetVariable(name, value) the value is
    // at rgvarg[0] and the name at rgvarg[1]. An argument index reported through argError counts
    // in that same reversed order.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO*, UINT* argError) override;

    // IShockwaveFlash
    HRESULT STDMETHODCALLTYPE get_ReadyState(long* state) override;
    HRESULT STDMETHODCALLTYPE get_TotalFrames(long* frames) override;
    HRESULT STDMETHODCALLTYPE get_Playing(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Playing(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Quality(int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Quality(int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ScaleMode(int* mode) override;
    HRESULT STDMETHODCALLTYPE put_ScaleMode(int mode) override;
    HRESULT STDMETHODCALLTYPE get_AlignMode(int* mode) override;
    HRESULT STDMETHODCALLTYPE put_AlignMode(int mode) override;
    HRESULT STDMETHODCALLTYPE get_BackgroundColor(long* colour) override;
    HRESULT STDMETHODCALLTYPE put_BackgroundColor(long colour) override;
    HRESULT STDMETHODCALLTYPE get_Loop(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Loop(VARIANT_BOOL) override { return E_NOTIMPL; }
    // The string handed out is a BSTR that passes to the caller, who frees it with SysFreeString;
    // the same convention holds for the other BSTR getters here.
    HRESULT STDMETHODCALLTYPE get_Movie(BSTR* movie) override;
    HRESULT STDMETHODCALLTYPE put_Movie(BSTR movie) override;
    HRESULT STDMETHODCALLTYPE get_FrameNum(long*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_FrameNum(long) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetZoomRect(long, long, long, long) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Zoom(int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Pan(long, long, int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Play() override { return E_NOTIMPL; }
    // Stop and StopPlay are separate members of the interface: this one has a body of its own,
    // while StopPlay answers E_NOTIMPL, so the two cannot stand in for each other.
    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE Back() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Forward() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Rewind() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE StopPlay() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GotoFrame(long frame) override;
    HRESULT STDMETHODCALLTYPE CurrentFrame(long*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsPlaying(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE PercentLoaded(long*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FrameLoaded(long, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FlashVersion(long*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_WMode(BSTR* mode) override;
    HRESULT STDMETHODCALLTYPE put_WMode(BSTR mode) override;
    HRESULT STDMETHODCALLTYPE get_SAlign(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_SAlign(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Menu(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Menu(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Base(BSTR* base) override;
    HRESULT STDMETHODCALLTYPE put_Base(BSTR base) override;
    HRESULT STDMETHODCALLTYPE get_Scale(BSTR* scale) override;
    HRESULT STDMETHODCALLTYPE put_Scale(BSTR scale) override;
    HRESULT STDMETHODCALLTYPE get_DeviceFont(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_DeviceFont(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_EmbedMovie(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_EmbedMovie(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_BGColor(BSTR* colour) override;
    HRESULT STDMETHODCALLTYPE put_BGColor(BSTR colour) override;
    HRESULT STDMETHODCALLTYPE get_Quality2(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Quality2(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LoadMovie(int layer, BSTR url) override;
    HRESULT STDMETHODCALLTYPE TGotoFrame(BSTR, long) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TGotoLabel(BSTR target, BSTR label) override;
    HRESULT STDMETHODCALLTYPE TCurrentFrame(BSTR, long*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TCurrentLabel(BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TPlay(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TStopPlay(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetVariable(BSTR name, BSTR value) override;
    HRESULT STDMETHODCALLTYPE GetVariable(BSTR name, BSTR* value) override;
    HRESULT STDMETHODCALLTYPE TSetProperty(BSTR, int, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TGetProperty(BSTR, int, BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TCallFrame(BSTR, int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TCallLabel(BSTR, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TSetPropertyNum(BSTR, int, double) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TGetPropertyNum(BSTR, int, double*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TGetPropertyAsNumber(BSTR, int, double*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_SWRemote(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_SWRemote(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_FlashVars(BSTR* vars) override;
    HRESULT STDMETHODCALLTYPE put_FlashVars(BSTR vars) override;
    HRESULT STDMETHODCALLTYPE get_AllowScriptAccess(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_AllowScriptAccess(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_MovieData(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_MovieData(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_InlineData(IUnknown**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_InlineData(IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_SeamlessTabbing(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_SeamlessTabbing(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnforceLocalSecurity() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Profile(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Profile(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ProfileAddress(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ProfileAddress(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ProfilePort(long*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ProfilePort(long) override { return E_NOTIMPL; }
    // The container's call into the movie. The response travels back through the out parameter as
    // a BSTR the caller owns, unlike the opposite direction, where the answer comes through
    // SetReturnValue.
    HRESULT STDMETHODCALLTYPE CallFunction(BSTR request, BSTR* response) override;
    // The container's answer to a call the movie made. raiseFlashCall returns nothing, so a
    // handler of that event hands its result over here, while the event is still being delivered.
    HRESULT STDMETHODCALLTYPE SetReturnValue(BSTR value) override;
    HRESULT STDMETHODCALLTYPE DisableLocalSecurity() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AllowNetworking(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_AllowNetworking(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AllowFullScreen(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_AllowFullScreen(BSTR) override { return E_NOTIMPL; }

    // IOleObject
    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override;
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) override;
    // The names are dropped, since nothing here shows them in a title. S_OK keeps a container that
    // checks the result from giving up on the embedding.
    HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    // The save option has little to act on: IsDirty always reports an unchanged object and Save is
    // not implemented.
    HRESULT STDMETHODCALLTYPE Close(DWORD saveOption) override;
    HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent,
                                     LPCRECT position) override;
    HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* id) override;
    // OLE_S_USEREG is a success code that sends the caller to the registry for the name. The
    // string pointer is left unwritten, so a caller has to compare with S_OK before using it;
    // SUCCEEDED alone is not enough.
    HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR*) override { return OLE_S_USEREG; }
    HRESULT STDMETHODCALLTYPE SetExtent(DWORD aspect, SIZEL* size) override;
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, SIZEL* size) override;
    // No connection is handed out here, which is why Unadvise can answer OLE_E_NOCONNECTION for
    // whatever token it is given. A sink for view changes goes in through SetAdvise instead.
    HRESULT STDMETHODCALLTYPE Advise(IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return OLE_E_NOCONNECTION; }
    HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD aspect, DWORD* status) override;
    HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

    // IOleWindow, IOleInPlaceObject, IOleInPlaceObjectWindowless
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
    // IOleWindow is a base of both the in-place object and the in-place active object interface.
    // As with GetWindow, a single override answers for both.
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override;
    HRESULT STDMETHODCALLTYPE UIDeactivate() override;
    HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT position, LPCRECT clip) override;
    HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return E_NOTIMPL; }
    // A windowless control has no window to receive input, so its container forwards messages
    // here, without a window handle. The return value says whether the message was handled; what a
    // window procedure would have returned goes into result.
    HRESULT STDMETHODCALLTYPE OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    HRESULT STDMETHODCALLTYPE GetDropTarget(IDropTarget**) override { return E_NOTIMPL; }

    // IOleInPlaceActiveObject
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG message) override;
    // This and the next three calls tell the object about frame state that it keeps no record of.
    // Accepting them with S_OK lets a container carry on as with a control that had nothing to
    // adjust.
    HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }

    // IViewObject2
    HRESULT STDMETHODCALLTYPE Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC dc, LPCRECTL bounds, LPCRECTL,
                                   BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) override;
    HRESULT STDMETHODCALLTYPE GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unfreeze(DWORD) override { return E_NOTIMPL; }
    // The class has room for a single view sink, viewSink_, in keeping with IViewObject, where a
    // new sink replaces the previous one and a null sink ends the connection.
    HRESULT STDMETHODCALLTYPE SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) override;
    HRESULT STDMETHODCALLTYPE GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) override;
    // An overload, not a repeat, of the IOleObject member: the view interface has its own
    // GetExtent with two more parameters. Both slots need an override, and both speak of sizes in
    // HIMETRIC.
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, LPSIZEL size) override;

    // IPersistStreamInit
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override;
    // S_FALSE means unchanged. It is a success code, so it must be compared with S_OK and not
    // tested with SUCCEEDED. A container that saves only changed objects therefore never gets as
    // far as Save, which is not implemented.
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE Load(LPSTREAM stream) override;
    HRESULT STDMETHODCALLTYPE Save(LPSTREAM, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    // The counterpart of Load: a container gives a fresh object its starting state through one of
    // the two, Load when it has a stream and InitNew when it has none.
    HRESULT STDMETHODCALLTYPE InitNew() override;

    // IConnectionPointContainer
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    // Since EnumConnectionPoints is not implemented, a container cannot discover the event
    // interface and has to ask for it here by its identifier.
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

    // IOleControl
    HRESULT STDMETHODCALLTYPE GetControlInfo(CONTROLINFO*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnMnemonic(MSG*) override { return E_NOTIMPL; }
    // The notice is accepted but nothing is refreshed by it, so a value taken from an ambient
    // property earlier stays as it was.
    HRESULT STDMETHODCALLTYPE OnAmbientPropertyChange(DISPID) override { return S_OK; }
    // Accepted without effect: no flag is set and no event is held back, so a container must be
    // ready for events even after it asked for a freeze.
    HRESULT STDMETHODCALLTYPE FreezeEvents(BOOL) override { return S_OK; }

    // IStandInHooks
    HRESULT STDMETHODCALLTYPE SetObserver(StandInObserver observer, void* context) override;
    HRESULT STDMETHODCALLTYPE RunScript(const wchar_t* script) override;
    // The request is a plain wide string that ends at its first null character, with no length of
    // its own as a BSTR has. The reply is a BSTR.
    HRESULT STDMETHODCALLTYPE MovieCall(const wchar_t* request, BSTR* reply) override;

    // The control's windows (its inner window and the clock window) call in here.
    LRESULT windowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    // Only declared here, so that the sink bookkeeping stays out of the header. events_ can hold
    // it by unique_ptr as long as the code that destroys it sees the full class.
    class EventPoint;

    // Private because a constructor cannot report failure through a null pointer. create() can: it
    // builds the object, makes what may fail and hands out the result or null.
    StandInControl();
    // Has to be defined where EventPoint is complete, since destroying events_ deletes one.
    // Defaulting it in this header would not compile.
    ~StandInControl();
    bool makeClock();

    // SessionHost
    void raiseFlashCall(const std::wstring& request) override;
    // Within the class this name hides the free fetchUrl of url_fetch.cpp, so a member that wants
    // that one must qualify it with the namespace. The mode comes as text, which fetchModeOf can
    // translate: "sync" and "async" by exact match, anything else as the site route.
    bool fetchUrl(const std::wstring& url, const std::string& mode, DWORD timeoutMs, std::vector<uint8_t>& bytes,
                  std::string& how,
                  std::string& reason) override;
    void observe(const std::wstring& line) override;
    // The route depends on windowless_: with a window of its own the control can invalidate that,
    // without one it has to ask the container's site to repaint its area.
    void invalidate() override;
    void movieLoaded() override;

    HRESULT run(SessionOp op, const char* member);
    HRESULT putText(SessionOpCode code, BSTR text, const char* member);
    HRESULT getText(SessionOpCode code, BSTR* text);
    // Sinks are container code and run before this returns. They may call back into the control or
    // drop the last outside reference, so state read before an event can be stale after it, and a
    // caller that uses members afterwards needs a reference of its own.
    void fireEvent(DISPID id, VARIANT* arguments, UINT count);
    // In strict mode, what a real control would refuse: records it and answers true.
    bool violates(bool condition, const char* what);
    bool ready(const char* member);

    HRESULT activate(bool uiActivate);
    void uiActivate();
    // The target and area are passed in and not taken from window_, so the same painting can go to
    // a container's device context, where the control owns no window.
    void paint(HDC dc, const RECT& area, bool windowless);
    int ambientPlayerNumber();

    // Starts at 1: a new control is already owned by whoever received it from create(), who must
    // adopt that reference and not add another.
    std::atomic<ULONG> references_{1};
    // Owned by the control and calling back into it through SessionHost, so work the session still
    // has under way must not outlive the control.
    std::unique_ptr<MovieSession> session_;
    std::unique_ptr<EventPoint> events_;
    bool strict_ = false;
    bool initialised_ = false;
    bool activated_ = false;  // in place at least once: the player exists as far as the record goes
    bool destroyRecorded_ = false;
    long readyState_ = kReadyStateLoading;

    // A counted reference to an object that normally holds the control as well. Neither side would
    // go away by itself; the container breaks the circle by setting a null client site.
    util::ComPtr<IOleClientSite> site_;
    util::ComPtr<IOleInPlaceSite> inPlaceSite_;
    // The same site as inPlaceSite_ seen through a richer interface. It is null when the container
    // does not offer windowless activation, so it needs a test before use.
    util::ComPtr<IOleInPlaceSiteWindowless> windowlessSite_;
    util::ComPtr<IOleInPlaceFrame> frame_;
    util::ComPtr<IOleInPlaceUIWindow> uiWindow_;
    util::ComPtr<IAdviseSink> viewSink_;
    bool inPlaceActive_ = false;
    // A stage within in-place activity: a control may be in place and visible without being UI
    // active, but not the reverse. Leaving the place therefore includes leaving UI activity first.
    bool uiActive_ = false;
    bool windowless_ = false;
    HWND parent_ = nullptr;
    RECT position_{};
    // One inch is 2540 units, so this starts at 10160 by 7620, which is 384 by 288 pixels at 96
    // dpi. position_ is in pixels, and the two must not be mixed without converting.
    SIZEL extent_{2540 * 4, 2540 * 3};  // HIMETRIC: 4 x 3 inches until the container says otherwise

    // Members are destroyed in reverse order of declaration, so clock_ and window_ go before the
    // site pointers, events_ and session_. Messages sent while a window is being destroyed still
    // find those in place; moving the windows further up would undo that.
    util::OwnedWindow window_;  // the inner window of a windowed control
    // Separate from window_ because a windowless control has no inner window, yet its timers need
    // a window to arrive at. A message-only window is never shown and gets no broadcasts.
    util::OwnedWindow clock_;   // message-only: the session's timers and posted work

    StandInObserver observer_ = nullptr;
    // An untyped pointer kept for the observer and not owned: whoever set it must keep its target
    // alive for as long as the observer is in place.
    void* observerContext_ = nullptr;
};

}  // namespace vyn::player
