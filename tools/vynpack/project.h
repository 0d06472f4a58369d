// A project file: the JSON description of a packaged application, turned into a settings record.
#pragma once

#include <string>

#include "payload/settings.h"

namespace vyn::pack {

// Reads the project file at path into settings. Blob paths are relative to the project file's
// folder. On failure error names the file and the key ("sample.json: forms[1].movie: ...").
bool loadProject(const std::string& path, payload::ProjectSettings& settings, std::string& error);

// The same from JSON text, with baseDir for the relative paths and displayName for messages.
bool parseProject(const std::string& jsonText, const std::string& baseDir, const std::string& displayName,
                  payload::ProjectSettings& settings, std::string& error);

}  // namespace vyn::pack
