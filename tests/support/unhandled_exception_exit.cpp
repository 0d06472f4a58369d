// Linked into every Windows test program. Under Wine an exception that nothing handles starts the
// crash debugger, whose dialog nobody answers on the tests' X server: the program would sit there
// until the test's time-out, and the debugger's exit code is not reliably a failure. Here the
// program ends at once instead, with the exception's code as its exit code and one line on
// standard error that says what and where.
//
// Started with kCrashFlag, the program raises such an exception on a thread of its own before
// any test runs, so that a test can see the whole path from outside.
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

const wchar_t kCrashFlag[] = L"--vyn-crash-in-a-thread";
// The exit code when the record is missing: any non-zero code would do.
constexpr DWORD kUnknownException = 0xE0000001;

LONG WINAPI endTheProgram(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* record = info ? info->ExceptionRecord : nullptr;
    const DWORD code = record ? record->ExceptionCode : kUnknownException;
    // No stdio here: the faulting thread may hold its lock.
    char line[160];
    const int length = std::snprintf(line, sizeof line, "unhandled exception 0x%08lx at %p on thread %lu\n",
                                     static_cast<unsigned long>(code), record ? record->ExceptionAddress : nullptr,
                                     static_cast<unsigned long>(GetCurrentThreadId()));
    DWORD written = 0;
    if (length > 0) WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(length), &written, nullptr);
    TerminateProcess(GetCurrentProcess(), code ? code : kUnknownException);
    return EXCEPTION_EXECUTE_HANDLER;
}

DWORD WINAPI faultingThread(void*) {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    return 0;
}

struct Install {
    Install() {
        SetUnhandledExceptionFilter(endTheProgram);
        if (std::wcsstr(GetCommandLineW(), kCrashFlag)) {
            if (HANDLE thread = CreateThread(nullptr, 0, faultingThread, nullptr, 0, nullptr))
                WaitForSingleObject(thread, 30000);
            ExitProcess(0);  // reached only when the exception did not end the program
        }
    }
} install;

}  // namespace
