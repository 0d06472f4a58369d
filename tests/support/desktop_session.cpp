// Under Wine the desktop window belongs to a process of its own (explorer.exe /desktop), started
// by the first program that needs the desktop and inheriting that program's standard output. A
// test program that starts it hands the test runner's output pipe to a process that lives as long
// as any window program of the session, so the runner waits for the end of that test long after
// it finished. Linked into the Windows test programs here, this file has the desktop started by a
// helper process whose standard handles lead nowhere, before the first test runs; the test
// program then keeps the desktop alive while it runs.
#include <gtest/gtest.h>

#include <windows.h>

#include <cwchar>
#include <string>

namespace {

const wchar_t kHelperFlag[] = L"--vyn-start-desktop";

// The helper: the same program started with the flag. It asks for the desktop and ends, before
// any test of this program could run in it.
struct HelperMode {
    HelperMode() {
        if (std::wcsstr(GetCommandLineW(), kHelperFlag)) {
            GetDesktopWindow();
            ExitProcess(0);
        }
    }
} helperMode;

class DesktopSession : public ::testing::Environment {
public:
    void SetUp() override {
        wchar_t self[MAX_PATH] = {};
        if (!GetModuleFileNameW(nullptr, self, MAX_PATH)) return;
        std::wstring command = L"\"" + std::wstring(self) + L"\" " + kHelperFlag;
        SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
        HANDLE nowhere = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     &inheritable, OPEN_EXISTING, 0, nullptr);
        if (nowhere == INVALID_HANDLE_VALUE) return;
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = startup.hStdOutput = startup.hStdError = nowhere;
        PROCESS_INFORMATION info = {};
        if (CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)) {
            WaitForSingleObject(info.hProcess, 30000);
            CloseHandle(info.hThread);
            CloseHandle(info.hProcess);
        }
        CloseHandle(nowhere);
        GetDesktopWindow();  // this program is a user of the desktop from now on
    }
};

::testing::Environment* const desktopSession = ::testing::AddGlobalTestEnvironment(new DesktopSession);

}  // namespace
