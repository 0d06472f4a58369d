// The stand-in control's private test interface. A test reaches it (through the kit's
// player_test_hooks.h) to watch what the stand-in records and to act as its movie; the container
// itself never asks for it, and a real control does not have it. In strict mode the stand-in
// refuses this interface and records the attempt, so that a test can prove that nothing it
// exercises depends on it.
#pragma once

#include <windows.h>
#include <oaidl.h>

namespace vyn::player {

// {78AC8E1F-10F4-44A9-A0EE-7255CE3F21D7}
inline constexpr IID kIidStandInHooks = {0x78AC8E1F, 0x10F4, 0x44A9, {0xA0, 0xEE, 0x72, 0x55, 0xCE, 0x3F, 0x21, 0xD7}};

// Receives each recorded line: "P<n>\t<Operation>\t<field>..." (the trace file's line without
// the process id).
using StandInObserver = void (*)(const wchar_t* line, void* context);

struct IStandInHooks : public IUnknown {
    // Null removes the observer.
    virtual HRESULT STDMETHODCALLTYPE SetObserver(StandInObserver observer, void* context) = 0;
    // Replaces the movie script (the stand-in's script language); E_INVALIDARG when it does not
    // parse.
    virtual HRESULT STDMETHODCALLTYPE RunScript(const wchar_t* script) = 0;
    // The movie makes an ExternalInterface call now; *reply gets the reply text the container
    // gave (empty when it gave none).
    virtual HRESULT STDMETHODCALLTYPE MovieCall(const wchar_t* request, BSTR* reply) = 0;
};

// Set to 1 in the environment, the stand-in behaves as a control that has nothing but its public
// interface: asking for the hooks fails and is recorded as StrictViolation, and so is any call
// that a real control would refuse for its order (see the control's source).
inline constexpr wchar_t kStrictModeVariable[] = L"VYN_PLAYER_STRICT";

}  // namespace vyn::player
