/*
 * Finds the end of the image by walking the PE headers and taking the furthest end among the
 * headers, the sections' raw data and the certificate table.
 */
#include "pe_image.h"

namespace vyn::pack {
namespace {

// Neither reader checks bounds; the caller must have tested the offset.
uint32_t read16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }
uint32_t read32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}

}  // namespace

bool imageEnd(const std::vector<uint8_t>& file, uint64_t& end, std::string& error) {
    if (file.size() < 64 || file[0] != 'M' || file[1] != 'Z') {
        error = "not a Windows executable (no MZ header)";
        return false;
    }
    // Held in 64 bits so that adding 24 to the largest 32-bit offset cannot wrap around.
    const uint64_t pe = read32(file, 0x3C);
    if (pe + 24 > file.size() || read32(file, size_t(pe)) != 0x00004550) {
        error = "not a Windows executable (no PE header)";
        return false;
    }
    const size_t coff = size_t(pe) + 4;
    const uint32_t sections = read16(file, coff + 2);
    const uint32_t optionalSize = read16(file, coff + 16);
    const size_t optional = coff + 20;
    const size_t table = optional + optionalSize;
    if (optionalSize < 2 || table + uint64_t(sections) * 40 > file.size()) {
        error = "damaged PE header";
        return false;
    }
    // Starts at the end of the section table, the answer for an image without raw data.
    uint64_t last = table + uint64_t(sections) * 40;
    for (uint32_t i = 0; i < sections; ++i) {
        const size_t s = table + i * 40;
        const uint64_t rawSize = read32(file, s + 16), rawPointer = read32(file, s + 20);
        // A section at 0x400 with 0x200 raw bytes ends at 0x600; one without raw data does not
        // count.
        if (rawSize && rawPointer + rawSize > last) last = rawPointer + rawSize;
    }
    // The certificate table (data directory 4) is addressed by file offset and sits behind the
    // sections when present.
    const uint32_t magic = read16(file, optional);
    // The directories start 112 bytes into a PE32+ optional header and 96 into a PE32 one.
    const size_t directories = optional + (magic == 0x20B ? 112 : 96);
    if (directories + 5 * 8 <= table) {
        const uint64_t certOffset = read32(file, directories + 4 * 8), certSize = read32(file, directories + 4 * 8 + 4);
        if (certOffset && certSize && certOffset + certSize > last) last = certOffset + certSize;
    }
    if (last > file.size()) {
        error = "the executable is shorter than its section table says";
        return false;
    }
    end = last;
    return true;
}

}  // namespace vyn::pack
