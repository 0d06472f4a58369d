/*
 * Builds a Windows Installer package from a project. planInstaller settles names, version and
 * upgrade code, gathering problems instead of stopping at the first. writeInstaller then packs the
 * application into a private folder, reads it back for its machine and icon, has installerSource
 * write the WiX source, runs wixl on it and compares the tables of the result with the plan. The
 * plan's x64 and icon are filled in only by writeInstaller, and must be before the source is made,
 * since component GUIDs depend on x64. Codes made from names stay equal between builds, which is
 * what lets one package replace another.
 */
#include "installer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <system_error>

#include "external_tool.h"
#include "guid.h"
#include "msi_package.h"
#include "native_path.h"
#include "pack.h"
#include "payload/file_io.h"
#include "pe_file.h"
#include "project.h"
#include "resources/resource_ids.h"
#include "run.h"
#include "version_block.h"

namespace vyn::pack {

namespace fs = std::filesystem;

// The keys of a project's installer object. planInstaller uses the setting behind each of them, so
// a new key needs handling there as well.
const std::vector<std::string> kInstallerKeys = {"name",        "manufacturer", "version", "upgradeCode",
                                                 "perMachine", "desktopShortcut"};

namespace {

// The names this project's GUIDs are made in: upgrade codes and component codes.
constexpr Guid kGuidNamespace = {0x50, 0x7F, 0x2C, 0xA7, 0xB7, 0x93, 0x43, 0xBC,
                                 0xB6, 0x4C, 0xB2, 0x20, 0x03, 0xD0, 0x55, 0x43};

// The longest name of the product or its manufacturer: each is a folder of the installed path,
// and the product's also names the program file, so that the whole path stays well inside the
// 260 characters Windows programs can count on.
constexpr size_t kMaxNameLength = 64;

// The characters of Windows-1252 above ASCII's printable ones that are not Latin-1 (0x80-0x9F).
constexpr char16_t kWindows1252Extra[] = u"€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ";

// Works on single UTF-16 units. The halves of a surrogate pair match neither the ranges nor the
// table, so characters beyond U+FFFF are refused.
bool inWindows1252(char16_t c) {
    if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF)) return true;
    return std::char_traits<char16_t>::find(kWindows1252Extra, std::char_traits<char16_t>::length(kWindows1252Extra),
                                            c) != nullptr;
}

std::string codePoint(char16_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", unsigned(c));
    return text;
}

// A control character would be invisible or break the message's line, so it is given by number: a
// tab reads U+0009.
std::string quotedCharacter(char16_t c) {
    if (c < 0x20 || c == 0x7F) return codePoint(c);
    return "'" + payload::toUtf8(std::u16string(1, c)) + "'";
}

// Lowers just the letters of Windows-1252, without the locale, so that a made upgrade code does
// not depend on the machine that builds. U+00D7 is the multiplication sign, and adding 0x20 would
// turn it into the division sign. The four listed letters do not lie 0x20 from their small forms.
char16_t lowerCase(char16_t c) {
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return char16_t(c + 0x20);
    switch (c) {
    case u'Š': return u'š';
    case u'Œ': return u'œ';
    case u'Ž': return u'ž';
    case u'Ÿ': return u'ÿ';
    default: return c;
    }
}

std::string lowerUtf8(const std::u16string& text) {
    std::u16string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), lowerCase);
    return payload::toUtf8(lower);
}

// Text for the WiX source: escaped for XML, and every "$" as a variable that gives "$", because
// wixl expands "$(...)" everywhere and has no escape that survives it.
std::string wix(const std::string& text) {
    // Going byte by byte is fine for UTF-8, whose multi-byte sequences contain no ASCII bytes.
    // "A&B $5" becomes "A&amp;B $(var.VynDollar)5". Apply it once per text: a second pass would
    // escape the ampersands again.
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        case '$': out += "$(var.VynDollar)"; break;
        default: out += c;
        }
    }
    return out;
}

std::string wix(const std::u16string& text) { return wix(payload::toUtf8(text)); }

// The first three numbers of a version: what upgrades compare.
std::string comparedPart(const std::string& version) {
    size_t dots = 0;
    for (size_t i = 0; i < version.size(); ++i)
        if (version[i] == '.' && ++dots == 3) return version.substr(0, i);
    return version;
}

// Makes a component's code from everything that decides where it is installed. Windows Installer
// takes equal codes for the same component, so scope and machine are part of the name: a per-user
// and a per-machine package must not share one. The line breaks keep neighbouring parts from
// running together. Changing the wording here changes the codes of every component.
std::string componentGuid(const InstallerPlan& plan, const std::string& role) {
    return guidText(nameGuid(kGuidNamespace, "component\n" + plan.upgradeCode + "\n" +
                                                 (plan.perMachine ? "perMachine" : "perUser") + "\n" +
                                                 (plan.x64 ? "x64" : "x86") + "\n" + role));
}

