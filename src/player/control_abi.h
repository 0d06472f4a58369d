// The binary interface between the player kit and the control module it loads.
//
// The kit owns the player windows and talks to the runtime; the control owns the movie. The
// control module exports one C function, VynPlayerControlQuery, that fills a table of entry
// points. Everything crosses as plain C types and zero-terminated UTF-16 texts, so that the two
// sides need not share a C++ runtime (the control is a separate, statically linked module).
#pragma once

#include <windows.h>
#include <objidl.h>

extern "C" {

enum { VYN_CONTROL_ABI_VERSION = 1 };

// Operation codes carried in VynControlOp::code.
enum VynControlOpCode {
    VYN_OP_MOVIE = 1,         // text1
    VYN_OP_SCALE,             // text1
    VYN_OP_SCALE_MODE,        // number
    VYN_OP_ALIGN_MODE,        // number
    VYN_OP_BACKGROUND_COLOR,  // number
    VYN_OP_BGCOLOR,           // text1
    VYN_OP_BASE,              // text1
    VYN_OP_FLASH_VARS,        // text1
    VYN_OP_WMODE,             // text1
    VYN_OP_LOAD_MOVIE,        // number = layer, text1 = url
    VYN_OP_LOAD_MEMORY,       // data, size
    VYN_OP_STOP,
    VYN_OP_GOTO_FRAME,        // number
    VYN_OP_TGOTO_LABEL,       // text1 = target, text2 = label
    VYN_OP_SET_VARIABLE,      // text1 = name, text2 = value
    VYN_OP_GET_VARIABLE,      // text1 = name; out, outLength (see player_kit.h getVariable)
    VYN_OP_CALL_FUNCTION,     // text1 = request; out, outLength (see player_kit.h callFunction)
    VYN_OP_SET_RETURN_VALUE,  // text1 = reply
    VYN_OP_CONTEXT_MENU,      // number = 0 or 1
    VYN_OP_ALPHA,             // number = value as given
    VYN_OP_RUN_SCRIPT,        // text1 = script text (test hook)
    VYN_OP_MOVIE_CALL,        // text1 = request text; out, outLength (test hook: the movie calls out)
};

struct VynControlOp {
    unsigned code;
    const wchar_t* text1;
    const wchar_t* text2;
    long number;
    const void* data;
    DWORD size;
    wchar_t* out;
    DWORD* outLength;
};

// Services the kit offers a control instance. context is the kit's per-player pointer.
struct VynControlHost {
    void* context;
    // Sends the flash-call notification for an ExternalInterface call of the movie. Returns once
    // the container has handled it; the reply given meanwhile reaches the control as a
    // VYN_OP_SET_RETURN_VALUE operation.
    void (*flashCall)(void* context, const wchar_t* request);
    // Asks the container's resource handlers for a URL. S_OK with *stream set: supplied.
    HRESULT (*loadResource)(void* context, const wchar_t* url, IStream** stream);
    // One recorded operation, as the trace line without its process prefix.
    void (*trace)(void* context, const wchar_t* line);
    // The movie's picture changed (windowless players only: the kit redraws the layered window).
    void (*invalidate)(void* context);
};

struct VynControlCreate {
    const VynControlHost* host;
    HWND player;         // the kit's player window
    HINSTANCE instance;  // module instance under which the control registers its classes
    int windowless;      // 1: transparent player; the kit paints through VynControlApi::paint
    int playerNumber;    // 1-based, in creation order within the process
    int width;
    int height;
};

struct VynControlInstance;

struct VynControlApi {
    unsigned size;
    VynControlInstance* (*create)(const VynControlCreate* params);
    void (*destroy)(VynControlInstance* instance);
    HRESULT (*invoke)(VynControlInstance* instance, const VynControlOp* op);
    // The control's own window (windowed instances), or null.
    HWND (*window)(VynControlInstance* instance);
    void (*resize)(VynControlInstance* instance, int width, int height);
    // Windowless: paint the movie into a 32-bit top-down DIB section of width x height whose
    // pixels are premultiplied BGRA.
    void (*paint)(VynControlInstance* instance, HDC dc, void* pixels, int width, int height);
    // Windowless: a mouse or keyboard message that reached the player window.
    LRESULT (*input)(VynControlInstance* instance, UINT message, WPARAM wParam, LPARAM lParam);
};

// The kit's operation message: wParam 0, lParam a VynControlOp*, result the HRESULT. The control's
// inner window passes it on to its parent, the player window, so that callers may address either.
enum { VYN_KIT_OP_MESSAGE = WM_USER + 0x0F3A };

// Exported by the control module under this name.
typedef int (*VynPlayerControlQueryFn)(unsigned abiVersion, VynControlApi* api);
#define VYN_PLAYER_CONTROL_QUERY "VynPlayerControlQuery"

}  // extern "C"
