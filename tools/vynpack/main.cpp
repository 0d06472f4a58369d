// vynpack: packs an application from a project file, and shows what a packaged file holds.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <cstring>
#include <string>
#include <vector>

#include "inspect.h"
#include "installer.h"
#include "msi_package.h"
#include "pack.h"
#include "payload/file_io.h"
#include "payload/payload_reader.h"
#include "project.h"
#include "run.h"
#include "signing.h"

namespace {

// Reads the command line, hands it to one of four commands and turns the outcome into an exit
// status. main takes off the command word and answers help requests before any command starts.
// Building and running share their first steps: options are read into one PackOptions, the project
// is loaded, then a runtime is chosen, so a usage error shows before any file is read and project
// problems show before a runtime is looked for. These helpers report failure by an empty or
// non-empty string or by false, and the command picks the status. Help and JSON go to standard
// output; errors and notes go to standard error.
const char kUsage[] =
    "usage: vynpack <command> [options]\n"
    "\n"
    "commands:\n"
    "  build PROJECT.json [--runtime RUNTIME.exe | --arch i686|x86_64] -o APP.exe\n"
    "      Append the project's payload to a copy of the runtime. Without --runtime, the runtime\n"
    "      of vynpack's own machine (or of the machine --arch names) is taken from\n"
    "      runtime/<machine>/vynrt.exe beside vynpack, where the download keeps both. Paths in\n"
    "      the project file are relative to the project file. Every problem of the project file\n"
    "      is reported in one run (unknown keys with the nearest known one, wrong types, missing\n"
    "      files, keys the chosen version lacks, no forms), and then nothing is written. Anything\n"
    "      behind the runtime's image (an earlier payload, a signature) is dropped. The keys icon,\n"
    "      companyName, fileDescription, fileVersion, productVersion, playerControl and\n"
    "      lockingLibrary, and applicationTitle, change the executable's resources. Sign the\n"
    "      result after packing, never the runtime before (or let vynpack sign it, below).\n"
    "  build PROJECT.json --msi [--runtime RUNTIME.exe | --arch i686|x86_64] -o APP.msi\n"
    "      Pack the application as above and wrap it in a Windows Installer package, built by\n"
    "      wixl from msitools (on Windows: a wixl.exe on the PATH, or WIXL naming it). The\n"
    "      product's name, manufacturer and version are applicationTitle, companyName and\n"
    "      productVersion, unless the project file's \"installer\" object says otherwise\n"
    "      (name, manufacturer, version, upgradeCode, perMachine, desktopShortcut). It installs\n"
    "      for the current user without administrator rights (perMachine: for all users), with\n"
    "      a Start menu shortcut (desktopShortcut: on the desktop too) and an entry among the\n"
    "      installed programs; a newer version replaces an older one, an older one is refused,\n"
    "      the same version built again replaces the installed build, and the same package\n"
    "      again repairs it. Without upgradeCode the upgrade code is made from the manufacturer\n"
    "      and the name, and vynpack says which it is.\n"
    "  build ... [--certificate CERT.pem --key KEY.pem [--password-file FILE]]\n"
    "      Sign what is built with osslsigncode (OSSLSIGNCODE names another): the application,\n"
    "      and with --msi the installer too. CERT.pem holds the certificate and its chain; the\n"
    "      signature must verify against it (or the roots this system trusts) before the file\n"
    "      is written.\n"
    "  build PROJECT.json --companion -o FILE\n"
    "      Write a companion payload file (marker and record only), which a runtime without a\n"
    "      payload of its own finds as \"~~~~,~t3.exe\" in its current directory.\n"
    "  run PROJECT.json [--runtime RUNTIME.exe | --arch i686|x86_64] [--trace FILE] [-- ARGS...]\n"
    "      Pack the project into a temporary file, start it with ARGS (on a system other than\n"
    "      Windows through Wine: the program that WINE names, else wine on the PATH), wait for it\n"
    "      to end, remove the file and exit with the application's exit code. Where exit codes\n"
    "      have 8 bits (through Wine) the code arrives modulo 256: -1, a failed start, is 255.\n"
    "      When vynpack itself fails (a project problem, no runtime, no Wine) it exits with 125.\n"
    "      --trace FILE writes the bridge trace to FILE: one JSON object per line for every\n"
    "      command of a movie (form, arguments, answer, milliseconds taken), every refusal and\n"
    "      every call into a movie; a secure variable's value never shows. The player trace of\n"
    "      the stand-in player control goes beside it (trace.txt: trace.player.txt); it records\n"
    "      what the player received as it was, secure variables' answers included: it is meant\n"
    "      for tests with the stand-in, not for packages of real secrets.\n"
    "  inspect FILE [--show-secrets]\n"
    "      Print the settings of a packaged or companion file as JSON with the project file's\n"
    "      keys. Blobs show as size and kind; variable values and the password only with\n"
    "      --show-secrets. For an executable, \"executable\" shows the resources a project can\n"
    "      set: icon sizes, title, version texts, the player control and the locking library.\n"
    "      For an installer package (read with msiinfo from msitools), what it will install:\n"
    "      product, version, codes, scope, files, shortcuts, registry values, upgrade rules.\n"
    "  format\n"
    "      Print the payload format constants this vynpack was built with, as JSON.\n"
    "\n"
    "options:\n"
    "  -h, --help     show this help\n"
    "\n"
    "Exit status: 0 on success, 1 when the work failed (the reason is printed), 2 on a usage\n"
    "error; run exits as described above. A failed build leaves no output file behind.\n";

// vynpack run's own failures, told apart from the application's exit codes 1 and 2.
constexpr int kRunFailed = 125;

// Hands the code back so that a caller can print and leave in one return statement. run passes
// kRunFailed instead of the default 2, because 2 could also be the application's own exit code.
int usageError(const std::string& message, int code = 2) {
    std::fprintf(stderr, "vynpack: %s\n(run 'vynpack --help' for usage)\n", message.c_str());
    return code;
}

// Prints the message, each of its lines as one of vynpack's.
int failure(const std::string& message, int code = 1) {
    // The condition is <= so that an empty message still prints one line. With "a\nb" (size 3) the
    // first round prints "a" and moves start to 2, the second prints "b" and moves it to 4, which
    // ends the loop.
    for (size_t start = 0; start <= message.size();) {
        // Without a further newline find gives npos, which min cuts down to the end of the
        // message.
        const size_t end = std::min(message.find('\n', start), message.size());
        std::fprintf(stderr, "vynpack: %s\n", message.substr(start, end - start).c_str());
        start = end + 1;
    }
    return code;
}

// Scans the arguments of whichever command was given, before that command reads them. In "run
// p.json -- --help" the scan stops at "--", so the application gets --help and vynpack's own help
// stays away.
bool wantsHelp(const std::vector<std::string>& args) {
    for (const auto& a : args) {
        if (a == "--") return false;  // the application's arguments
        if (a == "-h" || a == "--help") return true;
    }
    return false;
}

// The options that build and run share.
struct PackOptions {
    // The first argument that is neither an option nor the value of one; a second such argument is
    // an error.
    std::string project;
    std::string runtime;
    // Names one of the two known machines, or is empty for vynpack's own. It cannot be combined
    // with runtime, which would already settle the machine.
    std::string machine;
    // Set by build alone, which insists on it; run packs into a temporary folder and leaves this
    // empty.
    std::string output;
    std::string trace;
    bool companion = false;
    bool msi = false;
    // Filled from build's options; under run the signing options are refused as unknown.
    vyn::pack::SigningOptions signing;
    std::vector<std::string> applicationArguments;  // after "--", for run
};

// Reads the options; an empty result is fine, otherwise it is the usage error to report.
std::string readOptions(const std::vector<std::string>& args, bool forRun, PackOptions& options) {
    // Goes by index because an option with a value also consumes the argument after it.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (forRun && a == "--") {
            // Starts one past the "--" itself; when "--" comes last, the range is empty and the
            // application gets no arguments. Under build "--" has no such meaning and ends up as
            // an unknown option.
            options.applicationArguments.assign(args.begin() + i + 1, args.end());
            break;
        }
        const bool signingOption = !forRun && (a == "--certificate" || a == "--key" || a == "--password-file");
        // An option that belongs to the other command is left out here, so it falls through to the
        // unknown option message below: --trace under build, -o under run.
        const bool takesValue =
            a == "--runtime" || a == "--arch" || (!forRun && a == "-o") || (forRun && a == "--trace") || signingOption;
        if (takesValue) {
            // Checked before the index moves on, which keeps the read of the value within the
            // arguments.
            if (i + 1 >= args.size()) return a + " needs a value";
            // A reference to the field the option fills, so one assignment serves them all. The
            // last branch needs no test: of the options that take a value, --trace is the one left
            // over.
            std::string& target = a == "--runtime"       ? options.runtime
                                  : a == "--arch"        ? options.machine
                                  : a == "-o"            ? options.output
                                  : a == "--certificate" ? options.signing.certificate
                                  : a == "--key"         ? options.signing.key
                                  : a == "--password-file" ? options.signing.passwordFile
                                                         : options.trace;
            // The value is taken as it is, even when it begins with a dash. An option given twice
            // keeps the later value.
            target = args[++i];
        } else if (!forRun && a == "--companion") {
            options.companion = true;
        } else if (!forRun && a == "--msi") {
            options.msi = true;
        } else if (!a.empty() && a[0] == '-') {
            // A lone "-" lands here too, so it cannot stand for a file.
            return "unknown option " + a;
        } else if (options.project.empty()) {
            options.project = a;
        } else {
            return "unexpected argument " + a + (forRun ? " (the application's arguments follow --)" : "");
        }
    }
    // The checks from here on wait until all arguments are read, so the order of the options on
    // the command line makes no difference. The first rule broken is the one reported.
    if (options.project.empty()) return std::string(forRun ? "run" : "build") + " needs a project file";
    if (!options.machine.empty() && options.machine != vyn::pack::kMachineI686 &&
        options.machine != vyn::pack::kMachineX86_64)
        return "--arch is i686 or x86_64, not " + options.machine;
    if (!options.machine.empty() && !options.runtime.empty()) return "give --runtime or --arch, not both";
    if (options.companion && (!options.runtime.empty() || !options.machine.empty()))
        return "a companion file has no runtime: --companion excludes --runtime and --arch";
    if (options.companion && options.msi) return "an installer carries an executable: --msi excludes --companion";
    if (options.companion && options.signing.requested())
        return "a companion file cannot be signed: --companion excludes --certificate";
    return {};
}

