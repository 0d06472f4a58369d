/*
 * Gets every fact by running msiinfo as a child program and parsing the text it prints.
 * MsiPackage::run is the one way to that program; table, summary and streams split its output into
 * rows, pairs and names. The first table request also fetches the list of table names, kept for
 * later requests, so that an absent table can be told from a failed read. describeInstaller reads
 * all its tables before it builds anything, then joins them in memory: files through components to
 * folders, and shortcuts to files. The first read that fails ends it with null and the reason in
 * error.
 */
#include "msi_package.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "external_tool.h"

namespace vyn::pack {

using nlohmann::ordered_json;

namespace {

// A final newline adds no empty line, but empty lines within the text are kept, because table()
// finds the header lines by position. "a\r\n\nb" gives "a", "" and "b".
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Empty fields are kept, the last one too, since MsiTable::at pairs a field with its column by
// index: "a\t\tb" gives three fields, and an empty line gives one empty field.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    for (size_t start = 0;;) {
        const size_t end = line.find('\t', start);
        fields.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return fields;
}

// The long form of a name in a Directory or File table ("SHORT~1|Long name", "target:source").
std::string longName(const std::string& name) {
    // The part before the colon is the target; without a colon, find gives npos and substr takes
    // the whole text. "APP~1|My App:SRC~1|Source" becomes "My App".
    std::string target = name.substr(0, name.find(':'));
    const size_t bar = target.find('|');
    return bar == std::string::npos ? target : target.substr(bar + 1);
}

// Folders as paths from the system folder they start in: "[LocalAppDataFolder]\Programs\...".
class Folders {
public:
    // Holds a reference to the table, which must outlive this object.
    explicit Folders(const MsiTable& directories) : table_(directories) {}

