/*
 * Loads a library image from memory instead of handing it to the system loader, and looks up its
 * exports. load runs its steps in a fixed order: map copies headers and sections, relocate adjusts
 * addresses, bindImports fills the import slots, and only then does protect set the final page
 * access, after which the module's own code may run. The steps share base_, size_ and nt_, which
 * map sets. The destructor releases whatever was reached, so a load that fails half way just drops
 * the object. The static queries work on the plain file bytes and map nothing.
 */
#include "player/pe_image.h"

#include <cstring>

#include "util/system_library.h"

namespace vyn::player {

namespace {

#ifdef _WIN64
// IMAGE_NT_HEADERS and the thunk types follow the pointer width of this build, so just one
// machine, header magic and relocation type can be accepted.
constexpr WORD kMachine = IMAGE_FILE_MACHINE_AMD64;
constexpr WORD kOptionalMagic = IMAGE_NT_OPTIONAL_HDR64_MAGIC;
constexpr WORD kRelocType = IMAGE_REL_BASED_DIR64;
#else
constexpr WORD kMachine = IMAGE_FILE_MACHINE_I386;
constexpr WORD kOptionalMagic = IMAGE_NT_OPTIONAL_HDR32_MAGIC;
constexpr WORD kRelocType = IMAGE_REL_BASED_HIGHLOW;
#endif

using EntryPoint = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);

// Windows has no write-only page, so write access brings read access with it. Execute without read
// stays PAGE_EXECUTE, and a section that asks for nothing gets PAGE_NOACCESS.
DWORD protectionOf(DWORD characteristics) {
    bool x = characteristics & IMAGE_SCN_MEM_EXECUTE;
    bool r = characteristics & IMAGE_SCN_MEM_READ;
    bool w = characteristics & IMAGE_SCN_MEM_WRITE;
    if (x) return w ? PAGE_EXECUTE_READWRITE : r ? PAGE_EXECUTE_READ : PAGE_EXECUTE;
    if (w) return PAGE_READWRITE;
    return r ? PAGE_READONLY : PAGE_NOACCESS;
}

}  // namespace

// The bytes are needed only during the call, as the module runs from its own copy. error is
// written only on failure. startFailed separates a module that was loaded but whose entry point
// returned FALSE from one that could not be loaded.
std::unique_ptr<PeImage> PeImage::load(const void* bytes, size_t size, std::string* error, bool* startFailed) {
    if (startFailed) *startFailed = false;
    std::string reason;
    std::unique_ptr<PeImage> image(new PeImage);
    // Returning null destroys image, and its destructor gives back the memory and the libraries
    // taken so far. attached_ is still false then, so the destructor does not call the entry
    // point.
    auto failed = [&](const std::string& why) {
        if (error) *error = why;
        return nullptr;
    };
    if (!bytes) return failed("no image");
    if (!image->map(static_cast<const uint8_t*>(bytes), size, reason)) return failed(reason);
    if (!image->relocate(reason)) return failed(reason);
    if (!image->bindImports(reason)) return failed(reason);
    // This must follow the last write by relocate and bindImports, which may touch sections that
    // end up read-only, and must precede the first call into the module, whose code pages are not
    // executable until now.
    image->protect();

#ifdef _WIN64
    const IMAGE_DATA_DIRECTORY& pdata = image->nt_->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXCEPTION];
    if (pdata.Size && image->inside(pdata.VirtualAddress, pdata.Size)) {
        // Without its unwind table, an exception or a stack walk through the module's code (the
        // system does both around window procedures) would go wrong.
        image->unwindRegistered_ =
            RtlAddFunctionTable(reinterpret_cast<PRUNTIME_FUNCTION>(image->base_ + pdata.VirtualAddress),
                                pdata.Size / sizeof(RUNTIME_FUNCTION), reinterpret_cast<DWORD64>(image->base_));
    }