// Checks what wixl wrote against what the source asked for: wixl ignores what it does not know
// with no more than a warning, and versions of it differ.
std::vector<std::string> differences(const MsiPackage& package, const InstallerPlan& plan, std::string& error) {
    // An empty result means the package matches. If a table cannot be read, the reader's error is
    // returned as the one difference, so that the caller needs to look in one place only.
    std::vector<std::string> found;
    std::map<std::string, std::string> properties;
    MsiTable upgrades, sequence, components, actions;
    if (!readProperties(package, properties, error) || !package.table("Upgrade", upgrades, error) ||
        !package.table("InstallExecuteSequence", sequence, error) || !package.table("Component", components, error) ||
        !package.table("CustomAction", actions, error))
        return {error};
    const std::pair<const char*, std::string> expected[] = {
        {"ProductName", payload::toUtf8(plan.name)},
        {"Manufacturer", payload::toUtf8(plan.manufacturer)},
        {"ProductVersion", plan.version},
        {"UpgradeCode", plan.upgradeCode},
        {"ALLUSERS", plan.perMachine ? "1" : ""},
    };
    // operator[] gives an empty text for a property the package lacks. That is wanted for
    // ALLUSERS, which a per-user package must not set, and makes a missing name or version show up
    // as a difference.
    for (const auto& [name, value] : expected)
        if (properties[name] != value) found.push_back(std::string("property ") + name + " is \"" + properties[name] + "\"");

    // Newer versions are detected only (and refused by a launch condition), all others removed.
    bool detectsNewer = false, removesOthers = false;
    for (const auto& row : upgrades.rows) {
        // The mask 0x302 covers detect-only (2), inclusive minimum (0x100) and inclusive maximum
        // (0x200). The detecting row must have just the first, the removing row just the second;
        // other bits are ignored.
        const long attributes = std::strtol(upgrades.at(row, "Attributes").c_str(), nullptr, 10);
        if (upgrades.at(row, "UpgradeCode") != plan.upgradeCode) continue;
        if (upgrades.at(row, "VersionMin") == comparedPart(plan.version) && upgrades.at(row, "VersionMax").empty() &&
            (attributes & 0x302) == 2)
            detectsNewer = true;
        if (upgrades.at(row, "VersionMin") == "0.0.0" && upgrades.at(row, "VersionMax").empty() &&
            (attributes & 0x302) == 0x100)
            removesOthers = true;
    }
    // The count matters as well: a third row, even one with another upgrade code, could make the
    // package remove something the source does not name.
    if (!detectsNewer || !removesOthers || upgrades.rows.size() != 2) found.push_back("the Upgrade table is not as written");

    // Gives -1 for an action that is not in the table. The comparisons below are chained from a
    // value that must be at least 0, so a missing action on either side fails them.
    auto position = [&](const std::string& action) {
        const auto rows = sequence.where("Action", action);
        return rows.empty() ? -1L : std::strtol(sequence.at(rows.front(), "Sequence").c_str(), nullptr, 10);
    };
    const long validate = position("InstallValidate"), remove = position("RemoveExistingProducts"),
               initialize = position("InstallInitialize"), repair = position("VynRepair"),
               costing = position("CostInitialize");
    // The source puts the removal at 1410, between the standard places of InstallValidate (1400)
    // and InstallInitialize (1500). This confirms that the numbers came through in that relation.
    if (!(validate >= 0 && validate < remove && remove < initialize))
        found.push_back("older versions are not removed between InstallValidate and InstallInitialize");
    if (!(repair >= 0 && repair < costing)) found.push_back("the repair of an installed version is not before costing");
    // Type 51 sets a property from a formatted text, which is all that the source's two custom
    // actions do. Anything else would mean that wixl read them differently.
    for (const auto& row : actions.rows)
        if (actions.at(row, "Type") != "51")
            found.push_back("custom action " + actions.at(row, "Action") + " has type " + actions.at(row, "Type"));
    for (const auto& row : components.rows) {
        // Bit 0x100 marks a 64-bit component. Both directions are checked, because a wrong mark
        // would send files or registry values to the other view of the system.
        const long attributes = std::strtol(components.at(row, "Attributes").c_str(), nullptr, 10);
        if (((attributes & 0x100) != 0) != plan.x64)
            found.push_back("component " + components.at(row, "Component") + " is not marked " +
                            (plan.x64 ? "64-bit" : "32-bit"));
    }
    return found;
}

// The problem is set into the middle of the sentence, so it must read as a clause, without a
// capital or a final stop.
std::string wixlMissing(const std::string& problem) {
    return "an installer (--msi) is built by wixl from msitools, and " + problem +
           ". On Linux install it (Debian, Ubuntu: apt install wixl msitools). On Windows put wixl.exe and msiinfo.exe "
           "of a Windows build of msitools (MSYS2's msitools package) on the PATH or name them in WIXL and MSIINFO, "
           "or build the installer on Linux";
}

}  // namespace

