/* Extension tables written in C for the tests of the runtime's C adapter: one GetPluginTables
 * function whose answer the test chooses, and counters of what the runtime called. */
#ifndef VYN_TESTS_C_TABLES_H
#define VYN_TESTS_C_TABLES_H

#include "sdk/extension_c.h"

#ifdef __cplusplus
extern "C" {
#endif

enum CTablesVariant {
    C_TABLES_GOOD,            /* two modules: vyn.Extensions.CFirst and vyn.Extensions.CSecond */
    C_TABLES_NO_TABLE,        /* answers null */
    C_TABLES_VERSION_0,       /* a table of version 0 */
    C_TABLES_TOO_SMALL,       /* a table whose size ends before moduleCount */
    C_TABLES_REFUSES,         /* module count -1 */
    C_TABLES_NO_MODULES,      /* module count -2 */
    C_TABLES_NULL_MODULE,     /* the second module entry is null */
    C_TABLES_SECOND_REFUSES,  /* the second module's registerMethods answers 0 */
    C_TABLES_BAD_METHOD       /* the second module has a method without invoke */
};

extern int c_tables_variant;
/* How often the runtime called each function, for the first and the second module. */
extern int c_tables_register_calls[2];
extern int c_tables_clear_calls[2];
extern int c_tables_pulse_calls[2];
/* The host the runtime handed over. */
extern const VynHost* c_tables_host;

void c_tables_reset(int variant);
const VynExtension* VYN_C_CALL c_tables_get(const VynHost* host);

#ifdef __cplusplus
}
#endif

#endif
