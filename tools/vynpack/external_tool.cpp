/*
 * Finds external programs, runs them without a shell and gathers what they print. findTool picks a
 * name from the environment or the caller, findCommand turns it into a path, and runTool starts
 * that path and returns its exit code. findCommand and runTool exist once for Windows and once for
 * POSIX with the same signatures, so a change to one usually needs its counterpart. Both runTool
 * versions follow a fixed order: make a pipe, start the child, close the parent's write end, read
 * to the end, then wait.
 */
#include "external_tool.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "payload/text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
// POSIX leaves this declaration to the program. It is handed to posix_spawn so that the child gets
// the parent's environment.
extern char** environ;
#endif

namespace vyn::pack {

namespace fs = std::filesystem;

#ifdef _WIN32

namespace {

// Directories have attributes too, so their bit must be ruled out; a path that does not exist
// gives INVALID_FILE_ATTRIBUTES.
bool isProgramFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The file itself, or with ".exe" added when it has no extension of its own.
std::wstring programIn(const std::wstring& candidate) {
    // The exact name wins over the one with ".exe". Anything after a last dot counts as an
    // extension, so "tool-1.2" gets nothing added.
    if (isProgramFile(candidate)) return candidate;
    if (fs::path(candidate).extension().empty() && isProgramFile(candidate + L".exe")) return candidate + L".exe";
    return {};
}

std::string utf8(const std::wstring& wide) { return payload::toUtf8(payload::fromWide(wide)); }

}  // namespace

// A separator or colon makes the command a path, which is checked directly without searching PATH.
// Otherwise the first folder that holds a match decides.
std::string findCommand(const std::string& command) {
    const std::wstring wide = payload::toWide(payload::fromUtf8(command));
    if (wide.empty()) return {};
    if (wide.find_first_of(L"\\/:") != std::wstring::npos) return utf8(programIn(wide));
    // 32767 characters is the Windows limit for a variable. The call returns 0 when PATH is unset
    // and the needed size when the buffer is too small; both end as an empty path.
    std::wstring path(32767, L'\0');
    const DWORD length = GetEnvironmentVariableW(L"PATH", path.data(), DWORD(path.size()));
    path.resize(length < path.size() ? length : 0);
    // With "A;B" start goes 0, 2, 4 and stops beyond size 3. A missing last semicolon is covered
    // by min, which turns npos into the size.
    for (size_t start = 0; start <= path.size();) {
        const size_t end = std::min(path.find(L';', start), path.size());
        std::wstring folder = path.substr(start, end - start);
        start = end + 1;
        // Quotes around an entry are not part of the folder's name. The size test keeps a lone
        // quote from counting as both ends.
        if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"') folder = folder.substr(1, folder.size() - 2);
        if (folder.empty()) continue;
        const std::wstring found = programIn(folder + L"\\" + wide);
        if (!found.empty()) return utf8(found);
    }
    return {};
}

// Backslashes are special to the C runtime only in front of a quote, so a run of them is counted
// and written once the next character is known.
std::wstring quoteArgument(const std::wstring& argument) {
    // An empty argument needs its quotes, or it would vanish from the command line and shift those
    // after it.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // A quote after n backslashes needs 2n+1: n doubled, and one to escape the quote. So \"
        // becomes \\\", while before other characters the run stays as it is.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

// Arguments are joined into one command line, as Windows requires, each quoted so that the child
// splits it back into the same pieces.
int runTool(const std::string& program, const std::vector<std::string>& arguments, std::string& output,
            std::string& error, ToolOutput keep, const std::string& workingDirectory) {
    output.clear();
    const std::wstring folder = payload::toWide(payload::fromUtf8(workingDirectory));
    const std::wstring application = payload::toWide(payload::fromUtf8(program));
    std::wstring commandLine = quoteArgument(application);
    for (const std::string& argument : arguments)
        commandLine += L" " + quoteArgument(payload::toWide(payload::fromUtf8(argument)));

    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
        error = program + ": cannot make a pipe for its output (error " + std::to_string(GetLastError()) + ")";
        return -1000;
    }
    // The child should inherit only the write end; the pipe was made with both ends inheritable.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    // Opened for reading and writing because it serves as the empty input and, when errors are
    // dropped, as their target.
    HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                 OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nothing;
    startup.hStdOutput = writeEnd;
    startup.hStdError = keep == ToolOutput::Both ? writeEnd : nothing;
    PROCESS_INFORMATION process = {};
    // Naming the application separately means Windows does not have to guess it from the command
    // line. That line is passed through data() because CreateProcessW may write to it.
    const BOOL started = CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, folder.empty() ? nullptr : folder.c_str(),
                                        &startup, &process);
    // Read before the CloseHandle calls, which could replace the error code.
    const DWORD startError = GetLastError();
    // While the parent holds a write end the pipe does not end, and the read loop below would wait
    // forever.
    CloseHandle(writeEnd);
    if (nothing != INVALID_HANDLE_VALUE) CloseHandle(nothing);
    if (!started) {
        CloseHandle(readEnd);
        error = program + ": cannot start it (error " + std::to_string(startError) + ")";
        return -1000;
    }
    CloseHandle(process.hThread);
    // The output is read before the wait. The other way round, a child that fills the pipe would
    // block on writing while the parent waits for it to exit.
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) output.append(buffer, got);
    CloseHandle(readEnd);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    // Codes above the int range come out negative: 0xC0000005 becomes -1073741819.
    return static_cast<int>(code);
}

