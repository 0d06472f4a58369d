// The movie player control's public interface as the probe control declares it for itself,
// written from the control's published member list and nothing else of this project, so that a
// mistake in the runtime's own declaration cannot hide in both.
#pragma once

#include <windows.h>
#include <oaidl.h>
#include <ocidl.h>

namespace probe {

// The three GUIDs differ in the last hex digit of the first field alone: E for the class, C for
// the interface, D for the events. A swapped digit still compiles, and shows up at run time as a
// failed creation, QueryInterface or connection point lookup.
inline constexpr CLSID kPlayerClass = {0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline constexpr IID kPlayerInterface = {0xD27CDB6C, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// No struct goes with this identifier. Events reach a sink through IDispatch::Invoke, so a sink
// tells them apart by the numbers below rather than by vtable position.
inline constexpr IID kPlayerEvents = {0xD27CDB6D, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// Event dispatch identifiers.
inline constexpr DISPID kReadyStateChangeEvent = -609;
inline constexpr DISPID kProgressEvent = 1958;
inline constexpr DISPID kFSCommandEvent = 150;
// The event behind the script's "call" action. Unlike a plain notification it expects a reply,
// which the container hands back through SetReturnValue.
inline constexpr DISPID kFlashCallEvent = 197;

// The vtable after IUnknown and IDispatch, in the published order. VB is VARIANT_BOOL.
struct PlayerControl : IDispatch {
    // clang-format off
    virtual HRESULT STDMETHODCALLTYPE get_ReadyState(long*) = 0;
    // Callers reach a method by its slot, not its name. Counting from 0, IUnknown takes slots 0 to
    // 2 and IDispatch 3 to 6, so get_ReadyState is slot 7 and this one slot 8. Adding, removing or
    // moving a line shifts what follows, and calls land in the wrong method without a compile
    // error.
    virtual HRESULT STDMETHODCALLTYPE get_TotalFrames(long*) = 0;
    // VARIANT_BOOL is 16 bits wide and true is VARIANT_TRUE, which is -1. Passing a C++ bool
    // pointer here would let the callee write past it.
    virtual HRESULT STDMETHODCALLTYPE get_Playing(VARIANT_BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Playing(VARIANT_BOOL) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Quality(int*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Quality(int) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ScaleMode(int*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ScaleMode(int) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AlignMode(int*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AlignMode(int) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BackgroundColor(long*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_BackgroundColor(long) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Loop(VARIANT_BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Loop(VARIANT_BOOL) = 0;
    // By COM convention the caller owns a returned BSTR and frees it with SysFreeString.
    virtual HRESULT STDMETHODCALLTYPE get_Movie(BSTR*) = 0;
    // The caller keeps ownership of a BSTR passed in, so an implementation that needs the text
    // later must copy it. A plain wide literal will not do, as a BSTR carries its length in front
    // of the text.
    virtual HRESULT STDMETHODCALLTYPE put_Movie(BSTR) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_FrameNum(long*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_FrameNum(long) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetZoomRect(long, long, long, long) = 0;
    virtual HRESULT STDMETHODCALLTYPE Zoom(int) = 0;
    virtual HRESULT STDMETHODCALLTYPE Pan(long, long, int) = 0;
    virtual HRESULT STDMETHODCALLTYPE Play() = 0;
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
    virtual HRESULT STDMETHODCALLTYPE Back() = 0;
    virtual HRESULT STDMETHODCALLTYPE Forward() = 0;
    virtual HRESULT STDMETHODCALLTYPE Rewind() = 0;
    virtual HRESULT STDMETHODCALLTYPE StopPlay() = 0;
    virtual HRESULT STDMETHODCALLTYPE GotoFrame(long) = 0;
    virtual HRESULT STDMETHODCALLTYPE CurrentFrame(long*) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsPlaying(VARIANT_BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE PercentLoaded(long*) = 0;
    virtual HRESULT STDMETHODCALLTYPE FrameLoaded(long, VARIANT_BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE FlashVersion(long*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_WMode(BSTR*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_WMode(BSTR) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SAlign(BSTR*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_SAlign(BSTR) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Menu(VARIANT_BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Menu(VARIANT_BOOL) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Base(BSTR*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Base(BSTR) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Scale(BSTR*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Scale(BSTR) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DeviceFont(VARIANT_BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_DeviceFont(VARIANT_BOOL) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_EmbedMovie(VARIANT_BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_EmbedMovie(VARIANT_BOOL) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BGColor(BSTR*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_BGColor(BSTR) = 0;
    // The text form has a name of its own beside the int get_Quality. Overloading one name is
    // unwise here, since a compiler may group overloaded virtuals and so change the slot order.
    virtual HRESULT STDMETHODCALLTYPE get_Quality2(BSTR*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Quality2(BSTR) = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadMovie(int, BSTR) = 0;
    virtual HRESULT STDMETHODCALLTYPE TGotoFrame(BSTR, long) = 0;
    virtual HRESULT STDMETHODCALLTYPE TGotoLabel(BSTR, BSTR) = 0;
    virtual HRESULT STDMETHODCALLTYPE TCurrentFrame(BSTR, long*) = 0;
    virtual HRESULT STDMETHODCALLTYPE TCurrentLabel(BSTR, BSTR*) = 0;
    virtual HRESULT STDMETHODCALLTYPE TPlay(BSTR) = 0;
    virtual HRESULT STDMETHODCALLTYPE TStopPlay(BSTR) = 0;
    // A "variable:NAME" rule acts inside this call, so the container can receive events before
    // SetVariable returns.
    virtual HRESULT STDMETHODCALLTYPE SetVariable(BSTR, BSTR) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVariable(BSTR, BSTR*) = 0;
    virtual HRESULT STDMETHODCALLTYPE TSetProperty(BSTR, int, BSTR) = 0;
    virtual HRESULT STDMETHODCALLTYPE TGetProperty(BSTR, int, BSTR*) = 0;
    virtual HRESULT STDMETHODCALLTYPE TCallFrame(BSTR, int) = 0;
    virtual HRESULT STDMETHODCALLTYPE TCallLabel(BSTR, BSTR) = 0;
    virtual HRESULT STDMETHODCALLTYPE TSetPropertyNum(BSTR, int, double) = 0;
    virtual HRESULT STDMETHODCALLTYPE TGetPropertyNum(BSTR, int, double*) = 0;
    // Same signature as TGetPropertyNum, so the compiler cannot notice if the two lines trade
    // places.
    virtual HRESULT STDMETHODCALLTYPE TGetPropertyAsNumber(BSTR, int, double*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SWRemote(BSTR*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_SWRemote(BSTR) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_FlashVars(BSTR*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_FlashVars(BSTR) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AllowScriptAccess(BSTR*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AllowScriptAccess(BSTR) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_MovieData(BSTR*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_MovieData(BSTR) = 0;
    // COM rules make the caller release the returned pointer, while the setter must AddRef what it
    // keeps.
    virtual HRESULT STDMETHODCALLTYPE get_InlineData(IUnknown**) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_InlineData(IUnknown*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SeamlessTabbing(VARIANT_BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_SeamlessTabbing(VARIANT_BOOL) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnforceLocalSecurity() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Profile(VARIANT_BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Profile(VARIANT_BOOL) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ProfileAddress(BSTR*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ProfileAddress(BSTR) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ProfilePort(long*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ProfilePort(long) = 0;
    // Slot 93, which is byte offset 744 in a 64-bit vtable. "function:NAME" rules run before it
    // returns, so events can nest inside it.
    virtual HRESULT STDMETHODCALLTYPE CallFunction(BSTR, BSTR*) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetReturnValue(BSTR) = 0;
    virtual HRESULT STDMETHODCALLTYPE DisableLocalSecurity() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AllowNetworking(BSTR*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AllowNetworking(BSTR) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AllowFullScreen(BSTR*) = 0;
    // Slot 99, the last of 100. A concrete class must implement them all, inherited ones included,
    // before it can be instantiated.
    virtual HRESULT STDMETHODCALLTYPE put_AllowFullScreen(BSTR) = 0;
    // clang-format on
};

}  // namespace probe
