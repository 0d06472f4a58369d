// Runs a Windows program in a desktop of its own with a shell (a taskbar with its start button),
// for the tests of what a kiosk application hides. Wine draws a taskbar only on a virtual desktop
// in its shell mode; this launcher configures one under a name that no other run uses (so that
// tests running side by side, and their keys, stay apart), starts the program on it, and answers
// with the program's exit code, which Wine's own "explorer /desktop=..." start does not pass on.
//
//   shell_desktop_launcher SECONDS PROGRAM [ARGUMENTS...]
//
// A program still running after SECONDS is ended, and the launcher fails. PROGRAM may be a path of
// the build machine ("/..."); it is turned into the Wine path of drive Z:.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

const wchar_t kDesktopsKey[] = L"Software\\Wine\\Explorer\\Desktops";
const wchar_t kDesktopSize[] = L"1024x768";

std::wstring hostPath(const wchar_t* path) {
    std::wstring out = path[0] == L'/' ? L"Z:" : L"";
    for (const wchar_t* c = path; *c; ++c) out += path[0] == L'/' && *c == L'/' ? L'\\' : *c;
    return out;
}

// Quoted for the command line, with the rules CommandLineToArgvW reads back.
std::wstring quoted(const std::wstring& argument) {
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

bool configure(const std::wstring& desktop) {
    HKEY desktops = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kDesktopsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &desktops, nullptr))
        return false;
    bool ok = !RegSetValueExW(desktops, desktop.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(kDesktopSize),
                              sizeof kDesktopSize);
    HKEY own = nullptr;
    const DWORD enableShell = 1;
    ok = ok && !RegCreateKeyExW(desktops, desktop.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &own, nullptr) &&
         !RegSetValueExW(own, L"EnableShell", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&enableShell),
                         sizeof enableShell);
    if (own) RegCloseKey(own);
    RegCloseKey(desktops);
    return ok;
}

void forget(const std::wstring& desktop) {
    HKEY desktops = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kDesktopsKey, 0, KEY_ALL_ACCESS, &desktops)) return;
    RegDeleteValueW(desktops, desktop.c_str());
    RegDeleteKeyW(desktops, desktop.c_str());
    RegCloseKey(desktops);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3 || !std::wcscmp(argv[1], L"--help") || !std::wcscmp(argv[1], L"-h")) {
        std::fputs("usage: shell_desktop_launcher SECONDS PROGRAM [ARGUMENTS...]\n"
                   "Runs PROGRAM on a virtual desktop of its own with a taskbar and exits with its exit code.\n",
                   argc < 3 ? stderr : stdout);
        return argc < 3 ? 2 : 0;
    }
    const DWORD seconds = std::wcstoul(argv[1], nullptr, 10);
    std::wstring command = quoted(hostPath(argv[2]));
    for (int i = 3; i < argc; ++i) command += L" " + quoted(argv[i]);

    std::wstring desktop = L"vyn-shell-" + std::to_wstring(GetCurrentProcessId());
    if (!configure(desktop)) {
        std::fputs("shell_desktop_launcher: cannot configure the desktop\n", stderr);
        return 2;
    }
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.lpDesktop = &desktop[0];
    PROCESS_INFORMATION info = {};
    // Handles inherited: the program writes to the launcher's own output.
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)) {
        std::fprintf(stderr, "shell_desktop_launcher: cannot start the program (error %lu)\n", GetLastError());
        forget(desktop);
        return 2;
    }
    CloseHandle(info.hThread);
    DWORD code = 1;
    if (WaitForSingleObject(info.hProcess, seconds * 1000) == WAIT_OBJECT_0) {
        GetExitCodeProcess(info.hProcess, &code);
    } else {
        std::fprintf(stderr, "shell_desktop_launcher: the program ran longer than %lu s and was ended\n", seconds);
        TerminateProcess(info.hProcess, 1);
        WaitForSingleObject(info.hProcess, 10000);
    }
    CloseHandle(info.hProcess);
    forget(desktop);
    return static_cast<int>(code);
}
