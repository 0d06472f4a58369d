/*
 * Keeps one package stream open and serves reads at arbitrary offsets from it. The size is
 * measured once at opening, and readAt checks every request against it before touching the stream.
 */
#include "payload/package_file.h"

#include "payload/file_io.h"

#ifdef _WIN32
#include <share.h>
#endif

namespace vyn::payload {

namespace {

bool seekTo(std::FILE* file, uint64_t offset) {
#ifdef _WIN32
    return _fseeki64(file, static_cast<int64_t>(offset), SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

bool sizeOf(std::FILE* file, uint64_t& size) {
#ifdef _WIN32
    if (_fseeki64(file, 0, SEEK_END) != 0) return false;
    const int64_t end = _ftelli64(file);
#else
    if (fseeko(file, 0, SEEK_END) != 0) return false;
    const off_t end = ftello(file);
#endif
    if (end < 0) return false;
    size = static_cast<uint64_t>(end);
    return seekTo(file, 0);
}

}  // namespace

std::shared_ptr<PackageFile> PackageFile::open(const Text& path) {
    if (path.empty()) return nullptr;
#ifdef _WIN32
    std::FILE* file = _wfsopen(toWide(path).c_str(), L"rb", _SH_DENYWR);
#else
    std::FILE* file = openFile(path, "rb");
#endif
    if (!file) return nullptr;
    uint64_t size = 0;
    if (!sizeOf(file, size)) {
        std::fclose(file);
        return nullptr;
    }
    // The constructor is private, which rules out make_shared; from here on the destructor closes
    // the file.
    return std::shared_ptr<PackageFile>(new PackageFile(file, size));
}

PackageFile::~PackageFile() { std::fclose(file_); }

bool PackageFile::readAt(uint64_t offset, uint8_t* buffer, size_t count) {
    // Subtracting avoids an overflow of offset + count: with size_ 100 and offset 90, a count of
    // 11 exceeds the remaining 10 and fails.
    if (offset > size_ || count > size_ - offset) return false;
    // Seek and read must stay together under the lock, or another reader could move the shared
    // position between them.
    std::lock_guard<std::mutex> hold(mutex_);
    return seekTo(file_, offset) && std::fread(buffer, 1, count, file_) == count;
}

}  // namespace vyn::payload
