// Fuzz target: a settings record from arbitrary bytes, and the decoders of whatever it yields.
#include <cstddef>
#include <cstdint>

#include "payload/payload_reader.h"

using namespace vyn::payload;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The marker is put in front so that every input exercises the record, not only the scan.
    Bytes input;
    const PayloadMarker marker = payloadMarker();
    input.assign(marker.bytes, marker.bytes + 8);
    input.insert(input.end(), data, data + size);
    ProjectSettings settings;
    if (!readPayload(input.data(), input.size(), settings)) return 0;
    Bytes out;
    settings.decodeSplashImage(out);
    settings.decodeTrayIcon(out);
    settings.startupVariables();
    for (const auto& [name, value] : settings.secureVariables) value.getText();
    for (const auto& f : settings.forms) {
        f.decodeShapeImage(out);
        f.movieVersion();
        f.copyMovie();
    }
    for (const auto& [name, entry] : settings.embeddedFiles.entries()) settings.embeddedFiles.readFileAsText(name);
    return 0;
}
