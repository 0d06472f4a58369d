// Texts of the string table, which the image stores in blocks of sixteen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "resource_tree.h"

namespace vyn::pe {

// Sets string id in every language its block has (a new block in the tree's default language
// when there is none). False with a reason when a stored block is damaged or the text is longer
// than a string table entry can be.
bool setString(ResourceTree& tree, uint16_t id, const std::u16string& text, std::string& error);

// The string id in the first language of its block; nothing when there is no such text.
std::optional<std::u16string> readString(const ResourceTree& tree, uint16_t id);

}  // namespace vyn::pe
