/*
 * Turns ids and a clock reading into a value, then a directory name, then a path, touching no
 * disk.
 */
#include "util/workspace_name.h"

#include <cwchar>

namespace vyn::util {

uint32_t workspaceValue(uint32_t processId, uint32_t threadId, uint32_t milliseconds) {
    // Process 0x1234, thread 0x1238 and clock 0x50000 give 0x5000C, named "wrd5000c.~lk".
    return ((milliseconds ^ processId) & 0xFFFF0000u) | ((threadId ^ processId) & 0x0000FFFFu);
}

std::wstring workspaceDirectoryName(uint32_t value) {
    wchar_t buffer[32];
    std::swprintf(buffer, sizeof buffer / sizeof buffer[0], L"wrd%x.~lk", static_cast<unsigned>(value));
    return buffer;
}

std::wstring workspacePathIn(const std::wstring& tempDirectory, uint32_t value) {
    std::wstring path = tempDirectory;
    // An empty directory gets no backslash, which would make the path start at the drive's root.
    if (!path.empty() && path.back() != L'\\') path += L'\\';
    return path + workspaceDirectoryName(value);
}

}  // namespace vyn::util