// The runtime to pack: the one given, or the one of the machine in the download's layout beside
// vynpack. Empty, with the reason in error, when there is none.
std::string chooseRuntime(const PackOptions& options, const char* argv0, std::string& error) {
    // A runtime given by hand is returned without a look at it; whether it can be read shows when
    // the package is written.
    if (!options.runtime.empty()) return options.runtime;
    const std::string machine = options.machine.empty() ? vyn::pack::ownMachine() : options.machine;
    const std::string folder = vyn::pack::ownFolder(argv0);
    if (folder.empty()) {
        error =
            "no --runtime given, and vynpack cannot tell where it lies to look beside it; give --runtime "
            "RUNTIME.exe";
        return {};
    }
    const std::string path = vyn::pack::defaultRuntimePath(folder, machine);
    // Only whether the read succeeds matters; the bytes are dropped. Reading here lets the message
    // name the machine, the path and the option to give.
    std::vector<uint8_t> probe;
    if (!vyn::payload::readWholeFile(vyn::payload::fromUtf8(path), probe)) {
        // The hint at --arch is added only when the machine was vynpack's own choice; a user who
        // gave --arch already knows of it.
        error = "no --runtime given, and there is no runtime for " + machine + " at " + path +
                " (where the download keeps it beside vynpack); give --runtime RUNTIME.exe" +
                (options.machine.empty() ? ", or --arch i686|x86_64 for the other machine" : "");
        return {};
    }
    return path;
}

