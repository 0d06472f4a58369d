// Scrambled byte blobs as the payload stores them. A blob stays scrambled for the life of the
// process; plain bytes exist only in the copies that the accessors return.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "payload/format.h"

namespace vyn::payload {

using Bytes = std::vector<uint8_t>;

class Blob {
public:
    Blob() = default;
    explicit Blob(BlobKind kind) : kind_(kind) {}

    // A blob holding plain bytes in their stored (scrambled) form.
    static Blob fromPlain(BlobKind kind, const uint8_t* bytes, size_t size);
    static Blob fromPlain(BlobKind kind, const Bytes& bytes) { return fromPlain(kind, bytes.data(), bytes.size()); }
    // The same, scrambling the given bytes in place instead of copying them.
    static Blob fromPlain(BlobKind kind, Bytes&& bytes);

    BlobKind kind() const { return kind_; }
    void setKind(BlobKind kind) { kind_ = kind; }
    bool empty() const { return stored_.empty(); }
    size_t size() const { return stored_.size(); }
    const Bytes& stored() const { return stored_; }
    Bytes& stored() { return stored_; }

    // An unscrambled copy.
    Bytes plainCopy() const;
    // The plain byte at position i without unscrambling the rest (i < size()).
    uint8_t plainByte(size_t i) const;
    // Stores a plain byte at position i in scrambled form (i < size()).
    void setPlainByte(size_t i, uint8_t value);

private:
    BlobKind kind_ = BlobKind::Movie;
    Bytes stored_;
};

// A blob that is scrambled and, under the scrambling, a zlib stream of a known plain size.
class CompressedBlob {
public:
    CompressedBlob() = default;
    explicit CompressedBlob(BlobKind kind) : blob_(kind) {}

    // Compresses and scrambles plain bytes; false only when compression fails.
    static bool fromPlain(BlobKind kind, const uint8_t* bytes, size_t size, CompressedBlob& out);

    bool empty() const { return blob_.empty(); }
    const Blob& blob() const { return blob_; }
    Blob& blob() { return blob_; }
    int32_t uncompressedSize() const { return uncompressedSize_; }
    void setUncompressedSize(int32_t size) { uncompressedSize_ = size; }

    // Unscrambles a copy and inflates it into exactly uncompressedSize() bytes. Fails when the
    // blob is empty, does not inflate, or claims a size no zlib stream of its length can reach.
    bool decode(Bytes& out) const;

private:
    Blob blob_;
    int32_t uncompressedSize_ = 0;
};

// An embedded file or plug-in image: the file's bytes, scrambled as kind "file".
struct FileEntry {
    int32_t tag = 0;  // stored in the payload, no meaning to the runtime
    Blob bytes{BlobKind::File};
};

}  // namespace vyn::payload
