// The test hooks: they ask the control for the stand-in's private test interface, which the
// container itself never uses.
#include "player/kit_internal.h"
#include "player/stand_in_hooks.h"

#include <cwchar>

namespace vyn::player {

using util::ComPtr;

namespace {

// The pointer alone tells the outcome: it stays empty when the player has no control or the
// control does not answer to the interface, so callers test it before use.
ComPtr<IStandInHooks> hooksOf(detail::Player& player) {
    ComPtr<IStandInHooks> hooks;
    IUnknown* control = detail::controlOf(player);
    if (control) control->QueryInterface(kIidStandInHooks, hooks.putVoid());
    return hooks;
}

}  // namespace

void setTraceObserver(Kit* kit, TraceObserver observer, void* context) {
    if (!kit) return;
    kit->observer = observer;
    kit->observerContext = context;
    std::vector<HWND> players;
    {
        // The list is copied so that the lock is free again before the loop enters the players.
        // Held across those calls, it could leave this thread and a player thread that wants the
        // lock waiting for each other.
        util::CriticalSectionLock hold(kit->lock);
        players = kit->players;
    }
    for (HWND h : players) {
        // The result is dropped, so a player whose control lacks the interface is passed over and
        // the others still get the observer.
        detail::onPlayerThread(h, [&](detail::Player& p) {
            ComPtr<IStandInHooks> hooks = hooksOf(p);
            return hooks ? hooks->SetObserver(observer, context) : E_NOINTERFACE;
        });
    }
}

HRESULT runMovieScript(HWND player, const wchar_t* script) {
    if (!script) return E_INVALIDARG;
    return detail::onPlayerThread(player, [&](detail::Player& p) {
        ComPtr<IStandInHooks> hooks = hooksOf(p);
        return hooks ? hooks->RunScript(script) : E_NOINTERFACE;
    });
}

// On entry *length is the room in characters without the terminator, so reply must hold one more.
// With *length 4 and an answer of six characters, four are copied, reply[4] ends the text, *length
// becomes 6 and the result is ERROR_MORE_DATA. A null reply with *length 0 asks for the size
// alone.
HRESULT movieExternalCall(HWND player, const wchar_t* request, wchar_t* reply, DWORD* length) {
    if (!request || (length && !reply && *length)) return E_INVALIDARG;
    return detail::onPlayerThread(player, [&](detail::Player& p) {
        ComPtr<IStandInHooks> hooks = hooksOf(p);
        if (!hooks) return E_NOINTERFACE;
        BSTR answer = nullptr;
        HRESULT hr = hooks->MovieCall(request, &answer);
        if (SUCCEEDED(hr) && length) {
            // A null BSTR means the empty string in COM, hence the length 0.
            const DWORD size = answer ? SysStringLen(answer) : 0;
            const DWORD room = *length;
            *length = size;
            if (reply) {
                const DWORD n = size < room ? size : room;
                if (n) wmemcpy(reply, answer, n);
                reply[n] = L'\0';
                if (n < size) hr = HRESULT_FROM_WIN32(ERROR_MORE_DATA);
            }
        }
        SysFreeString(answer);
        return hr;
    });
}

HRESULT controlCanUnloadNow(Kit* kit) {
    if (!kit || !kit->canUnloadNow) return E_INVALIDARG;
    return kit->canUnloadNow();
}

bool controlLoadedFromFile(Kit* kit) { return kit && kit->library; }

HRESULT requestResource(Kit* kit, const wchar_t* url, std::vector<uint8_t>& bytes) {
    if (!kit || !url || !kit->resources) return E_INVALIDARG;
    return kit->resources->serve(url, nullptr, bytes);
}

void setResourceTimeout(Kit* kit, DWORD milliseconds) {
    if (kit) kit->serveTimeoutMs.store(milliseconds);
}

}  // namespace vyn::player
