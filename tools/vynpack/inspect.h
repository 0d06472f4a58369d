// What a packaged file holds, as JSON with the project file's keys.
#pragma once

#include <nlohmann/json.hpp>

#include "payload/settings.h"

namespace vyn::pack {

// Blobs appear as their size, kind and (for movies) SWF signature and version. Variable values
// and the password appear only when showSecrets is set; otherwise as "(hidden)".
nlohmann::ordered_json describeSettings(const payload::ProjectSettings& settings, bool showSecrets);

// The format constants this build reads and writes, for other tools.
nlohmann::ordered_json describeFormat();

}  // namespace vyn::pack
