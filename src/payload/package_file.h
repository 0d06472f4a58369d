// The package file that a payload was read from, kept open so that the large entries (embedded
// files, plug-in images) can stay in it until they are written out. On Windows it is opened with
// sharing that lets others read it but neither write nor delete it, so that the bytes an entry
// points to cannot change under the running application.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>

#include "payload/text.h"

namespace vyn::payload {

class PackageFile {
public:
    // The package at path, or null when it does not open.
    static std::shared_ptr<PackageFile> open(const Text& path);
    ~PackageFile();
    PackageFile(const PackageFile&) = delete;
    PackageFile& operator=(const PackageFile&) = delete;

    uint64_t size() const { return size_; }
    // Reads exactly count bytes from offset; false when the file holds fewer there.
    bool readAt(uint64_t offset, uint8_t* buffer, size_t count);

    // The open stream, for the one sequential read of the payload that indexes the package.
    std::FILE* stream() { return file_; }

private:
    explicit PackageFile(std::FILE* file, uint64_t size) : file_(file), size_(size) {}

    std::mutex mutex_;  // one position for all readers
    std::FILE* file_;
    uint64_t size_;
};

// Where an entry's stored (scrambled) bytes lie in a package file.
struct PackageSpan {
    std::shared_ptr<PackageFile> file;
    uint64_t offset = 0;
    size_t length = 0;
};

}  // namespace vyn::payload
