// A Windows executable or library, read from its bytes: its headers, its sections, its
// resources, and a copy of it with other resources. Portable: the builder runs on any system.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "byte_io.h"
#include "resource_tree.h"

namespace vyn::pe {

inline constexpr uint16_t kMachineI386 = 0x014C;
inline constexpr uint16_t kMachineAmd64 = 0x8664;

// "x86" or "x86-64" for the machines above, the number otherwise.
std::string machineName(uint16_t machine);

struct Section {
    std::string name;
    uint32_t virtualSize = 0;
    uint32_t virtualAddress = 0;
    uint32_t rawSize = 0;
    uint32_t rawPointer = 0;
    uint32_t characteristics = 0;
};

class PeFile {
public:
    // Reads the headers and the section table. False with a reason when the bytes are not a PE
    // image or its headers do not fit the file.
    static bool parse(Bytes bytes, PeFile& out, std::string& error);

    const Bytes& bytes() const { return bytes_; }
    uint16_t machine() const { return machine_; }
    bool isLibrary() const { return (characteristics_ & 0x2000) != 0; }
    const std::vector<Section>& sections() const { return sections_; }

    // Just past the last section's data.
    uint64_t sectionsEnd() const { return sectionsEnd_; }
    // Just past the image: its sections and the symbol and name table that a linker may leave
    // behind them (it holds the long section names). A payload goes here.
    uint64_t imageEnd() const { return imageEnd_; }
    // The signature (certificate table) that the file carries, by file offset; size 0 for none.
    uint32_t certificateOffset() const { return certificateOffset_; }
    uint32_t certificateSize() const { return certificateSize_; }

    // The bytes of size at an address of the loaded image, or null when no section holds them.
    const uint8_t* atAddress(uint32_t rva, uint32_t size) const;

    // The resources; false with a reason when there are none or they cannot be read.
    bool readResources(ResourceTree& tree, std::string& error) const;

    // The image alone: nothing behind it (a payload, a signature), and no pointer left to a
    // signature or to a symbol table that the file does not hold.
    Bytes bareImage() const;

    // The bare image with its resource section rebuilt to hold tree. The sections behind the
    // resource section, and the symbol table behind them, move with it; they may only be ones that nothing but the relocation
    // directory refers to (relocations, debugging links). The headers (section table, data
    // directories, image size) are fixed; the checksum is left for the finished file. False with
    // a reason when the image cannot be rewritten so.
    bool withResources(const ResourceTree& tree, Bytes& out, std::string& error) const;

    // Where the header checksum lies in the file.
    size_t checksumOffset() const { return optional_ + 64; }

private:
    size_t directoryOffset(int index) const { return directories_ + size_t(index) * 8; }
    uint32_t directoryCount() const { return directoryCount_; }
    int resourceSection() const;
    // The first length bytes, without the pointers to what bareImage leaves out.
    Bytes headersOnly(size_t length) const;

    Bytes bytes_;
    uint16_t machine_ = 0;
    uint16_t characteristics_ = 0;
    size_t coff_ = 0;
    size_t optional_ = 0;
    size_t directories_ = 0;
    uint32_t directoryCount_ = 0;
    size_t sectionTable_ = 0;
    uint32_t sectionAlignment_ = 0;
    uint32_t fileAlignment_ = 0;
    std::vector<Section> sections_;
    uint64_t sectionsEnd_ = 0;
    uint64_t imageEnd_ = 0;
    bool symbolsKept_ = false;  // the symbol table lies whole behind the sections
    uint32_t certificateOffset_ = 0;
    uint32_t certificateSize_ = 0;
};

// The header checksum of a whole file, as the system computes it: the file's 16-bit words
// summed with end-around carry, skipping the checksum field itself, plus the file's length. It
// can be fed in pieces of any size.
class PeChecksum {
public:
    explicit PeChecksum(size_t checksumOffset) : checksumOffset_(checksumOffset) {}
    void add(const uint8_t* data, size_t size);
    uint32_t finish() const;

private:
    size_t checksumOffset_;
    uint64_t position_ = 0;
    uint32_t sum_ = 0;
    int pendingByte_ = -1;  // the first byte of a word cut between two pieces
};

}  // namespace vyn::pe
