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

// Where a payload read from a file keeps the embedded files and plug-in images.
enum class EntryStorage {
    InMemory,       // read into memory with everything else (tools, tests)
    LeftInPackage,  // recorded as places in the package file, which stays open (the runtime)
};

// Opens path, finds the marker and reads the record. settings is reset first, so that a second
// attempt never sees what a failed first one left. With LeftInPackage, every entry's place is
// checked against the file's size while the record is read, so a damaged or cut package fails
// here and a later extraction never reads outside the file; the settings then keep the package
// open (settings.package) for as long as they live.
bool readPayload(const Text& path, ProjectSettings& settings, EntryStorage storage = EntryStorage::InMemory);
bool readPayload(const uint8_t* data, size_t size, ProjectSettings& settings);

// As readPayload, but the bytes of blobs, files and enciphered values are passed over once their
// length is known to fit: the record's every field is checked without holding its bulk. Blobs,
// files and values read as empty.
bool skimPayload(const Text& path, ProjectSettings& settings);

}  // namespace vyn::payload
