/* The C-level extension interface: plain C tables of function pointers, for extension libraries
 * built with any compiler, or in any language that can call and be called through C function
 * pointers. It stands beside the C++ contract of runtime_module.h and extension_exports.h, which
 * only a library built with the runtime's own compiler and standard library can use; a movie
 * cannot tell the two kinds of module apart.
 *
 * A library offers its modules through one export, with the C calling convention:
 *
 *     VYN_C_EXPORT const VynExtension* VYN_C_CALL GetPluginTables(const VynHost* host);
 *
 * The runtime calls it once, on the user-interface thread, right after loading the library. The
 * host table it hands over (with the form operations) and the extension table the library returns
 * (with its modules and their methods) both stay valid until the library is released. A library
 * that exports GetPluginTables is asked nothing else; GetNumPlugins and GetPluginInstance are then
 * not looked up.
 *
 * Everything in this file is binding once shipped: fields are only ever appended to a table,
 * never moved, removed or given another meaning. Every table begins with its size in bytes, so a
 * reader never touches a field that the writer's version did not have.
 *
 * Rules that hold for every table and call:
 * - Texts are UTF-16 (wchar_t is 16 bits on Windows for every compiler) and travel as a pointer
 *   and a length in code units, not necessarily followed by a zero. A length below 0 means that
 *   the text ends at its first zero unit. A null pointer with a length of 0 or less is the empty
 *   text.
 * - Numbers and flags are 32-bit signed integers; a flag is true when it is not 0, and a flag
 *   that the runtime returns is exactly 1 or 0.
 * - Window and instance handles are void pointers (cast them to HWND and HINSTANCE).
 * - A text that the runtime returns (a form operation's result) is followed by a zero unit and
 *   stays valid until the next call of the same operation on the same thread. A text that the
 *   library returns (a method's result) must stay valid until the next call of the same method.
 *
 * This header is C89 with <stdint.h> and <stddef.h>, and compiles as C++ as well.
 */
#ifndef VYN_SDK_EXTENSION_C_H
#define VYN_SDK_EXTENSION_C_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define VYN_C_CALL __cdecl
#define VYN_C_DLLEXPORT __declspec(dllexport)
#else
#define VYN_C_CALL
#define VYN_C_DLLEXPORT __attribute__((visibility("default")))
#endif

#if defined(__cplusplus)
#define VYN_C_EXPORT extern "C" VYN_C_DLLEXPORT
extern "C" {
#else
#define VYN_C_EXPORT VYN_C_DLLEXPORT
#endif

/* The version of the interface that this header describes. */
#define VYN_C_INTERFACE_VERSION 1

/* The export's name, as the runtime looks it up. */
#define VYN_C_EXPORT_NAME "GetPluginTables"

/* One UTF-16 code unit (on Windows; a platform where wchar_t is wider uses wchar_t as it is). */
typedef wchar_t VynChar;

/* A form, as the runtime hands it to a method. Opaque: it is only ever given back to the form
 * operations. It stays valid for the call it was handed to; keep its id (getId), never the
 * pointer. */
typedef struct VynForm VynForm;

/* A text: a pointer and a length in code units (see the rules above). */
typedef struct VynText {
    const VynChar* chars;
    int32_t length;
} VynText;

/* The operations of a form, in the slot order of the C++ form interface (form_operations.h), from
 * which the table is generated: field `getId` is slot 1, and so on up to slot 106. */
typedef struct VynFormOperations VynFormOperations;
#include "form_operations_c.h"

/* What the runtime hands to the library. */
typedef struct VynHost {
    uint32_t size;    /* sizeof(VynHost) of the runtime */
    uint32_t version; /* the runtime's VYN_C_INTERFACE_VERSION */
    const VynFormOperations* form;
} VynHost;

/* One method of a module.
 *
 * invoke runs the method for the calling form with the decoded argument texts of the call, on the
 * user-interface thread. `*result` and `*resultLength` start as the empty text; the method sets
 * them to its value as text (the empty text: no value), in the runtime's value notation: texts in
 * double quotes, "true" and "false", numbers as decimal text. */
typedef struct VynMethod {
    uint32_t size; /* sizeof(VynMethod) */
    const VynChar* name;
    int32_t nameLength;
    void* context; /* the library's own, handed back to invoke */
    void(VYN_C_CALL* invoke)(void* context, VynForm* form, const VynText* arguments, int32_t argumentCount,
                             const VynChar** result, int32_t* resultLength);
} VynMethod;

/* One module: its full dotted name (the key under which a movie addresses it), author and version
 * texts, and its methods. */
typedef struct VynModule {
    uint32_t size; /* sizeof(VynModule) */
    const VynChar* name;
    int32_t nameLength;
    const VynChar* author;
    int32_t authorLength;
    const VynChar* version;
    int32_t versionLength;
    void* context; /* the library's own, handed back to the three functions below */
    /* Called once before the module is registered, on the user-interface thread: non-zero when
     * the module is ready, 0 to refuse it (the library is then released). Null: always ready. */
    int32_t(VYN_C_CALL* registerMethods)(void* context);
    /* The methods, read once registerMethods has returned (it may fill them). A later method of a
     * name already present is left out. */
    const VynMethod* const* methods;
    int32_t methodCount;
    /* Called once before the library is released, on the user-interface thread, when
     * registerMethods was called; afterwards the runtime no longer touches the module. Null:
     * nothing to do. */
    void(VYN_C_CALL* clearMethods)(void* context);
    /* Called every 40 ms on the command thread once start-up has finished, concurrently with
     * invoke on the user-interface thread: state shared between the two is the library's to
     * guard. A pulse must not call form operations. Null: nothing to do. */
    void(VYN_C_CALL* pulse)(void* context);
} VynModule;

/* What the library returns. A null table, a version below 1, a table smaller than this version's
 * fields, or a module count of exactly -1 refuses the library; any other count below 1 offers no
 * module. */
typedef struct VynExtension {
    uint32_t size;    /* sizeof(VynExtension) */
    uint32_t version; /* VYN_C_INTERFACE_VERSION the library was built with */
    const VynModule* const* modules;
    int32_t moduleCount;
} VynExtension;

/* True when a table that the other side wrote holds the field: its size reaches past the field.
 * A library that uses a field added after version 1 checks it first, for example
 *     if (!VYN_C_HAS_FIELD(host->form, VynFormOperations, setCallVariable)) return NULL; */
#define VYN_C_HAS_FIELD(table, type, field) \
    ((table) != NULL && (table)->size >= offsetof(type, field) + sizeof(((const type*)0)->field))

/* The export's type. */
typedef const VynExtension*(VYN_C_CALL* VynGetPluginTablesFunction)(const VynHost* host);

#if defined(__cplusplus)
}
#endif

#endif /* VYN_SDK_EXTENSION_C_H */