#endif

    // The callbacks run before the entry point, the order that module start-up code expects.
    image->callTls(DLL_PROCESS_ATTACH);
    DWORD entryRva = image->nt_->OptionalHeader.AddressOfEntryPoint;
    // An entry address of 0 is valid: the module has no start-up routine and counts as attached.
    if (entryRva) {
        if (!image->inside(entryRva, 1)) return failed("entry point outside the image");
        auto entry = reinterpret_cast<EntryPoint>(image->base_ + entryRva);
        // The null last argument marks a dynamic load, as opposed to one at process start.
        if (!entry(image->base(), DLL_PROCESS_ATTACH, nullptr)) {
            // As the system loader does, a module whose start-up failed is told to detach.
            entry(image->base(), DLL_PROCESS_DETACH, nullptr);
            image->callTls(DLL_PROCESS_DETACH);
            if (startFailed) *startFailed = true;
            return failed("the module refused to start");
        }
    }
    // From here on the destructor owes the module its detach call.
    image->attached_ = true;
    return image;
}

namespace {

// The headers of a module image of this machine, read from its file bytes, and where its section
// table starts; false for anything else.
bool readHeaders(const uint8_t* bytes, size_t size, IMAGE_NT_HEADERS& nt, size_t& sectionTable) {
    if (!bytes || size < sizeof(IMAGE_DOS_HEADER)) return false;
    IMAGE_DOS_HEADER dos;
    std::memcpy(&dos, bytes, sizeof dos);
    if (dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew < 0 || size < sizeof(IMAGE_NT_HEADERS) ||
        static_cast<size_t>(dos.e_lfanew) > size - sizeof(IMAGE_NT_HEADERS)) {
        return false;
    }
    std::memcpy(&nt, bytes + dos.e_lfanew, sizeof nt);
    if (nt.Signature != IMAGE_NT_SIGNATURE || nt.OptionalHeader.Magic != kOptionalMagic ||
        nt.OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_TLS) {
        return false;
    }
    // The stated size of the optional header counts, not that of the structure. With e_lfanew
    // 0x80, 0x18 bytes ahead of the optional header and a stated size of 0xF0, the table starts at
    // 0x188.
    sectionTable = dos.e_lfanew + offsetof(IMAGE_NT_HEADERS, OptionalHeader) + nt.FileHeader.SizeOfOptionalHeader;
    return true;
}

}  // namespace

// readHeaders compares only the header magic, so the machine is tested here.
bool PeImage::isLibraryImage(const void* data, size_t size) {
    IMAGE_NT_HEADERS nt;
    size_t sectionTable = 0;
    return readHeaders(static_cast<const uint8_t*>(data), size, nt, sectionTable) &&
           nt.FileHeader.Machine == kMachine && (nt.FileHeader.Characteristics & IMAGE_FILE_DLL);
}

// Says whether the named section begins with text, its terminator left out. The first section of
// that name decides, and later ones are not looked at.
bool PeImage::carriesMark(const void* data, size_t size, const char* section, const char* text) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    IMAGE_NT_HEADERS nt;
    size_t sectionTable = 0;
    if (!section || !text || !readHeaders(bytes, size, nt, sectionTable)) return false;
    const size_t nameLength = std::strlen(section), textLength = std::strlen(text);
    if (nameLength > IMAGE_SIZEOF_SHORT_NAME) return false;
    for (WORD i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
        const size_t at = sectionTable + i * sizeof(IMAGE_SECTION_HEADER);
        if (at + sizeof(IMAGE_SECTION_HEADER) > size) return false;
        IMAGE_SECTION_HEADER s;
        std::memcpy(&s, bytes + at, sizeof s);
        // A name of the full eight characters has no terminator in the file; the ninth byte
        // supplies it for strcmp.
        char name[IMAGE_SIZEOF_SHORT_NAME + 1] = {};
        std::memcpy(name, s.Name, IMAGE_SIZEOF_SHORT_NAME);
        if (std::strcmp(name, section) != 0) continue;
        return s.SizeOfRawData >= textLength && s.PointerToRawData <= size &&
               textLength <= size - s.PointerToRawData &&
               std::memcmp(bytes + s.PointerToRawData, text, textLength) == 0;
    }
    return false;
}

