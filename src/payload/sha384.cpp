/*
 * Hashes a byte sequence in 128-byte blocks: sha384 feeds the whole blocks to compress, then one
 * or two padded ones, and writes out the state. compress folds one block into the eight state
 * words, so blocks have to come in message order, starting from kInitial. sha384Hex turns the
 * digest into text.
 */
#include "payload/sha384.h"

#include <cstring>

#include "payload/sha384_tables.h"

namespace vyn::payload {
namespace {

// n has to lie between 1 and 63, since shifting a 64-bit value by 64 is undefined.
inline uint64_t rotr(uint64_t x, int n) { return (x >> n) | (x << (64 - n)); }

void compress(uint64_t state[8], const uint8_t block[128]) {
    uint64_t w[80];
    for (int t = 0; t < 16; ++t) {
        uint64_t v = 0;
        // Big-endian: the first byte ends up in the top 8 bits, whatever the byte order of the
        // machine.
        for (int b = 0; b < 8; ++b) v = (v << 8) | block[t * 8 + b];
        w[t] = v;
    }
    for (int t = 16; t < 80; ++t) {
        const uint64_t s0 = rotr(w[t - 15], 1) ^ rotr(w[t - 15], 8) ^ (w[t - 15] >> 7);
        const uint64_t s1 = rotr(w[t - 2], 19) ^ rotr(w[t - 2], 61) ^ (w[t - 2] >> 6);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    uint64_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint64_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int t = 0; t < 80; ++t) {
        const uint64_t s1 = rotr(e, 14) ^ rotr(e, 18) ^ rotr(e, 41);
        const uint64_t ch = (e & f) ^ (~e & g);
        const uint64_t t1 = h + s1 + ch + sha384_tables::kRound[t] + w[t];
        const uint64_t s0 = rotr(a, 28) ^ rotr(a, 34) ^ rotr(a, 39);
        const uint64_t maj = (a & b) ^ (a & c) ^ (b & c);
        const uint64_t t2 = s0 + maj;
        // The order matters: each variable takes its neighbour's value before that one is
        // overwritten, and e needs the old d.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

}  // namespace

std::array<uint8_t, 48> sha384(const uint8_t* data, size_t size) {
    uint64_t state[8];
    std::memcpy(state, sha384_tables::kInitial, sizeof state);
    size_t offset = 0;
    for (; size - offset >= 128; offset += 128) compress(state, data + offset);

    // Final blocks: the rest, 0x80, zeros, and the message length in bits as 128 bits.
    uint8_t tail[256] = {};
    const size_t rest = size - offset;
    if (rest) std::memcpy(tail, data + offset, rest);
    tail[rest] = 0x80;
    // The 0x80 byte and the 16 length bytes have to fit behind the rest: 111 + 17 = 128 fits one
    // block, 112 + 17 = 129 needs a second.
    const size_t tailSize = rest + 1 + 16 <= 128 ? 128 : 256;
    const uint64_t bitsLow = static_cast<uint64_t>(size) << 3;
    // Holds the three bits that the shift by 3 pushes out of the low word.
    const uint64_t bitsHigh = static_cast<uint64_t>(size) >> 61;
    for (int b = 0; b < 8; ++b) {
        tail[tailSize - 16 + b] = static_cast<uint8_t>(bitsHigh >> (56 - 8 * b));
        tail[tailSize - 8 + b] = static_cast<uint8_t>(bitsLow >> (56 - 8 * b));
    }
    compress(state, tail);
    if (tailSize == 256) compress(state, tail + 128);

    std::array<uint8_t, 48> digest{};
    // The digest takes six of the eight state words: 6 * 8 = 48 bytes.
    for (int i = 0; i < 6; ++i)
        for (int b = 0; b < 8; ++b) digest[i * 8 + b] = static_cast<uint8_t>(state[i] >> (56 - 8 * b));
    return digest;
}

std::string sha384Hex(const uint8_t* data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    const auto digest = sha384(data, size);
    std::string hex;
    hex.reserve(96);
    for (uint8_t byte : digest) {
        hex.push_back(digits[byte >> 4]);
        hex.push_back(digits[byte & 15]);
    }
    return hex;
}

}  // namespace vyn::payload
