// Where a Windows executable's image ends: the payload goes directly behind it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vyn::pack {

// The offset just past the last section's raw data (or past the certificate table, when that
// lies further back). Anything behind it, such as an earlier payload, is not part of the image.
// False with a reason when the bytes are not a PE image.
bool imageEnd(const std::vector<uint8_t>& file, uint64_t& end, std::string& error);

}  // namespace vyn::pack