// Answers false only when there is no TLS directory, or when its initial data is empty or no
// larger than a pointer and all zero. Whatever cannot be read from the file counts as declared.
bool PeImage::declaresThreadLocalData(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    IMAGE_NT_HEADERS nt;
    size_t sectionTable = 0;
    if (!readHeaders(bytes, size, nt, sectionTable)) return false;
    const IMAGE_DATA_DIRECTORY dir = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_TLS];
    if (!dir.VirtualAddress || !dir.Size) return false;

    // The file offset of an address inside the image, through the section table.
    auto fileOffset = [&](uint64_t rva, size_t length, size_t& offset) {
        for (WORD i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
            const size_t at = sectionTable + i * sizeof(IMAGE_SECTION_HEADER);
            if (at + sizeof(IMAGE_SECTION_HEADER) > size) return false;
            IMAGE_SECTION_HEADER s;
            std::memcpy(&s, bytes + at, sizeof s);
            // Only the part of a section stored in the file counts, not its zero-filled tail. With
            // a section at 0x3000 whose data starts at file offset 0x1800, address 0x3010 is found
            // at 0x1810.
            if (rva >= s.VirtualAddress && rva + length <= uint64_t(s.VirtualAddress) + s.SizeOfRawData) {
                offset = static_cast<size_t>(s.PointerToRawData + (rva - s.VirtualAddress));
                return offset <= size && length <= size - offset;
            }
        }
        return false;
    };
    size_t at = 0;
    IMAGE_TLS_DIRECTORY tls;
    // A directory that cannot be read is taken at its word: it declares something.
    if (!fileOffset(dir.VirtualAddress, sizeof tls, at)) return true;
    std::memcpy(&tls, bytes + at, sizeof tls);
    const uint64_t base = nt.OptionalHeader.ImageBase;
    // These fields hold full addresses based on the preferred ImageBase, not offsets, so the base
    // is subtracted before the lookup below.
    const uint64_t start = tls.StartAddressOfRawData, end = tls.EndAddressOfRawData;
    if (tls.SizeOfZeroFill != 0 || end < start || start < base) return true;
    const uint64_t length = end - start;
    if (length == 0) return false;
    if (length > sizeof(void*)) return true;
    if (!fileOffset(start - base, static_cast<size_t>(length), at)) return true;
    for (uint64_t i = 0; i < length; ++i) {
        if (bytes[at + i] != 0) return true;
    }
    return false;
}

