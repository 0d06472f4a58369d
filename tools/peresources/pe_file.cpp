/*
 * Reads the layout of a Windows executable held in memory and builds a copy of it with other
 * resources. parse comes first: it checks the headers and section ranges and records the offsets
 * that the other methods then index directly. withResources refuses layouts it cannot shift, then
 * writes headers, resource section, later sections and symbols in file order and corrects the
 * header fields that depend on them. It copies the checksum field as it is; PeChecksum computes
 * that sum separately over bytes handed to it in pieces.
 */
#include "pe_file.h"

#include <algorithm>
#include <cstring>

namespace vyn::pe {
namespace {

constexpr uint32_t kSignature = 0x00004550;  // "PE\0\0"
// Indexes into the data directories at the end of the optional header, each 8 bytes: an address
// and a size.
constexpr int kDirectoryCertificates = 4;
constexpr int kDirectoryResources = 2;
constexpr int kDirectoryRelocations = 5;
constexpr uint32_t kSectionDiscardable = 0x02000000;
constexpr size_t kSectionHeaderSize = 40;

}  // namespace

std::string machineName(uint16_t machine) {
    if (machine == kMachineI386) return "x86";
    if (machine == kMachineAmd64) return "x86-64";
    return "machine " + std::to_string(machine);
}

bool PeFile::parse(Bytes bytes, PeFile& out, std::string& error) {
    PeFile pe;
    pe.bytes_ = std::move(bytes);
    const Bytes& b = pe.bytes_;
    // 64 bytes is the length of the DOS header, whose last field, at 0x3C, gives the place of the
    // PE header.
    if (b.size() < 64 || b[0] != 'M' || b[1] != 'Z') {
        error = "not a Windows executable (no MZ header)";
        return false;
    }
    const uint32_t peOffset = get32(&b[0x3C]);
    // 24 bytes cover the signature (4) and the COFF header (20), so the COFF fields read below are
    // in range.
    if (!fits(peOffset, 24, b.size()) || get32(&b[peOffset]) != kSignature) {
        error = "not a Windows executable (no PE header)";
        return false;
    }
    pe.coff_ = peOffset + 4;
    pe.machine_ = get16(&b[pe.coff_]);
    const uint16_t sectionCount = get16(&b[pe.coff_ + 2]);
    const uint16_t optionalSize = get16(&b[pe.coff_ + 16]);
    pe.characteristics_ = get16(&b[pe.coff_ + 18]);
    pe.optional_ = pe.coff_ + 20;
    pe.sectionTable_ = pe.optional_ + optionalSize;
    if (!fits(pe.optional_, optionalSize, b.size()) ||
        !fits(pe.sectionTable_, uint64_t(sectionCount) * kSectionHeaderSize, b.size())) {
        error = "damaged PE header (the section table lies outside the file)";
        return false;
    }
    const uint16_t magic = optionalSize >= 2 ? get16(&b[pe.optional_]) : 0;
    // The part before the data directories takes 112 bytes in a 64-bit image (0x20B) and 96 in a
    // 32-bit one (0x10B). Any other magic gives 0 and is refused.
    const size_t fixedPart = magic == 0x20B ? 112 : magic == 0x10B ? 96 : 0;
    if (!fixedPart || optionalSize < fixedPart) {
        error = "damaged PE header (unknown optional header)";
        return false;
    }
    pe.sectionAlignment_ = get32(&b[pe.optional_ + 32]);
    pe.fileAlignment_ = get32(&b[pe.optional_ + 36]);
    // The stated count is the last field of the fixed part. It is capped by the room there is, so
    // that directory offsets stay inside the header: an optional header of 240 bytes with 112
    // fixed has room for (240 - 112) / 8 = 16.
    pe.directoryCount_ = std::min<uint32_t>(get32(&b[pe.optional_ + fixedPart - 4]), (optionalSize - fixedPart) / 8);
    pe.directories_ = pe.optional_ + fixedPart;

    uint64_t end = pe.sectionTable_ + uint64_t(sectionCount) * kSectionHeaderSize;
    for (uint16_t i = 0; i < sectionCount; ++i) {
        const uint8_t* s = &b[pe.sectionTable_ + i * kSectionHeaderSize];
        Section section;
        // A name of full 8 characters has no terminating zero.
        section.name.assign(reinterpret_cast<const char*>(s), strnlen(reinterpret_cast<const char*>(s), 8));
        section.virtualSize = get32(s + 8);
        section.virtualAddress = get32(s + 12);
        section.rawSize = get32(s + 16);
        section.rawPointer = get32(s + 20);
        section.characteristics = get32(s + 36);
        // Sections without file data are left out, as their file pointer means nothing. The sum is
        // 64 bits wide so that it cannot wrap.
        if (section.rawSize) end = std::max<uint64_t>(end, uint64_t(section.rawPointer) + section.rawSize);
        pe.sections_.push_back(section);
    }
    // Later copies of section data rely on this check for their ranges.
    if (end > b.size()) {
        error = "the executable is shorter than its section table says";
        return false;
    }
    pe.sectionsEnd_ = end;
    pe.imageEnd_ = end;
    // A symbol takes 18 bytes, and the name table follows the last one, starting with its own size
    // in 4 bytes. Symbols at 4096 with 10 entries put the names at 4276; a size of 50 there makes
    // the image end at 4326. Symbols that do not start behind the sections, or do not fit the
    // file, are not kept.
    const uint32_t symbols = get32(&b[pe.coff_ + 8]), symbolCount = get32(&b[pe.coff_ + 12]);
    const uint64_t names = uint64_t(symbols) + uint64_t(symbolCount) * 18;
    if (symbols >= end && fits(names, 4, b.size()) && fits(names, get32(&b[names]), b.size())) {
        pe.imageEnd_ = names + get32(&b[names]);
        pe.symbolsKept_ = true;
    }
    if (pe.directoryCount_ > kDirectoryCertificates) {
        // Unlike the other directories, this one holds a file offset instead of an image address.
        const uint32_t offset = get32(&b[pe.directoryOffset(kDirectoryCertificates)]);
        const uint32_t size = get32(&b[pe.directoryOffset(kDirectoryCertificates) + 4]);
        if (size && offset) {
            pe.certificateOffset_ = offset;
            pe.certificateSize_ = size;
        }
    }
    out = std::move(pe);
    return true;
}

// Finds the file bytes behind an image address. The range must lie in one section and within both
// its virtual and its file size: with a virtual size of 0x1200 and 0x1000 bytes in the file,
// offset 0x1100 gives null. A virtual size of 0 counts as the file size. The pointer leads into
// bytes_ and is valid only as long as that buffer.
const uint8_t* PeFile::atAddress(uint32_t rva, uint32_t size) const {
    for (const Section& s : sections_) {
        const uint32_t span = std::min(s.virtualSize ? s.virtualSize : s.rawSize, s.rawSize);
        if (rva >= s.virtualAddress && fits(rva - s.virtualAddress, size, span))
            return bytes_.data() + s.rawPointer + (rva - s.virtualAddress);
    }
    return nullptr;
}

// The resource directory must start exactly where a section starts. Resources placed inside
// another section give -1, because that section could not be rebuilt from the resources alone.
int PeFile::resourceSection() const {
    if (directoryCount_ <= kDirectoryResources) return -1;
    const uint32_t rva = get32(&bytes_[directoryOffset(kDirectoryResources)]);
    if (!rva) return -1;
    for (size_t i = 0; i < sections_.size(); ++i)
        if (sections_[i].virtualAddress == rva) return int(i);
    return -1;
}

bool PeFile::readResources(ResourceTree& tree, std::string& error) const {
    const int index = resourceSection();
    if (index < 0) {
        error = "the image has no resource section of its own";
        return false;
    }
    const Section& s = sections_[size_t(index)];
    const ImageReader reader = [this](uint32_t rva, uint32_t size) { return atAddress(rva, size); };
    return readResourceTree(reader, s.virtualAddress, std::min(s.virtualSize ? s.virtualSize : s.rawSize, s.rawSize),
                            tree, error);
}

// length must reach past the section table or at least the data directories, since the header
// fields are edited in the copy. withResources checks this for the start of the resource section.
Bytes PeFile::headersOnly(size_t length) const {
    Bytes out(bytes_.begin(), bytes_.begin() + length);
    // The certificate entry is cleared because a signature no longer matches a changed image, and
    // its data normally lies behind the part copied here.
    if (directoryCount_ > kDirectoryCertificates)
        std::fill_n(out.begin() + directoryOffset(kDirectoryCertificates), 8, 0);
    // A pointer to symbols that are not there (a file cut behind its sections) would make
    // tools read whatever follows as symbols.
    if (!symbolsKept_ && get32(&out[coff_ + 8]) >= sectionsEnd_) {
        put32(&out[coff_ + 8], 0);
        put32(&out[coff_ + 12], 0);
    }
    return out;
}

// Ends behind the sections, or behind the symbol and name tables when they are kept; data appended
// after that is left out.
Bytes PeFile::bareImage() const { return headersOnly(size_t(imageEnd_)); }

// Replaces the resource section at its old address and file position, and shifts what follows by
// the change in size. The checks up to the building of the section leave out untouched, but two
// overlap checks come later, so out is usable only when this returns true.
bool PeFile::withResources(const ResourceTree& tree, Bytes& out, std::string& error) const {
    const int index = resourceSection();
    if (index < 0) {
        error = "the image has no resource section of its own, so its resources cannot be replaced";
        return false;
    }
    const auto powerOfTwo = [](uint32_t v) { return v && !(v & (v - 1)); };
    if (!powerOfTwo(fileAlignment_) || fileAlignment_ > 0x10000 || !powerOfTwo(sectionAlignment_) ||
        sectionAlignment_ < fileAlignment_) {
        error = "damaged PE header (section or file alignment)";
        return false;
    }
    // With each section's end plus one alignment step at most 0x80000000, the 32-bit sums and
    // roundings of addresses below cannot wrap.
    for (const Section& s : sections_) {
        if (uint64_t(s.virtualAddress) + std::max(s.virtualSize, s.rawSize) + sectionAlignment_ > 0x80000000u) {
            error = "damaged section table (section " + s.name + " lies beyond the address space)";
            return false;
        }
    }
    const Section& rsrc = sections_[size_t(index)];
    // The copy starts with everything before the resource data, so that part must include the
    // whole section table for the header edits below to be in range.
    if (rsrc.rawPointer < sectionTable_ + sections_.size() * kSectionHeaderSize) {
        error = "the resource section has no place in the file";
        return false;
    }
    const uint32_t oldVirtualEnd =
        alignUp(rsrc.virtualAddress + std::max(rsrc.virtualSize, rsrc.rawSize), sectionAlignment_);
    const uint32_t oldRawEnd = rsrc.rawPointer + rsrc.rawSize;

    // Sections behind the resources move; each must be one nothing refers to by address but
    // the relocation directory, and lie behind the resources in the file as in memory.
    std::vector<size_t> moved;
    for (size_t i = 0; i < sections_.size(); ++i) {
        const Section& s = sections_[i];
        if (s.virtualAddress <= rsrc.virtualAddress) {
            // Copied in place: its data must lie wholly before the resources in the file.
            if (i != size_t(index) && s.rawSize && uint64_t(s.rawPointer) + s.rawSize > rsrc.rawPointer) {
                error = "section " + s.name + " lies before the resources in memory but not in the file";
                return false;
            }
            continue;
        }
        if (s.rawSize && s.rawPointer < oldRawEnd) {
            error = "section " + s.name + " lies behind the resources in memory but before them in the file";
            return false;
        }
        // A discardable section, typically the relocations, is not needed once the program is
        // loaded. Code or data in another one would be reached through addresses that do not
        // follow a move.
        if (!(s.characteristics & kSectionDiscardable)) {
            error = "section " + s.name + " follows the resources and is used by the program, so it cannot move";
            return false;
        }
        for (uint32_t d = 0; d < directoryCount_; ++d) {
            // The certificate entry is a file offset, so comparing it with addresses would mean
            // nothing. The relocation entry is corrected after the move.
            if (d == kDirectoryCertificates || d == kDirectoryRelocations) continue;
            const uint32_t rva = get32(&bytes_[directoryOffset(int(d))]);
            if (rva >= s.virtualAddress && rva < s.virtualAddress + std::max(s.virtualSize, s.rawSize)) {
                error = "section " + s.name + " follows the resources and holds data directory " + std::to_string(d);
                return false;
            }
        }
        moved.push_back(i);
    }
    // Relocations must not point into a section that moves: they would no longer fit it.
    if (directoryCount_ > kDirectoryRelocations) {
        const uint32_t rva = get32(&bytes_[directoryOffset(kDirectoryRelocations)]);
        const uint32_t size = get32(&bytes_[directoryOffset(kDirectoryRelocations)] + 4);
        const uint8_t* relocations = size ? atAddress(rva, size) : nullptr;
        if (size && !relocations) {
            error = "damaged relocation directory";
            return false;
        }
        // Each block starts with the address of the page it covers and its own size, these 8 bytes
        // included. A smaller size would keep the walk from advancing, so it ends there.
        for (uint64_t at = 0; at + 8 <= size;) {
            const uint64_t page = get32(relocations + at), blockSize = get32(relocations + at + 4);
            if (blockSize < 8) break;
            for (size_t i : moved) {
                const Section& s = sections_[i];
                // Any overlap of the 0x1000-byte page with the section counts, without looking at
                // the single entries of the block.
                if (page + 0x1000 > s.virtualAddress &&
                    page < uint64_t(s.virtualAddress) + std::max(s.virtualSize, s.rawSize)) {
                    error = "relocations refer to section " + s.name + ", which follows the resources";
                    return false;
                }
            }
            at += blockSize;
        }
    }
    // The output is only ever appended to, so the sections must come in file order, which can
    // differ from their order in the table.
    std::sort(moved.begin(), moved.end(),
              [&](size_t a, size_t b) { return sections_[a].rawPointer < sections_[b].rawPointer; });

    const Bytes section = buildResourceSection(tree, rsrc.virtualAddress);
    // The limit also keeps the address plus size below from passing 32 bits.
    if (section.size() > 0x40000000) {
        error = "the resources are too large";
        return false;
    }
    const uint32_t rawSize = alignUp(uint32_t(section.size()), fileAlignment_);
    const uint32_t newVirtualEnd = alignUp(rsrc.virtualAddress + uint32_t(section.size()), sectionAlignment_);
    // Memory and file shift by different amounts. Resources at 0x5000 that grow from 0x1000 to
    // 0x2345 bytes, with alignments 0x1000 and 0x200, end at 0x8000 instead of 0x6000, a shift of
    // 0x2000; in the file they take 0x2400 bytes, a shift of 0x1400. Both are signed, since
    // resources can shrink.
    const int64_t virtualShift = int64_t(newVirtualEnd) - int64_t(oldVirtualEnd);
    const int64_t rawShift = int64_t(rawSize) - int64_t(rsrc.rawSize);

    // Headers and the sections before the resources as they are.
    out = headersOnly(rsrc.rawPointer);
    out.insert(out.end(), section.begin(), section.end());
    out.resize(size_t(rsrc.rawPointer) + rawSize, 0);
    uint8_t* header = &out[sectionTable_ + size_t(index) * kSectionHeaderSize];
    // The virtual size is the exact length, while the file size includes the padding.
    put32(header + 8, uint32_t(section.size()));
    put32(header + 16, rawSize);

    uint32_t imageSize = newVirtualEnd;
    for (size_t i : moved) {
        const Section& s = sections_[i];
        uint8_t* h = &out[sectionTable_ + i * kSectionHeaderSize];
        // Both ends are multiples of the section alignment, so an aligned address stays aligned.
        const uint32_t address = uint32_t(int64_t(s.virtualAddress) + virtualShift);
        put32(h + 12, address);
        // A section without file data gets a new address only.
        if (s.rawSize) {
            const uint32_t pointer = uint32_t(int64_t(s.rawPointer) + rawShift);
            // Appending needs a position at or behind the current end; a smaller one would fall
            // into data already written.
            if (pointer < out.size()) {
                error = "section " + s.name + " overlaps another one in the file";
                return false;
            }
            put32(h + 20, pointer);
            out.resize(pointer, 0);
            out.insert(out.end(), bytes_.begin() + s.rawPointer, bytes_.begin() + s.rawPointer + s.rawSize);
        }
        imageSize = std::max(imageSize, alignUp(address + std::max(s.virtualSize, s.rawSize), sectionAlignment_));
    }
    if (symbolsKept_) {
        // The symbol and name table keeps its place behind the last section.
        const uint32_t pointer = uint32_t(int64_t(get32(&bytes_[coff_ + 8])) + rawShift);
        const size_t newSectionsEnd = size_t(int64_t(sectionsEnd_) + rawShift);
        if (out.size() > newSectionsEnd) {
            error = "the sections overlap in the file";
            return false;
        }
        // The copy starts at the old end of the sections, so a gap before the symbols is kept and
        // their pointer moves by the same rawShift.
        out.resize(newSectionsEnd, 0);
        out.insert(out.end(), bytes_.begin() + sectionsEnd_, bytes_.begin() + imageEnd_);
        put32(&out[coff_ + 8], pointer);
    }
    // The directory's address must follow the section that holds it; its size is unchanged.
    if (directoryCount_ > kDirectoryRelocations) {
        const uint32_t rva = get32(&bytes_[directoryOffset(kDirectoryRelocations)]);
        for (size_t i : moved) {
            const Section& s = sections_[i];
            if (rva >= s.virtualAddress && rva < s.virtualAddress + std::max(s.virtualSize, s.rawSize))
                put32(&out[directoryOffset(kDirectoryRelocations)], uint32_t(int64_t(rva) + virtualShift));
        }
    }
    // Sections that stay count for the image size too, since one of them may reach further than
    // the new resources.
    for (size_t i = 0; i < sections_.size(); ++i)
        if (i != size_t(index) && sections_[i].virtualAddress <= rsrc.virtualAddress)
            imageSize = std::max(imageSize, alignUp(sections_[i].virtualAddress +
                                                        std::max(sections_[i].virtualSize, sections_[i].rawSize),
                                                    sectionAlignment_));

    put32(&out[directoryOffset(kDirectoryResources)], rsrc.virtualAddress);
    put32(&out[directoryOffset(kDirectoryResources) + 4], uint32_t(section.size()));
    // The image size is at offset 56 in both the 32-bit and the 64-bit optional header.
    put32(&out[optional_ + 56], imageSize);
    // The sum of the initialised data grows or shrinks with the resource section.
    const uint32_t initialised = get32(&out[optional_ + 8]);
    put32(&out[optional_ + 8], uint32_t(int64_t(initialised) + rawShift));
    return true;
}

// Adds little-endian 16-bit words, folding carries back into the low 16 bits. position_ and
// pendingByte_ carry over between calls, so pieces may have any length but must come in file
// order: after 3 bytes the third waits in pendingByte_ and forms a word with the first byte of the
// next piece.
void PeChecksum::add(const uint8_t* data, size_t size) {
    size_t i = 0;
    uint64_t wide = 0;
    auto addByte = [&](uint8_t byte) {
        const uint64_t position = position_ + i;
        // The checksum field counts as zero, so the result does not depend on the value stored
        // there.
        if (position >= checksumOffset_ && position < checksumOffset_ + 4) byte = 0;
        if (pendingByte_ < 0) {
            pendingByte_ = byte;
        } else {
            wide += uint32_t(pendingByte_) | (uint32_t(byte) << 8);
            pendingByte_ = -1;
        }
    };
    while (i < size) {
        const uint64_t position = position_ + i;
        // Near the field the bytes go one at a time, so that each can be tested. With the field at
        // 0x158 this covers positions 0x151 to 0x15B.
        const bool nearField = position + 8 > checksumOffset_ && position < checksumOffset_ + 4;
        if (pendingByte_ >= 0 || nearField || size - i < 2) {
            addByte(data[i]);
            ++i;
            continue;
        }
        // A run of whole words that does not touch the checksum field.
        size_t run = size - i;
        // Before the field, the run stops at or one byte short of it, so the fast loop never reads
        // it as data.
        if (position < checksumOffset_)
            run = std::min<uint64_t>(run, checksumOffset_ - position - (checksumOffset_ - position) % 2);
        run -= run % 2;
        if (run == 0) {
            addByte(data[i]);
            ++i;
            continue;
        }
        for (size_t k = 0; k < run; k += 2) wide += uint32_t(data[i + k]) | (uint32_t(data[i + k + 1]) << 8);
        i += run;
    }
    // Advanced only after the loop, which computes its positions as position_ + i.
    position_ += size;
    while (wide >> 16) wide = (wide & 0xFFFF) + (wide >> 16);
    uint32_t sum = sum_ + uint32_t(wide);
    // Two 16-bit values add up to at most 0x1FFFE, which one fold brings to 0xFFFF, so sum_ fits
    // 16 bits again.
    sum = (sum & 0xFFFF) + (sum >> 16);
    sum_ = sum;
}

// A last odd byte counts as the low half of a word whose high half is zero. The state is not
// changed.
uint32_t PeChecksum::finish() const {
    uint32_t sum = sum_;
    if (pendingByte_ >= 0) sum += uint32_t(pendingByte_);
    sum = (sum & 0xFFFF) + (sum >> 16);
    sum = (sum & 0xFFFF) + (sum >> 16);
    // The file's length, which is the number of bytes added, is part of the checksum and is not
    // folded.
    return sum + uint32_t(position_);
}

}  // namespace vyn::pe
