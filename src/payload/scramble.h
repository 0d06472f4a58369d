// The two scramblers of the payload. Both are XOR keystreams and so their own inverse: the builder
// applies the same function before storing that the reader applies after loading.
#pragma once

#include <cstddef>
#include <cstdint>

#include "payload/format.h"

namespace vyn::payload {

// Texts: in each whole 512-byte block k, only byte 512k + k changes (XOR M*k + A_text); every byte
// j of the final partial block of R bytes changes (XOR R + A_text + M*j). Offsets that would lie
// beyond the text (very long texts only) are left alone, so no byte outside the text is touched.
void scrambleText(uint8_t* data, size_t size);

// Blobs of length L: byte i XOR (M*i + L + A_kind).
void scrambleBlob(uint8_t* data, size_t size, BlobKind kind);
// The same for the count bytes of a blob of the given length that start at position first, so
// that a long blob can be handled in chunks.
void scrambleBlobRange(uint8_t* data, size_t count, size_t first, size_t length, BlobKind kind);

// The keystream byte that scrambleBlob uses at position i of a blob of the given length.
constexpr uint8_t blobKeystreamByte(size_t position, size_t length, BlobKind kind) {
    return static_cast<uint8_t>(kScrambleMultiplier * position + length + blobAddend(kind));
}

}  // namespace vyn::payload