// Everything later steps take for granted about headers and sections is checked here before memory
// is allocated. On success nt_ points into the new copy, not into bytes.
bool PeImage::map(const uint8_t* bytes, size_t size, std::string& error) {
    if (size < sizeof(IMAGE_DOS_HEADER)) {
        error = "too short for a module image";
        return false;
    }
    IMAGE_DOS_HEADER dos;
    std::memcpy(&dos, bytes, sizeof dos);
    if (dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew < 0 ||
        static_cast<size_t>(dos.e_lfanew) > size - sizeof(IMAGE_NT_HEADERS) || size < sizeof(IMAGE_NT_HEADERS)) {
        error = "not a module image";
        return false;
    }
    IMAGE_NT_HEADERS nt;
    std::memcpy(&nt, bytes + dos.e_lfanew, sizeof nt);
    if (nt.Signature != IMAGE_NT_SIGNATURE) {
        error = "not a module image";
        return false;
    }
    if (nt.FileHeader.Machine != kMachine || nt.OptionalHeader.Magic != kOptionalMagic) {
        error = "built for another machine";
        return false;
    }
    if (!(nt.FileHeader.Characteristics & IMAGE_FILE_DLL)) {
        error = "not a library image";
        return false;
    }
    const size_t imageSize = nt.OptionalHeader.SizeOfImage;
    const size_t headerSize = nt.OptionalHeader.SizeOfHeaders;
    const size_t sectionTable =
        dos.e_lfanew + offsetof(IMAGE_NT_HEADERS, OptionalHeader) + nt.FileHeader.SizeOfOptionalHeader;
    const size_t sectionCount = nt.FileHeader.NumberOfSections;
    // The limit on the image size is 512 MiB. The NT headers and the whole section table must lie
    // within SizeOfHeaders, because only that much is copied and protect later reads the table
    // from the copy.
    if (imageSize == 0 || imageSize > (512u << 20) || headerSize > size || headerSize > imageSize ||
        dos.e_lfanew + sizeof(IMAGE_NT_HEADERS) > headerSize ||
        sectionTable + sectionCount * sizeof(IMAGE_SECTION_HEADER) > headerSize ||
        nt.FileHeader.SizeOfOptionalHeader < offsetof(IMAGE_OPTIONAL_HEADER, DataDirectory) ||
        nt.OptionalHeader.NumberOfRvaAndSizes < IMAGE_DIRECTORY_ENTRY_TLS + 1) {
        error = "corrupt image headers";
        return false;
    }
    std::vector<IMAGE_SECTION_HEADER> sections(sectionCount);
    if (sectionCount) std::memcpy(sections.data(), bytes + sectionTable, sectionCount * sizeof(IMAGE_SECTION_HEADER));
    for (const auto& s : sections) {
        size_t raw = s.SizeOfRawData;
        // A virtual size of 0 means that the size in the file is used.
        size_t virt = s.Misc.VirtualSize ? s.Misc.VirtualSize : raw;
        if (raw && (s.PointerToRawData > size || raw > size - s.PointerToRawData)) {
            error = "image is truncated";
            return false;
        }
        // Written as a subtraction so that a large address cannot wrap the sum. It also guarantees
        // that the room computed in the copy loop below is not negative.
        if (s.VirtualAddress > imageSize || virt > imageSize - s.VirtualAddress) {
            error = "corrupt section table";
            return false;
        }
    }

    // At its preferred address the image needs no relocation, so that is tried first; if it is
    // taken, the system picks a place. The pages arrive zeroed, which supplies the parts of
    // sections that the file does not store, and writable for the steps that follow.
    void* preferred = reinterpret_cast<void*>(static_cast<uintptr_t>(nt.OptionalHeader.ImageBase));
    base_ = static_cast<uint8_t*>(VirtualAlloc(preferred, imageSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (!base_)
        base_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, imageSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (!base_) {
        error = "out of memory for the image";
        return false;
    }
    size_ = imageSize;
    std::memcpy(base_, bytes, headerSize);
    for (const auto& s : sections) {
        size_t raw = s.SizeOfRawData;
        size_t room = size_ - s.VirtualAddress;
        // The size in the file may exceed the virtual size checked above, so the copy is cut at
        // the end of the image.
        if (raw > room) raw = room;
        if (raw) std::memcpy(base_ + s.VirtualAddress, bytes + s.PointerToRawData, raw);
    }
    nt_ = reinterpret_cast<IMAGE_NT_HEADERS*>(base_ + dos.e_lfanew);
    return true;
}

// Adds the distance between the actual and the preferred base to every address the table lists.
// With a preferred base of 0x10000000 and an actual one of 0x20000000, a stored 0x10001234 becomes
// 0x20001234. A failure may leave some addresses already changed, and load then drops the image.
bool PeImage::relocate(std::string& error) {
    const intptr_t delta = reinterpret_cast<intptr_t>(base_) - static_cast<intptr_t>(nt_->OptionalHeader.ImageBase);
    if (delta == 0) return true;
    const IMAGE_DATA_DIRECTORY& dir = nt_->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_BASERELOC];
    if (!dir.Size || (nt_->FileHeader.Characteristics & IMAGE_FILE_RELOCS_STRIPPED)) {
        error = "image cannot be moved from its preferred address";
        return false;
    }
    if (!inside(dir.VirtualAddress, dir.Size)) {
        error = "corrupt relocation table";
        return false;
    }
    size_t pos = dir.VirtualAddress;
    const size_t end = pos + dir.Size;
    while (pos + sizeof(IMAGE_BASE_RELOCATION) <= end) {
        IMAGE_BASE_RELOCATION block;
        std::memcpy(&block, base_ + pos, sizeof block);
        // An empty block is taken as the end of the table, not as corruption.
        if (block.SizeOfBlock == 0) break;
        if (block.SizeOfBlock < sizeof block || block.SizeOfBlock > end - pos) {
            error = "corrupt relocation table";
            return false;
        }
        // SizeOfBlock includes the 8-byte block header, so a block of 12 bytes holds two entries.
        size_t count = (block.SizeOfBlock - sizeof block) / sizeof(WORD);
        const uint8_t* entries = base_ + pos + sizeof block;
        for (size_t i = 0; i < count; ++i) {
            WORD entry;
            std::memcpy(&entry, entries + i * sizeof(WORD), sizeof entry);
            // The top four bits are the type and the low twelve the offset from the block's
            // address. Entry 0xA123 in a block for 0x2000 has type 10 and patches 0x2123.
            WORD type = entry >> 12;
            size_t at = static_cast<size_t>(block.VirtualAddress) + (entry & 0xFFF);
            // Padding that keeps blocks aligned; it has to be skipped before the type test, which
            // would refuse it.
            if (type == IMAGE_REL_BASED_ABSOLUTE) continue;
            if (type != kRelocType || !inside(at, sizeof(uintptr_t))) {
                error = "unsupported or corrupt relocation";
                return false;
            }
            uintptr_t value;
            std::memcpy(&value, base_ + at, sizeof value);
            value += static_cast<uintptr_t>(delta);
            std::memcpy(base_ + at, &value, sizeof value);
        }
        pos += block.SizeOfBlock;
    }
    // The header now states where the image really is, so another pass would find a distance of 0
    // and change nothing.
    nt_->OptionalHeader.ImageBase = reinterpret_cast<uintptr_t>(base_);
    return true;
}

// Succeeds only if the terminator also lies inside the image, so callers can use strlen and strcmp
// on the result. The name points into the image and lives as long as it does.
bool PeImage::nameAt(size_t rva, const char*& name) const {
    if (rva >= size_) return false;
    const char* p = reinterpret_cast<const char*>(base_ + rva);
    if (!memchr(p, 0, size_ - rva)) return false;
    name = p;
    return true;
}

bool PeImage::bindImports(std::string& error) {
    const IMAGE_DATA_DIRECTORY& dir = nt_->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!dir.Size) return true;
    size_t pos = dir.VirtualAddress;
    for (;; pos += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        if (!inside(pos, sizeof(IMAGE_IMPORT_DESCRIPTOR))) {
            error = "corrupt import table";
            return false;
        }
        IMAGE_IMPORT_DESCRIPTOR desc;
        std::memcpy(&desc, base_ + pos, sizeof desc);
        // The table has no count; an entry with neither a name nor a slot list ends it.
        if (desc.Name == 0 && desc.FirstThunk == 0) break;
        const char* library = nullptr;
        if (!nameAt(desc.Name, library)) {
            error = "corrupt import table";
            return false;
        }
        // Only from the system folder: the image is the runtime's own and needs nothing else, and
        // a library of that name beside the application or in the current folder must never be
        // taken instead.
        HMODULE module = nullptr;
        if (const size_t length = std::strlen(library); length < MAX_PATH)
            module = util::loadSystemLibrary(std::wstring(library, library + length).c_str());
        if (!module) {
            error = std::string("cannot load ") + library;
            return false;
        }
        // Recorded before its functions are resolved, so that the destructor frees the library
        // even if one of them is missing.
        imports_.push_back(module);
        // The lookup list names the functions and the FirstThunk list receives their addresses.
        // Without a separate lookup list one list serves as both, which works because each slot is
        // read before it is overwritten.
        size_t lookup = desc.OriginalFirstThunk ? desc.OriginalFirstThunk : desc.FirstThunk;
        size_t bound = desc.FirstThunk;
        for (;; lookup += sizeof(IMAGE_THUNK_DATA), bound += sizeof(IMAGE_THUNK_DATA)) {
            if (!inside(lookup, sizeof(IMAGE_THUNK_DATA)) || !inside(bound, sizeof(IMAGE_THUNK_DATA))) {
                error = "corrupt import table";
                return false;
            }
            IMAGE_THUNK_DATA thunk;
            std::memcpy(&thunk, base_ + lookup, sizeof thunk);
            if (thunk.u1.AddressOfData == 0) break;
            FARPROC proc = nullptr;
            std::string what;
            // The top bit marks an import by number: in a 32-bit image 0x80000011 asks for ordinal
            // 17, shown as "#17" in the error text.
            if (IMAGE_SNAP_BY_ORDINAL(thunk.u1.Ordinal)) {
                proc = GetProcAddress(module, MAKEINTRESOURCEA(IMAGE_ORDINAL(thunk.u1.Ordinal)));
                what = "#" + std::to_string(IMAGE_ORDINAL(thunk.u1.Ordinal));
            } else {
                const char* name = nullptr;
                // The address leads to a two-byte hint with the name behind it, so an entry at
                // 0x5000 has its name at 0x5002.
                size_t nameRva = static_cast<size_t>(thunk.u1.AddressOfData) + offsetof(IMAGE_IMPORT_BY_NAME, Name);
                if (!nameAt(nameRva, name)) {
                    error = "corrupt import table";
                    return false;
                }
                proc = GetProcAddress(module, name);
                what = name;
            }
            if (!proc) {
                error = std::string("missing import ") + library + "!" + what;
                return false;
            }
            uintptr_t address = reinterpret_cast<uintptr_t>(proc);
            std::memcpy(base_ + bound, &address, sizeof address);
        }
    }
    return true;
}

