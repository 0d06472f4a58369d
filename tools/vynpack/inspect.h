// What a packaged file holds, as JSON with the project file's keys.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <vector>

#include "payload/settings.h"

namespace vyn::pack {

// Blobs appear as their size, kind and (for movies) SWF signature and version. Variable values
// and the password appear only when showSecrets is set; otherwise as "(hidden)".
nlohmann::ordered_json describeSettings(const payload::ProjectSettings& settings, bool showSecrets);

// The resources of a packaged executable that a project can set: the machine, the icon's sizes,
// the title (string 1), the version texts and numbers, and the player control (its size,
// machine and version texts, and whether it is this project's stand-in). Null when file is not
// a Windows image.
nlohmann::ordered_json describeExecutable(const std::vector<uint8_t>& file);

// The format constants this build reads and writes, for other tools.
nlohmann::ordered_json describeFormat();

}  // namespace vyn::pack
