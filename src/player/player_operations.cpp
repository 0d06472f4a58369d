// The calls into a player's control: its properties and methods, carried to the player's thread,
// the kit's own settings of a player, and the keys the message loop offers.
#include "player/kit_internal.h"

#include <cwchar>

namespace vyn::player {

using util::ComPtr;
using detail::Player;
using detail::Text;

namespace {

using TextSetter = HRESULT (STDMETHODCALLTYPE IShockwaveFlash::*)(BSTR);

// Shared body of the string properties: setter names the control's put method, and its result
// becomes the status the caller gets. onPlayerThread sends its message and waits, so the lambda
// may use the caller's text by reference. A window that belongs to no player gives E_INVALIDARG,
// the same answer as null text.
HRESULT putText(HWND player, TextSetter setter, const wchar_t* text) {
    if (!text) return E_INVALIDARG;
    return detail::onPlayerThread(player, [&](Player& p) {
        Text value(text);
        return value ? (p.flash.get()->*setter)(value.get()) : E_OUTOFMEMORY;
    });
}

// Copies a reply into a caller's buffer of *length characters and a zero.
HRESULT copyReply(const wchar_t* reply, UINT replyLength, wchar_t* buffer, DWORD* length) {
    // The caller's room has to be read before the next line overwrites it with the reply's full
    // length. Neither number counts the closing zero. With a reply of 5 characters and *length 3,
    // three characters and a zero are written, so the buffer must hold 4; *length becomes 5 and
    // the result is ERROR_MORE_DATA.
    const DWORD room = *length;
    *length = replyLength;
    // Without a buffer this is a length query, which succeeds whatever room was given.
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
    // Null data is accepted with size 0; the stream then holds the header alone.
    if (!data && size) return E_INVALIDARG;
    return detail::onPlayerThread(player, [&](Player& p) {
        // The control reads a signature and the movie's length, then the movie.
        ComPtr<IStream> stream;
        // TRUE makes the stream own its memory block, which goes when the last reference to the
        // stream is released.
        HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, stream.put());
        if (FAILED(hr)) return hr;
        // The length leaves out these 8 bytes: a movie of 1000 bytes makes a stream of 1008 whose
        // second field says 1000.
        const DWORD header[2] = {kMemoryMovieSignature, size};
        ULONG written = 0;
        hr = stream->Write(header, sizeof header, &written);
        if (SUCCEEDED(hr) && size) hr = stream->Write(data, size, &written);
        if (FAILED(hr)) return hr;
        const LARGE_INTEGER start{};
        // The writes left the position at the end of the stream, and Load reads from the current
        // position.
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

// Here *length counts the closing zero, unlike in callFunction, and a value is never cut short. A
// value of 5 characters needs 6: with *length 5 nothing is copied, *length becomes 6 and the
// result is ERROR_INSUFFICIENT_BUFFER. A null buffer gets the 6 with S_OK.
HRESULT getVariable(HWND player, const wchar_t* name, wchar_t* buffer, DWORD* length) {
    if (!name || !length) return E_INVALIDARG;
    return detail::onPlayerThread(player, [&](Player& p) {
        Text n(name);
        if (!n) return E_OUTOFMEMORY;
        BSTR value = nullptr;
        HRESULT hr = p.flash->GetVariable(n.get(), &value);
        if (FAILED(hr)) {
            // SysFreeString accepts null, so this holds whether or not the failed call set a
            // value.
            SysFreeString(value);
            return hr;
        }
        // A null BSTR is a valid empty string, so it needs 1, for the zero alone.
        const DWORD needed = (value ? SysStringLen(value) : 0) + 1;
        if (buffer) {
            if (*length < needed) {
                *length = needed;
                SysFreeString(value);
                return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
            }
            // The test also keeps a null value away from wmemcpy.
            if (needed > 1) wmemcpy(buffer, value, needed - 1);
            buffer[needed - 1] = L'\0';
        }
        *length = needed;
        SysFreeString(value);
        return S_OK;
    });
}

HRESULT callFunction(HWND player, const wchar_t* request, wchar_t* reply, DWORD* length) {
    // A null reply is allowed only with *length 0, as a length query. The query still makes the
    // call, so asking for the length first and the text afterwards runs the movie's function
    // twice.
    if (!request || !length || (!reply && *length)) return E_INVALIDARG;
    return detail::onPlayerThread(player, [&](Player& p) {
        Text r(request);
        if (!r) return E_OUTOFMEMORY;
        BSTR response = nullptr;
        const HRESULT hr = p.flash->CallFunction(r.get(), &response);
        if (FAILED(hr)) {
            // On failure the caller sees an empty reply of length 0, never leftovers in its
            // buffer.
            SysFreeString(response);
            if (reply) reply[0] = L'\0';
            *length = 0;
            return hr;
        }
        const HRESULT copied =
            copyReply(response ? response : L"", response ? SysStringLen(response) : 0, reply, length);
        // copyReply reads from the response, so it can be freed only now.
        SysFreeString(response);
        return copied;
    });
}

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
        // Nothing is sent to the control. The window procedures read this flag for each
        // right-button or context-menu message, so a change counts from the next one.
        p.contextMenu = enabled;
        detail::record(p, {"ContextMenu", enabled ? "on" : "off"});
        return S_OK;
    });
}

namespace {

// The player a window of the calling thread belongs to; a player window of another thread, or a
// child of one, is refused without touching its player, which that thread may be deleting.
HRESULT ownPlayer(HWND window, Player*& p) {
    if (!window || !IsWindow(window)) return E_INVALIDARG;
    // The property's pointer is only compared with null here, never followed, which is why it may
    // be read from the wrong thread.
    if (detail::ofAnotherThread(window))
        return detail::propertyPlayer(window) || detail::propertyPlayer(GetParent(window)) ? RPC_E_WRONG_THREAD
                                                                                           : E_INVALIDARG;
    p = detail::playerOf(window);
    return p ? S_OK : E_INVALIDARG;
}

}  // namespace

HRESULT putAlpha(HWND player, int alpha) {
    Player* p = nullptr;
    const HRESULT hr = ownPlayer(player, p);
    if (FAILED(hr)) return hr;
    if (!p->transparent) return E_NOTIMPL;
    // Stored before the message goes out, because the redraw it causes blends with p->alpha. 300
    // is kept as 255 and -5 as 0.
    p->alpha = detail::clampAlpha(alpha);
    // The message carries the value as given, for the trace line; the cast through LONG_PTR keeps
    // a negative one negative. The window is this thread's, so the redraw has been attempted when
    // SendMessageW returns.
    SendMessageW(p->hwnd, detail::kAlphaMessage, static_cast<WPARAM>(static_cast<LONG_PTR>(alpha)), 0);
    return S_OK;
}

HRESULT getAlpha(HWND player, int* alpha) {
    if (!alpha) return E_INVALIDARG;
    Player* p = nullptr;
    const HRESULT hr = ownPlayer(player, p);
    if (FAILED(hr)) return hr;
    if (!p->transparent) return E_NOTIMPL;
    *alpha = p->alpha;
    return S_OK;
}

// For a transparent player, whose control has no window, the answer is the player window itself.
// On failure *inner is left as it was.
HRESULT getInnerWindow(HWND player, HWND* inner) {
    if (!inner) return E_INVALIDARG;
    // Read where the player lives: its thread sets the inner window and may be deleting the
    // player meanwhile.
    HWND found = nullptr;
    const HRESULT hr = detail::onPlayerThread(player, [&found](Player& p) {
        found = p.inner;
        return p.inner ? S_OK : E_UNEXPECTED;
    });
    if (hr == S_OK) *inner = found;
    return hr;
}

// True means the control took the key, so the message loop should not translate or dispatch it
// further.
bool preTranslateMessage(Kit* kit, MSG* message) {
    if (!kit || !message || message->message < WM_KEYFIRST || message->message > WM_KEYLAST) return false;
    // The control whose window the key is for; otherwise the one that made itself active.
    Player* owner = nullptr;
    ComPtr<IOleInPlaceActiveObject> target;
    // The focus may be in a window deep inside the control, so the parents are climbed until one
    // is a player window or its inner window. Players of another kit are passed over.
    for (HWND h = message->hwnd; h && !target; h = GetParent(h)) {
        Player* p = detail::playerOf(h);
        if (p && p->kit == kit) {
            owner = p;
            target = p->uiActive ? p->uiActive : p->accelerators;
        }
    }
    if (!target) {
        std::vector<HWND> players;
        {
            util::CriticalSectionLock hold(kit->lock);
            // Copied so that the lock is not held during the search. A window destroyed since then
            // reports thread 0 and is skipped below.
            players = kit->players;
        }
        for (HWND h : players) {
            if (detail::ofAnotherThread(h)) continue;  // its player is not this thread's to read
            Player* p = detail::propertyPlayer(h);
            // Only a UI-active control qualifies here; falling back to accelerators would hand a
            // player keys meant for unrelated windows.
            if (p && p->uiActive) {
                owner = p;
                target = p->uiActive;
                break;
            }
        }
    }
    if (!target) return false;
    // The key may run handlers that close the player. While this call is counted, WM_NCDESTROY
    // sets the player aside instead of deleting it, and target holds its own reference to the
    // control.
    detail::ControlCall call(*owner);
    return target->TranslateAccelerator(message) == S_OK;
}

}  // namespace vyn::player
