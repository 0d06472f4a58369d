// vynpack: packs an application from a project file, and shows what a packaged file holds.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "inspect.h"
#include "pack.h"
#include "payload/file_io.h"
#include "payload/payload_reader.h"
#include "project.h"

namespace {

const char kUsage[] =
    "usage: vynpack <command> [options]\n"
    "\n"
    "commands:\n"
    "  build PROJECT.json --runtime RUNTIME.exe -o APP.exe\n"
    "      Append the project's payload to a copy of the runtime. Paths in the project file are\n"
    "      relative to the project file. Anything behind the runtime's image (an earlier\n"
    "      payload, a signature) is dropped. The keys icon, companyName, fileDescription,\n"
    "      fileVersion, productVersion, playerControl and lockingLibrary, and applicationTitle,\n"
    "      change the executable's resources. Sign the result after packing, never the runtime\n"
    "      before.\n"
    "  build PROJECT.json --companion -o FILE\n"
    "      Write a companion payload file (marker and record only), which a runtime without a\n"
    "      payload of its own finds as \"~~~~,~t3.exe\" in its current directory.\n"
    "  inspect FILE [--show-secrets]\n"
    "      Print the settings of a packaged or companion file as JSON with the project file's\n"
    "      keys. Blobs show as size and kind; variable values and the password only with\n"
    "      --show-secrets. For an executable, \"executable\" shows the resources a project can\n"
    "      set: icon sizes, title, version texts, the player control and the locking library.\n"
    "  format\n"
    "      Print the payload format constants this vynpack was built with, as JSON.\n"
    "\n"
    "options:\n"
    "  -h, --help     show this help\n"
    "\n"
    "Exit status: 0 on success, 1 when the work failed (the reason is printed), 2 on a usage\n"
    "error. A failed build leaves no output file behind.\n";

int usageError(const std::string& message) {
    std::fprintf(stderr, "vynpack: %s\n(run 'vynpack --help' for usage)\n", message.c_str());
    return 2;
}

int failure(const std::string& message) {
    std::fprintf(stderr, "vynpack: %s\n", message.c_str());
    return 1;
}

bool wantsHelp(const std::vector<std::string>& args) {
    for (const auto& a : args)
        if (a == "-h" || a == "--help") return true;
    return false;
}

int build(const std::vector<std::string>& args) {
    std::string project, runtime, output;
    bool companion = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--runtime" || a == "-o") {
            if (i + 1 >= args.size()) return usageError(a + " needs a value");
            (a == "-o" ? output : runtime) = args[++i];
        } else if (a == "--companion") {
            companion = true;
        } else if (!a.empty() && a[0] == '-') {
            return usageError("unknown option " + a);
        } else if (project.empty()) {
            project = a;
        } else {
            return usageError("unexpected argument " + a);
        }
    }
    if (project.empty()) return usageError("build needs a project file");
    if (output.empty()) return usageError("build needs -o OUTPUT");
    if (companion == !runtime.empty())
        return usageError("build needs exactly one of --runtime RUNTIME.exe and --companion");

    vyn::pack::Project loaded;
    std::string error;
    if (!vyn::pack::loadProject(project, loaded, error)) return failure(error);
    std::vector<std::string> notes;
    const bool written = vyn::pack::writePackage(loaded, runtime, output, notes, error);
    for (const std::string& note : notes) std::fprintf(stderr, "vynpack: note: %s\n", note.c_str());
    return written ? 0 : failure(error);
}

int inspect(const std::vector<std::string>& args) {
    std::string file;
    bool showSecrets = false;
    for (const auto& a : args) {
        if (a == "--show-secrets") showSecrets = true;
        else if (!a.empty() && a[0] == '-') return usageError("unknown option " + a);
        else if (file.empty()) file = a;
        else return usageError("unexpected argument " + a);
    }
    if (file.empty()) return usageError("inspect needs a file");
    std::vector<uint8_t> probe;
    if (!vyn::payload::readWholeFile(vyn::payload::fromUtf8(file), probe))
        return failure(file + ": cannot read the file");
    vyn::payload::ProjectSettings settings;
    if (!vyn::payload::readPayload(vyn::payload::fromUtf8(file), settings))
        return failure(file + ": holds no readable payload (no marker, or the record is cut or damaged)");
    nlohmann::ordered_json description = vyn::pack::describeSettings(settings, showSecrets);
    const nlohmann::ordered_json executable = vyn::pack::describeExecutable(probe);
    if (!executable.is_null()) description["executable"] = executable;
    std::printf("%s\n", description.dump(2).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usageError("no command given");
    const std::string command = args.front();
    args.erase(args.begin());
    if (command == "-h" || command == "--help" || command == "help" || wantsHelp(args)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == "build") return build(args);
    if (command == "inspect") return inspect(args);
    if (command == "format") {
        if (!args.empty()) return usageError("format takes no arguments");
        std::printf("%s\n", vyn::pack::describeFormat().dump(2).c_str());
        return 0;
    }
    return usageError("unknown command " + command);
}
