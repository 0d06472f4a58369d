/* A library linked with sections smaller than a page, so that several of them share one: code,
   data written at start-up and afterwards, read-only data. */
#include <windows.h>

static int counter = 5;

__declspec(dllexport) int* sharedPageCounter(void) { return &counter; }
__declspec(dllexport) int bumpSharedPageCounter(void) { return ++counter; }
