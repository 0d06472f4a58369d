/*
 * Reads a movie's header, then walks its tags for a background colour and an embedded script.
 * parseSwf checks the signature and declared length on the raw bytes, has inflateBody unpack a
 * compressed body, and from there treats both forms alike. BitReader takes the bit-packed frame
 * size from the start of the body; what follows is byte-aligned and read with le16 and le32.
 * Failures up to the frame count are errors, while damage among the tags just ends the walk.
 */
#include "player/swf_header.h"

#include <zlib.h>

#include <cstring>
#include <vector>

namespace vyn::player {

namespace {

class BitReader {
public:
    BitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool bits(unsigned count, uint32_t& value) {
        value = 0;
        for (unsigned i = 0; i < count; ++i) {
            if (bit_ == 0) {
                if (pos_ >= size_) return false;
                current_ = data_[pos_++];
                bit_ = 8;
            }
            --bit_;
            value = (value << 1) | ((current_ >> bit_) & 1u);
        }
        return true;
    }
    bool signedBits(unsigned count, int32_t& value) {
        uint32_t raw;
        if (!bits(count, raw)) return false;
        // Fills the bits above the number with its sign: the 4 bits 1011 read as 11, and with ~0u
        // << 4 set they become -5.
        if (count > 0 && count < 32 && (raw & (1u << (count - 1)))) raw |= ~0u << count;
        value = static_cast<int32_t>(raw);
        return true;
    }
    size_t bytePosition() const { return pos_; }  // after the partly read byte

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    uint8_t current_ = 0;
    unsigned bit_ = 0;
};

uint32_t le16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

// Unpacks at most want bytes. Z_OK and Z_BUF_ERROR count as success, so input that ends early, or
// a stream that holds more than want, still gives the bytes produced.
bool inflateBody(const uint8_t* in, size_t inSize, size_t want, std::vector<uint8_t>& out, std::string& error) {
    out.assign(want, 0);
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        error = "cannot start decompression";
        return false;
    }
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = static_cast<uInt>(inSize > 0xFFFFFFFFu ? 0xFFFFFFFFu : inSize);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(want);
    int rc = want ? inflate(&z, Z_FINISH) : Z_STREAM_END;
    size_t produced = want - z.avail_out;
    inflateEnd(&z);
    if (rc != Z_STREAM_END && rc != Z_OK && rc != Z_BUF_ERROR) {
        error = "compressed body is corrupt";
        return false;
    }
    out.resize(produced);  // a stream cut short gives what it holds
    return true;
}

}  // namespace

bool parseSwf(const uint8_t* data, size_t size, SwfInfo& info, std::string& error) {
    info = SwfInfo{};
    error.clear();
    if (!data || size < 8) {
        error = "too short for a SWF header";
        return false;
    }
    if (data[1] != 'W' || data[2] != 'S' || (data[0] != 'F' && data[0] != 'C')) {
        error = data[0] == 'Z' && data[1] == 'W' && data[2] == 'S' ? "LZMA-compressed movies (ZWS) are not supported"
                                                                   : "not a SWF movie (bad signature)";
        return false;
    }
    info.compressed = data[0] == 'C';
    info.version = data[3];
    info.fileLength = le32(data + 4);
    // Checked before inflateBody allocates a buffer of this size.
    if (info.fileLength > kMaxMovieBytes) {
        error = "declared length is too large";
        return false;
    }

    std::vector<uint8_t> inflated;
    const uint8_t* body = data + 8;
    size_t bodySize = size - 8;
    if (info.compressed) {
        // The declared length counts the 8 header bytes, which are not compressed: 1008 declared
        // leaves 1000 to inflate.
        size_t want = info.fileLength > 8 ? info.fileLength - 8 : 0;
        if (!inflateBody(body, bodySize, want, inflated, error)) return false;
        body = inflated.data();
        bodySize = inflated.size();
    } else if (info.fileLength >= 8 && bodySize > info.fileLength - 8) {
        bodySize = info.fileLength - 8;  // bytes after the declared end are not the movie's
    }

    BitReader bits(body, bodySize);
    uint32_t nbits;
    if (!bits.bits(5, nbits) || !bits.signedBits(nbits, info.xMinTwips) || !bits.signedBits(nbits, info.xMaxTwips) ||
        !bits.signedBits(nbits, info.yMinTwips) || !bits.signedBits(nbits, info.yMaxTwips)) {
        error = "header ends inside the frame size";
        return false;
    }
    // The rest of a partly used byte is padding. With nbits 15 the frame size takes 5 + 4 * 15 =
    // 65 bits, so the frame rate starts at byte 9.
    size_t pos = bits.bytePosition();
    if (bodySize < pos + 4) {
        error = "header ends before the frame rate and count";
        return false;
    }
    info.frameRate256 = le16(body + pos);
    info.frameCount = le16(body + pos + 2);
    pos += 4;

    const size_t magicLength = std::strlen(kMovieScriptMagic);
    while (pos + 2 <= bodySize) {
        // The low 6 bits hold the length, the others the tag code: 0x0243 is code 9, length 3. A
        // length of 0x3F means that a 32-bit length follows.
        uint32_t header = le16(body + pos);
        pos += 2;
        unsigned code = header >> 6;
        size_t length = header & 0x3F;
        if (length == 0x3F) {
            if (pos + 4 > bodySize) break;
            length = le32(body + pos);
            pos += 4;
        }
        // pos is at most bodySize here, so the subtraction cannot wrap; pos + length could where
        // size_t has 32 bits.
        if (code == 0 || length > bodySize - pos) break;  // End tag, or a tag cut short
        const uint8_t* tag = body + pos;
        if (code == kSetBackgroundColorTag && length >= 3 && !info.hasBackground) {
            info.hasBackground = true;
            info.backgroundRgb = (uint32_t(tag[0]) << 16) | (tag[1] << 8) | tag[2];
        } else if (code == kDefineBinaryDataTag && length >= 6 + magicLength && !info.hasScript &&
                   std::memcmp(tag + 6, kMovieScriptMagic, magicLength) == 0) {
            // The 6 bytes before the magic are the tag's character id (2) and a reserved field
            // (4). The first matching tag wins.
            info.hasScript = true;
            info.script.assign(reinterpret_cast<const char*>(tag + 6 + magicLength), length - 6 - magicLength);
        }
        pos += length;
    }
    return true;
}

}  // namespace vyn::player
