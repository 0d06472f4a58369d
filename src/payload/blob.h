// Scrambled byte blobs as the payload stores them. A blob stays scrambled for the life of the
// process; plain bytes exist only in the copies that the accessors return.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "payload/package_file.h"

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

// An embedded file or plug-in image: the file's bytes, scrambled as kind "file". The bytes are held
// in memory (the builder's entries, a payload read from memory) or left in the package file that
// the payload was read from (the runtime's): such an entry costs no memory until it is written
// out, and then only one chunk at a time.
struct FileEntry {
    int32_t tag = 0;  // stored in the payload, no meaning to the runtime
    Blob bytes{BlobKind::File};
    PackageSpan span;  // where the bytes lie when they are in the package; no file: in `bytes`

    // The largest piece of plain bytes an entry in the package hands over at once.
    static constexpr size_t kChunkSize = 1 << 20;

    bool inPackage() const { return span.file != nullptr; }
    size_t size() const { return inPackage() ? span.length : bytes.size(); }
    // Hands the plain bytes to sink in order, in chunks of at most kChunkSize; stops with false when
    // the package cannot be read or the sink answers false.
    bool forEachPlainChunk(const std::function<bool(const uint8_t* data, size_t size)>& sink) const;
    // The plain bytes whole; false when the package cannot be read.
    bool plainCopy(Bytes& out) const;
    // The bytes as stored (scrambled), for writing the entry into another payload.
    bool storedCopy(Bytes& out) const;
};

}  // namespace vyn::payload
