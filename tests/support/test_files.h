// Small file helpers for the Windows tests (wide paths).
#pragma once

#include <windows.h>

#include <string>

#include "payload/file_io.h"
#include "payload/text.h"

namespace vyn::testing {

inline bool writeFile(const std::wstring& path, const std::string& content) {
    return payload::writeWholeFile(payload::fromWide(path), reinterpret_cast<const uint8_t*>(content.data()),
                                   content.size());
}

inline bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Whether any file or folder matches the pattern ("C:\\temp\\wrd*.~lk").
inline bool anyMatch(const std::wstring& pattern) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW(pattern.c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return false;
    FindClose(find);
    return true;
}

}  // namespace vyn::testing
