/*
 * Starts a Windows program, directly on Windows and through Wine elsewhere, waits for it to end
 * and returns its exit code, with helpers for the folders and file names around such a run. On
 * POSIX systems the launcher from findLauncher goes into runProgram, which puts it in front of the
 * program's command line. The child's handle or process id sits in runningChild, shared with the
 * interrupt handler, so runProgram serves one program at a time. Failures to start come back as
 * -1000 with a text in error, failures to find or make a folder as an empty string.
 */
#include "run.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <system_error>
#include <thread>

#include "external_tool.h"
#include "native_path.h"
#include "payload/text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace vyn::pack {

namespace fs = std::filesystem;

// Decided when vynpack is compiled: it names the processor vynpack was built for, which can differ
// from the system's own, as with a 32-bit build on 64-bit Windows.
std::string ownMachine() {
#if defined(__x86_64__) || defined(_M_X64)
    return kMachineX86_64;
#elif defined(__i386__) || defined(_M_IX86)
    return kMachineI686;
#elif defined(__aarch64__) || defined(_M_ARM64)
    return "aarch64";
#else
    return "unknown";
#endif
}

std::string ownFolder(const char* argv0) {
    std::error_code error;
#ifdef _WIN32
    // GetModuleFileNameW cuts off a path that does not fit and then returns the full buffer size,
    // so only a length below that size is a whole path.
    std::wstring buffer(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length > 0 && length < buffer.size()) return utf8Path(fs::path(buffer.substr(0, length)).parent_path());
#else
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (!error) return utf8Path(self.parent_path());
#endif
    if (argv0 == nullptr || *argv0 == 0) return {};
    // The fallback resolves argv0 against the current folder and does not search the PATH, so a
    // bare command name yields the current folder.
    const fs::path given = fs::absolute(nativePath(argv0), error);
    return error ? std::string() : utf8Path(given.parent_path());
}

// Only composes the path, as in tools/runtime/<machine>/vynrt.exe for the folder tools; whether
// the file exists is left to the caller.
std::string defaultRuntimePath(const std::string& vynpackFolder, const std::string& machine) {
    return utf8Path(nativePath(vynpackFolder) / "runtime" / nativePath(machine) / "vynrt.exe");
}

std::string makePrivateFolder() {
    std::error_code error;
    const fs::path temp = fs::temp_directory_path(error);
    if (error) return {};
    std::random_device seed;
    std::mt19937_64 random(seed() ^ (uint64_t(seed()) << 32) ^
                           uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "vynrun-";
        for (int i = 0; i < 12; ++i) name += digits[random() % 36];
        const fs::path folder = temp / name;
        // create_directory is false when the folder exists already: someone else's.
        if (fs::create_directory(folder, error)) {
#ifndef _WIN32
            fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
#endif
            return utf8Path(folder);
        }
        // A false result without an error means the name is taken, and the loop draws another. A
        // real error, such as a temp folder that cannot be written, would meet the next name too,
        // so it ends the search.
        if (error) return {};
    }
    return {};
}

