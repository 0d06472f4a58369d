// The API reference of the scripting interface, written from the runtime's own tables: the list of
// the built-in modules' methods and of the events, and the class descriptor.
#pragma once

#include <map>
#include <string>

namespace vyn::apidoc {

// Every file of the reference: name (relative to the reference's folder) -> content (UTF-8, lines
// ending in "\n"). The Markdown pages and the JSON form of the same tables.
std::map<std::string, std::string> referenceFiles();

// The name of the JSON file among them.
inline constexpr const char* kJsonFileName = "vyn-api.json";

}  // namespace vyn::apidoc
