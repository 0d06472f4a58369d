/*
 * Runs a 16-round block cipher on pairs of 32-bit halves and chains it over byte buffers. The
 * constructor mixes the key into the subkeys and boxes, then encrypts with that half-built
 * schedule to replace it entry by entry. Both directions read the finished schedule, which stays
 * unchanged until the destructor wipes it. The CBC methods turn bytes into words, call the block
 * methods and carry the previous ciphertext block along.
 */
#include "payload/blowfish.h"

#include <cstring>

#include "payload/blowfish_tables.h"

namespace vyn::payload {
namespace {

// The first byte is the most significant: 01 02 03 04 loads as 0x01020304.
inline uint32_t load32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
inline void store32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

}  // namespace

Blowfish::Blowfish(const uint8_t* key, size_t keySize) {
    std::memcpy(p_, blowfish_tables::kInitialP, sizeof p_);
    std::memcpy(s_, blowfish_tables::kInitialS, sizeof s_);
    size_t k = 0;
    // The key wraps around at keySize: with a 5-byte key the second word takes bytes 4, 0, 1, 2.
    // keySize must be at least 1 for the modulo.
    for (auto& p : p_) {
        uint32_t word = 0;
        for (int b = 0; b < 4; ++b) {
            word = (word << 8) | key[k];
            k = (k + 1) % keySize;
        }
        p ^= word;
    }
    // Each encryption takes the previous result as its input and already uses the entries replaced
    // so far, so the order of both loops determines the schedule.
    uint32_t left = 0, right = 0;
    for (int i = 0; i < 18; i += 2) {
        encryptBlock(left, right);
        p_[i] = left;
        p_[i + 1] = right;
    }
    for (auto& box : s_) {
        for (int i = 0; i < 256; i += 2) {
            encryptBlock(left, right);
            box[i] = left;
            box[i + 1] = right;
        }
    }
}

Blowfish::~Blowfish() {
    // The schedule is key material; leave none of it behind in freed memory.
    volatile uint32_t* p = p_;
    // The volatile pointer keeps the compiler from dropping these stores as dead.
    for (size_t i = 0; i < 18; ++i) p[i] = 0;
    volatile uint32_t* s = &s_[0][0];
    for (size_t i = 0; i < 4 * 256; ++i) s[i] = 0;
}

uint32_t Blowfish::f(uint32_t x) const {
    return ((s_[0][x >> 24] + s_[1][(x >> 16) & 0xFF]) ^ s_[2][(x >> 8) & 0xFF]) + s_[3][x & 0xFF];
}

void Blowfish::encryptBlock(uint32_t& left, uint32_t& right) const {
    uint32_t l = left, r = right;
    // The halves swap roles, not places, between rounds, so the results leave crosswise below.
    for (int i = 0; i < 16; i += 2) {
        l ^= p_[i];
        r ^= f(l);
        r ^= p_[i + 1];
        l ^= f(r);
    }
    l ^= p_[16];
    r ^= p_[17];
    left = r;
    right = l;
}

void Blowfish::decryptBlock(uint32_t& left, uint32_t& right) const {
    uint32_t l = left, r = right;
    // The same network with the subkeys backwards, 17 down to 2 here; f needs no inverse because
    // XORing its value again cancels it.
    for (int i = 17; i > 1; i -= 2) {
        l ^= p_[i];
        r ^= f(l);
        r ^= p_[i - 1];
        l ^= f(r);
    }
    l ^= p_[1];
    r ^= p_[0];
    left = r;
    right = l;
}

bool Blowfish::encryptCbc(uint8_t* data, size_t size, const uint8_t iv[8]) const {
    if (size % 8) return false;
    uint32_t prevL = load32(iv), prevR = load32(iv + 4);
    for (size_t i = 0; i < size; i += 8) {
        uint32_t l = load32(data + i) ^ prevL, r = load32(data + i + 4) ^ prevR;
        encryptBlock(l, r);
        store32(data + i, l);
        store32(data + i + 4, r);
        prevL = l;
        prevR = r;
    }
    return true;
}

bool Blowfish::decryptCbc(uint8_t* data, size_t size, const uint8_t iv[8]) const {
    if (size % 8) return false;
    uint32_t prevL = load32(iv), prevR = load32(iv + 4);
    for (size_t i = 0; i < size; i += 8) {
        // The ciphertext is kept because the stores below overwrite it and the next block needs
        // it.
        const uint32_t cl = load32(data + i), cr = load32(data + i + 4);
        uint32_t l = cl, r = cr;
        decryptBlock(l, r);
        store32(data + i, l ^ prevL);
        store32(data + i + 4, r ^ prevR);
        prevL = cl;
        prevR = cr;
    }
    return true;
}

}  // namespace vyn::payload
