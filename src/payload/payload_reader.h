// Finding and reading the payload behind a runtime image (or in a companion file).
#pragma once

#include <cstddef>
#include <cstdint>

#include "payload/settings.h"
#include "payload/stream.h"

namespace vyn::payload {

// The companion payload file that start-up looks for in the current directory.
inline constexpr char16_t kCompanionFileName[] = u"~~~~,~t3.exe";

// Reads the settings record from a stream positioned after the marker. Elements read before a
// failure stay in the record.
bool readSettings(PayloadInput& in, ProjectSettings& settings);

// Opens path, finds the marker and reads the record. settings is reset first, so that a second
// attempt never sees what a failed first one left.
bool readPayload(const Text& path, ProjectSettings& settings);
bool readPayload(const uint8_t* data, size_t size, ProjectSettings& settings);

// As readPayload, but the bytes of blobs, files and enciphered values are passed over once their
// length is known to fit: the record's every field is checked without holding its bulk. Blobs,
// files and values read as empty.
bool skimPayload(const Text& path, ProjectSettings& settings);

}  // namespace vyn::payload
