// What `vynpack run` needs besides packing: where the default runtime is, a private folder for
// the package, and starting the package (through Wine where the host is not Windows) with its
// arguments and the trace files.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace vyn::pack {

// The machines a runtime is built for, by the names the download's folders have.
inline constexpr const char* kMachineI686 = "i686";
inline constexpr const char* kMachineX86_64 = "x86_64";

// The machine this vynpack was built for ("x86_64", "i686"; another name on other hosts).
std::string ownMachine();

// The folder vynpack's own executable lies in; empty when it cannot be found.
std::string ownFolder(const char* argv0);

// Where the download keeps the runtime of a machine: runtime/<machine>/vynrt.exe beside vynpack.
std::string defaultRuntimePath(const std::string& vynpackFolder, const std::string& machine);

// A new, empty folder of this process under the system's temporary folder; empty on failure.
std::string makePrivateFolder();
// Removes a folder and everything in it, trying again for a while when the system still holds a
// file (a program that has just ended); false when something is left.
bool removeFolder(const std::string& folder);

// The package's path in the folder: the project file's name with ".exe" ("app.json": app.exe).
std::string packagePathIn(const std::string& folder, const std::string& projectPath);

// Removes a file when it is there.
void removeFile(const std::string& path);

// The player trace's file beside the bridge trace's: "trace.txt" gives "trace.player.txt".
std::string playerTracePath(const std::string& bridgeTracePath);

// How to start a Windows program on this host.
struct Launcher {
    std::vector<std::string> prefix;  // the Wine loader on a host that is not Windows; nothing on Windows
    std::string problem;              // why nothing can start programs here; empty when all is well
};

// On Windows: nothing is needed. Elsewhere: the loader named by the WINE variable (a path, or a
// command looked up on the PATH), else the command wine on the PATH.
Launcher findLauncher();

// A path as the started program sees it: unchanged on Windows; through Wine an absolute path of
// the host becomes the same path on drive Z:, which Wine maps to the host's root.
std::string programPath(const std::string& hostPath);

// Starts the program with the arguments and the extra environment variables, waits for it to end
// and gives its exit code: on Windows the program's own 32-bit code (-1 stays -1); elsewhere the
// 8 bits Wine passes on (-1 arrives as 255), or 128 plus the signal that ended it. While it runs,
// an interrupt (Ctrl+C) or a request to end vynpack ends the program instead, so that vynpack
// still cleans up. -1000 with a reason when the program cannot be started.
int runProgram(const Launcher& launcher, const std::string& program, const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment, std::string& error);

}  // namespace vyn::pack
