// Paths as vynpack keeps them (UTF-8 text) and as the file system of its machine takes them.
#pragma once

#include <filesystem>
#include <string>

namespace vyn::pack {

// The path for the file system: UTF-16 on Windows, the bytes as they are elsewhere.
std::filesystem::path nativePath(const std::string& utf8);

// The path as UTF-8 text.
std::string utf8Path(const std::filesystem::path& path);

// A name inside a folder, joined with the machine's separator.
std::string joinPath(const std::string& folder, const std::string& name);

}  // namespace vyn::pack
