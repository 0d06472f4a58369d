#include "payload/blob.h"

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

Blob Blob::fromPlain(BlobKind kind, Bytes&& bytes) {
    Blob blob(kind);
    blob.stored_ = std::move(bytes);
    scrambleBlob(blob.stored_.data(), blob.stored_.size(), kind);
    return blob;
}

Bytes Blob::plainCopy() const {
    Bytes copy = stored_;
    scrambleBlob(copy.data(), copy.size(), kind_);
    return copy;
}

uint8_t Blob::plainByte(size_t i) const { return stored_[i] ^ blobKeystreamByte(i, stored_.size(), kind_); }

void Blob::setPlainByte(size_t i, uint8_t value) { stored_[i] = value ^ blobKeystreamByte(i, stored_.size(), kind_); }

bool CompressedBlob::fromPlain(BlobKind kind, const uint8_t* bytes, size_t size, CompressedBlob& out) {
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
    uLongf bound = compressBound(static_cast<uLong>(size));
    Bytes compressed(bound);
    if (compress2(compressed.data(), &bound, bytes, static_cast<uLong>(size), Z_BEST_COMPRESSION) != Z_OK) return false;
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

}  // namespace vyn::payload
