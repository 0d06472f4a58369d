/*
 * Keeps payload bytes scrambled in memory and produces plain bytes on request. Compressed data is
 * deflated first and scrambled second, so decoding unscrambles before it inflates. A file entry
 * draws on either its in-memory blob or a span of the package file, and its readers give the same
 * kind of result from both.
 */
#include "payload/blob.h"

#include <algorithm>

#include <zlib.h>

#include <limits>

#include "payload/scramble.h"

namespace vyn::payload {

Blob Blob::fromPlain(BlobKind kind, const uint8_t* bytes, size_t size) {
    Blob blob(kind);
    blob.stored_.assign(bytes, bytes + size);
    scrambleBlob(blob.stored_.data(), blob.stored_.size(), kind);
    return blob;
}

// Takes over the caller's buffer and scrambles it in place, so no second plain copy is made.
Blob Blob::fromPlain(BlobKind kind, Bytes&& bytes) {
    Blob blob(kind);
    blob.stored_ = std::move(bytes);
    scrambleBlob(blob.stored_.data(), blob.stored_.size(), kind);
    return blob;
}

// Scrambling is its own inverse: the call that hid the bytes also restores them, here on a copy,
// leaving the stored form untouched.
Bytes Blob::plainCopy() const {
    Bytes copy = stored_;
    scrambleBlob(copy.data(), copy.size(), kind_);
    return copy;
}

uint8_t Blob::plainByte(size_t i) const { return stored_[i] ^ blobKeystreamByte(i, stored_.size(), kind_); }

// The keystream byte depends on position, total size and kind, not on neighbouring bytes, so one
// byte can change alone. The index must be below the stored size.
void Blob::setPlainByte(size_t i, uint8_t value) { stored_[i] = value ^ blobKeystreamByte(i, stored_.size(), kind_); }

bool CompressedBlob::fromPlain(BlobKind kind, const uint8_t* bytes, size_t size, CompressedBlob& out) {
    // The size is kept as an int32_t, so a larger input is refused before the cast below could
    // change it.
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
    uLongf bound = compressBound(static_cast<uLong>(size));
    Bytes compressed(bound);
    if (compress2(compressed.data(), &bound, bytes, static_cast<uLong>(size), Z_BEST_COMPRESSION) != Z_OK) return false;
    // compress2 has replaced the worst-case bound with the real length; the unused tail must go
    // before scrambling, which depends on the size.
    compressed.resize(bound);
    out.blob_ = Blob::fromPlain(kind, compressed);
    out.uncompressedSize_ = static_cast<int32_t>(size);
    return true;
}

bool CompressedBlob::decode(Bytes& out) const {
    if (blob_.empty() || uncompressedSize_ < 0) return false;
    // Deflate cannot expand data by more than 1032:1; a larger stated size is a damaged field and
    // must not turn into a huge allocation.
    const uint64_t limit = static_cast<uint64_t>(blob_.size()) * 1032 + 64;
    // For example, 10 stored bytes allow at most 10 * 1032 + 64 = 10384 bytes of output.
    if (static_cast<uint64_t>(uncompressedSize_) > limit) return false;
    const Bytes plain = blob_.plainCopy();
    Bytes output(static_cast<size_t>(uncompressedSize_));
    uLongf outLength = static_cast<uLongf>(output.size());
    // uncompress needs a non-null destination even for a zero-byte result.
    Bytef empty = 0;
    Bytef* destination = output.empty() ? &empty : output.data();
    if (uncompress(destination, &outLength, plain.data(), static_cast<uLong>(plain.size())) != Z_OK) return false;
    output.resize(outLength);
    out = std::move(output);
    return true;
}

// Stops with false when a read fails or the sink refuses, though earlier chunks have already been
// delivered. An empty entry succeeds without calling the sink.
bool FileEntry::forEachPlainChunk(const std::function<bool(const uint8_t* data, size_t size)>& sink) const {
    if (!inPackage()) {
        // Held in memory already: one plain copy, handed over in the same chunks.
        const Bytes plain = bytes.plainCopy();
        for (size_t at = 0; at < plain.size(); at += kChunkSize)
            if (!sink(plain.data() + at, std::min(kChunkSize, plain.size() - at))) return false;
        return true;
    }
    Bytes chunk(std::min(kChunkSize, span.length));
    for (size_t at = 0; at < span.length; at += kChunkSize) {
        // With a chunk size of 4, a span of 10 gives counts 4, 4 and 2.
        const size_t count = std::min(kChunkSize, span.length - at);
        if (!span.file->readAt(span.offset + at, chunk.data(), count)) return false;
        // Passes the offset and full length because the keystream runs over the whole entry, not
        // afresh for each chunk.
        scrambleBlobRange(chunk.data(), count, at, span.length, bytes.kind());
        if (!sink(chunk.data(), count)) return false;
    }
    return true;
}

bool FileEntry::plainCopy(Bytes& out) const {
    if (!inPackage()) {
        out = bytes.plainCopy();
        return true;
    }
    Bytes plain;
    plain.reserve(span.length);
    if (!forEachPlainChunk([&](const uint8_t* data, size_t size) {
            plain.insert(plain.end(), data, data + size);
            return true;
        }))
        return false;
    // Assigned after the last chunk, so a failed read leaves the caller's buffer as it was.
    out = std::move(plain);
    return true;
}

bool FileEntry::storedCopy(Bytes& out) const {
    if (!inPackage()) {
        out = bytes.stored();
        return true;
    }
    Bytes stored(span.length);
    if (!span.file->readAt(span.offset, stored.data(), stored.size())) return false;
    out = std::move(stored);
    return true;
}

}  // namespace vyn::payload
