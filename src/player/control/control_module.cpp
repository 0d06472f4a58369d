// The stand-in player control module: an in-process server of one class, the player control's
// CLSID. It exports what every in-process server does; the container asks for the class object,
// and for DllCanUnloadNow before it lets the module go.
#include "player/control/stand_in_control.h"
#include "player/stand_in_marker.h"

#include <windows.h>

#include <atomic>
#include <new>

namespace vyn::player {

namespace {

// The class object does not count as an object of the module (only LockServer does), as with any
// in-process server: a container that keeps it to make players can still learn when the last
// player is gone.
class ClassObject final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
        *out = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        StandInControl* control = StandInControl::create();
        if (!control) return E_OUTOFMEMORY;
        const HRESULT hr = control->QueryInterface(iid, out);
        control->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        if (lock) control_module::objectCreated();
        else control_module::objectDestroyed();
        return S_OK;
    }

private:
    ~ClassObject() = default;
    std::atomic<ULONG> references_{1};
};

}  // namespace

}  // namespace vyn::player

// The mark the kit looks for before it loads a control: this module runs from memory.
namespace {

struct StandInMark {
    char text[sizeof vyn::player::kStandInMarker];
};

constexpr StandInMark standInMark() {
    StandInMark mark{};
    for (size_t i = 0; i < sizeof mark.text; ++i) mark.text[i] = vyn::player::kStandInMarker[i];
    return mark;
}

constexpr bool sameText(const char* a, const char* b) { return *a == *b && (*a == '\0' || sameText(a + 1, b + 1)); }
static_assert(sameText(vyn::player::kStandInSection, ".vynsi"), "the section named below");

}  // namespace

extern "C" __attribute__((section(".vynsi"), used)) const StandInMark vynStandInMark = standInMark();

using namespace vyn::player;

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (clsid != kClsidShockwaveFlash) return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new (std::nothrow) ClassObject;
    if (!factory) return E_OUTOFMEMORY;
    const HRESULT hr = factory->QueryInterface(iid, out);
    factory->Release();
    return hr;
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() { return control_module::objectCount() == 0 ? S_OK : S_FALSE; }

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) control_module::setInstance(instance);
    if (reason == DLL_PROCESS_DETACH) control_module::unregisterWindowClass();
    return TRUE;
}
