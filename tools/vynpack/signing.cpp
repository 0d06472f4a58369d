/*
 * Signs with an external osslsigncode process and hands out a file only after a second run of the
 * same tool has verified the signature. writeSignedPackage drives the whole path: it finds the
 * tool, packs into a private temporary folder, signs into a partial file beside the wanted output,
 * and renames that file into place at the end. signFile does the two tool runs and condenses their
 * captured output into a one-line reason through reasonIn. signingProblem stands apart, as a check
 * of the options that starts no program.
 */
#include "signing.h"

#include <filesystem>
#include <system_error>

#include "external_tool.h"
#include "native_path.h"
#include "pack.h"
#include "payload/file_io.h"
#include "project.h"
#include "run.h"

namespace vyn::pack {

namespace fs = std::filesystem;

namespace {

bool readText(const std::string& path, std::string& text) {
    std::vector<uint8_t> bytes;
    if (!payload::readWholeFile(payload::fromUtf8(path), bytes)) return false;
    text.assign(bytes.begin(), bytes.end());
    return true;
}

// The lines of a tool's output that say what went wrong, or its last lines when none does.
std::string reasonIn(const std::string& output) {
    std::vector<std::string> lines, telling;
    for (size_t start = 0; start < output.size();) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(start, end - start);
        // A last line without a newline ends at output.size(), so start becomes size + 1 and the
        // loop stops.
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        line = line.substr(first);
        lines.push_back(line);
        // Leaving out the first letter lets one search match both "error" and "Error".
        if (line.find("rror") != std::string::npos || line.find("failed") != std::string::npos ||
            line.find("Failed") != std::string::npos)
            telling.push_back(line);
    }
    const std::vector<std::string>& chosen = telling.empty() ? lines : telling;
    std::string reason;
    // At most the last six lines are kept: with 8 chosen lines, from is 2 and the lines at 2 to 7
    // are joined.
    const size_t from = chosen.size() > 6 ? chosen.size() - 6 : 0;
    for (size_t i = from; i < chosen.size(); ++i) reason += (reason.empty() ? "" : "; ") + chosen[i];
    return reason.empty() ? "no reason given" : reason;
}

// Where this system keeps the certificates of the roots it trusts, when it has such a file.
std::string systemRoots() {
#ifdef _WIN32
    return {};
#else
    std::error_code error;
    // The first path that is a regular file wins. The error_code overload does not throw for a
    // path that cannot be examined, so the search goes on to the next one.
    for (const char* path : {"/etc/ssl/certs/ca-certificates.crt", "/etc/pki/tls/certs/ca-bundle.crt", "/etc/ssl/cert.pem"})
        if (fs::is_regular_file(path, error)) return path;
    return {};
#endif
}

}  // namespace

std::string signingProblem(const SigningOptions& options) {
    // Options with all three fields empty end here too, so this check fits only when requested()
    // is true.
    if (options.certificate.empty()) return "--key and --password-file sign with a certificate: give --certificate too";
    if (options.key.empty()) return "--certificate needs the certificate's private key: give --key too";
    std::string text;
    if (!readText(options.certificate, text)) return "--certificate: cannot read " + options.certificate;
    if (text.find("-----BEGIN CERTIFICATE-----") == std::string::npos)
        return "--certificate: " + options.certificate +
               " is no PEM certificate file (convert one in DER form with: openssl x509 -inform der -in CERT.cer "
               "-out CERT.pem)";
    // From here text is just a buffer: the key and the password file must be readable, but their
    // contents are not examined.
    if (!readText(options.key, text)) return "--key: cannot read " + options.key;
    if (!options.passwordFile.empty() && !readText(options.passwordFile, text))
        return "--password-file: cannot read " + options.passwordFile;
    return {};
}

std::string findSigner(std::string& problem) {
    const std::string found = findTool("OSSLSIGNCODE", "osslsigncode", problem);
    if (found.empty())
        problem = "signing needs osslsigncode: " + problem +
                  "; install it (Debian, Ubuntu: apt install osslsigncode), or set OSSLSIGNCODE to the program";
    return found;
}

