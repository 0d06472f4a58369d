// Reading and writing the primitive fields of a payload stream.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "payload/blob.h"
#include "payload/text.h"

namespace vyn::payload {

// A sequential source of payload bytes that knows how many bytes it still holds, so that no field
// can make the reader allocate more than the source could ever fill.
class PayloadInput {
public:
    virtual ~PayloadInput() = default;
    // The next byte, or -1 at the end.
    virtual int getByte() = 0;
    // Reads up to count bytes; returns how many were read.
    virtual size_t readBytes(uint8_t* buffer, size_t count) = 0;
    virtual uint64_t remaining() const = 0;
    // How many bytes have been read or skipped so far, counted from where the input started.
    virtual uint64_t position() const = 0;
    // Passes over count bytes; false (and nothing passed) when fewer remain.
    virtual bool skip(uint64_t count) = 0;

    bool readInt32(int32_t& value);
    // True only when the stored integer is exactly 1.
    bool readFlag(bool& value);
    // A count-prefixed text, unscrambled when scrambled is set. An empty result leaves value as
    // it was; bytes that are not UTF-8 fail.
    bool readText(Text& value, bool scrambled);
    // A count-prefixed byte block into out (count of 0 or less: empty).
    bool readSizedBytes(Bytes& out);
    // Positions the stream after the first complete payload marker; false when there is none.
    bool findMarker();
};

class MemoryInput final : public PayloadInput {
public:
    MemoryInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    int getByte() override { return position_ < size_ ? data_[position_++] : -1; }
    size_t readBytes(uint8_t* buffer, size_t count) override;
    uint64_t remaining() const override { return size_ - position_; }
    uint64_t position() const override { return position_; }
    bool skip(uint64_t count) override {
        if (count > remaining()) return false;
        position_ += static_cast<size_t>(count);
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

// Reads through the C library's buffered stream; the file stays owned by the caller.
class FileInput final : public PayloadInput {
public:
    explicit FileInput(std::FILE* file);
    int getByte() override;
    size_t readBytes(uint8_t* buffer, size_t count) override;
    uint64_t remaining() const override { return size_ > position_ ? size_ - position_ : 0; }
    uint64_t position() const override { return position_; }
    bool skip(uint64_t count) override;

private:
    std::FILE* file_;
    uint64_t size_ = 0;
    uint64_t position_ = 0;
};

class PayloadOutput {
public:
    virtual ~PayloadOutput() = default;
    virtual bool write(const uint8_t* bytes, size_t count) = 0;

    bool writeInt32(int32_t value);
    bool writeFlag(bool value) { return writeInt32(value ? 1 : 0); }
    // A count-prefixed UTF-8 text, scrambled when scrambled is set; an invalid UTF-16 text fails.
    bool writeText(const Text& value, bool scrambled);
    bool writeSizedBytes(const Bytes& bytes);
};

class MemoryOutput final : public PayloadOutput {
public:
    bool write(const uint8_t* bytes, size_t count) override {
        data.insert(data.end(), bytes, bytes + count);
        return true;
    }
    Bytes data;
};

class FileOutput final : public PayloadOutput {
public:
    explicit FileOutput(std::FILE* file) : file_(file) {}
    bool write(const uint8_t* bytes, size_t count) override {
        return count == 0 || std::fwrite(bytes, 1, count, file_) == count;
    }

private:
    std::FILE* file_;
};

}  // namespace vyn::payload
