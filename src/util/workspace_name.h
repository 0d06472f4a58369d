// How the temporary workspace directory of a run is named.
#pragma once

#include <cstdint>
#include <string>

namespace vyn::util {

// The 32-bit value in the workspace name: the high half of (milliseconds XOR process id) above
// the low half of (thread id XOR process id).
uint32_t workspaceValue(uint32_t processId, uint32_t threadId, uint32_t milliseconds);

// "wrd%x.~lk": lowercase hexadecimal without leading zeros.
std::wstring workspaceDirectoryName(uint32_t value);

// The workspace path under a temporary directory that ends with a backslash (as the system gives
// it); a missing backslash is supplied.
std::wstring workspacePathIn(const std::wstring& tempDirectory, uint32_t value);

}  // namespace vyn::util