void PeImage::protect() {
    // Sections smaller than a page may share one (a library linked with a small section
    // alignment): each page gets what every section on it asks for, so that code sharing a page
    // with data still runs and data sharing one with constants can still be written.
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const size_t page = system.dwPageSize ? system.dwPageSize : 4096;
    // Rounded up, so an image of 10000 bytes with 4096-byte pages has three, the last only partly
    // used.
    const size_t pages = (size_ + page - 1) / page;
    std::vector<DWORD> wanted(pages, 0);
    constexpr DWORD kCovered = 1;  // a page something lies on (a section may ask for no access at all)
    const size_t headers = nt_->OptionalHeader.SizeOfHeaders < size_ ? nt_->OptionalHeader.SizeOfHeaders : size_;
    for (size_t p = 0; p * page < headers; ++p) wanted[p] |= kCovered | IMAGE_SCN_MEM_READ;
    auto* sections = IMAGE_FIRST_SECTION(nt_);
    for (WORD i = 0; i < nt_->FileHeader.NumberOfSections; ++i) {
        const auto& s = sections[i];
        size_t virt = s.Misc.VirtualSize ? s.Misc.VirtualSize : s.SizeOfRawData;
        if (!virt || !inside(s.VirtualAddress, 1)) continue;
        if (virt > size_ - s.VirtualAddress) virt = size_ - s.VirtualAddress;
        const DWORD access = s.Characteristics & (IMAGE_SCN_MEM_READ | IMAGE_SCN_MEM_WRITE | IMAGE_SCN_MEM_EXECUTE);
        // Both ends are inclusive. A section at 0x1000 of 0x1200 bytes ends at 0x21FF and so marks
        // pages 1 and 2. The bits are added to what other sections have asked for.
        for (size_t p = s.VirtualAddress / page; p <= (s.VirtualAddress + virt - 1) / page; ++p) {
            wanted[p] |= kCovered | access;
        }
    }
    // One call per run of pages that want the same.
    DWORD old;
    for (size_t first = 0; first < pages;) {
        size_t end = first + 1;
        while (end < pages && wanted[end] == wanted[first]) ++end;
        // A page that neither the headers nor a section covers is 0 here and keeps the access it
        // was allocated with.
        if (wanted[first]) {
            const size_t length = (end * page < size_ ? end * page : size_) - first * page;
            VirtualProtect(base_ + first * page, length, protectionOf(wanted[first]), &old);
        }
        first = end;
    }
    // Code was written here as data, so the processor must not run stale instructions from its
    // cache.
    FlushInstructionCache(GetCurrentProcess(), base_, size_);
}

