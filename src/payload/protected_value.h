// A variable kept enciphered in memory: its plain text exists only briefly while it is read.
#pragma once

#include <cstdint>
#include <vector>

#include "payload/text.h"

namespace vyn::payload {

class ProtectedValue {
public:
    // Enciphers t (UTF-16 with a terminating zero unit, zero-padded to whole 8-byte blocks) with
    // Blowfish CBC under the value key. An empty text leaves the value as it is.
    void setText(const Text& t);
    // The plain text up to its first zero unit; empty when there is no data or it cannot be read.
    Text getText() const;

    // The ciphertext as stored in the payload (kind 1).
    const std::vector<uint8_t>& data() const { return data_; }
    void setData(std::vector<uint8_t> ciphertext) { data_ = std::move(ciphertext); }
    int32_t length() const { return static_cast<int32_t>(data_.size()); }

private:
    std::vector<uint8_t> data_;
};

// The value key's material: the SHA-384 of the key text as 96 lowercase hex digits and a zero byte.
std::vector<uint8_t> valueKeyMaterial();

}  // namespace vyn::payload