// An empty result means the text can be used. Control characters are tested first to get their own
// message, since inWindows1252 would refuse them too.
std::string installerTextProblem(const std::u16string& text) {
    for (char16_t c : text) {
        if (c < 0x20 || c == 0x7F) return "it holds a control character (" + codePoint(c) + ")";
        if (!inWindows1252(c))
            return quotedCharacter(c) + " (" + codePoint(c) +
                   ") is not in Windows-1252, the code page the installer's tables are written in";
    }
    return {};
}

// Returns the first reason against the name, or an empty text. The order counts: front() and
// back() below need a name that is not empty, and after the text check each character is one
// UTF-16 unit, so size() counts characters.
std::string installerNameProblem(const std::u16string& name) {
    if (name.empty()) return "it is empty";
    const std::string text = installerTextProblem(name);
    if (!text.empty()) return text;
    for (char16_t c : name)
        if (std::u16string_view(u"\\/:*?\"<>|").find(c) != std::u16string_view::npos)
            return quotedCharacter(c) + " cannot be in a file or folder name";
    if (name.size() > kMaxNameLength) return "it is longer than " + std::to_string(kMaxNameLength) + " characters";
    if (name.front() == u' ' || name.back() == u' ' || name.back() == u'.')
        return "a file or folder name cannot begin with a space nor end with a space or a dot";
    // Windows keeps these for devices, with any extension.
    std::u16string stem = name.substr(0, name.find(u'.'));
    while (!stem.empty() && stem.back() == u' ') stem.pop_back();
    // Compares the part before the first dot, without trailing spaces and in small letters, so
    // "Aux .v2" is caught as "aux".
    std::transform(stem.begin(), stem.end(), stem.begin(), lowerCase);
    static const std::u16string reserved[] = {u"con", u"prn", u"aux", u"nul"};
    bool device = std::find(std::begin(reserved), std::end(reserved), stem) != std::end(reserved);
    // Adds the numbered devices: "COM1" and "lpt9.txt" are refused, while "com10" has five
    // characters and passes.
    if (stem.size() == 4 && (stem.compare(0, 3, u"com") == 0 || stem.compare(0, 3, u"lpt") == 0) && stem[3] >= u'0' &&
        stem[3] <= u'9')
        device = true;
    if (device) return "Windows keeps the name " + payload::toUtf8(name) + " for a device";
    return {};
}

// Sets normalized only on success and why only on failure.
bool parseInstallerVersion(const std::string& text, std::string& normalized, std::string& why) {
    std::vector<unsigned long> numbers;
    size_t start = 0;
    for (;;) {
        // With no dot left, find gives npos and min turns it into the end of the text, so the last
        // part is cut like the others. A trailing dot leaves an empty part, which is refused next.
        const size_t end = std::min(text.find('.', start), text.size());
        const std::string part = text.substr(start, end - start);
        // Digits only and at most five of them, so stoul can neither throw nor overflow. The real
        // limits are tested below.
        if (part.empty() || part.size() > 5 || part.find_first_not_of("0123456789") != std::string::npos) {
            why = "expected three or four numbers separated by dots, such as \"1.2.3\"";
            return false;
        }
        numbers.push_back(std::stoul(part));
        if (end == text.size()) break;
        start = end + 1;
    }
    if (numbers.size() < 3 || numbers.size() > 4) {
        why = "expected three or four numbers separated by dots, such as \"1.2.3\"";
        return false;
    }
    // "1.256.0" fails on its second number, while "1.2.300" passes, because the third may go up to
    // 65535.
    const unsigned long limits[] = {255, 255, 65535, 65535};
    static const char* names[] = {"first", "second", "third", "fourth"};
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (numbers[i] > limits[i]) {
            why = text + ": the " + names[i] + " number of an installer's version is at most " +
                  std::to_string(limits[i]) + " (Windows Installer's own limit)";
            return false;
        }
    }
    // Rebuilding from the numbers drops leading zeros: "01.2.003" becomes "1.2.3". Versions are
    // later compared as text, so they need this one spelling.
    normalized.clear();
    for (size_t i = 0; i < numbers.size(); ++i) normalized += (i ? "." : "") + std::to_string(numbers[i]);
    return true;
}

// Capitals make no difference: "ACME" and "Acme" lead to the same code. The prefix, the line
// breaks and the order of the names must stay as they are, or new packages would no longer find
// the versions installed with an earlier code.
std::string madeUpgradeCode(const std::u16string& manufacturer, const std::u16string& name) {
    return guidText(nameGuid(kGuidNamespace, "upgrade\n" + lowerUtf8(manufacturer) + "\n" + lowerUtf8(name)));
}

