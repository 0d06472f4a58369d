// The version block (VS_VERSIONINFO): the fixed file and product version numbers and the texts
// that a file's properties show.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "byte_io.h"
#include "resource_tree.h"

namespace vyn::pe {

using VersionNumber = std::array<uint16_t, 4>;

// "x.y.z.w" with each part from 0 to 65535; false for anything else.
bool parseVersionNumber(const std::string& text, VersionNumber& out);
std::string versionText(const VersionNumber& number);

// What to change in a version block; what is not set stays as it is.
struct VersionEdit {
    std::optional<VersionNumber> fileVersion;
    std::optional<VersionNumber> productVersion;
    // Texts by key ("CompanyName", "FileDescription", "ProductName", "FileVersion", ...), set in
    // every string table of the block.
    std::map<std::u16string, std::u16string> texts;
};

// What a version block says: the texts of its first string table and the fixed numbers.
struct VersionInfo {
    std::map<std::u16string, std::u16string> texts;
    VersionNumber fileVersion{};
    VersionNumber productVersion{};
    bool hasFixedInfo = false;
};

// Applies edit to the version block id in every language it has (a new block in the tree's
// default language when there is none). False with a reason when the stored block cannot be
// read or the result does not fit the format.
bool editVersionBlock(ResourceTree& tree, uint16_t id, const VersionEdit& edit, std::string& error);

bool readVersionBlock(const ResourceTree& tree, uint16_t id, VersionInfo& info);

}  // namespace vyn::pe
