#include "payload/scramble.h"

namespace vyn::payload {

void scrambleText(uint8_t* data, size_t size) {
    const size_t blocks = size / 512;
    const size_t rest = size % 512;
    for (size_t k = 0; k < blocks; ++k) {
        const size_t offset = 512 * k + k;
        if (offset >= size) break;  // only texts of 262,656 bytes and more get here
        data[offset] ^= static_cast<uint8_t>(kScrambleMultiplier * k + kTextAddend);
    }
    uint8_t* tail = data + 512 * blocks;
    for (size_t j = 0; j < rest; ++j) tail[j] ^= static_cast<uint8_t>(rest + kTextAddend + kScrambleMultiplier * j);
}

void scrambleBlob(uint8_t* data, size_t size, BlobKind kind) { scrambleBlobRange(data, size, 0, size, kind); }

void scrambleBlobRange(uint8_t* data, size_t count, size_t first, size_t length, BlobKind kind) {
    // Keystream byte i is M*i + (L + A) mod 256; stepping by M avoids a multiplication per byte.
    uint8_t key = blobKeystreamByte(first, length, kind);
    for (size_t i = 0; i < count; ++i) {
        data[i] ^= key;
        key = static_cast<uint8_t>(key + kScrambleMultiplier);
    }
}

PayloadMarker payloadMarker() {
    // Assembled from two halves, the second the first reversed, so the image holds four bytes
    // in a row at most.
    volatile uint8_t first[4] = {0x14, 0x09, 0x13, 0x49};
    PayloadMarker marker{};
    for (int i = 0; i < 4; ++i) {
        marker.bytes[i] = first[i];
        marker.bytes[7 - i] = first[i];
    }
    return marker;
}

}  // namespace vyn::payload