bool signFile(const std::string& signer, const SigningOptions& options, const std::string& description,
              const std::string& input, const std::string& output, const std::string& workFolder,
              std::string& error) {
    std::vector<std::string> arguments = {"sign", "-certs", options.certificate, "-key", options.key};
    // Only the password file's path goes into the arguments, not the password itself.
    if (!options.passwordFile.empty()) arguments.insert(arguments.end(), {"-readpass", options.passwordFile});
    arguments.insert(arguments.end(), {"-h", "sha256", "-n", description, "-in", input, "-out", output});
    std::string said;
    std::error_code ignored;
    const int signedCode = runTool(signer, arguments, said, error);
    // -1000 is kept apart from the tool's exit codes: error stays as runTool left it, and there is
    // no output to search for a reason.
    if (signedCode == -1000) return false;
    if (signedCode != 0) {
        fs::remove(nativePath(output), ignored);
        error = "osslsigncode could not sign " + description + ": " + reasonIn(said);
        return false;
    }

    // The roots to check against: the certificate file's own chain, and the ones this system trusts.
    std::string bundle, text;
    readText(options.certificate, bundle);
    const std::string roots = systemRoots();
    // The newline keeps the two files apart: without it, a certificate file that lacks a final
    // line end would run its last line into the first line of the system's roots.
    if (!roots.empty() && readText(roots, text)) bundle += "\n" + text;
    const std::string bundlePath = joinPath(workFolder, "signing-roots.pem");
    if (!payload::writeWholeFile(payload::fromUtf8(bundlePath), reinterpret_cast<const uint8_t*>(bundle.data()),
                                 bundle.size())) {
        fs::remove(nativePath(output), ignored);
        error = bundlePath + ": cannot write the certificates to check the signature with";
        return false;
    }
    // From here on a signed output exists, so a failed check has to delete it before returning.
    const int verified = runTool(signer, {"verify", "-CAfile", bundlePath, "-in", output}, said, error);
    if (verified != 0) {
        fs::remove(nativePath(output), ignored);
        if (verified != -1000)
            error = "the signature of " + description + " does not verify (" + reasonIn(said) +
                    "); the certificate file must hold the signing certificate and its chain up to a root, or up to "
                    "one this system trusts";
        return false;
    }
    return true;
}

bool writeSignedPackage(const Project& project, const std::string& runtimePath, const std::string& outputPath,
                        const SigningOptions& signing, std::vector<std::string>& notes, std::string& error) {
    std::string problem;
    const std::string signer = findSigner(problem);
    // Looking for the tool first makes a missing one fail before anything is packed or a folder is
    // made.
    if (signer.empty()) {
        error = problem;
        return false;
    }
    const std::string folder = makePrivateFolder();
    if (folder.empty()) {
        error = "cannot make a temporary folder to sign the package in";
        return false;
    }
    const std::string unsignedPath = joinPath(folder, "application.exe");
    // The partial file lies in the output's own folder because a rename cannot cross file systems,
    // as one from the temporary folder might. An existing output stays untouched until the signed
    // file is complete.
    const std::string partial = outputPath + ".vynpack-partial";
    const std::string title = payload::toUtf8(project.settings.applicationTitle);
    // The && keeps the order: signing starts only once the unsigned package is written, and error
    // holds the reason of the step that failed.
    bool ok = writePackage(project, runtimePath, unsignedPath, notes, error) &&
              signFile(signer, signing, title.empty() ? "the application" : title, unsignedPath, partial, folder, error);
    if (ok) {
        std::error_code renameError;
        fs::rename(nativePath(partial), nativePath(outputPath), renameError);
        if (renameError) {
            error = outputPath + ": cannot move the finished file into place: " + renameError.message();
            ok = false;
        }
    }
    // Success and failure both pass through this cleanup. After a successful rename the partial
    // file is gone and the removal does nothing.
    std::error_code ignored;
    fs::remove(nativePath(partial), ignored);
    removeFolder(folder);
    return ok;
}

}  // namespace vyn::pack
