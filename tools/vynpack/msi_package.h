// Reading an installer package (MSI) through msiinfo from msitools: its tables, its summary and
// its streams, and what it will install, as JSON for vynpack inspect.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vyn::pack {

// True when the bytes start as a compound file, the container an installer package is.
bool isCompoundFile(const std::vector<uint8_t>& bytes);

// msiinfo: the program MSIINFO names, else msiinfo on the PATH. Empty with the reason in problem
// when there is none.
std::string findMsiinfo(std::string& problem);

struct MsiTable {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;

    // The value of the row in the named column; empty when the table has no such column.
    std::string at(const std::vector<std::string>& row, const std::string& column) const;
    // The rows whose column holds value.
    std::vector<std::vector<std::string>> where(const std::string& column, const std::string& value) const;
};

class MsiPackage {
public:
    MsiPackage(std::string msiinfo, std::string path) : msiinfo_(std::move(msiinfo)), path_(std::move(path)) {}

    // A table of the package; a table the package does not have reads as empty.
    bool table(const std::string& name, MsiTable& out, std::string& error) const;
    // The summary information, by msiinfo's names ("Template", "Source", ...).
    bool summary(std::map<std::string, std::string>& out, std::string& error) const;
    // The names of the package's streams.
    bool streams(std::vector<std::string>& out, std::string& error) const;

private:
    bool run(const std::vector<std::string>& arguments, std::string& output, std::string& error) const;

    std::string msiinfo_;
    std::string path_;
    mutable std::vector<std::string> tables_;
};

// The package's properties as a map (the Property table).
bool readProperties(const MsiPackage& package, std::map<std::string, std::string>& out, std::string& error);

// What the package will install: product, version, codes, scope and platform, files and folders,
// shortcuts, registry values, upgrade rules, launch conditions and whether it is signed. Null
// with the reason in error when the package cannot be read.
nlohmann::ordered_json describeInstaller(const MsiPackage& package, std::string& error);

}  // namespace vyn::pack
