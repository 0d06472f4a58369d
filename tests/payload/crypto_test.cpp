// The ciphers of protected values against published vectors and, natively, the openssl command.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "payload/blowfish.h"
#include "payload/sha384.h"

using namespace vyn::payload;

namespace {

// Takes two digits at a time and ignores a single one left at the end: "abc" gives the one byte
// 0xab. A character that is no hexadecimal digit where a pair starts makes stoul throw.
std::vector<uint8_t> fromHex(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Writes the high half of a byte first and uses lower-case digits, the form of the vectors here
// and of openssl's output, because the results are compared as text.
std::string toHex(const uint8_t* data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 15]);
    }
    return out;
}

}  // namespace

TEST(Sha384, PublishedVectors) {
    struct Case {
        std::string message;
        std::string digest;
    };
    const Case cases[] = {
        {"", "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b"},
        {"abc", "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
        // 112 bytes: the length field no longer fits the first final block.
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqr"
         "stu",
         "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746039"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sha384Hex(reinterpret_cast<const uint8_t*>(c.message.data()), c.message.size()), c.digest)
            << "message of " << c.message.size() << " bytes";
    // A million bytes are 7812 whole blocks of 128 and a rest of 64, so this covers a long run of
    // blocks followed by a partly filled one.
    const std::string million(1000000, 'a');
    EXPECT_EQ(sha384Hex(reinterpret_cast<const uint8_t*>(million.data()), million.size()),
              "9d0e1809716474cb086e834e310a4a1ced149e9c00f248527972cec5704c2a5b07b8b3dc38ecc4ebae97ddd87f3d8985");
}

TEST(Blowfish, PublishedEcbVectors) {
    struct Case {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    const Case cases[] = {
        {"0000000000000000", "0000000000000000", "4ef997456198dd78"},
        {"ffffffffffffffff", "ffffffffffffffff", "51866fd5b85ecb8a"},
        {"3000000000000000", "1000000000000001", "7d856f9a613063f2"},
        {"0123456789abcdef", "1111111111111111", "61f9c3802281b096"},
        {"fedcba9876543210", "0123456789abcdef", "0aceab0fc6a0a28d"},
    };
    for (const auto& c : cases) {
        const auto key = fromHex(c.key);
        // Not const, because the cipher works in place: block holds the ciphertext after the first
        // call and must be the plain bytes again after the second, which needs the same IV.
        auto block = fromHex(c.plain);
        const uint8_t iv[8] = {};
        Blowfish cipher(key.data(), key.size());
        ASSERT_TRUE(cipher.encryptCbc(block.data(), block.size(), iv));  // one block: CBC with zero IV is ECB
        EXPECT_EQ(toHex(block.data(), block.size()), c.cipher) << "key " << c.key;
        ASSERT_TRUE(cipher.decryptCbc(block.data(), block.size(), iv));
        EXPECT_EQ(toHex(block.data(), block.size()), c.plain);
    }
}

TEST(Blowfish, PublishedCbcVectorAndRefusals) {
    const auto key = fromHex("0123456789abcdeff0e1d2c3b4a59687");
    const auto iv = fromHex("fedcba9876543210");
    // The text has 28 characters; the four zeros left behind it fill the fourth 8-byte block and
    // are part of the published vector's input.
    std::vector<uint8_t> data(32, 0);
    const std::string text = "7654321 Now is the time for ";
    std::copy(text.begin(), text.end(), data.begin());
    Blowfish cipher(key.data(), key.size());
    ASSERT_TRUE(cipher.encryptCbc(data.data(), data.size(), iv.data()));
    EXPECT_EQ(toHex(data.data(), data.size()), "6b77b4d63006dee605b156e27403979358deb9e7154616d959f1652bd5ff92cc");
    // Twelve bytes are a block and a half. The cipher adds no padding of its own, so both
    // directions must refuse such a length.
    std::vector<uint8_t> odd(12, 0);
    EXPECT_FALSE(cipher.encryptCbc(odd.data(), odd.size(), iv.data()));
    EXPECT_FALSE(cipher.decryptCbc(odd.data(), odd.size(), iv.data()));
}

#ifndef _WIN32
namespace {

// Returns what the command writes to its standard output. A command that cannot be started and one
// that prints nothing both give an empty string, and the exit status is dropped, so callers take
// empty output to mean that the tool is not available.
std::string runCommand(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

}  // namespace

TEST(CryptoAgainstOpenssl, RandomInputsAgree) {
    if (runCommand("command -v openssl").empty()) GTEST_SKIP() << "openssl is not installed";
    // The fixed seed gives the same inputs in every run, so a disagreement can be reproduced.
    std::mt19937 random(7);
    const std::string dir = ::testing::TempDir();
    // The sizes lie around the padding limits: 111 bytes, the 0x80 byte and the 16-byte length
    // fill one 128-byte block exactly, and 112 need a second. Size 0 still creates the file, left
    // empty.
    for (size_t size : {0u, 1u, 111u, 112u, 127u, 128u, 129u, 1000u}) {
        std::vector<uint8_t> data(size);
        for (auto& b : data) b = uint8_t(random());
        const std::string path = dir + "/sha-input.bin";
        FILE* f = fopen(path.c_str(), "wb");
        if (size) fwrite(data.data(), 1, size, f);
        // Closing writes out the buffered bytes; openssl, started next, would otherwise read an
        // incomplete file.
        fclose(f);
        const std::string out = runCommand("openssl dgst -sha384 -r " + path);
        // With -r the digest comes first on the line and the file name after it, so the first 96
        // characters are the 48 bytes in hexadecimal.
        EXPECT_EQ(out.substr(0, 96), sha384Hex(data.data(), data.size())) << size << " bytes";
    }
    // openssl's command line takes 16-byte Blowfish keys; the cipher itself is what is compared.
    std::vector<uint8_t> key(16), data(64);
    for (auto& b : key) b = uint8_t(random());
    for (auto& b : data) b = uint8_t(random());
    const std::string path = dir + "/bf-input.bin";
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(data.data(), 1, data.size(), f);
    fclose(f);
    // The 64 input bytes are whole blocks, as -nopad requires, so the output has the same length.
    // od and tr turn it into one run of digits as toHex writes it, and an error message is
    // discarded, leaving the output empty.
    const std::string out =
        runCommand("openssl enc -bf-cbc -nopad -provider legacy -provider default -K " + toHex(key.data(), key.size()) +
                   " -iv 0000000000000000 -in " + path + " 2>/dev/null | od -An -tx1 -v | tr -d ' \\n'");
    // The digest comparisons above have already run by now, and a failure among them stays
    // recorded in spite of the skip.
    if (out.empty()) GTEST_SKIP() << "this openssl has no Blowfish";
    // Eight zero bytes, the same IV as the 16 zero digits given to openssl.
    const uint8_t iv[8] = {};
    Blowfish(key.data(), key.size()).encryptCbc(data.data(), data.size(), iv);
    EXPECT_EQ(out, toHex(data.data(), data.size()));
}
#endif
