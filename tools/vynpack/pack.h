// Writing a packaged application or a companion payload file.
#pragma once

#include <string>

#include "payload/settings.h"

namespace vyn::pack {

// Appends the payload of settings to the image of the runtime at runtimePath (anything already
// behind the image is dropped) and writes the result to outputPath. An empty runtimePath writes
// a companion file: the marker and the record only. The output appears only when everything was
// written and reads back; on failure no file is left at outputPath (an earlier one stays).
bool writePackage(const payload::ProjectSettings& settings, const std::string& runtimePath,
                  const std::string& outputPath, std::string& error);

}  // namespace vyn::pack