// The callback table is given as a full address, not as an offset, so this is valid only after
// relocate. The walk ends at a null entry, and also at a table position or a callback outside the
// image.
void PeImage::callTls(DWORD reason) {
    const IMAGE_DATA_DIRECTORY& dir = nt_->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_TLS];
    if (!dir.Size || !inside(dir.VirtualAddress, sizeof(IMAGE_TLS_DIRECTORY))) return;
    auto* tls = reinterpret_cast<IMAGE_TLS_DIRECTORY*>(base_ + dir.VirtualAddress);
    uintptr_t callbacks = static_cast<uintptr_t>(tls->AddressOfCallBacks);
    uintptr_t lo = reinterpret_cast<uintptr_t>(base_);
    for (; callbacks; callbacks += sizeof(uintptr_t)) {
        if (callbacks < lo || callbacks - lo + sizeof(uintptr_t) > size_) return;
        uintptr_t callback;
        std::memcpy(&callback, reinterpret_cast<void*>(callbacks), sizeof callback);
        if (!callback || callback < lo || callback - lo >= size_) return;
        reinterpret_cast<PIMAGE_TLS_CALLBACK>(callback)(base_, reason, nullptr);
    }
}

// Finds exports by name only, and the address is valid as long as this object lives. Entry i of
// the name table belongs to entry i of the ordinal table, whose value indexes the function table:
// if the name is entry 2 and ordinals[2] is 5, the address is functions[5].
void* PeImage::symbol(const char* name) const {
    const IMAGE_DATA_DIRECTORY& dir = nt_->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (!name || !dir.Size || !inside(dir.VirtualAddress, sizeof(IMAGE_EXPORT_DIRECTORY))) return nullptr;
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base_ + dir.VirtualAddress);
    if (!inside(exports->AddressOfNames, exports->NumberOfNames * sizeof(DWORD)) ||
        !inside(exports->AddressOfNameOrdinals, exports->NumberOfNames * sizeof(WORD)) ||
        !inside(exports->AddressOfFunctions, exports->NumberOfFunctions * sizeof(DWORD))) {
        return nullptr;
    }
    const auto* names = reinterpret_cast<const DWORD*>(base_ + exports->AddressOfNames);
    const auto* ordinals = reinterpret_cast<const WORD*>(base_ + exports->AddressOfNameOrdinals);
    const auto* functions = reinterpret_cast<const DWORD*>(base_ + exports->AddressOfFunctions);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
        const char* exported = nullptr;
        if (!nameAt(names[i], exported) || std::strcmp(exported, name) != 0) continue;
        WORD ordinal = ordinals[i];
        // The value is an index from 0, without the directory's ordinal base, so it is compared
        // with the number of functions directly.
        if (ordinal >= exports->NumberOfFunctions) return nullptr;
        DWORD rva = functions[ordinal];
        // An address inside the export directory is a forwarder text, not code.
        if (rva >= dir.VirtualAddress && rva < dir.VirtualAddress + dir.Size) return nullptr;
        return inside(rva, 1) ? base_ + rva : nullptr;
    }
    return nullptr;
}