// Loads the project, printing every problem; false when there was any.
bool loadReporting(const std::string& path, vyn::pack::Project& project) {
    std::vector<std::string> problems;
    if (vyn::pack::loadProject(path, project, problems)) return true;
    // Three problems give three lines and then a fourth with the count; a single problem stands
    // alone.
    for (const std::string& problem : problems) std::fprintf(stderr, "vynpack: %s\n", problem.c_str());
    if (problems.size() > 1)
        std::fprintf(stderr, "vynpack: %zu problems in %s; nothing was written\n", problems.size(), path.c_str());
    return false;
}

// Gives 2 for a usage error and 1 when the work failed. The cheap checks come first, so the
// writers are reached only with complete options, a loaded project and, except for a companion
// file, a runtime.
int build(const std::vector<std::string>& args, const char* argv0) {
    PackOptions options;
    const std::string wrong = readOptions(args, false, options);
    if (!wrong.empty()) return usageError(wrong);
    // Checked here and not in readOptions, which also serves run, where no output is named.
    if (options.output.empty()) return usageError("build needs -o OUTPUT");

    if (options.signing.requested()) {
        const std::string problem = vyn::pack::signingProblem(options.signing);
        // A certificate or key left out is a mistake on the command line and gives 2; any other
        // signing problem gives 1. Either way it shows before the project is loaded.
        if (!problem.empty())
            return options.signing.certificate.empty() || options.signing.key.empty() ? usageError(problem)
                                                                                      : failure(problem);
    }

    vyn::pack::Project loaded;
    if (!loadReporting(options.project, loaded)) return 1;
    std::string error, runtime;
    // For a companion file the runtime stays empty, and it goes to writePackage that way.
    if (!options.companion) {
        runtime = chooseRuntime(options, argv0, error);
        if (runtime.empty()) return failure(error);
    }
    std::vector<std::string> notes;
    // Exactly one writer runs. The installer is tested first because writeInstaller takes the
    // signing options itself, so --msi with a certificate must not reach writeSignedPackage. A
    // companion file takes the last branch, since readOptions refuses it together with --msi or
    // signing.
    const bool written =
        options.msi ? vyn::pack::writeInstaller(loaded, options.project, runtime, options.output, options.signing, notes,
                                                error)
        : options.signing.requested()
            ? vyn::pack::writeSignedPackage(loaded, runtime, options.output, options.signing, notes, error)
            : vyn::pack::writePackage(loaded, runtime, options.output, notes, error);
    // Printed before the result is looked at, so notes gathered ahead of a failure show too, above
    // the error.
    for (const std::string& note : notes) std::fprintf(stderr, "vynpack: note: %s\n", note.c_str());
    return written ? 0 : failure(error);
}

