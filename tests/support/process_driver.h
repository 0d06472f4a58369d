// Starting Windows programs as processes from a test: a private environment (temporary
// directory, player trace), waiting with a time-out, and killing whatever is still running when
// the test is done.
#pragma once

#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vyn::testing {

// A path of the build tree as this Windows program sees it under Wine (drive Z: is the root).
inline std::wstring hostPath(const char* unixPath) {
    std::wstring path = L"Z:";
    for (const char* c = unixPath; *c; ++c) path += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
    return path;
}

class Process {
public:
    Process() = default;
    ~Process() { kill(); }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Starts the command line in a directory with these environment variables set on top of the
    // test's own environment.
    bool start(const std::wstring& commandLine, const std::wstring& directory,
               const std::map<std::wstring, std::wstring>& variables = {}) {
        std::map<std::wstring, std::wstring> environment;
        if (wchar_t* block = GetEnvironmentStringsW()) {
            for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1) {
                const std::wstring text = entry;
                const size_t equals = text.find(L'=', 1);
                if (equals != std::wstring::npos) environment[text.substr(0, equals)] = text.substr(equals + 1);
            }
            FreeEnvironmentStringsW(block);
        }
        for (const auto& [name, value] : variables) environment[name] = value;
        std::vector<wchar_t> block;
        for (const auto& [name, value] : environment) {
            const std::wstring entry = name + L"=" + value;
            block.insert(block.end(), entry.begin(), entry.end());
            block.push_back(L'\0');
        }
        block.push_back(L'\0');

        std::vector<wchar_t> command(commandLine.begin(), commandLine.end());
        command.push_back(L'\0');
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT, block.data(),
                            directory.empty() ? nullptr : directory.c_str(), &startup, &info_))
            return false;
        CloseHandle(info_.hThread);
        info_.hThread = nullptr;
        return true;
    }

    // The exit code once the process has ended within the time, else nothing.
    std::optional<DWORD> waitForExit(DWORD timeoutMs) {
        if (!info_.hProcess) return std::nullopt;
        if (WaitForSingleObject(info_.hProcess, timeoutMs) != WAIT_OBJECT_0) return std::nullopt;
        DWORD code = 0;
        GetExitCodeProcess(info_.hProcess, &code);
        return code;
    }

    bool running() const { return info_.hProcess && WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT; }

    void kill() {
        if (!info_.hProcess) return;
        if (running()) {
            TerminateProcess(info_.hProcess, 0xDEAD);
            WaitForSingleObject(info_.hProcess, 10000);
        }
        CloseHandle(info_.hProcess);
        info_.hProcess = nullptr;
    }

    DWORD id() const { return info_.dwProcessId; }
    HANDLE handle() const { return info_.hProcess; }

private:
    PROCESS_INFORMATION info_ = {};
};

}  // namespace vyn::testing
