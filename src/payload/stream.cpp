/*
 * Reads and writes the basic values of the payload: little-endian int32, flags held as int32, and
 * texts and byte blocks behind an int32 byte count. Larger values are built on readInt32 and
 * writeInt32, and a failure at any step is passed up as false. findMarker leaves the input at the
 * byte behind the marker, where the record begins. MemoryInput and FileInput supply the bytes from
 * a buffer and from a C file.
 */
#include "payload/stream.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "payload/format.h"
#include "payload/scramble.h"

namespace vyn::payload {

bool PayloadInput::readInt32(int32_t& value) {
    uint8_t b[4];
    if (readBytes(b, 4) != 4) return false;
    // Each byte is widened to uint32_t first, because shifting a promoted int by 24 could reach
    // its sign bit.
    value =
        static_cast<int32_t>(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24));
    return true;
}

bool PayloadInput::readFlag(bool& value) {
    int32_t stored;
    if (!readInt32(stored)) return false;
    value = stored == 1;
    return true;
}

bool PayloadInput::readText(Text& value, bool scrambled) {
    int32_t count;
    if (!readInt32(count)) return false;
    // A count of zero or less succeeds and leaves value as it was passed in, while readSizedBytes
    // clears its output.
    if (count <= 0) return true;
    // Tested before the buffer is made, so a count larger than the input cannot cause a huge
    // allocation.
    if (static_cast<uint64_t>(count) > remaining()) return false;
    // The extra zero byte ends the strlen below even when the stored text has none; a text that
    // does hold a zero byte is cut there.
    std::vector<uint8_t> bytes(static_cast<size_t>(count) + 1, 0);
    if (readBytes(bytes.data(), static_cast<size_t>(count)) != static_cast<size_t>(count)) return false;
    if (scrambled) scrambleText(bytes.data(), static_cast<size_t>(count));
    const size_t length = std::strlen(reinterpret_cast<const char*>(bytes.data()));
    if (length == 0) return true;
    return utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes.data()), length), value);
}

bool PayloadInput::readSizedBytes(Bytes& out) {
    int32_t count;
    if (!readInt32(count)) return false;
    out.clear();
    if (count <= 0) return true;
    if (static_cast<uint64_t>(count) > remaining()) return false;
    out.resize(static_cast<size_t>(count));
    return readBytes(out.data(), out.size()) == out.size();
}

bool PayloadInput::findMarker() {
    const PayloadMarker marker = payloadMarker();
    constexpr int kLength = sizeof marker.bytes;
    // fallback[i]: how much of the marker is still matched when the byte after i matched bytes
    // breaks the match, that is the longest proper border of the marker's first i bytes. A byte
    // that breaks a partial match can itself begin (or continue) the real marker, as in a
    // runtime image ending in 0x14 directly in front of the marker.
    int fallback[kLength + 1] = {0};
    // Starts at 2 because a single byte has no proper border; k carries over the border of the
    // prefix before.
    for (int i = 2, k = 0; i <= kLength; ++i) {
        while (k > 0 && marker.bytes[i - 1] != marker.bytes[k]) k = fallback[k];
        if (marker.bytes[i - 1] == marker.bytes[k]) ++k;
        fallback[i] = k;
    }
    // For the input 0x14 0x14 0x09, the second 0x14 does not fit position 1, fallback[1] is 0, and
    // the byte then matches position 0. The count is 1 again, and 0x09 raises it to 2.
    int matched = 0;
    for (int c = getByte(); c >= 0; c = getByte()) {
        while (matched > 0 && c != marker.bytes[matched]) matched = fallback[matched];
        if (c == marker.bytes[matched]) ++matched;
        if (matched == kLength) return true;
    }
    return false;
}

size_t MemoryInput::readBytes(uint8_t* buffer, size_t count) {
    // Comparing with what is left avoids the sum position_ + count, which could overflow.
    const size_t n = count < size_ - position_ ? count : size_ - position_;
    if (n) std::memcpy(buffer, data_ + position_, n);
    position_ += n;
    return n;
}

// Measures the file by seeking to its end and back, so that reading goes on where the caller
// stood. Both members are offsets from the start of the file and are set only when both positions
// could be told.
FileInput::FileInput(std::FILE* file) : file_(file) {
#ifdef _WIN32
    const int64_t start = _ftelli64(file);
    if (_fseeki64(file, 0, SEEK_END) == 0) {
        const int64_t end = _ftelli64(file);
        if (start >= 0 && end >= start) {
            position_ = uint64_t(start);
            size_ = uint64_t(end);
        }
        _fseeki64(file, start, SEEK_SET);
    }
#else
    const off_t start = ftello(file);
    if (fseeko(file, 0, SEEK_END) == 0) {
        const off_t end = ftello(file);
        if (start >= 0 && end >= start) {
            position_ = uint64_t(start);
            size_ = uint64_t(end);
        }
        fseeko(file, start, SEEK_SET);
    }
#endif
}

int FileInput::getByte() {
    const int c = std::getc(file_);
    if (c != EOF) ++position_;
    return c == EOF ? -1 : c;
}

size_t FileInput::readBytes(uint8_t* buffer, size_t count) {
    const size_t n = std::fread(buffer, 1, count, file_);
    position_ += n;
    return n;
}

bool FileInput::skip(uint64_t count) {
    // A stdio seek may go past the end of a file without failing, so the bound is tested here. The
    // second test keeps the signed offset from turning negative.
    if (count > remaining() || count > uint64_t(INT64_MAX)) return false;
#ifdef _WIN32
    if (_fseeki64(file_, static_cast<int64_t>(count), SEEK_CUR) != 0) return false;
#else
    if (fseeko(file_, static_cast<off_t>(count), SEEK_CUR) != 0) return false;
#endif
    position_ += count;
    return true;
}

bool PayloadOutput::writeInt32(int32_t value) {
    // Lowest byte first: 258 is written as 02 01 00 00.
    const uint32_t v = static_cast<uint32_t>(value);
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    return write(b, 4);
}

bool PayloadOutput::writeText(const Text& value, bool scrambled) {
    std::string utf8;
    if (!utf16ToUtf8(value, utf8)) return false;
    // The stored count is in UTF-8 bytes, not UTF-16 units, and no terminating zero is written.
    // Both checks come before the first write, so a refused text puts nothing into the output.
    if (utf8.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
    std::vector<uint8_t> bytes(utf8.begin(), utf8.end());
    if (scrambled) scrambleText(bytes.data(), bytes.size());
    return writeInt32(static_cast<int32_t>(bytes.size())) && write(bytes.data(), bytes.size());
}

bool PayloadOutput::writeSizedBytes(const Bytes& bytes) {
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
    return writeInt32(static_cast<int32_t>(bytes.size())) && write(bytes.data(), bytes.size());
}

}  // namespace vyn::payload