#else

std::string findCommand(const std::string& command) {
    std::error_code error;
    // Directories often carry the execute bit, so a regular file is required as well. The
    // error_code overload reports failure as false instead of throwing.
    auto executable = [&](const fs::path& path) {
        return fs::is_regular_file(path, error) && access(path.c_str(), X_OK) == 0;
    };
    if (command.empty()) return {};
    if (command.find('/') != std::string::npos) return executable(command) ? command : std::string();
    const char* pathVariable = std::getenv("PATH");
    // Used only when PATH is unset. A PATH set to an empty string still gives one pass, with an
    // empty folder.
    const std::string path = pathVariable ? pathVariable : "/usr/local/bin:/usr/bin:/bin";
    for (size_t start = 0; start <= path.size();) {
        const size_t end = std::min(path.find(':', start), path.size());
        const std::string folder = path.substr(start, end - start);
        // An empty entry, as in "/usr/bin::/bin", means the current directory by POSIX convention.
        const fs::path candidate = fs::path(folder.empty() ? "." : folder) / command;
        if (executable(candidate)) return candidate.string();
        start = end + 1;
    }
    return {};
}

int runTool(const std::string& program, const std::vector<std::string>& arguments, std::string& output,
            std::string& error, ToolOutput keep, const std::string& workingDirectory) {
    output.clear();
    // argv needs writable char pointers, so the strings are copied here first. The pointers hold
    // as long as command is not changed afterwards.
    std::vector<std::string> command = {program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& part : command) argv.push_back(part.data());
    argv.push_back(nullptr);

    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        error = program + ": cannot make a pipe for its output: " + std::strerror(errno);
        return -1000;
    }
    // The child carries out these actions in the order added, so the pipe must be duplicated onto
    // 1 and 2 before its original ends are closed.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    if (keep == ToolOutput::Both) posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    else posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    if (!workingDirectory.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
    pid_t child = 0;
    // posix_spawn returns the error number itself, which is why strerror gets spawned and not
    // errno.
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // As long as this copy is open, read cannot report the end of the output.
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        error = program + ": cannot start it: " + std::strerror(spawned);
        return -1000;
    }
    char buffer[4096];
    for (;;) {
        // 0 means all writers have closed. A read interrupted by a signal is tried again; other
        // errors end the loop with what has arrived so far.
        const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
        if (got > 0) output.append(buffer, size_t(got));
        else if (got == 0 || errno != EINTR) break;
    }
    close(pipeEnds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    // A child killed by a signal gives 128 plus its number, as shells do: SIGKILL, 9, gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 1;
}

#endif

// Trailing blanks and carriage returns are cut but indentation stays. "a\r\n\n  b \n" becomes "a\n
// b", with no newline at either end.
std::string meaningfulLines(const std::string& output) {
    std::string lines;
    for (size_t start = 0; start < output.size();) {
        const size_t end = std::min(output.find('\n', start), output.size());
        std::string line = output.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        if (line.find_first_not_of(" \t") != std::string::npos) lines += (lines.empty() ? "" : "\n") + line;
    }
    return lines;
}

// A variable that is set decides alone: if its program cannot be found, the result is empty and
// PATH is not searched for command instead.
std::string findTool(const char* variable, const std::string& command, std::string& problem) {
    problem.clear();
    const char* named = std::getenv(variable);
    // A variable set to an empty string counts as not set.
    if (named != nullptr && *named != 0) {
        const std::string found = findCommand(named);
        if (found.empty()) problem = std::string(variable) + " names " + named + ", which is no program that can run";
        return found;
    }
    const std::string found = findCommand(command);
    if (found.empty()) problem = "there is no " + command + " on the PATH (nor does " + variable + " name one)";
    return found;
}

}  // namespace vyn::pack
