// SHA-384 (FIPS 180-4), used to derive the key material of protected values.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vyn::payload {

std::array<uint8_t, 48> sha384(const uint8_t* data, size_t size);

// The digest as 96 lowercase hexadecimal digits.
std::string sha384Hex(const uint8_t* data, size_t size);

}  // namespace vyn::payload
