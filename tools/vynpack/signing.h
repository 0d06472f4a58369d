// Signing what vynpack writes (a packaged application, an installer package) with osslsigncode,
// and checking the signature before the file is handed out.
#pragma once

#include <string>
#include <vector>

namespace vyn::pack {

struct Project;

struct SigningOptions {
    std::string certificate;   // PEM: the signing certificate, then its chain
    std::string key;           // its private key (PEM or DER)
    std::string passwordFile;  // a file holding the key's password, when it has one

    bool requested() const { return !certificate.empty() || !key.empty() || !passwordFile.empty(); }
};

// Why the options cannot sign (a certificate without a key, a file that cannot be read, a
// certificate that is not PEM); empty when they can.
std::string signingProblem(const SigningOptions& options);

// osslsigncode: the program OSSLSIGNCODE names, else osslsigncode on the PATH. Empty with the
// reason in problem when there is none.
std::string findSigner(std::string& problem);

// Signs input into output (a Windows image or an installer package) and checks the signature:
// it must verify against the certificates of the certificate file and the roots this system
// trusts. workFolder is a private folder for the check's files. False with the reason (and no
// output) otherwise.
bool signFile(const std::string& signer, const SigningOptions& options, const std::string& description,
              const std::string& input, const std::string& output, const std::string& workFolder,
              std::string& error);

// Packs the project into a package at outputPath, as writePackage does, and signs it.
bool writeSignedPackage(const Project& project, const std::string& runtimePath, const std::string& outputPath,
                        const SigningOptions& signing, std::vector<std::string>& notes, std::string& error);

}  // namespace vyn::pack
