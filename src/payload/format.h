// The constants of the payload format and the kinds of scrambled blobs.
#pragma once

#include <cstdint>

#include "payload/format_config.h"

namespace vyn::payload {

inline constexpr uint8_t kScrambleMultiplier = VYN_SCRAMBLE_MULTIPLIER;
inline constexpr uint8_t kTextAddend = VYN_TEXT_ADDEND;
inline constexpr char kValueKeyText[] = VYN_VALUE_KEY;
static_assert(sizeof(kValueKeyText) == 18, "the value key text has 17 characters");

enum class BlobKind : uint8_t { Movie, Splash, Tray, File };

constexpr uint8_t blobAddend(BlobKind kind) {
    switch (kind) {
    case BlobKind::Movie:
        return VYN_MOVIE_ADDEND;
    case BlobKind::Splash:
        return VYN_SPLASH_ADDEND;
    case BlobKind::Tray:
        return VYN_TRAY_ADDEND;
    case BlobKind::File:
        return VYN_FILE_ADDEND;
    }
    return 0;
}

// The eight bytes that separate the runtime image from the payload. They are never stored
// contiguously in any image: the scan takes the first match from the start of the file, so a
// literal copy inside the runtime would be found before the real marker.
struct PayloadMarker {
    uint8_t bytes[8];
};
PayloadMarker payloadMarker();

}  // namespace vyn::payload