// Returns the application's exit code, or kRunFailed when vynpack itself could not get that far.
int run(const std::vector<std::string>& args, const char* argv0) {
    PackOptions options;
    const std::string wrong = readOptions(args, true, options);
    if (!wrong.empty()) return usageError(wrong, kRunFailed);

    vyn::pack::Project loaded;
    if (!loadReporting(options.project, loaded)) return kRunFailed;
    std::string error;
    const std::string runtime = chooseRuntime(options, argv0, error);
    if (runtime.empty()) return failure(error, kRunFailed);
    // Looked up before the temporary folder is made, so a missing launcher can return at once with
    // nothing to clean up.
    const vyn::pack::Launcher launcher = vyn::pack::findLauncher();
    if (!launcher.problem.empty()) return failure(launcher.problem, kRunFailed);

    // From here on the folder exists, so no path returns before removeFolder at the end; failures
    // are printed and carried in code instead.
    const std::string folder = vyn::pack::makePrivateFolder();
    if (folder.empty()) return failure("cannot make a temporary folder for the package", kRunFailed);
    const std::string package = vyn::pack::packagePathIn(folder, options.project);

    std::vector<std::string> notes;
    // Starts as the failure code, so a package that could not be written needs no further
    // assignment.
    int code = kRunFailed;
    if (!vyn::pack::writePackage(loaded, runtime, package, notes, error)) {
        failure(error);
    } else {
        std::map<std::string, std::string> environment;
        if (!options.trace.empty()) {
            // Fresh files, so that the traces show this run alone.
            const std::string playerTrace = vyn::pack::playerTracePath(options.trace);
            vyn::pack::removeFile(options.trace);
            vyn::pack::removeFile(playerTrace);
            // Both traces are switched on together, by --trace alone; without it neither variable
            // is put in the map.
            environment["VYN_BRIDGE_TRACE"] = vyn::pack::programPath(options.trace);
            environment["VYN_PLAYER_TRACE"] = vyn::pack::programPath(playerTrace);
        }
#ifndef _WIN32
        // Wine's own debug messages would bury the application's output.
        if (std::getenv("WINEDEBUG") == nullptr) environment["WINEDEBUG"] = "-all";
#endif
        code = vyn::pack::runProgram(launcher, package, options.applicationArguments, environment, error);
        // -1000 is taken as the launch itself failing, with the reason in error, and becomes 125.
        // Other values pass through unchanged: an application that ends with 2 makes run end with
        // 2.
        if (code == -1000) {
            failure(error);
            code = kRunFailed;
        }
    }
    // Notes wait until the application has ended, so they do not mix with what it prints.
    for (const std::string& note : notes) std::fprintf(stderr, "vynpack: note: %s\n", note.c_str());
    // A folder that cannot be removed is only worth a note; the application's exit code still
    // stands.
    if (!vyn::pack::removeFolder(folder)) std::fprintf(stderr, "vynpack: note: could not remove %s\n", folder.c_str());
    return code;
}

