// Blowfish with the standard key schedule and byte order, and CBC chaining.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vyn::payload {

class Blowfish {
public:
    // Key material of any length from 1 byte on, taken cyclically by the key schedule.
    Blowfish(const uint8_t* key, size_t keySize);
    ~Blowfish();
    Blowfish(const Blowfish&) = delete;
    Blowfish& operator=(const Blowfish&) = delete;

    void encryptBlock(uint32_t& left, uint32_t& right) const;
    void decryptBlock(uint32_t& left, uint32_t& right) const;

    // In-place CBC over whole 8-byte blocks; a size that is not a multiple of 8 is refused.
    bool encryptCbc(uint8_t* data, size_t size, const uint8_t iv[8]) const;
    bool decryptCbc(uint8_t* data, size_t size, const uint8_t iv[8]) const;

private:
    uint32_t f(uint32_t x) const;
    uint32_t p_[18];
    uint32_t s_[4][256];
};

}  // namespace vyn::payload
