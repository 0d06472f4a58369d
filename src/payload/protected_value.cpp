/*
 * Keeps a text as Blowfish CBC ciphertext: setText pads and enciphers it into data_, and getText
 * deciphers a copy, leaving data_ as it was. Both rebuild the same key with valueKeyMaterial and
 * start from the same zero vector, so one can read what the other stored.
 */
#include "payload/protected_value.h"

#include <cstring>

#include "payload/blowfish.h"
#include "payload/format.h"
#include "payload/sha384.h"

namespace vyn::payload {
namespace {

const uint8_t kZeroVector[8] = {};

void wipe(std::vector<uint8_t>& bytes) {
    // Writing through volatile keeps the compiler from dropping stores that nothing reads
    // afterwards.
    volatile uint8_t* p = bytes.data();
    for (size_t i = 0; i < bytes.size(); ++i) p[i] = 0;
}

}  // namespace

std::vector<uint8_t> valueKeyMaterial() {
    const std::string hex = sha384Hex(reinterpret_cast<const uint8_t*>(kValueKeyText), sizeof kValueKeyText - 1);
    std::vector<uint8_t> material(hex.begin(), hex.end());
    material.push_back(0);
    return material;
}

void ProtectedValue::setText(const Text& t) {
    if (t.empty()) return;
    size_t n = 2 * t.size() + 2;
    // Rounds up to whole blocks: 3 units need 8 bytes and stay at 8, 4 units need 10 and get 16.
    n = (n + 7) / 8 * 8;
    std::vector<uint8_t> plain(n, 0);
    for (size_t i = 0; i < t.size(); ++i) {
        plain[2 * i] = static_cast<uint8_t>(t[i] & 0xFF);
        plain[2 * i + 1] = static_cast<uint8_t>(t[i] >> 8);
    }
    std::vector<uint8_t> key = valueKeyMaterial();
    Blowfish(key.data(), key.size()).encryptCbc(plain.data(), plain.size(), kZeroVector);
    wipe(key);
    data_ = std::move(plain);
}

Text ProtectedValue::getText() const {
    // CBC works on whole blocks, so a length that is no multiple of 8 gives an empty text.
    if (data_.empty() || data_.size() % 8) return Text();
    std::vector<uint8_t> plain = data_;
    std::vector<uint8_t> key = valueKeyMaterial();
    Blowfish(key.data(), key.size()).decryptCbc(plain.data(), plain.size(), kZeroVector);
    wipe(key);
    Text text;
    for (size_t i = 0; i + 1 < plain.size(); i += 2) {
        const char16_t unit = static_cast<char16_t>(plain[i] | (plain[i + 1] << 8));
        if (unit == 0) break;
        text.push_back(unit);
    }
    wipe(plain);
    return text;
}

}  // namespace vyn::payload
