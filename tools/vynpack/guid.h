// GUIDs as an installer writes them ("{8-4-4-4-12}" in capitals): reading one that a user gives,
// and making stable ones from names (RFC 4122 version 5, SHA-1 based), so that the same project
// gives the same codes on every build.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vyn::pack {

using Guid = std::array<uint8_t, 16>;

// The SHA-1 digest of the bytes.
std::array<uint8_t, 20> sha1(const void* data, size_t size);

// Reads "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}", with or without the braces, in either case.
bool parseGuid(const std::string& text, Guid& out);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::string guidText(const Guid& guid);

// The name-based GUID of the name (its UTF-8 bytes) within the namespace.
Guid nameGuid(const Guid& nameSpace, const std::string& name);

}  // namespace vyn::pack
