/* The sample extension through the C-level interface: the module vyn.Extensions.SampleC, the
 * same module as sample_extension.cpp.
 *
 * Plain C99 with nothing but extension_c.h and the Windows headers: any compiler that builds a
 * Windows DLL with C functions can build it (or the same tables written in another language).
 *
 *     vyn.Extensions.SampleC.greet("World")             -> "Hello, World!"
 *     vyn.Extensions.SampleC.setCaption("New title")    the calling form's caption
 *     vyn.Extensions.SampleC.caption()                  -> the calling form's caption
 *     vyn.Extensions.SampleC.callBack("onSample", "a,b") calls the movie function onSample("a", "b")
 *     vyn.Extensions.SampleC.pulses()                   -> how often the module was pulsed so far
 *     vyn.Extensions.SampleC.addMenuItem("File", "Open") a menu and an item on the form's menu bar
 */
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <windows.h>

#include "extension_c.h"

/* The runtime's form operations, from GetPluginTables. */
static const VynFormOperations* form_operations;

/* Counted on the command thread, read on the user-interface thread. */
static volatile LONG pulse_count;

/* A text that a method answers with: it stays valid until the next call of the same method,
 * which is why each method has its own. */
typedef struct Answer {
    VynChar* chars;
    int32_t length;
    int32_t capacity;
} Answer;

static Answer greet_answer, caption_answer, pulses_answer;

static int answer_append(Answer* answer, const VynChar* chars, int32_t length) {
    if (length < 0) length = (int32_t)wcslen(chars);
    if (answer->length + length + 1 > answer->capacity) {
        int32_t capacity = (answer->length + length + 1) * 2;
        VynChar* grown = (VynChar*)realloc(answer->chars, (size_t)capacity * sizeof(VynChar));
        if (grown == NULL) return 0;
        answer->chars = grown;
        answer->capacity = capacity;
    }
    if (length > 0) memcpy(answer->chars + answer->length, chars, (size_t)length * sizeof(VynChar));
    answer->length += length;
    answer->chars[answer->length] = 0;
    return 1;
}

/* The text in double quotes, as the movie reads a text (the runtime escapes quotes inside). */
static int answer_quoted(Answer* answer, const VynChar* prefix, const VynChar* chars, int32_t length,
                         const VynChar* suffix) {
    answer->length = 0;
    return answer_append(answer, L"\"", 1) && answer_append(answer, prefix, -1) &&
           answer_append(answer, chars, length) && answer_append(answer, suffix, -1) &&
           answer_append(answer, L"\"", 1);
}

static void answer_with(const Answer* answer, const VynChar** result, int32_t* resultLength) {
    *result = answer->chars;
    *resultLength = answer->length;
}

/* Each method needs a number of arguments; with fewer it does nothing and answers the empty
 * text (the runtime starts every result as the empty text). */

static void VYN_C_CALL greet(void* context, VynForm* form, const VynText* arguments, int32_t count,
                             const VynChar** result, int32_t* resultLength) {
    Answer* answer = (Answer*)context;
    (void)form;
    if (count < 1) return;
    if (answer_quoted(answer, L"Hello, ", arguments[0].chars, arguments[0].length, L"!"))
        answer_with(answer, result, resultLength);
}

static void VYN_C_CALL set_caption(void* context, VynForm* form, const VynText* arguments, int32_t count,
                                   const VynChar** result, int32_t* resultLength) {
    (void)context, (void)result, (void)resultLength;
    if (count < 1) return;
    form_operations->setTitle(form, arguments[0].chars, arguments[0].length);
}

static void VYN_C_CALL caption(void* context, VynForm* form, const VynText* arguments, int32_t count,
                               const VynChar** result, int32_t* resultLength) {
    Answer* answer = (Answer*)context;
    int32_t length = 0;
    const VynChar* title = form_operations->getTitle(form, &length);
    (void)arguments, (void)count;
    if (answer_quoted(answer, L"", title, length, L"")) answer_with(answer, result, resultLength);
}

