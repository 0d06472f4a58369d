/*
 * Opens, reads and writes files by UTF-16 path, hiding the differences between Windows and POSIX
 * calls. Whole-file reads and writes both go through openFile, close the stream themselves on
 * every path after a successful open, and report failure only as false.
 */
#include "payload/file_io.h"

#ifdef _WIN32
#include <direct.h>
#include <wchar.h>
#else
#include <unistd.h>
#endif

#include <climits>

namespace vyn::payload {

std::FILE* openFile(const Text& path, const char* mode) {
    if (path.empty()) return nullptr;
#ifdef _WIN32
    // Widening the mode char by char suffices because mode strings are plain ASCII.
    std::wstring wmode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(toWide(path).c_str(), wmode.c_str());
#else
    std::string native;
    if (!utf16ToUtf8(path, native)) return nullptr;
    for (char& c : native)
        if (c == '\\') c = '/';
    return std::fopen(native.c_str(), mode);
#endif
}

namespace {

// Length of an open file from its current position to its end, restoring the position.
bool fileSize(std::FILE* file, int64_t& size) {
#ifdef _WIN32
    if (_fseeki64(file, 0, SEEK_END) != 0) return false;
    size = _ftelli64(file);
    if (size < 0 || _fseeki64(file, 0, SEEK_SET) != 0) return false;
#else
    if (fseeko(file, 0, SEEK_END) != 0) return false;
    size = ftello(file);
    if (size < 0 || fseeko(file, 0, SEEK_SET) != 0) return false;
#endif
    return true;
}

}  // namespace

bool readWholeFile(const Text& path, std::vector<uint8_t>& bytes) {
    std::FILE* file = openFile(path, "rb");
    if (!file) return false;
    int64_t size = 0;
    // Where size_t is narrower than 64 bits, a longer file is refused here instead of being cut
    // short by the cast below.
    bool ok = fileSize(file, size) && static_cast<uint64_t>(size) <= SIZE_MAX;
    if (ok) {
        std::vector<uint8_t> buffer(static_cast<size_t>(size));
        ok = std::fread(buffer.data(), 1, buffer.size(), file) == buffer.size();
        // The caller's vector is replaced only after a complete read; on failure it keeps its old
        // content.
        if (ok) bytes = std::move(buffer);
    }
    std::fclose(file);
    return ok;
}

bool writeWholeFile(const Text& path, const uint8_t* bytes, size_t size) {
    std::FILE* file = openFile(path, "wb");
    if (!file) return false;
    // With size 0 nothing is written and bytes may be null, but the file has still been created or
    // truncated.
    bool ok = size == 0 || std::fwrite(bytes, 1, size, file) == size;
    // fclose stands first so that it runs even after a failed write; its result counts because
    // buffered bytes may only be written at the close.
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

Text currentWorkingDirectory() {
#ifdef _WIN32
    wchar_t buffer[2048];
    if (!_wgetcwd(buffer, 2048)) return Text();
    return fromWide(buffer);
#else
    char buffer[4096];
    if (!getcwd(buffer, sizeof buffer)) return Text();
    return fromUtf8(buffer);
#endif
}

}  // namespace vyn::payload
