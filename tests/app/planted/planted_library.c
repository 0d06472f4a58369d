/* A library planted beside a packaged application under the name of a system library that is not
 * one of the system's known DLLs. It carries the exports the runtime would want of the real one,
 * so that a loader that takes it goes through with it; once loaded, it ends the process at once
 * with a code of its own, which tells the test that it ran. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)instance;
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) TerminateProcess(GetCurrentProcess(), VYN_PLANTED_EXIT_CODE);
    return TRUE;
}

/* Every export of the library is this function; none is ever called. */
int plantedExport(void) { return 0; }
