/* A test extension written in plain C against the C-level interface and compiled as C: the module
 * vyn.Extensions.CProbe, whose methods drive the form operations of every kind of parameter and
 * result (texts in and out, numbers, flags, handles) so that a test sees them act on a real form.
 *   echo(a, b, ...)        its arguments joined by "|", quoted; "[count]" first
 *   title(text)            setTitle, then getTitle: the caption read back, quoted
 *   geometry()             [getX,getY,getWidth,getHeight]
 *   id()                   getId
 *   window()               getWindow as a decimal number
 *   visible()              isVisible: true or false
 *   call(name, text, delimiter)   callMovieFunction
 *   setVariable(name, value)      setVariable; getVariable(name): the value, quoted
 *   maximizeButton(flag)   setMaximizeButton with the number read from the text
 *   pulses()               how often the module was pulsed
 *   reenter(first, function, ...)  calls the movie's function (when one is named; the movie may
 *                          call this method again from inside it), then answers its own first
 *                          argument, quoted, read from its argument list after that call
 *   sleepNextPulse(ms, clearMs)  the next pulse sleeps ms; answers true once that pulse has
 *                          begun, false when none began within 5 s. A pulse that wakes to find
 *                          its library released ends the process with exit code 3. Every other copy of this
 *                          library in the process (loaded from another file: its module, of the
 *                          same name, is not registered) then takes clearMs in its clearMethods,
 *                          so that the application's end takes that much longer after the
 *                          libraries released before that copy are gone.
 *
 * It also checks at compile time, in every tree that builds it (the i686 one included), the
 * layout that the guide gives for the interface's tables. */
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <windows.h>

#include "extension_c.h"

/* ----- The tables' layout, as the guide gives it --------------------------------------------- */

#define VYN_CHECK(name, condition) typedef char vyn_check_##name[(condition) ? 1 : -1]

VYN_CHECK(char_is_16_bits, sizeof(VynChar) == 2);
#if defined(_WIN64)
VYN_CHECK(text_64, sizeof(VynText) == 16);
VYN_CHECK(method_64, sizeof(VynMethod) == 40 && offsetof(VynMethod, invoke) == 32);
VYN_CHECK(module_64, sizeof(VynModule) == 104 && offsetof(VynModule, context) == 56 &&
                         offsetof(VynModule, methods) == 72 && offsetof(VynModule, pulse) == 96);
VYN_CHECK(extension_64, sizeof(VynExtension) == 24 && offsetof(VynExtension, moduleCount) == 16);
VYN_CHECK(host_64, sizeof(VynHost) == 16 && offsetof(VynHost, form) == 8);
VYN_CHECK(operations_64, sizeof(VynFormOperations) == 8 + 106 * 8 && offsetof(VynFormOperations, setCallVariable) == 848);
#else
VYN_CHECK(text_32, sizeof(VynText) == 8);
VYN_CHECK(method_32, sizeof(VynMethod) == 20 && offsetof(VynMethod, invoke) == 16);
VYN_CHECK(module_32, sizeof(VynModule) == 52 && offsetof(VynModule, context) == 28 &&
                         offsetof(VynModule, methods) == 36 && offsetof(VynModule, pulse) == 48);
VYN_CHECK(extension_32, sizeof(VynExtension) == 16 && offsetof(VynExtension, moduleCount) == 12);
VYN_CHECK(host_32, sizeof(VynHost) == 12 && offsetof(VynHost, form) == 8);
VYN_CHECK(operations_32, sizeof(VynFormOperations) == 8 + 106 * 4 && offsetof(VynFormOperations, setCallVariable) == 428);
#endif

/* ----- The module ------------------------------------------------------------------------------ */

static const VynFormOperations* ops;
static volatile LONG pulse_count;

typedef struct Answer {
    VynChar* chars;
    int32_t length;
    int32_t capacity;
} Answer;

static Answer echo_answer, title_answer, geometry_answer, id_answer, window_answer, pulses_answer, variable_answer,
    reenter_answer;

static int put(Answer* a, const VynChar* chars, int32_t length) {
    if (length < 0) length = (int32_t)wcslen(chars);
    if (a->length + length + 1 > a->capacity) {
        int32_t capacity = (a->length + length + 1) * 2 + 16;
        VynChar* grown = (VynChar*)realloc(a->chars, (size_t)capacity * sizeof(VynChar));
        if (grown == NULL) return 0;
        a->chars = grown;
        a->capacity = capacity;
    }
    if (length > 0) memcpy(a->chars + a->length, chars, (size_t)length * sizeof(VynChar));
    a->length += length;
    a->chars[a->length] = 0;
    return 1;
}

