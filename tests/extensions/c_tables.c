/* Extension tables written in C, for the tests of the runtime's C adapter (compiled as C). */
#include "c_tables.h"

#include <stddef.h>

int c_tables_variant;
int c_tables_register_calls[2];
int c_tables_clear_calls[2];
int c_tables_pulse_calls[2];
const VynHost* c_tables_host;

void c_tables_reset(int variant) {
    int i;
    c_tables_variant = variant;
    for (i = 0; i < 2; ++i) c_tables_register_calls[i] = c_tables_clear_calls[i] = c_tables_pulse_calls[i] = 0;
    c_tables_host = NULL;
}

/* The module's index is its context. */
static int index_of(void* context) { return context == NULL ? 0 : 1; }

static int32_t VYN_C_CALL register_methods(void* context) {
    int index = index_of(context);
    ++c_tables_register_calls[index];
    return !(index == 1 && c_tables_variant == C_TABLES_SECOND_REFUSES);
}
static void VYN_C_CALL clear_methods(void* context) { ++c_tables_clear_calls[index_of(context)]; }
static void VYN_C_CALL pulse(void* context) { ++c_tables_pulse_calls[index_of(context)]; }

/* echo: "[count]" and the arguments joined by "|", with its exact length. */
static VynChar echo_text[256];
static void VYN_C_CALL echo(void* context, VynForm* form, const VynText* arguments, int32_t count,
                            const VynChar** result, int32_t* resultLength) {
    int32_t at = 0, i, j;
    (void)context, (void)form;
    echo_text[at++] = L'[';
    echo_text[at++] = (VynChar)(L'0' + count % 10);
    echo_text[at++] = L']';
    for (i = 0; i < count; ++i) {
        if (i > 0) echo_text[at++] = L'|';
        for (j = 0; j < arguments[i].length && at < 250; ++j) echo_text[at++] = arguments[i].chars[j];
    }
    *result = echo_text;
    *resultLength = at;
}

/* caption: sets the form's title to its first argument, passed as a zero-terminated text of
 * length -1, and answers the title read back, also as length -1. */
static VynChar caption_text[256];
static void VYN_C_CALL caption(void* context, VynForm* form, const VynText* arguments, int32_t count,
                               const VynChar** result, int32_t* resultLength) {
    int32_t length = 0, i;
    const VynChar* title;
    (void)context;
    if (count < 1) return;
    for (i = 0; i < arguments[0].length && i < 255; ++i) caption_text[i] = arguments[0].chars[i];
    caption_text[i] = 0;
    c_tables_host->form->setTitle(form, caption_text, -1);
    title = c_tables_host->form->getTitle(form, &length);
    for (i = 0; i < length && i < 255; ++i) caption_text[i] = title[i];
    caption_text[i] = 0;
    *result = caption_text;
    *resultLength = -1;
}

/* nothing: answers nothing at all (the result stays the empty text). */
static void VYN_C_CALL nothing(void* context, VynForm* form, const VynText* arguments, int32_t count,
                               const VynChar** result, int32_t* resultLength) {
    (void)context, (void)form, (void)arguments, (void)count, (void)result, (void)resultLength;
}

/* reenter(first, function, ...): calls the movie's function when one is named (the movie may call
 * this method again from inside it), then answers its own first argument, read after that call. */
static VynChar reenter_text[256];
static void VYN_C_CALL reenter(void* context, VynForm* form, const VynText* arguments, int32_t count,
                               const VynChar** result, int32_t* resultLength) {
    int32_t i;
    (void)context;
    if (count < 1) return;
    if (count >= 2 && arguments[1].length > 0)
        c_tables_host->form->callMovieFunction(form, arguments[1].chars, arguments[1].length, L"", 0, L"", 0);
    for (i = 0; i < arguments[0].length && i < 255; ++i) reenter_text[i] = arguments[0].chars[i];
    *result = reenter_text;
    *resultLength = i;
}

static const VynMethod echo_method = {sizeof(VynMethod), L"echo", 4, NULL, echo};
static const VynMethod reenter_method = {sizeof(VynMethod), L"reenter", -1, NULL, reenter};
static const VynMethod caption_method = {sizeof(VynMethod), L"caption", -1, NULL, caption};
static const VynMethod nothing_method = {sizeof(VynMethod), L"nothing", -1, NULL, nothing};
/* A later method of a name already present is left out. */
static const VynMethod echo_again_method = {sizeof(VynMethod), L"echo", -1, NULL, nothing};
static const VynMethod no_invoke_method = {sizeof(VynMethod), L"broken", -1, NULL, NULL};

static const VynMethod* const first_methods[] = {&echo_method, &caption_method, &nothing_method, &echo_again_method,
                                                 &reenter_method};
static const VynMethod* const second_methods[] = {&echo_method};
static const VynMethod* const bad_methods[] = {&echo_method, &no_invoke_method};

static VynModule first = {sizeof(VynModule), L"vyn.Extensions.CFirst", -1, L"c tests", -1, L"2.0", -1, NULL,
                          register_methods, first_methods, 5, clear_methods, pulse};
/* Its name is given with an exact length that leaves out the rest of the literal. */
static VynModule second = {sizeof(VynModule), L"vyn.Extensions.CSecond and more", 22, NULL, 0, NULL, 0, &second,
                           register_methods, second_methods, 1, clear_methods, pulse};

static const VynModule* modules[2];
static VynExtension extension;

const VynExtension* VYN_C_CALL c_tables_get(const VynHost* host) {
    c_tables_host = host;
    modules[0] = &first;
    modules[1] = &second;
    second.methods = c_tables_variant == C_TABLES_BAD_METHOD ? bad_methods : second_methods;
    second.methodCount = c_tables_variant == C_TABLES_BAD_METHOD ? 2 : 1;
    extension.size = sizeof extension;
    extension.version = VYN_C_INTERFACE_VERSION;
    extension.modules = modules;
    extension.moduleCount = 2;
    switch (c_tables_variant) {
    case C_TABLES_NO_TABLE: return NULL;
    case C_TABLES_VERSION_0: extension.version = 0; break;
    case C_TABLES_TOO_SMALL: extension.size = (uint32_t)offsetof(VynExtension, moduleCount); break;
    case C_TABLES_REFUSES: extension.moduleCount = -1; break;
    case C_TABLES_NO_MODULES: extension.moduleCount = -2; break;
    case C_TABLES_NULL_MODULE: modules[1] = NULL; break;
    default: break;
    }
    return &extension;
}