bool removeFolder(const std::string& folder) {
    const fs::path path = nativePath(folder);
    std::error_code error;
    // Files of a program that has just ended can stay locked for a moment, so removal is tried up
    // to 50 times, 100 ms apart, about five seconds in all. A folder that is already gone counts
    // as removed at once.
    for (int attempt = 0; attempt < 50; ++attempt) {
        fs::remove_all(path, error);
        if (!fs::exists(path, error)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Only the last extension is dropped: work/sample.v2.json gives sample.v2.exe in folder. A project
// path without a file name gives application.exe.
std::string packagePathIn(const std::string& folder, const std::string& projectPath) {
    std::string stem = utf8Path(nativePath(projectPath).stem());
    if (stem.empty()) stem = "application";
    return utf8Path(nativePath(folder) / nativePath(stem + ".exe"));
}

void removeFile(const std::string& path) {
    std::error_code ignored;
    fs::remove(nativePath(path), ignored);
}

std::string playerTracePath(const std::string& bridgeTracePath) {
    const fs::path path = nativePath(bridgeTracePath);
    // The mark goes between stem and extension, so out/trace.log becomes out/trace.player.log. The
    // += operator appends plain text, where / would start a new path component.
    fs::path player = path.parent_path() / path.stem();
    player += ".player";
    player += path.extension();
    return utf8Path(player);
}

#ifdef _WIN32

// Windows starts the program itself, so the launcher stays empty and runProgram ignores it.
Launcher findLauncher() { return {}; }

std::string programPath(const std::string& hostPath) { return hostPath; }

namespace {

HANDLE runningChild = nullptr;

// Returning TRUE reports Ctrl+C as handled, which keeps vynpack alive to see the child end and
// finish its own work.
BOOL WINAPI endChildInstead(DWORD) {
    if (runningChild) TerminateProcess(runningChild, 0xC000013A);  // as an interrupted program ends
    return TRUE;
}

}  // namespace

int runProgram(const Launcher&, const std::string& program, const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment, std::string& error) {
    std::wstring commandLine = quoteArgument(payload::toWide(payload::fromUtf8(program)));
    for (const std::string& argument : arguments)
        commandLine += L" " + quoteArgument(payload::toWide(payload::fromUtf8(argument)));
    // The child inherits vynpack's environment, with the extra variables set in it.
    for (const auto& [name, value] : environment)
        SetEnvironmentVariableW(payload::toWide(payload::fromUtf8(name)).c_str(),
                                payload::toWide(payload::fromUtf8(value)).c_str());
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    const std::wstring application = payload::toWide(payload::fromUtf8(program));
    // The program is passed twice: as the application name, so that Windows need not pick it out
    // of the command line, and as the quoted first word there, which the child sees as its
    // argv[0]. CreateProcessW may write into the command line, hence the mutable buffer.
    if (!CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        error = program + ": cannot start the program (error " + std::to_string(GetLastError()) + ")";
        return -1000;
    }
    CloseHandle(process.hThread);
    // Set before the handler is installed and cleared after it is removed. The process handle
    // stays open until the exit code has been read.
    runningChild = process.hProcess;
    SetConsoleCtrlHandler(endChildInstead, TRUE);
    WaitForSingleObject(process.hProcess, INFINITE);
    SetConsoleCtrlHandler(endChildInstead, FALSE);
    runningChild = nullptr;
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

#else

namespace {

volatile pid_t runningChild = 0;

void endChildInstead(int signal) {
    // A process id of 0 would make kill signal vynpack's whole process group, so nothing is sent
    // while no child is recorded. kill is among the few calls allowed in a signal handler.
    if (runningChild > 0) kill(runningChild, signal);
}

}  // namespace

// A WINE variable that is set and not empty is decisive: if it names nothing that can run, the
// result is a problem and the PATH is not searched for wine.
Launcher findLauncher() {
    Launcher launcher;
    const char* wine = std::getenv("WINE");
    if (wine != nullptr && *wine != 0) {
        const std::string found = findCommand(wine);
        if (found.empty()) launcher.problem = std::string("WINE names ") + wine + ", which is no program that can run";
        else launcher.prefix = {found};
        return launcher;
    }
    const std::string found = findCommand("wine");
    if (found.empty())
        launcher.problem =
            "a Windows program needs Wine on this system, and there is no wine on the PATH; install Wine, or set "
            "WINE to its loader (for example /usr/lib/wine/wine64)";
    else launcher.prefix = {found};
    return launcher;
}

// Gives the path as the program sees it under Wine, whose drive Z: is by default the root of the
// host's file system: /tmp/a/../b.exe becomes Z:\tmp\b.exe.
std::string programPath(const std::string& hostPath) {
    std::error_code error;
    std::string path = fs::absolute(hostPath, error).lexically_normal().string();
    if (error) path = hostPath;
    for (char& c : path)
        if (c == '/') c = '\\';
    return "Z:" + path;
}

int runProgram(const Launcher& launcher, const std::string& program, const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment, std::string& error) {
    std::vector<std::string> command = launcher.prefix;
    command.push_back(program);
    command.insert(command.end(), arguments.begin(), arguments.end());
    // argv holds pointers into the strings of command, so command must be complete before this and
    // stay unchanged until the spawn; the same goes for envp and variables below.
    std::vector<char*> argv;
    for (std::string& part : command) argv.push_back(part.data());
    argv.push_back(nullptr);

    // The environment: vynpack's own, with the extra variables in place of any of the same name.
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        const std::string name = variable.substr(0, variable.find('='));
        if (environment.count(name) == 0) variables.push_back(variable);
    }
    for (const auto& [name, value] : environment) variables.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    // Signals that would end vynpack end the program instead; vynpack then cleans up.
    struct sigaction forward = {}, oldInterrupt = {}, oldTerminate = {}, oldHangUp = {};
    forward.sa_handler = endChildInstead;
    sigemptyset(&forward.sa_mask);
    // The previous actions are saved and put back on the way out, whether or not the program
    // started. The program does not inherit the handler, since starting a new image resets caught
    // signals to their defaults.
    sigaction(SIGINT, &forward, &oldInterrupt);
    sigaction(SIGTERM, &forward, &oldTerminate);
    sigaction(SIGHUP, &forward, &oldHangUp);

    pid_t child = 0;
    // posix_spawn does not search the PATH, so the first word of the command has to be a usable
    // path. It returns the error number itself instead of setting errno.
    const int spawned = posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), envp.data());
    int code = -1000;
    if (spawned != 0) {
        error = command.front() + ": cannot start it: " + std::strerror(spawned);
    } else {
        runningChild = child;
        int status = 0;
        // A forwarded signal interrupts waitpid with EINTR; waiting again is what lets vynpack
        // collect the child's status after passing the signal on.
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
        // Once the child has been collected the system may reuse its id, so a later signal must no
        // longer be sent to it.
        runningChild = 0;
        // Follows the shell's convention: a program that exits with 3 gives 3, one ended by
        // SIGTERM (15) gives 128 + 15 = 143. None of these can be mistaken for the -1000 of a
        // failed start.
        code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 1;
    }
    sigaction(SIGINT, &oldInterrupt, nullptr);
    sigaction(SIGTERM, &oldTerminate, nullptr);
    sigaction(SIGHUP, &oldHangUp, nullptr);
    return code;
}

#endif

}  // namespace vyn::pack
