// The player kit: the one interface through which the runtime loads the movie player control and
// drives its player windows.
//
// THIS HEADER IS THE CONTRACT. The forms, the bridge and the start-up code code against exactly
// what is declared here and nothing else of src/player/. Whatever sits behind it (the stand-in
// control this project builds, or another control put in its place) must keep every signature,
// status and message described below. Changes are additive only; a change of meaning is agreed
// with every user first.
//
// Model
// - A kit handle (Kit*) is made once at start-up from the control's module image, handed over as
//   bytes (the image carried among the runtime's resources): an in-process ActiveX server of the
//   player control's class (shockwave_flash.h). The kit is an ActiveX container: it calls the
//   control through that interface and the standard OLE interfaces only. No handle means
//   start-up fails.
// - A player window is created through the kit. Its window class is named "f_in_box__<n>" (n a
//   number unique within the process). An ordinary player is a child window in which the control
//   runs in place with a window of its own (window mode "opaque"); a transparent player is a
//   layered window in which the control runs windowless and the kit draws it with per-pixel alpha
//   and the kit's alpha setting (window mode "transparent").
// - Every operation on a player takes the player window, or the control's inner window of that
//   player (both are accepted, so a caller may address the window it subclassed). Operations are
//   carried to the player window as window messages and run on the thread that created it; they
//   may be called from any thread (the caller then waits until the player has handled them),
//   except putAlpha and getAlpha, which belong to the player's thread (see Threads below).
// - Every operation returns an HRESULT: S_OK (0) on success, a failure code otherwise (the
//   control's own, where the control reported one). E_INVALIDARG: no such player window, or a
//   required pointer argument is null.
//
// Threads
// - The kit's thread is the one that called loadKit. loadKit, unloadKit, createPlayerWindow,
//   the handler and prefix registrations and DestroyWindow of a player belong to it (the control
//   is apartment-threaded: its players live on the thread that loaded it). That thread must
//   keep pumping messages while the kit is loaded: everything below reaches it as messages.
// - Operations on a player (properties, methods, callFunction, getInnerWindow,
//   enableContextMenu) may be called from any thread: from another thread the call is sent to the
//   player's thread and the caller waits, so a thread the player's thread is itself waiting for
//   must not call them. Whichever window addresses the player (its own or its inner window),
//   nothing of it is read on the calling thread: which player the window belongs to is found
//   out on the player's thread, which may be destroying the player meanwhile (the call then
//   returns E_INVALIDARG). putAlpha and getAlpha: the player's thread only. setReturnValue: inside
//   the flash-call notification only (the player's thread). preTranslateMessage: on the thread of
//   the message loop; it serves that thread's players only.
// - Resource handlers always run on the kit's thread. A control's request from another thread
//   (its download threads) is carried there through a window of the kit and waits at most the
//   kit's serve time-out (30 s); a request the kit's thread does not reach in time is declined,
//   and a handler that answers it late answers into nothing. A handler may remove itself.
// - What may re-enter: the control calls out (flash calls, resource requests, its events) from
//   inside any call the kit makes into it (a property, a method, callFunction, setVariable, even
//   the Close of a player's tear-down), from its own window procedure, and from any message loop
//   the thread runs meanwhile (a modal box shown by a flash-call receiver lets further flash
//   calls of the same and of other players arrive before the first returns). A receiver may call
//   every operation from inside the notification, DestroyWindow of the player whose call it is
//   included: the kit keeps its own reference to the control for every call into and out of it,
//   and a player whose window goes during such a call is closed, unsited and let go once the
//   outermost call has returned (posted to the kit's thread). Operations on a destroyed player
//   window return E_INVALIDARG.

// The flash call
// When the movie calls ExternalInterface, the kit sends WM_NOTIFY synchronously (SendMessageW)
// from the player window to the player's parent window (an ordinary, child player) or owner
// window (a transparent, pop-up player). lParam points to a FlashCallNotify whose hdr.code is
// kFlashCallCode and whose request is the player's XML request text, for example
//   <invoke name="vyn.Application.settitle" returntype="xml"><arguments><string>0</string>
//   <string>&lt;{tarn}&gt;&quot;Hello&quot;</string></arguments></invoke>
// (one line; the argument strings XML-escaped: & < > " ' as &amp; &lt; &gt; &quot; &apos;).
// The receiver answers by calling setReturnValue on the player before its WM_NOTIFY handling
// returns, normally with "<string>" + result + "</string>"; that text is what the movie's call
// returns. Without a setReturnValue the call returns undefined. The request text and the record
// are valid only during the SendMessageW. The value WM_NOTIFY returns is not used.