static int put_number(Answer* a, long long value) {
    VynChar digits[24];
    int32_t at = 24;
    unsigned long long magnitude = value < 0 ? (unsigned long long)(-value) : (unsigned long long)value;
    do {
        digits[--at] = (VynChar)(L'0' + (int)(magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) digits[--at] = L'-';
    return put(a, digits + at, 24 - at);
}

static void give(Answer* a, const VynChar** result, int32_t* resultLength) {
    *result = a->chars;
    *resultLength = a->length;
}

static long read_number(const VynText* text) {
    wchar_t buffer[32];
    int32_t n = text->length < 31 ? text->length : 31;
    memcpy(buffer, text->chars, (size_t)n * sizeof(wchar_t));
    buffer[n] = 0;
    return wcstol(buffer, NULL, 10);
}

#define METHOD(name) \
    static void VYN_C_CALL name(void* context, VynForm* form, const VynText* args, int32_t count, \
                                const VynChar** result, int32_t* resultLength)

METHOD(echo) {
    Answer* a = (Answer*)context;
    int32_t i;
    (void)form;
    a->length = 0;
    put(a, L"\"[", -1);
    put_number(a, count);
    put(a, L"]", 1);
    for (i = 0; i < count; ++i) {
        if (i > 0) put(a, L"|", 1);
        put(a, args[i].chars, args[i].length);
    }
    put(a, L"\"", 1);
    give(a, result, resultLength);
}

METHOD(title) {
    Answer* a = (Answer*)context;
    int32_t length = -7;
    const VynChar* now;
    if (count < 1) return;
    ops->setTitle(form, args[0].chars, args[0].length);
    now = ops->getTitle(form, &length);
    a->length = 0;
    put(a, L"\"", 1);
    put(a, now, length);
    put(a, L"\"", 1);
    give(a, result, resultLength);
}

METHOD(geometry) {
    Answer* a = (Answer*)context;
    (void)args, (void)count;
    a->length = 0;
    put(a, L"[", 1);
    put_number(a, ops->getX(form));
    put(a, L",", 1);
    put_number(a, ops->getY(form));
    put(a, L",", 1);
    put_number(a, ops->getWidth(form));
    put(a, L",", 1);
    put_number(a, ops->getHeight(form));
    put(a, L"]", 1);
    give(a, result, resultLength);
}

METHOD(id) {
    Answer* a = (Answer*)context;
    (void)args, (void)count;
    a->length = 0;
    put_number(a, ops->getId(form));
    give(a, result, resultLength);
}

METHOD(window) {
    Answer* a = (Answer*)context;
    (void)args, (void)count;
    a->length = 0;
    put_number(a, (long long)(INT_PTR)ops->getWindow(form));
    give(a, result, resultLength);
}

METHOD(visible) {
    (void)context, (void)args, (void)count;
    *result = ops->isVisible(form) == 1 ? L"true" : L"false";
    *resultLength = -1;
}

METHOD(call) {
    (void)context, (void)result, (void)resultLength;
    if (count < 3) return;
    ops->callMovieFunction(form, args[0].chars, args[0].length, args[1].chars, args[1].length, args[2].chars,
                           args[2].length);
}

METHOD(set_variable) {
    (void)context, (void)result, (void)resultLength;
    if (count < 2) return;
    ops->setVariable(form, args[0].chars, args[0].length, args[1].chars, args[1].length);
}

METHOD(get_variable) {
    Answer* a = (Answer*)context;
    int32_t length = 0;
    const VynChar* value;
    if (count < 1) return;
    value = ops->getVariable(form, args[0].chars, args[0].length, &length);
    a->length = 0;
    put(a, L"\"", 1);
    put(a, value, length);
    put(a, L"\"", 1);
    give(a, result, resultLength);
}

METHOD(maximize_button) {
    (void)context, (void)result, (void)resultLength;
    if (count < 1) return;
    ops->setMaximizeButton(form, (int32_t)read_number(&args[0]));
}

METHOD(pulses) {
    Answer* a = (Answer*)context;
    (void)form, (void)args, (void)count;
    a->length = 0;
    put_number(a, InterlockedCompareExchange(&pulse_count, 0, 0));
    give(a, result, resultLength);
}

METHOD(reenter) {
    Answer* a = (Answer*)context;
    if (count < 1) return;
    if (count >= 2 && args[1].length > 0)
        ops->callMovieFunction(form, args[1].chars, args[1].length, L"", 0, L"", 0);
    /* The argument list is read again only now, after whatever the movie did meanwhile. */
    a->length = 0;
    put(a, L"\"", 1);
    put(a, args[0].chars, args[0].length);
    put(a, L"\"", 1);
    give(a, result, resultLength);
}

static volatile LONG pulse_sleep_ms;
static HANDLE pulse_sleeping; /* set by a pulse that is about to sleep */

METHOD(sleep_next_pulse) {
    long ms;
    (void)context, (void)form;
    if (count < 1) return;
    ms = read_number(&args[0]);
    if (count >= 2) {
        wchar_t clear_ms[16];
        int32_t n = args[1].length < 15 ? args[1].length : 15;
        memcpy(clear_ms, args[1].chars, (size_t)n * sizeof(wchar_t));
        clear_ms[n] = 0;
        SetEnvironmentVariableW(L"VYN_C_PROBE_SLOW_CLEAR", clear_ms);
    }
    if (pulse_sleeping == NULL) pulse_sleeping = CreateEventW(NULL, TRUE, FALSE, NULL);
    ResetEvent(pulse_sleeping);
    InterlockedExchange(&pulse_sleep_ms, ms);
    *result = WaitForSingleObject(pulse_sleeping, 5000) == WAIT_OBJECT_0 ? L"true" : L"false";
    *resultLength = -1;
}

static void VYN_C_CALL pulse(void* context) {
    LONG ms;
    (void)context;
    InterlockedIncrement(&pulse_count);
    ms = InterlockedExchange(&pulse_sleep_ms, 0);
    if (ms > 0) {
        HMODULE self = NULL;
        SetEvent(pulse_sleeping);
        Sleep((DWORD)ms);
        /* Back in this library, which must still be loaded. Windows would already have crashed
         * on the way back into a released one; Wine may leave its code in place, so the pulse
         * checks and ends the process with code 3 itself. */
        if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                (LPCWSTR)(void*)&pulse, &self))
            TerminateProcess(GetCurrentProcess(), 3);
    }
}