// Tells an installer package from a packaged or companion file by its content, not by its
// extension, and prints one JSON object for either.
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
    // Read once for three uses: to show that the file can be read, to tell its kind, and to
    // describe the executable's resources. readPayload is given the path and not these bytes.
    std::vector<uint8_t> probe;
    if (!vyn::payload::readWholeFile(vyn::payload::fromUtf8(file), probe))
        return failure(file + ": cannot read the file");
    // An installer package goes this way and returns before any payload is looked for.
    // --show-secrets changes nothing here, as it is not passed on.
    if (vyn::pack::isCompoundFile(probe)) {
        std::string problem, error;
        const std::string msiinfo = vyn::pack::findMsiinfo(problem);
        if (msiinfo.empty()) return failure(problem);
        const nlohmann::ordered_json description =
            vyn::pack::describeInstaller(vyn::pack::MsiPackage(msiinfo, file), error);
        // A null description is the sign of failure, with the reason in error.
        if (description.is_null()) return failure(error);
        std::printf("%s\n", description.dump(2).c_str());
        return 0;
    }
    vyn::payload::ProjectSettings settings;
    if (!vyn::payload::readPayload(vyn::payload::fromUtf8(file), settings))
        return failure(file + ": holds no readable payload (no marker, or the record is cut or damaged)");
    nlohmann::ordered_json description = vyn::pack::describeSettings(settings, showSecrets);
    const nlohmann::ordered_json executable = vyn::pack::describeExecutable(probe);
    // When there is nothing to describe as an executable, the key is left out rather than printed
    // as null.
    if (!executable.is_null()) description["executable"] = executable;
    std::printf("%s\n", description.dump(2).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Must come before front(), which is undefined on an empty vector.
    if (args.empty()) return usageError("no command given");
    // A copy, not a reference: the erase on the next line moves the remaining arguments down, and
    // a reference would then no longer name the command.
    const std::string command = args.front();
    args.erase(args.begin());
    // Help wins over everything else on the line: "vynpack nonsense --help" prints the usage text
    // and gives 0, and so does "run --help", without a project file.
    if (command == "-h" || command == "--help" || command == "help" || wantsHelp(args)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // The program's own path goes along so that chooseRuntime can look for a runtime beside
    // vynpack.
    if (command == "build") return build(args, argv[0]);
    if (command == "run") return run(args, argv[0]);
    if (command == "inspect") return inspect(args);
    if (command == "format") {
        if (!args.empty()) return usageError("format takes no arguments");
        std::printf("%s\n", vyn::pack::describeFormat().dump(2).c_str());
        return 0;
    }
    return usageError("unknown command " + command);
}