#pragma once

#include <windows.h>
#include <objidl.h>  // IStream

#include <cstddef>

namespace vyn::player {

// ---------------------------------------------------------------------------------------------
// Kit handle
// ---------------------------------------------------------------------------------------------

struct Kit;

// Loads the control from its module image (image bytes and size; the bytes are copied, the
// caller may free them afterwards). The project's own stand-in, told apart by a mark in its image
// (stand_in_marker.h), is mapped from memory; every other control, and a stand-in that declares
// thread-local data or whose class object or first instance cannot be made from memory, is
// loaded from a private copy in a file of its own, by full path. One instance is made and released
// here, so that a control that cannot work fails now. Returns null when the image is missing,
// truncated, corrupt, built for another machine, or offers no working player control.
// Call on the thread that will run the players (it must have COM initialised, or the kit
// initialises it for its own lifetime).
Kit* loadKit(const void* image, std::size_t size);

// Releases the control. Every player window made with the kit must have been destroyed first;
// players still alive are destroyed here. Null is accepted and ignored.
void unloadKit(Kit* kit);

// The load-external-resource handler: called on the thread that loaded the kit whenever the
// control asks for a resource by URL. Returning S_OK (0) with *stream set supplies the resource
// (the kit reads it and releases the reference it was given). Any other status, or no stream,
// declines. player is the player whose request it is when the kit can tell (a request through
// the player's site, or made while the kit is calling into that player), otherwise null.
using LoadResourceHandler = HRESULT (*)(const wchar_t* url, IStream** stream, HWND player, void* context);

// Registers a handler with its context (the runtime registers one per form, with the form as
// context). Handlers are asked in registration order until one supplies the resource. The
// control's requests reach them through a URL protocol handler the kit registers for the process
// for the schemes http and file while the kit is loaded; a request no handler supplies goes on to
// the system's own protocol for its scheme.
// Returns a cookie (never 0) for removeLoadResourceHandler, or 0 on failure.
DWORD addLoadResourceHandler(Kit* kit, LoadResourceHandler handler, void* context);
// Removes a handler by its cookie, so that a destroyed context is never called again.
HRESULT removeLoadResourceHandler(Kit* kit, DWORD cookie);

// Keeps the requests under a URL prefix inside the process (the runtime's internal prefix, whose
// single-label host the system would look for on the network): the registered handlers alone
// answer them, and one that no handler supplies fails as not found instead of going on to the
// system's protocol. A request is under the prefix when its scheme and host are the prefix's,
// compared without regard to case and to any port or user the request names. S_OK;
// E_INVALIDARG for a prefix without a scheme and a host.
HRESULT addInProcessUrlPrefix(Kit* kit, const wchar_t* prefix);

// The transparency test: true when the primary display has more than 15 bits per pixel and user32
// exports UpdateLayeredWindow.
bool transparencySupported();

// ---------------------------------------------------------------------------------------------
// Player windows
// ---------------------------------------------------------------------------------------------

// Creates a player window; the arguments are those of CreateWindowExW. exStyle containing
// WS_EX_LAYERED makes a transparent player (give WS_POPUP and the owner as parent, for example
// style 0x80000001); otherwise an ordinary player (give WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN
// and the parent), whose window mode is set to "opaque". Returns the window or null.
// DestroyWindow releases a player.
HWND createPlayerWindow(Kit* kit, DWORD exStyle, DWORD style, int x, int y, int width, int height, HWND parent,
                        HINSTANCE instance);

// True when the window is a player window of some kit (not its inner window).
bool isPlayerWindow(HWND window);

// Properties (set).
HRESULT putMovie(HWND player, const wchar_t* url);       // path or URL; loads it into level 0
HRESULT putScale(HWND player, const wchar_t* scale);     // "NoScale", "ExactFit", "ShowAll"
HRESULT putScaleMode(HWND player, long mode);            // 0 ShowAll, 1 NoBorder, 2 ExactFit, 3 NoScale
HRESULT putAlignMode(HWND player, long mode);            // bit set: 1 left, 2 right, 4 top, 8 bottom
HRESULT putBackgroundColor(HWND player, long rgb);       // 0x00RRGGBB; -1 = the movie's own colour
HRESULT putBGColor(HWND player, const wchar_t* colour);  // "RRGGBB" or "#RRGGBB"
HRESULT putBase(HWND player, const wchar_t* base);       // base for the movie's relative URLs
HRESULT putFlashVars(HWND player, const wchar_t* vars);  // name=value pairs joined by "&"
HRESULT putWMode(HWND player, const wchar_t* mode);      // "window", "opaque", "transparent"

// Methods.
HRESULT loadMovie(HWND player, int layer, const wchar_t* url);
// Loads a movie from memory; the bytes are copied before the call returns.
HRESULT loadMovieFromMemory(HWND player, const void* data, DWORD size);
HRESULT stop(HWND player);
HRESULT gotoFrame(HWND player, long frame);
HRESULT tGotoLabel(HWND player, const wchar_t* target, const wchar_t* label);
HRESULT setVariable(HWND player, const wchar_t* name, const wchar_t* value);

// Reads a movie variable. *length is in and out, counted in wide characters INCLUDING the
// terminating zero. With buffer null, *length receives the size needed and S_OK is returned.
// With a buffer of *length characters: the value is copied and terminated, *length is set to the
// size used; when the buffer is too small nothing is copied, *length receives the size needed and
// HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER) is returned. A variable the movie does not have:
// E_FAIL, *length untouched.
HRESULT getVariable(HWND player, const wchar_t* name, wchar_t* buffer, DWORD* length);

// Calls a function that the movie offers to its container (an <invoke .../> request text).
// reply has room for *length characters plus the terminating zero (the runtime passes a buffer of
// 1024 and *length 1023). On return *length holds the length of the whole reply (without the
// zero); the buffer holds the reply, cut to the room there is, always terminated. Status: S_OK;
// HRESULT_FROM_WIN32(ERROR_MORE_DATA) when the reply was cut; E_FAIL when the movie offers no
// function of that name (the reply is then empty). reply may be null with *length 0 when the reply
// is not wanted.
HRESULT callFunction(HWND player, const wchar_t* request, wchar_t* reply, DWORD* length);

// Gives the return value of the flash call being notified (see The flash call above), as the
// player's XML value text: "<string>...</string>", "<true/>", "<false/>", "<number>n</number>",
// "<null/>" or "<undefined/>". Outside a flash call: E_UNEXPECTED (the control is not called).
HRESULT setReturnValue(HWND player, const wchar_t* reply);

// Kit settings.
// The context menu: when disabled, right-button and context-menu messages never reach the control.
// A player starts with it disabled.
HRESULT enableContextMenu(HWND player, bool enabled);
// Opacity of a transparent player, 0 (invisible) to 255 (opaque); values outside are clamped.
// On the player's thread only (the forms fade on a window timer of that thread): from another
// thread both refuse with RPC_E_WRONG_THREAD and touch nothing, since the player's thread may be
// destroying the player meanwhile. An ordinary player has no alpha of its own: E_NOTIMPL.
HRESULT putAlpha(HWND player, int alpha);
HRESULT getAlpha(HWND player, int* alpha);

// The control's own inner window: the window that receives the movie's keyboard and mouse input,
// a child of an ordinary player. A transparent player has no separate inner window: its inner
// window is the player window itself. From any thread, read on the player's thread (see Threads).
// *inner is set on success only.
HRESULT getInnerWindow(HWND player, HWND* inner);

// Keyboard: the message loop offers every message to this before translating and dispatching
// it. Key messages for a player's control (its inner window, a transparent player's window, or
// the control that made itself active) go to the control's accelerator translation; true means
// the control handled the message, which must then be neither translated nor dispatched.
bool preTranslateMessage(Kit* kit, MSG* message);

// ---------------------------------------------------------------------------------------------
// The flash-call notification
// ---------------------------------------------------------------------------------------------

constexpr UINT kFlashCallCode = 0x13FA;

struct FlashCallNotify {
    NMHDR hdr;               // hwndFrom: the player window; idFrom: its control id; code: kFlashCallCode
    const wchar_t* request;  // the XML request text, zero-terminated
};

}  // namespace vyn::player
