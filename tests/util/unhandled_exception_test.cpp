// A test program in which an exception goes unhandled ends at once and fails, instead of waiting
// for an answer to the crash debugger until its time-out (see unhandled_exception_exit.cpp).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

TEST(TestPrograms, AnUnhandledExceptionOnAnyThreadEndsTheProgramWithItsCode) {
    wchar_t self[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    std::wstring command = L"\"" + std::wstring(self) + L"\" --vyn-crash-in-a-thread";

    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inheritable, 0));
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = startup.hStdError = writeEnd;
    PROCESS_INFORMATION info = {};
    const BOOL started =
        CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info);
    CloseHandle(writeEnd);
    ASSERT_TRUE(started);

    // Far below the test's own time-out: the debugger's dialog would hold the program for all of it.
    const DWORD waited = WaitForSingleObject(info.hProcess, 60000);
    if (waited != WAIT_OBJECT_0) TerminateProcess(info.hProcess, 1);
    // The line is far shorter than the pipe's buffer; a debugger that inherited the pipe may keep
    // it open, so only what is there is read.
    std::string output;
    char buffer[512];
    DWORD available = 0, read = 0;
    while (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) && available > 0 &&
           ReadFile(readEnd, buffer, sizeof buffer, &read, nullptr) && read > 0)
        output.append(buffer, read);
    CloseHandle(readEnd);
    DWORD exitCode = 0;
    GetExitCodeProcess(info.hProcess, &exitCode);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);

    ASSERT_EQ(waited, WAIT_OBJECT_0) << "the program still ran a minute after its exception";
    EXPECT_EQ(exitCode, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
    EXPECT_NE(output.find("unhandled exception 0xc0000005 at "), std::string::npos) << output;
}

}  // namespace