// Also runs for a load that failed at any step, so each part checks what was reached. The detach
// calls come first, while the module's code, its unwind table and the libraries it imports are all
// still in place.
PeImage::~PeImage() {
    if (attached_) {
        DWORD entryRva = nt_->OptionalHeader.AddressOfEntryPoint;
        if (entryRva) reinterpret_cast<EntryPoint>(base_ + entryRva)(base(), DLL_PROCESS_DETACH, nullptr);
        callTls(DLL_PROCESS_DETACH);
    }
#ifdef _WIN64
    if (unwindRegistered_) {
        const IMAGE_DATA_DIRECTORY& pdata = nt_->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXCEPTION];
        // The system identifies the table by the address it was registered with. It has to go
        // before the memory does, or later stack walks could read freed pages.
        RtlDeleteFunctionTable(reinterpret_cast<PRUNTIME_FUNCTION>(base_ + pdata.VirtualAddress));
    }
#endif
    // Libraries are released in the reverse of the order in which they were loaded.
    for (auto it = imports_.rbegin(); it != imports_.rend(); ++it) FreeLibrary(*it);
    // MEM_RELEASE requires the size 0 and frees the whole reservation.
    if (base_) VirtualFree(base_, 0, MEM_RELEASE);
}

}  // namespace vyn::player
