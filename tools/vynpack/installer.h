// The Windows Installer package (MSI) of a packaged application: what the project file's
// "installer" object says, the package's plan (names, version, codes, layout), the WiX source it
// is written in, and building it with wixl from msitools.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "icon_group.h"
#include "signing.h"

namespace vyn::pack {

struct Project;

// The project file's "installer" object. What it leaves out comes from the rest of the project:
// the name from applicationTitle, the manufacturer from companyName, the version from
// productVersion, the upgrade code from the manufacturer and the name.
struct InstallerSettings {
    std::optional<std::u16string> name;
    std::optional<std::u16string> manufacturer;
    std::optional<std::string> version;      // checked: "1.2.3" or "1.2.3.4" within MSI's limits
    std::optional<std::string> upgradeCode;  // checked: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
    bool perMachine = false;
    bool desktopShortcut = false;
};

// The keys of the "installer" object, for messages and the nearest-key hint.
extern const std::vector<std::string> kInstallerKeys;

// Why the text cannot be the name of the product or its manufacturer, which become the names of
// the installed folders, the program file and the shortcuts; empty when it can.
std::string installerNameProblem(const std::u16string& name);

// Why the text cannot be stored in the package's tables (Windows-1252, no control characters);
// empty when it can.
std::string installerTextProblem(const std::u16string& text);

// Reads a version as an installer states it: three or four numbers, the first two at most 255,
// the others at most 65535 (only the first three count when versions are compared). The text
// without leading zeros goes to normalized; false with the reason otherwise.
bool parseInstallerVersion(const std::string& text, std::string& normalized, std::string& why);

// Everything the package needs, resolved from the project and checked.
struct InstallerPlan {
    std::u16string name;
    std::u16string manufacturer;
    std::u16string description;  // fileDescription, when the project has one
    std::string version;
    std::string upgradeCode;
    bool upgradeCodeMade = false;  // made from the manufacturer and the name
    bool perMachine = false;
    bool desktopShortcut = false;
    bool x64 = true;  // the runtime's machine: x86-64, else x86
    bool icon = false;  // the package carries the application's icon
};

// Resolves the plan from the project (projectName names the file in messages). Every problem is
// reported, each with the file and the key to change; notes are what the user should know (a
// made upgrade code, a fourth version number that upgrades ignore).
bool planInstaller(const Project& project, const std::string& projectName, InstallerPlan& plan,
                   std::vector<std::string>& problems, std::vector<std::string>& notes);

// The upgrade code made from a manufacturer and a product name: the same for the same names in
// any case, on every build.
std::string madeUpgradeCode(const std::u16string& manufacturer, const std::u16string& name);

// The WiX source of the package, for wixl. The application and the icon are read from the
// files named, relative to wixl's working folder (the wixl of Debian 12 cannot find a file by
// an absolute path).
std::string installerSource(const InstallerPlan& plan, const std::string& executablePath, const std::string& iconPath);

// An .ico file of the images.
std::vector<uint8_t> iconFileBytes(const std::vector<pe::IconImage>& images);

// Packs the project's application with the runtime, wraps it in an installer package with wixl
// and writes that to outputPath, signed when signing names a certificate (the application
// inside with it too). Problems of the project come one per line in error. The output appears
// only when everything worked; on failure no file is left at outputPath (an earlier one stays).
bool writeInstaller(const Project& project, const std::string& projectName, const std::string& runtimePath,
                    const std::string& outputPath, const SigningOptions& signing, std::vector<std::string>& notes,
                    std::string& error);

}  // namespace vyn::pack
