// Hooks through which an in-process test acts as the movie of a player and watches what the
// player records. Not for the runtime itself: except for setTraceObserver's own lines, they reach
// the stand-in control through its private test interface, which a real control does not have
// (they then fail with E_NOINTERFACE) and which the stand-in refuses in strict mode.
#pragma once

#include "player/player_kit.h"

#include <cstdint>
#include <vector>

namespace vyn::player {

// Receives every line the kit's players record, as in the trace file but without the process id
// field: "P<n>\t<Operation>\t<field>...". Called on the player's thread. Null removes it.
using TraceObserver = void (*)(const wchar_t* line, void* context);
void setTraceObserver(Kit* kit, TraceObserver observer, void* context);

// Replaces the player's movie script with this one (the movie script language of
// docs/stand-in-player.md). It starts, as a loaded movie's script does, once the player's thread
// is back in its message loop. E_INVALIDARG when the script does not parse (the reason is
// recorded as ScriptFail).
HRESULT runMovieScript(HWND player, const wchar_t* script);

// The movie makes an ExternalInterface call now, with this request text: the flash-call
// notification goes out and the reply given with setReturnValue comes back in reply (buffer and
// length as for callFunction; empty when no reply was given).
HRESULT movieExternalCall(HWND player, const wchar_t* request, wchar_t* reply, DWORD* length);

// The control module's own answer to DllCanUnloadNow: S_OK once no object of it is alive.
HRESULT controlCanUnloadNow(Kit* kit);

// Whether the kit runs the control from a private file copy rather than from memory.
bool controlLoadedFromFile(Kit* kit);

// Asks the kit's resource handlers for url as the kit's URL protocol handler does for a request
// made on the calling thread: on a thread other than the kit's it waits for the kit's thread, at
// most the serve time-out. S_OK with the bytes when a handler supplied them.
HRESULT requestResource(Kit* kit, const wchar_t* url, std::vector<uint8_t>& bytes);
// How long a request from another thread waits for the kit's thread (30 s unless set).
void setResourceTimeout(Kit* kit, DWORD milliseconds);

}  // namespace vyn::player
