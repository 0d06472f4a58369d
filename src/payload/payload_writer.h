// Storing a settings record: what the builder appends behind a runtime image.
#pragma once

#include "payload/settings.h"
#include "payload/stream.h"

namespace vyn::payload {

// Writes the settings record (without marker) in the layout of settings.version, with form
// definitions in the layout of their recordVersion. Blobs are written as held (already
// scrambled), texts scrambled, protected values as ciphertext. False when a text is not valid
// UTF-16, a field is too large for the format, or the output refuses bytes.
bool writeSettings(PayloadOutput& out, const ProjectSettings& settings);

// The marker followed by the record.
bool writePayload(PayloadOutput& out, const ProjectSettings& settings);

}  // namespace vyn::payload