static void VYN_C_CALL clear_methods(void* context) {
    wchar_t clear_ms[16];
    (void)context;
    /* The copy whose pulse was asked to sleep ends at once; the others as they were told. */
    if (pulse_sleeping == NULL && GetEnvironmentVariableW(L"VYN_C_PROBE_SLOW_CLEAR", clear_ms, 16) > 0)
        Sleep((DWORD)wcstol(clear_ms, NULL, 10));
}

#define ENTRY(variable, name, answer, function) \
    static const VynMethod variable = {sizeof(VynMethod), name, -1, answer, function}

ENTRY(echo_method, L"echo", &echo_answer, echo);
ENTRY(title_method, L"title", &title_answer, title);
ENTRY(geometry_method, L"geometry", &geometry_answer, geometry);
ENTRY(id_method, L"id", &id_answer, id);
ENTRY(window_method, L"window", &window_answer, window);
ENTRY(visible_method, L"visible", NULL, visible);
ENTRY(call_method, L"call", NULL, call);
ENTRY(set_variable_method, L"setVariable", NULL, set_variable);
ENTRY(get_variable_method, L"getVariable", &variable_answer, get_variable);
ENTRY(maximize_button_method, L"maximizeButton", NULL, maximize_button);
ENTRY(pulses_method, L"pulses", &pulses_answer, pulses);
ENTRY(reenter_method, L"reenter", &reenter_answer, reenter);
ENTRY(sleep_next_pulse_method, L"sleepNextPulse", NULL, sleep_next_pulse);

static const VynMethod* const methods[] = {
    &echo_method, &title_method, &geometry_method, &id_method, &window_method, &visible_method,
    &call_method, &set_variable_method, &get_variable_method, &maximize_button_method, &pulses_method,
    &reenter_method, &sleep_next_pulse_method,
};

static const VynModule probe = {
    sizeof(VynModule), L"vyn.Extensions.CProbe", -1, L"tests", -1, L"1.0.0", -1, NULL, NULL,
    methods, (int32_t)(sizeof methods / sizeof methods[0]), clear_methods, pulse,
};
static const VynModule* const modules[] = {&probe};
static const VynExtension extension = {sizeof(VynExtension), VYN_C_INTERFACE_VERSION, modules, 1};

VYN_C_EXPORT const VynExtension* VYN_C_CALL GetPluginTables(const VynHost* host) {
    if (!VYN_C_HAS_FIELD(host, VynHost, form) || !VYN_C_HAS_FIELD(host->form, VynFormOperations, setCallVariable))
        return NULL;
    ops = host->form;
    return &extension;
}