// Assigns plan only when it succeeds, so a failed call leaves the caller's plan as it was.
// Problems are added to the list under the key the user has to change.
bool planInstaller(const Project& project, const std::string& projectName, InstallerPlan& plan,
                   std::vector<std::string>& problems, std::vector<std::string>& notes) {
    const InstallerSettings& s = project.installer;
    // The list may already hold problems from the caller, so success is judged by whether it grew
    // and not by whether it is empty.
    const size_t before = problems.size();
    auto fail = [&](const std::string& key, const std::string& message) {
        problems.push_back(projectName + ": " + key + ": " + message);
    };
    InstallerPlan p;

    // The names: the installer object's were checked when the project was read.
    auto name = [&](const std::optional<std::u16string>& own, const std::u16string& fallback, const char* ownKey,
                    const char* fallbackKey, const char* what, std::u16string& out) {
        // The installer object's own name wins and is taken as it is. A fallback was written for
        // another purpose, such as a window title, so it still has to pass the rules for folder
        // names.
        if (own) {
            out = *own;
            return;
        }
        if (fallback.empty()) {
            fail(ownKey, std::string("an installer needs the ") + what + ": set " + fallbackKey + " or " + ownKey);
            return;
        }
        const std::string why = installerNameProblem(fallback);
        if (!why.empty())
            fail(fallbackKey, std::string("cannot be the installer's ") + what + ": " + why + " (set " + ownKey +
                                  " to a name for the installer)");
        out = fallback;
    };
    name(s.name, project.settings.applicationTitle, "installer.name", "applicationTitle", "product name", p.name);
    name(s.manufacturer, project.resources.companyName.value_or(u""), "installer.manufacturer", "companyName",
         "manufacturer", p.manufacturer);

    if (s.version) {
        p.version = *s.version;
    } else if (project.resources.productVersion) {
        const pe::VersionNumber& v = *project.resources.productVersion;
        std::string why;
        // A program's version may go beyond what an installer allows, for example a first number
        // above 255, so it has to pass the same parser as a version given for the installer.
        if (!parseInstallerVersion(pe::versionText(v), p.version, why))
            fail("productVersion", "cannot be the installer's version: " + why + " (set installer.version)");
    } else {
        fail("installer.version", "an installer needs a version: set productVersion or installer.version");
    }
    if (!p.version.empty() && comparedPart(p.version) != p.version && p.version.substr(p.version.rfind('.')) != ".0")
        notes.push_back("the installer's version is " + p.version +
                        ": Windows Installer compares only the first three numbers, so a package that differs from "
                        "this one only in the fourth replaces it in place, newer or older");

    if (project.resources.fileDescription && !project.resources.fileDescription->empty()) {
        const std::string why = installerTextProblem(*project.resources.fileDescription);
        if (!why.empty()) fail("fileDescription", "cannot be the installer's description: " + why);
        p.description = *project.resources.fileDescription;
    }
    p.perMachine = s.perMachine;
    p.desktopShortcut = s.desktopShortcut;
    // Stops before the upgrade code, which would otherwise be made from names that are missing or
    // refused.
    if (problems.size() != before) return false;

    if (s.upgradeCode) {
        p.upgradeCode = *s.upgradeCode;
    } else {
        p.upgradeCode = madeUpgradeCode(p.manufacturer, p.name);
        p.upgradeCodeMade = true;
        notes.push_back("the installer object has no upgradeCode, so the package's upgrade code " + p.upgradeCode +
                        " was made from the manufacturer and the product name; it is the same on every build, and a "
                        "later version finds and replaces this one by it. To keep it when either name changes, put "
                        "\"upgradeCode\": \"" + p.upgradeCode + "\" into the installer object of " + projectName);
    }
    plan = p;
    return true;
}

// Rebuilds an .ico file from the separate images: a 6-byte header, one 16-byte entry per image,
// then the image data in the same order. Bytes not set here, such as the entry's reserved one,
// stay zero.
std::vector<uint8_t> iconFileBytes(const std::vector<pe::IconImage>& images) {
    std::vector<uint8_t> out(6 + 16 * images.size(), 0);
    pe::put16(&out[2], 1);  // an icon, not a cursor
    pe::put16(&out[4], uint16_t(images.size()));
    for (size_t i = 0; i < images.size(); ++i) {
        const pe::IconImage& image = images[i];
        // Taken afresh for each image, because the insert at the end of the loop may move the
        // buffer.
        uint8_t* entry = &out[6 + 16 * i];
        // The field is one byte wide, and the format writes 256 as 0.
        entry[0] = uint8_t(image.width >= 256 ? 0 : image.width);
        entry[1] = uint8_t(image.height >= 256 ? 0 : image.height);
        entry[2] = image.colorCount;
        pe::put16(entry + 4, image.planes);
        pe::put16(entry + 6, image.bitCount);
        pe::put32(entry + 8, uint32_t(image.bytes.size()));
        // The image's offset is the file's size before its bytes are added. With two images of
        // which the first has 1000 bytes, the offsets are 38 and 1038.
        pe::put32(entry + 12, uint32_t(out.size()));
        out.insert(out.end(), image.bytes.begin(), image.bytes.end());
    }
    return out;
}

