// Whole-file reading and writing, and opening files by UTF-16 path on every platform.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "payload/text.h"

namespace vyn::payload {

// Opens path with a C stdio mode. On Windows the path is used as it is; elsewhere (the native
// test build) it is converted to UTF-8 and backslashes become slashes.
std::FILE* openFile(const Text& path, const char* mode);

// Reads the whole file ("rb"); false when it does not open, its length cannot be found, or fewer
// bytes than its length can be read.
bool readWholeFile(const Text& path, std::vector<uint8_t>& bytes);

// Writes bytes to path ("wb": create or truncate); true only when every byte was written.
bool writeWholeFile(const Text& path, const uint8_t* bytes, size_t size);

// The process's current working directory, empty when it cannot be had.
Text currentWorkingDirectory();

}  // namespace vyn::payload