    // Climbs the parents by recursion and appends names on the way back. A folder "VYN~1|Vyn"
    // under "Programs" under LocalAppDataFolder, whose own parent is the root, gives
    // "[LocalAppDataFolder]\Programs\Vyn".
    std::string path(const std::string& id, int depth = 0) const {
        const auto rows = table_.where("Directory", id);
        // Parents that form a circle would recurse without end; beyond 64 levels the climb stops
        // with the bracketed id, as it does for an id that has no row.
        if (rows.empty() || depth > 64) return "[" + id + "]";
        const std::string parent = table_.at(rows.front(), "Directory_Parent");
        if (parent.empty()) return "[" + id + "]";  // the root, TARGETDIR
        const auto parentRows = table_.where("Directory", parent);
        if (parentRows.empty() || table_.at(parentRows.front(), "Directory_Parent").empty())
            return "[" + id + "]";  // a system folder: it lies where the system says
        const std::string name = longName(table_.at(rows.front(), "DefaultDir"));
        const std::string base = path(parent, depth + 1);
        // The name "." means the parent folder itself and so adds no step to the path.
        return name.empty() || name == "." ? base : base + "\\" + name;
    }

private:
    const MsiTable& table_;
};

// Text that is empty or does not start with a number reads as 0, so an empty Attributes field
// means no flags.
long long number(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

const char* registryRoot(const std::string& root) {
    if (root == "-1") return "HKMU";  // the user's or the machine's, by the installation's scope
    if (root == "0") return "HKCR";
    if (root == "1") return "HKCU";
    if (root == "2") return "HKLM";
    if (root == "3") return "HKU";
    return "?";
}

}  // namespace

// The size is tested first so that the comparison does not read past the end of a short file.
bool isCompoundFile(const std::vector<uint8_t>& bytes) {
    static const uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    return bytes.size() >= 8 && std::equal(signature, signature + 8, bytes.begin());
}

std::string findMsiinfo(std::string& problem) {
    const std::string found = findTool("MSIINFO", "msiinfo", problem);
    if (found.empty())
        problem = "reading an installer package needs msiinfo from msitools: " + problem +
                  "; install it (Debian, Ubuntu: apt install msitools), or set MSIINFO to the program";
    return found;
}

// A row may have fewer fields than the table has columns; the missing ones read as empty, just as
// an unknown column does. Callers cannot tell these cases from a value that is really empty.
std::string MsiTable::at(const std::vector<std::string>& row, const std::string& column) const {
    const auto found = std::find(columns.begin(), columns.end(), column);
    const size_t index = size_t(found - columns.begin());
    return found == columns.end() || index >= row.size() ? std::string() : row[index];
}

// Scans the whole table and copies the matching rows. Searching for an empty value also matches
// rows that lack the column, because at() returns empty for both.
std::vector<std::vector<std::string>> MsiTable::where(const std::string& column, const std::string& value) const {
    std::vector<std::vector<std::string>> found;
    for (const auto& row : rows)
        if (at(row, column) == value) found.push_back(row);
    return found;
}

// With code -1000 the text that runTool put in error stays. Any other nonzero code replaces it
// with a message naming the package and the msiinfo command, so arguments must not be empty.
bool MsiPackage::run(const std::vector<std::string>& arguments, std::string& output, std::string& error) const {
    const int code = runTool(msiinfo_, arguments, output, error, ToolOutput::StandardOutputOnly);
    if (code == 0) return true;
    if (code != -1000) error = path_ + ": msiinfo " + arguments.front() + " failed; is it an installer package?";
    return false;
}

bool MsiPackage::table(const std::string& name, MsiTable& out, std::string& error) const {
    out = MsiTable{};
    std::string output;
    // A failed listing leaves tables_ empty, so the next call tries again. The list is filled
    // inside a const method, so threads that share one package need a lock of their own.
    if (tables_.empty()) {
        if (!run({"tables", path_}, output, error)) return false;
        tables_ = splitLines(output);
        tables_.push_back("");  // read once, even for a package without tables
    }
    if (std::find(tables_.begin(), tables_.end(), name) == tables_.end()) return true;
    if (!run({"export", path_, name}, output, error)) return false;
    // Column names, their types, the table's name and keys, then one row a line.
    const std::vector<std::string> lines = splitLines(output);
    if (lines.size() < 3) {
        error = path_ + ": msiinfo gave no table " + name;
        return false;
    }
    out.columns = splitTabs(lines[0]);
    // Rows start at the fourth line. Empty lines are skipped because splitTabs would turn each
    // into a row with one empty field.
    for (size_t i = 3; i < lines.size(); ++i)
        if (!lines[i].empty()) out.rows.push_back(splitTabs(lines[i]));
    return true;
}

// Splits at the first ": ", so a value may contain that pair again; lines without it are passed
// over. "Template: x64;1033" is stored as "x64;1033" under "Template".
bool MsiPackage::summary(std::map<std::string, std::string>& out, std::string& error) const {
    std::string output;
    if (!run({"suminfo", path_}, output, error)) return false;
    for (const std::string& line : splitLines(output)) {
        const size_t colon = line.find(": ");
        if (colon != std::string::npos) out[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return true;
}

bool MsiPackage::streams(std::vector<std::string>& out, std::string& error) const {
    std::string output;
    if (!run({"streams", path_}, output, error)) return false;
    // The loop takes a copy of each line because it edits it. A control character followed by
    // DigitalSignature is kept as plain DigitalSignature, the name describeInstaller looks for.
    for (std::string line : splitLines(output)) {
        // Streams whose names start with a control character (the signature's, the summary's).
        line.erase(std::remove_if(line.begin(), line.end(), [](char c) { return c > 0 && c < 32; }), line.end());
        if (!line.empty()) out.push_back(line);
    }
    return true;
}

bool readProperties(const MsiPackage& package, std::map<std::string, std::string>& out, std::string& error) {
    MsiTable properties;
    if (!package.table("Property", properties, error)) return false;
    for (const auto& row : properties.rows) out[properties.at(row, "Property")] = properties.at(row, "Value");
    return true;
}

ordered_json describeInstaller(const MsiPackage& package, std::string& error) {
    std::map<std::string, std::string> properties, summary;
    std::vector<std::string> streams;
    MsiTable directories, components, files, shortcuts, registry, upgrades, conditions, removals;
    // The chain stops at the first failure, so error holds that reason and no later read
    // overwrites it.
    if (!readProperties(package, properties, error) || !package.summary(summary, error) ||
        !package.streams(streams, error) || !package.table("Directory", directories, error) ||
        !package.table("Component", components, error) || !package.table("File", files, error) ||
        !package.table("Shortcut", shortcuts, error) || !package.table("Registry", registry, error) ||
        !package.table("Upgrade", upgrades, error) || !package.table("LaunchCondition", conditions, error) ||
        !package.table("RemoveFile", removals, error))
        return nullptr;

    const Folders folders(directories);
    // A component row names its folder in Directory_. A component that is not in the table gives
    // "?" instead of failing the whole description.
    auto componentFolder = [&](const std::string& component) {
        const auto rows = components.where("Component", component);
        return rows.empty() ? std::string("?") : folders.path(components.at(rows.front(), "Directory_"));
    };
    // An absent property becomes null, which keeps it apart from one that is set to empty text.
    auto property = [&](const std::string& name) -> ordered_json {
        const auto found = properties.find(name);
        return found == properties.end() ? ordered_json(nullptr) : ordered_json(found->second);
    };

    ordered_json o;
    o["name"] = property("ProductName");
    o["manufacturer"] = property("Manufacturer");
    o["version"] = property("ProductVersion");
    o["productCode"] = property("ProductCode");
    o["upgradeCode"] = property("UpgradeCode");
    o["scope"] = properties.count("ALLUSERS") && properties["ALLUSERS"] == "1" ? "perMachine" : "perUser";
    // The text before the semicolon is the platform: "x64;1033" gives "x64", while "Intel;1033"
    // and a missing Template both give "x86".
    const std::string platform = summary["Template"].substr(0, summary["Template"].find(';'));
    o["platform"] = platform == "Intel" || platform.empty() ? "x86" : platform;
    o["icon"] = property("ARPPRODUCTICON");
    o["signed"] = std::find(streams.begin(), streams.end(), "DigitalSignature") != streams.end();

    // Keyed by the form in which a shortcut names an installed file, such as "[#app.exe]". The
    // files must therefore be walked before the shortcuts.
    std::map<std::string, std::string> filePaths;
    o["files"] = ordered_json::array();
    for (const auto& row : files.rows) {
        const std::string path = componentFolder(files.at(row, "Component_")) + "\\" + longName(files.at(row, "FileName"));
        filePaths["[#" + files.at(row, "File") + "]"] = path;
        ordered_json file;
        file["path"] = path;
        file["size"] = number(files.at(row, "FileSize"));
        o["files"].push_back(file);
    }
    o["shortcuts"] = ordered_json::array();
    for (const auto& row : shortcuts.rows) {
        ordered_json shortcut;
        shortcut["path"] = folders.path(shortcuts.at(row, "Directory_")) + "\\" + longName(shortcuts.at(row, "Name")) + ".lnk";
        const std::string target = shortcuts.at(row, "Target");
        // A target that is no known file key is shown as it stands.
        shortcut["target"] = filePaths.count(target) ? filePaths[target] : target;
        const std::string icon = shortcuts.at(row, "Icon_");
        shortcut["icon"] = icon.empty() ? ordered_json(nullptr) : ordered_json(icon);
        o["shortcuts"].push_back(shortcut);
    }
    o["registry"] = ordered_json::array();
    for (const auto& row : registry.rows) {
        ordered_json value;
        value["key"] = std::string(registryRoot(registry.at(row, "Root"))) + "\\" + registry.at(row, "Key");
        value["name"] = registry.at(row, "Name");
        value["value"] = registry.at(row, "Value");
        o["registry"].push_back(value);
    }
    // A row without a file name removes the folder itself; rows with one are left out. The set
    // lists a folder once, however many rows name it.
    std::set<std::string> removed;
    for (const auto& row : removals.rows)
        if (removals.at(row, "FileName").empty()) removed.insert(componentFolder(removals.at(row, "Component_")));
    o["removesFolders"] = removed;
    o["upgrades"] = ordered_json::array();
    for (const auto& row : upgrades.rows) {
        // Bit 0x100 includes the minimum, 0x200 includes the maximum, and 2 means detect without
        // removing. Attributes 256 with versions 1.0.0 and 2.0.0 gives ">= 1.0.0, < 2.0.0" and
        // "remove".
        const long long attributes = number(upgrades.at(row, "Attributes"));
        const std::string minimum = upgrades.at(row, "VersionMin"), maximum = upgrades.at(row, "VersionMax");
        std::string versions;
        if (!minimum.empty()) versions += ((attributes & 0x100) ? ">= " : "> ") + minimum;
        if (!maximum.empty()) versions += (versions.empty() ? "" : ", ") + std::string((attributes & 0x200) ? "<= " : "< ") + maximum;
        ordered_json upgrade;
        upgrade["versions"] = versions;
        upgrade["action"] = (attributes & 2) ? "detect" : "remove";
        upgrade["property"] = upgrades.at(row, "ActionProperty");
        o["upgrades"].push_back(upgrade);
    }
    o["launchConditions"] = ordered_json::array();
    for (const auto& row : conditions.rows)
        o["launchConditions"].push_back(
            {{"condition", conditions.at(row, "Condition")}, {"message", conditions.at(row, "Description")}});
    return ordered_json{{"installer", o}};
}

}  // namespace vyn::pack