// Writes the whole WiX source as text and touches no file. The plan must be complete, x64 and icon
// included. Texts from the plan and both paths go through wix() here, so they have to arrive
// unescaped; the paths are written as given, which lets the caller use names relative to wixl's
// working folder.
std::string installerSource(const InstallerPlan& p, const std::string& executablePath, const std::string& iconPath) {
    const std::string name = wix(p.name), root = p.perMachine ? "HKLM" : "HKCU";
    const std::string win64 = p.x64 ? " Win64=\"yes\"" : "";
    const std::string version = wix(p.version), upgradeCode = wix(p.upgradeCode);
    // Every component's key path lies here, so that per-user shortcuts and folders have the key
    // path in the user's registry that Windows Installer wants of them; removing the product
    // removes the values and, once empty, the key.
    const std::string key = "Software\\[Manufacturer]\\[ProductName]";
    // By default the value is the number 1 and serves only to exist. Each component needs a value
    // name of its own, or removing one would take away another's key path.
    auto keyPath = [&](const std::string& value, const std::string& type = "integer", const std::string& data = "1") {
        return "<RegistryValue Root=\"" + root + "\" Key=\"" + key + "\" Name=\"" + value + "\" Type=\"" + type +
               "\" Value=\"" + data + "\" KeyPath=\"yes\"/>";
    };
    // The id also serves as the role in componentGuid, so renaming a component gives it a new
    // code.
    auto component = [&](const std::string& id, const std::string& body, const std::string& indent) {
        return indent + "<Component Id=\"" + id + "\" Guid=\"" + componentGuid(p, id) + "\"" + win64 + ">\n" + body +
               indent + "</Component>\n";
    };
    // Puts the shortcut in a component of its own under the given folder. The target
    // [#VynApplicationExe] becomes the full path of the installed file with that id, so it has to
    // match the File element below.
    auto shortcut = [&](const std::string& id, const std::string& folder) {
        const std::string in = "          ";
        std::string body = in + "<Shortcut Id=\"" + id + "\" Name=\"" + name + "\" Target=\"[#VynApplicationExe]\"" +
                           " WorkingDirectory=\"INSTALLDIR\"";
        if (p.icon) body += " Icon=\"VynApplicationIcon.ico\" IconIndex=\"0\"";
        if (!p.description.empty()) body += " Description=\"" + wix(p.description) + "\"";
        // Drops the "Vyn" of the id: VynDesktopShortcut gets the registry value DesktopShortcut.
        body += "/>\n" + in + keyPath(id.substr(3)) + "\n";
        return "      <Directory Id=\"" + folder + "\">\n" + component(id, body, "        ") + "      </Directory>\n";
    };

    std::string x;
    x += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    // Has to come before the first text from wix(), which refers to this variable for every dollar
    // sign.
    x += "<?define VynDollar = \"$\" ?>\n";
    x += "<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">\n";
    // The "*" asks for a new product code on each build, so Windows Installer sees each package as
    // a product of its own and the fixed upgrade code ties them together. Code page 1252 is the
    // reason for the character checks on names and description.
    x += "  <Product Id=\"*\" Name=\"" + name + "\" Manufacturer=\"" + wix(p.manufacturer) + "\" Version=\"" + version +
         "\" Language=\"1033\" Codepage=\"1252\" UpgradeCode=\"" + upgradeCode + "\">\n";
    // Windows Installer 2.0, the oldest that installs 64-bit packages: the package uses nothing newer.
    x += "    <Package InstallerVersion=\"200\" Compressed=\"yes\" InstallScope=\"" +
         std::string(p.perMachine ? "perMachine" : "perUser") + "\" Description=\"" + name + "\" Comments=\"" + name +
         " " + version + "\"/>\n";
    x += "    <MediaTemplate EmbedCab=\"yes\"/>\n";
    // A newer version installed already is only detected, and refused below; every other
    // version (older, or the same one built again) is removed before this one is installed.
    x += "    <Upgrade Id=\"" + upgradeCode + "\">\n";
    x += "      <UpgradeVersion Minimum=\"" + wix(comparedPart(p.version)) +
         "\" IncludeMinimum=\"no\" OnlyDetect=\"yes\" Property=\"VYN_NEWER_VERSION_FOUND\"/>\n";
    // Has no maximum, so it matches newer versions too. The launch condition below ends the
    // installation before the removal could reach one.
    x += "      <UpgradeVersion Minimum=\"0.0.0\" IncludeMinimum=\"yes\" Property=\"VYN_REPLACED_VERSIONS\"/>\n";
    x += "    </Upgrade>\n";
    x += "    <Condition Message=\"A newer version of [ProductName] is already installed, so this older one was not "
         "installed. Uninstall the newer version first to go back to this one.\">NOT VYN_NEWER_VERSION_FOUND</Condition>\n";
    if (!p.perMachine)
        x += "    <Condition Message=\"[ProductName] installs for the current user only; this package cannot install "
             "it for all users (ALLUSERS).\">NOT ALLUSERS</Condition>\n";
    // The same package again repairs what is installed (files, shortcuts, registry values) instead
    // of doing nothing; the installed folder is shown among the installed programs.
    x += "    <CustomAction Id=\"VynRepair\" Property=\"REINSTALL\" Value=\"ALL\" Impersonate=\"yes\"/>\n";
    // Runs at 1010, after the standard CostFinalize at 1000, because INSTALLDIR has its final path
    // only then.
    x += "    <CustomAction Id=\"VynInstallLocation\" Property=\"ARPINSTALLLOCATION\" Value=\"[INSTALLDIR]\" "
         "Impersonate=\"yes\"/>\n";
    // Limits the repair to running an installed package again with no other request: not on a
    // first install, not when removing, not when the caller asked for a repair of its own, and not
    // when a newer package is removing this one.
    const std::string repairWhen = "Installed AND NOT REMOVE AND NOT REINSTALL AND NOT UPGRADINGPRODUCTCODE";
    x += "    <InstallExecuteSequence>\n";
    // 790 lies just before the standard CostInitialize at 800. REINSTALL has to be set by then,
    // because costing decides what is done with each component; differences() checks this place.
    x += "      <Custom Action=\"VynRepair\" Sequence=\"790\">" + repairWhen + "</Custom>\n";
    x += "      <Custom Action=\"VynInstallLocation\" Sequence=\"1010\">NOT REMOVE</Custom>\n";
    x += "      <RemoveExistingProducts Sequence=\"1410\"/>\n";
    x += "    </InstallExecuteSequence>\n";
    x += "    <InstallUISequence>\n";
    // Repeated here because an installation with a user interface does its costing in this
    // sequence first.
    x += "      <Custom Action=\"VynRepair\" Sequence=\"790\">" + repairWhen + "</Custom>\n";
    x += "    </InstallUISequence>\n";
    if (p.icon) {
        x += "    <Icon Id=\"VynApplicationIcon.ico\" SourceFile=\"" + wix(iconPath) + "\"/>\n";
        x += "    <Property Id=\"ARPPRODUCTICON\" Value=\"VynApplicationIcon.ico\"/>\n";
    }
    // The package has a single feature, so there is nothing to choose in a change dialog; this
    // turns that option off in the list of programs.
    x += "    <Property Id=\"ARPNOMODIFY\" Value=\"1\"/>\n";
    if (!p.description.empty()) x += "    <Property Id=\"ARPCOMMENTS\" Value=\"" + wix(p.description) + "\"/>\n";

    // Per user: %LOCALAPPDATA%\Programs\Manufacturer\Product; per machine: Program Files of the
    // runtime's machine. Every folder the package makes is removed with it, when it is empty.
    std::string application = "              <File Id=\"VynApplicationExe\" Name=\"" + name + ".exe\" Source=\"" +
                              wix(executablePath) + "\"" + (p.perMachine ? " KeyPath=\"yes\"" : "") + "/>\n";
    // Per machine the program file is the key path and the registry value an ordinary one; per
    // user it is the other way round. A component can have just one, so the two conditions must
    // stay opposite.
    application += "              " +
                   (p.perMachine ? "<RegistryValue Root=\"" + root + "\" Key=\"" + key +
                                       "\" Name=\"InstallFolder\" Type=\"string\" Value=\"[INSTALLDIR]\"/>"
                                 : keyPath("InstallFolder", "string", "[INSTALLDIR]")) +
                   "\n";
    // Names no folder, so it applies to the one its component lies in, here INSTALLDIR.
    application += "              <RemoveFolder Id=\"VynRemoveInstallFolder\" On=\"uninstall\"/>\n";
    const std::string manufacturerBody = "            " + keyPath("ManufacturerFolder") +
                                         "\n            <RemoveFolder Id=\"VynRemoveManufacturerFolder\" On=\"uninstall\"/>\n";
    std::string folders;
    folders += "          <Directory Id=\"VynManufacturerFolder\" Name=\"" + wix(p.manufacturer) + "\">\n";
    // This component belongs to the manufacturer's folder and not to the product's. The folder
    // then goes only when no other product of the same manufacturer is left in it.
    folders += component("VynManufacturerFolder", manufacturerBody, "            ");
    folders += "            <Directory Id=\"INSTALLDIR\" Name=\"" + name + "\">\n";
    folders += component("VynApplication", application, "              ");
    folders += "            </Directory>\n";
    folders += "          </Directory>\n";

    x += "    <Directory Id=\"TARGETDIR\" Name=\"SourceDir\">\n";
    if (p.perMachine) {
        // The folder has to agree with the Win64 mark on the components: 64-bit ones go to the
        // 64-bit Program Files.
        x += std::string("      <Directory Id=\"") + (p.x64 ? "ProgramFiles64Folder" : "ProgramFilesFolder") + "\">\n";
        x += folders;
        x += "      </Directory>\n";
    } else {
        // Per user the Programs folder may not exist yet, so it gets a component that creates and
        // removes it like the others. Per machine, Program Files is always there.
        const std::string programsBody = "          " + keyPath("ProgramsFolder") +
                                         "\n          <RemoveFolder Id=\"VynRemoveProgramsFolder\" On=\"uninstall\"/>\n";
        x += "      <Directory Id=\"LocalAppDataFolder\">\n";
        x += "        <Directory Id=\"VynProgramsFolder\" Name=\"Programs\">\n";
        x += component("VynProgramsFolder", programsBody, "          ");
        // One level deeper than per machine.
        std::string indented;
        // Relies on folders ending in a line break. Without it, find would return npos on the last
        // line, and end + 1 would wrap to 0 and start again.
        for (size_t start = 0; start < folders.size();) {
            const size_t end = folders.find('\n', start);
            indented += "  " + folders.substr(start, end - start + 1);
            start = end + 1;
        }
        x += indented;
        x += "        </Directory>\n";
        x += "      </Directory>\n";
    }
    x += shortcut("VynStartMenuShortcut", "ProgramMenuFolder");
    if (p.desktopShortcut) x += shortcut("VynDesktopShortcut", "DesktopFolder");
    x += "    </Directory>\n";

    x += "    <Feature Id=\"VynApplication\" Title=\"" + name + "\" Level=\"1\">\n";
    // Has to name exactly the components written above, as a component is installed through its
    // feature. A per-machine package without a desktop shortcut has three, a per-user one with it
    // five.
    std::vector<std::string> components = {"VynManufacturerFolder", "VynApplication", "VynStartMenuShortcut"};
    if (!p.perMachine) components.push_back("VynProgramsFolder");
    if (p.desktopShortcut) components.push_back("VynDesktopShortcut");
    for (const std::string& id : components) x += "      <ComponentRef Id=\"" + id + "\"/>\n";
    x += "    </Feature>\n";
    x += "  </Product>\n";
    x += "</Wix>\n";
    return x;
}