static void VYN_C_CALL call_back(void* context, VynForm* form, const VynText* arguments, int32_t count,
                                 const VynChar** result, int32_t* resultLength) {
    (void)context;
    if (count < 1) return;
    form_operations->callMovieFunction(form, arguments[0].chars, arguments[0].length,
                                       count > 1 ? arguments[1].chars : L"", count > 1 ? arguments[1].length : 0,
                                       L",", 1);
    *result = L"true";
    *resultLength = 4;
}

static void VYN_C_CALL pulses(void* context, VynForm* form, const VynText* arguments, int32_t count,
                              const VynChar** result, int32_t* resultLength) {
    Answer* answer = (Answer*)context;
    VynChar digits[16];
    int32_t at = 16;
    unsigned long value = (unsigned long)InterlockedCompareExchange(&pulse_count, 0, 0);
    (void)form, (void)arguments, (void)count;
    do {
        digits[--at] = (VynChar)(L'0' + value % 10);
        value /= 10;
    } while (value != 0);
    answer->length = 0;
    if (answer_append(answer, digits + at, 16 - at)) answer_with(answer, result, resultLength);
}

static void VYN_C_CALL add_menu_item(void* context, VynForm* form, const VynText* arguments, int32_t count,
                                     const VynChar** result, int32_t* resultLength) {
    (void)context, (void)result, (void)resultLength;
    if (count < 2) return;
    form_operations->addMenu(form, arguments[0].chars, arguments[0].length);
    form_operations->addMenuItem(form, arguments[0].chars, arguments[0].length, arguments[1].chars,
                                 arguments[1].length);
}

static void VYN_C_CALL pulse(void* context) {
    (void)context;
    InterlockedIncrement(&pulse_count);
}

/* Before the library is released: the answers go. */
static void VYN_C_CALL clear_methods(void* context) {
    Answer* answers[3];
    int i;
    (void)context;
    answers[0] = &greet_answer;
    answers[1] = &caption_answer;
    answers[2] = &pulses_answer;
    for (i = 0; i < 3; ++i) {
        free(answers[i]->chars);
        answers[i]->chars = NULL;
        answers[i]->length = answers[i]->capacity = 0;
    }
}

static const VynMethod greet_method = {sizeof(VynMethod), L"greet", -1, &greet_answer, greet};
static const VynMethod set_caption_method = {sizeof(VynMethod), L"setCaption", -1, NULL, set_caption};
static const VynMethod caption_method = {sizeof(VynMethod), L"caption", -1, &caption_answer, caption};
static const VynMethod call_back_method = {sizeof(VynMethod), L"callBack", -1, NULL, call_back};
static const VynMethod pulses_method = {sizeof(VynMethod), L"pulses", -1, &pulses_answer, pulses};
static const VynMethod add_menu_item_method = {sizeof(VynMethod), L"addMenuItem", -1, NULL, add_menu_item};

static const VynMethod* const methods[] = {
    &greet_method, &set_caption_method, &caption_method, &call_back_method, &pulses_method, &add_menu_item_method,
};

static const VynModule sample_module = {
    sizeof(VynModule),
    L"vyn.Extensions.SampleC", -1, /* name */
    L"vyn sample", -1,             /* author */
    L"1.0.0", -1,                  /* version */
    NULL,                          /* context */
    NULL,                          /* registerMethods: always ready */
    methods, (int32_t)(sizeof methods / sizeof methods[0]),
    clear_methods,
    pulse,
};

static const VynModule* const modules[] = {&sample_module};

static const VynExtension extension = {sizeof(VynExtension), VYN_C_INTERFACE_VERSION, modules, 1};

VYN_C_EXPORT const VynExtension* VYN_C_CALL GetPluginTables(const VynHost* host) {
    /* The operations this library calls must be in the runtime's table. */
    if (!VYN_C_HAS_FIELD(host, VynHost, form) || !VYN_C_HAS_FIELD(host->form, VynFormOperations, addMenuItem))
        return NULL;
    form_operations = host->form;
    return &extension;
}
