// Writing a packaged application or a companion payload file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "project.h"

namespace vyn::pack {

// The runtime image that a package starts with: the runtime's image without whatever followed
// it (an earlier payload, a signature), with the project's resources when it sets any. A
// signature that is dropped adds a note for the user. False with a reason (and nothing made)
// when the runtime is no image, its resources cannot be rewritten, or the project's resources
// do not fit it. checksumOffset tells where the finished file's checksum goes.
bool prepareImage(const Project& project, std::vector<uint8_t> runtime, const std::string& runtimeName,
                  std::vector<uint8_t>& image, size_t& checksumOffset, std::vector<std::string>& notes,
                  std::string& error);

// Appends the project's payload to the prepared image of the runtime at runtimePath and writes
// the result, with its header checksum, to outputPath. An empty runtimePath writes a companion
// file: the marker and the record only. The output appears only when everything was written and
// reads back; on failure no file is left at outputPath (an earlier one stays).
bool writePackage(const Project& project, const std::string& runtimePath, const std::string& outputPath,
                  std::vector<std::string>& notes, std::string& error);

}  // namespace vyn::pack