// Runs the whole build. On failure it returns false with the reason in error; notes may have been
// added by then in either case.
bool writeInstaller(const Project& project, const std::string& projectName, const std::string& runtimePath,
                    const std::string& outputPath, const SigningOptions& signing, std::vector<std::string>& notes,
                    std::string& error) {
    InstallerPlan plan;
    std::vector<std::string> problems;
    if (!planInstaller(project, projectName, plan, problems, notes)) {
        error = joinProblems(problems);
        return false;
    }
    std::string problem;
    // The tools are looked for before any file is made, so a missing one is reported at once and
    // leaves nothing to clear up.
    const std::string wixl = findTool("WIXL", "wixl", problem);
    if (wixl.empty()) {
        error = wixlMissing(problem);
        return false;
    }
    std::string signer;
    if (signing.requested()) {
        signer = findSigner(problem);
        if (signer.empty()) {
            error = problem;
            return false;
        }
    }
    // From here on each return goes through finish, which removes this folder with everything
    // built in it.
    const std::string folder = makePrivateFolder();
    if (folder.empty()) {
        error = "cannot make a temporary folder to build the installer in";
        return false;
    }
    // Lies next to the output, and so normally on the same file system, where the final rename
    // needs no copying.
    const std::string partial = outputPath + ".vynpack-partial";
    std::error_code ignored;
    auto finish = [&](bool ok) {
        // Also runs after success, when the rename has already taken the partial file away; there
        // is then nothing to remove, and the error code is ignored.
        fs::remove(nativePath(partial), ignored);
        removeFolder(folder);
        return ok;
    };

    // The application as the installer carries it.
    const std::string executable = joinPath(folder, "application.exe");
    if (!writePackage(project, runtimePath, executable, notes, error)) return finish(false);
    payload::Bytes bytes;
    pe::PeFile image;
    std::string why;
    // Reads the packaged file and not the runtime, because the icon and machine have to be those
    // of the program that gets installed.
    if (!payload::readWholeFile(payload::fromUtf8(executable), bytes) || !pe::PeFile::parse(bytes, image, why)) {
        error = executable + ": the packaged application does not read back";
        return finish(false);
    }
    if (image.machine() != pe::kMachineAmd64 && image.machine() != pe::kMachineI386) {
        error = runtimePath + ": an installer can carry an x86-64 or x86 runtime, not " + pe::machineName(image.machine());
        return finish(false);
    }
    // Decides the folder, the component marks and codes, and wixl's architecture, so it must be
    // set before installerSource is called.
    plan.x64 = image.machine() == pe::kMachineAmd64;
    pe::ResourceTree tree;
    std::vector<pe::IconImage> icon;
    // An application without readable resources or without an icon is no error; the installer is
    // then made without one and a note says so.
    plan.icon = image.readResources(tree, why) && pe::readIconGroup(tree, VYN_ICON_APPLICATION, icon) && !icon.empty();
    const std::string iconPath = joinPath(folder, "application.ico");
    if (plan.icon) {
        const payload::Bytes iconFile = iconFileBytes(icon);
        if (!payload::writeWholeFile(payload::fromUtf8(iconPath), iconFile.data(), iconFile.size())) {
            error = iconPath + ": cannot write the application's icon";
            return finish(false);
        }
    } else {
        notes.push_back("the application carries no icon of its own, so its shortcuts show the program's first icon and "
                        "the list of installed programs none");
    }
    std::string executableName = "application.exe";
    if (signing.requested()) {
        // The signed copy gets a different file name and the source refers to that one. The user
        // sees neither, since the File element names the installed program after the product.
        executableName = "application-signed.exe";
        if (!signFile(signer, signing, payload::toUtf8(plan.name), executable, joinPath(folder, executableName), folder,
                      error))
            return finish(false);
    }

    // Plain names without a folder, matching the working folder that wixl is given below.
    const std::string source = installerSource(plan, executableName, "application.ico");
    const std::string sourcePath = joinPath(folder, "installer.wxs");
    if (!payload::writeWholeFile(payload::fromUtf8(sourcePath), reinterpret_cast<const uint8_t*>(source.data()),
                                 source.size())) {
        error = sourcePath + ": cannot write the installer's source";
        return finish(false);
    }
    // wixl finds the files by names relative to its working folder.
    std::string said;
    const std::string built = joinPath(folder, "installer.msi");
    const int code = runTool(wixl, {"-a", plan.x64 ? "x64" : "x86", "-o", "installer.msi", "installer.wxs"}, said, error,
                             ToolOutput::Both, folder);
    // This code returns without setting a message here, leaving the error that was passed to
    // runTool. Other codes are wixl's own result and are handled below.
    if (code == -1000) return finish(false);
    said = meaningfulLines(said);
    // An exit code of 0 is not enough; the package must also exist.
    if (code != 0 || !fs::exists(nativePath(built), ignored)) {
        error = "wixl could not build the installer (exit code " + std::to_string(code) + ")" +
                (said.empty() ? std::string() : ":\n" + said);
        return finish(false);
    }
    // wixl can succeed and still warn, so each line it printed is passed on as a separate note.
    for (size_t start = 0; start < said.size();) {
        const size_t end = std::min(said.find('\n', start), said.size());
        notes.push_back("wixl: " + said.substr(start, end - start));
        start = end + 1;
    }

    const std::string msiinfo = findMsiinfo(problem);
    if (msiinfo.empty()) {
        // Without msiinfo the package is kept unchecked and a note says so; with it, a difference
        // ends the build.
        notes.push_back("what wixl wrote was not checked: " + problem);
    } else {
        // If a table cannot be read, the reason is in the returned list as well as in error, so
        // overwriting error below does not lose it.
        const std::vector<std::string> wrong = differences(MsiPackage(msiinfo, built), plan, error);
        if (!wrong.empty()) {
            error = "the package wixl wrote is not what its source asks for, so it was not kept: ";
            for (size_t i = 0; i < wrong.size(); ++i) error += (i ? "; " : "") + wrong[i];
            return finish(false);
        }
    }

    std::string finished = built;
    if (signing.requested()) {
        finished = joinPath(folder, "installer-signed.msi");
        // Signing comes after the check and as the last change to the package, because altering a
        // signed file would invalidate its signature.
        if (!signFile(signer, signing, payload::toUtf8(plan.name), built, finished, folder, error)) return finish(false);
    }
    // Beside the output first, so that the output appears whole or not at all.
    std::error_code copyError;
    // A copy, because the temporary folder may be on another file system, where a rename would
    // fail. A partial file left from an earlier run is overwritten.
    fs::copy_file(nativePath(finished), nativePath(partial), fs::copy_options::overwrite_existing, copyError);
    if (copyError) {
        error = outputPath + ": cannot write the installer: " + copyError.message();
        return finish(false);
    }
    std::error_code renameError;
    // Replaces an earlier installer in one step; until here the output path itself has not been
    // written to, so a failure leaves the old file in place.
    fs::rename(nativePath(partial), nativePath(outputPath), renameError);
    if (renameError) {
        error = outputPath + ": cannot move the finished installer into place: " + renameError.message();
        return finish(false);
    }
    return finish(true);
}

}  // namespace vyn::pack
