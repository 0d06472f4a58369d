/*
 * Computes SHA-1 digests and uses them to turn names into repeatable GUIDs, and converts GUIDs to
 * and from text. nameGuid joins namespace and name, hashes them and stamps the version and variant
 * bits into the first 16 bytes. A Guid holds its bytes in the order the text shows them, so
 * parseGuid, guidText and the hash input agree without any byte swapping.
 */
#include "guid.h"

#include <cstring>
#include <vector>

namespace vyn::pack {

namespace {

// Needs bits from 1 to 31, because shifting a 32-bit value by 32 is undefined; sha1 passes 1, 5
// and 30.
uint32_t rotateLeft(uint32_t value, int bits) { return (value << bits) | (value >> (32 - bits)); }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::array<uint8_t, 20> sha1(const void* data, size_t size) {
    uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    std::vector<uint8_t> message(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    // Pads to whole 64-byte blocks, keeping 8 bytes for the length: 3 bytes of data become 4, then
    // 56, then 64, while 56 bytes of data spill into a second block and end at 128.
    message.push_back(0x80);
    while (message.size() % 64 != 56) message.push_back(0);
    const uint64_t bits = uint64_t(size) * 8;
    for (int i = 7; i >= 0; --i) message.push_back(uint8_t(bits >> (8 * i)));

    for (size_t block = 0; block < message.size(); block += 64) {
        uint32_t w[80];
        for (int i = 0; i < 16; ++i) {
            const uint8_t* p = &message[block + 4 * size_t(i)];
            w[i] = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        }
        for (int i = 16; i < 80; ++i) w[i] = rotateLeft(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int i = 0; i < 80; ++i) {
            uint32_t f, k;
            if (i < 20) f = (b & c) | (~b & d), k = 0x5A827999;
            else if (i < 40) f = b ^ c ^ d, k = 0x6ED9EBA1;
            else if (i < 60) f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
            else f = b ^ c ^ d, k = 0xCA62C1D6;
            const uint32_t next = rotateLeft(a, 5) + f + e + k + w[i];
            e = d;
            d = c;
            c = rotateLeft(b, 30);
            b = a;
            a = next;
        }
        h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
    }
    std::array<uint8_t, 20> digest{};
    for (int i = 0; i < 20; ++i) digest[size_t(i)] = uint8_t(h[i / 4] >> (24 - 8 * (i % 4)));
    return digest;
}

// Leaves out untouched on failure, since the result is built in a local first. A single brace
// makes 37 characters and fails the length check.
bool parseGuid(const std::string& text, Guid& out) {
    std::string body = text;
    if (body.size() == 38 && body.front() == '{' && body.back() == '}') body = body.substr(1, 36);
    if (body.size() != 36) return false;
    Guid guid{};
    size_t nibble = 0;
    for (size_t i = 0; i < body.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash) {
            if (body[i] != '-') return false;
            continue;
        }
        const int digit = hexDigit(body[i]);
        if (digit < 0) return false;
        // The first digit of a pair fills the high half: "7F" gives 0x70, then 0x7F.
        guid[nibble / 2] = uint8_t(guid[nibble / 2] | (digit << (nibble % 2 ? 0 : 4)));
        ++nibble;
    }
    out = guid;
    return true;
}

std::string guidText(const Guid& guid) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "{";
    for (size_t i = 0; i < guid.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += digits[guid[i] >> 4];
        out += digits[guid[i] & 15];
    }
    return out + "}";
}

Guid nameGuid(const Guid& nameSpace, const std::string& name) {
    std::vector<uint8_t> input(nameSpace.begin(), nameSpace.end());
    input.insert(input.end(), name.begin(), name.end());
    const auto digest = sha1(input.data(), input.size());
    Guid guid;
    // Keeps the first 16 of the digest's 20 bytes.
    std::memcpy(guid.data(), digest.data(), guid.size());
    guid[6] = uint8_t((guid[6] & 0x0F) | 0x50);  // version 5
    guid[8] = uint8_t((guid[8] & 0x3F) | 0x80);  // the RFC 4122 variant
    return guid;
}

}  // namespace vyn::pack
