/*
 * Turns a resource section into a tree of type, name and language, and back. Reading walks the
 * directories through nested callbacks, one per level, and stores data only at the language level;
 * the first fault ends the walk with its reason in the caller's error text. Writing lays out the
 * directories first, remembers the fields that point at names and data, and fills them in once
 * those have their place. Directory entries are written in the order of the tree's maps, so the
 * comparison of ids here decides the order in the file.
 */
#include "resource_tree.h"

#include <vector>

namespace vyn::pe {
namespace {

// Folds only a to z; other letters compare by their code as they stand.
char16_t upper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

// In an entry's second field the high bit marks a directory rather than a data entry; in its first
// field the same bit (kNamed) marks a text rather than a number. Offsets use the other 31 bits and
// count from the section's start.
constexpr uint32_t kSubdirectory = 0x80000000u;
constexpr uint32_t kNamed = 0x80000000u;
constexpr size_t kDirectorySize = 16;
constexpr size_t kEntrySize = 8;
constexpr size_t kDataEntrySize = 16;

class TreeReader {
public:
    TreeReader(const ImageReader& image, uint32_t rva, uint32_t size, std::string& error)
        : image_(image), rva_(rva), size_(size), error_(error) {}

    bool read(ResourceTree& tree) {
        // A type or name without languages leaves nothing in the tree. When the same type, name
        // and language occur twice, the data read last stays.
        return readDirectory(0, 0, [&](const ResourceId& type, uint32_t offset) {
            return readDirectory(offset, 1, [&](const ResourceId& name, uint32_t nameOffset) {
                return readDirectory(nameOffset, 2, [&](const ResourceId& language, uint32_t dataOffset) {
                    if (language.isName()) return fail("a resource language is a text");
                    ResourceData data;
                    if (!readData(dataOffset, data)) return false;
                    tree[type][name][language.number] = std::move(data);
                    return true;
                });
            });
        });
    }

private:
    bool fail(const std::string& why) {
        error_ = "damaged resource section: " + why;
        return false;
    }

    // The range is checked against the section while it is still an offset, and only then turned
    // into an image address.
    const uint8_t* at(uint32_t offset, uint32_t length) {
        if (!fits(offset, length, size_)) return nullptr;
        return image_(rva_ + offset, length);
    }

    // Calls each(id, offset) for every entry of the directory at offset. Level 2 entries lead to
    // data, the others to directories; the levels keep a damaged tree from looping.
    template <class Each>
    bool readDirectory(uint32_t offset, int level, Each&& each) {
        const uint8_t* header = at(offset, kDirectorySize);
        if (!header) return fail("a directory lies outside the section");
        // Named and numbered entries lie in one run. Both counts have 16 bits, so the sum is at
        // most 131070 and its size in bytes fits 32 bits.
        const uint32_t count = uint32_t(get16(header + 12)) + get16(header + 14);
        const uint8_t* entries = at(offset + uint32_t(kDirectorySize), count * uint32_t(kEntrySize));
        if (!entries) return fail("a directory's entries lie outside the section");
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t nameField = get32(entries + i * kEntrySize);
            const uint32_t target = get32(entries + i * kEntrySize + 4);
            ResourceId id;
            if (nameField & kNamed) {
                if (!readName(nameField & ~kNamed, id.name)) return false;
            } else {
                if (nameField > 0xFFFF) return fail("a resource number is larger than 65535");
                id.number = uint16_t(nameField);
            }
            const bool subdirectory = (target & kSubdirectory) != 0;
            if (subdirectory != (level < 2))
                return fail(level < 2 ? "a resource lacks its name or language level"
                                      : "the tree is deeper than type, name and language");
            if (!each(id, target & ~kSubdirectory)) return false;
        }
        return true;
    }

    bool readName(uint32_t offset, std::u16string& name) {
        const uint8_t* length = at(offset, 2);
        if (!length) return fail("a resource name lies outside the section");
        const uint32_t count = get16(length);
        const uint8_t* text = at(offset + 2, count * 2);
        // An empty name is refused because a ResourceId with an empty text counts as a number.
        if (!text || count == 0) return fail("a resource name is empty or lies outside the section");
        name.clear();
        for (uint32_t i = 0; i < count; ++i) name.push_back(char16_t(get16(text + 2 * i)));
        return true;
    }

    bool readData(uint32_t offset, ResourceData& data) {
        const uint8_t* entry = at(offset, kDataEntrySize);
        if (!entry) return fail("a data entry lies outside the section");
        // Unlike the offsets in the directories, this is an address in the image, so the data may
        // lie outside the resource section. An empty resource needs no valid address.
        const uint32_t rva = get32(entry), size = get32(entry + 4);
        const uint8_t* bytes = size ? image_(rva, size) : nullptr;
        if (size && !bytes) return fail("a resource's data lies outside the image");
        data.bytes.assign(bytes, bytes + size);
        data.codePage = get32(entry + 8);
        return true;
    }

    const ImageReader& image_;
    uint32_t rva_;
    uint32_t size_;
    std::string& error_;
};

// Writes a directory header and its entries; the entries' targets are filled in later.
void appendDirectory(Bytes& out, uint16_t named, uint16_t numbered) {
    for (int i = 0; i < 12; ++i) out.push_back(0);  // characteristics, time stamp, version
    append16(out, named);
    append16(out, numbered);
    out.resize(out.size() + size_t(named + numbered) * kEntrySize);
}

// The map sorts texts before numbers, so the two counts split the run of entries exactly as a
// directory header describes it.
template <class Map>
void countIds(const Map& map, uint16_t& named, uint16_t& numbered) {
    named = numbered = 0;
    for (const auto& [id, value] : map) ++(id.isName() ? named : numbered);
}

}  // namespace

bool ResourceId::operator<(const ResourceId& other) const {
    if (isName() != other.isName()) return isName();
    if (!isName()) return number < other.number;
    // The loader searches names without regard to case; the ordinal order of the upper-case
    // forms is the order it expects, and the exact text breaks ties.
    const size_t n = std::min(name.size(), other.name.size());
    // "ICON" and "icon" tie here and in length, so the exact text decides: "ICON" comes first,
    // since 'I' (73) is below 'i' (105). They remain two separate keys.
    for (size_t i = 0; i < n; ++i) {
        const char16_t a = upper(name[i]), b = upper(other.name[i]);
        if (a != b) return a < b;
    }
    if (name.size() != other.name.size()) return name.size() < other.name.size();
    return name < other.name;
}

bool readResourceTree(const ImageReader& image, uint32_t sectionRva, uint32_t sectionSize, ResourceTree& tree,
                      std::string& error) {
    // On failure the tree keeps what was read before the fault, so it is complete only when the
    // result is true.
    tree.clear();
    TreeReader reader(image, sectionRva, sectionSize, error);
    return reader.read(tree);
}

Bytes buildResourceSection(const ResourceTree& tree, uint32_t sectionRva) {
    // Layout: every directory (root, types, names), then the data entries, then the names, then
    // the data. Directory entries are patched once the offsets they point at are known.
    Bytes out;
    // Places are kept as indexes, not pointers, because out may move its storage as it grows. The
    // pointers to names and data lead into the tree, which does not change during the build.
    struct Patch {
        size_t at;
        const std::u16string* name;  // the entry's name to point at, if any
    };
    std::vector<Patch> namePatches;
    struct DataPatch {
        size_t entryAt;  // the directory entry that points at the data entry
        const ResourceData* data;
    };
    std::vector<DataPatch> dataPatches;

    uint16_t named, numbered;
    countIds(tree, named, numbered);
    appendDirectory(out, named, numbered);
    // With one numbered type, one numbered name and one language, the root lies at 0 with its
    // entry at 16, the names directory at 24, the languages directory at 48, the data entry at 72
    // and the data at 88.
    size_t typeEntry = kDirectorySize;
    for (const auto& [type, names] : tree) {
        if (type.isName()) namePatches.push_back({typeEntry, &type.name});
        else put32(&out[typeEntry], type.number);
        // The directory is appended next, so the present size is its offset. This must be written
        // before appendDirectory grows out.
        put32(&out[typeEntry + 4], uint32_t(out.size()) | kSubdirectory);
        countIds(names, named, numbered);
        const size_t namesDirectory = out.size();
        appendDirectory(out, named, numbered);
        size_t nameEntry = namesDirectory + kDirectorySize;
        for (const auto& [name, languages] : names) {
            if (name.isName()) namePatches.push_back({nameEntry, &name.name});
            else put32(&out[nameEntry], name.number);
            put32(&out[nameEntry + 4], uint32_t(out.size()) | kSubdirectory);
            const size_t languagesDirectory = out.size();
            appendDirectory(out, 0, uint16_t(languages.size()));
            size_t languageEntry = languagesDirectory + kDirectorySize;
            for (const auto& [language, data] : languages) {
                put32(&out[languageEntry], language);
                dataPatches.push_back({languageEntry + 4, &data});
                languageEntry += kEntrySize;
            }
            nameEntry += kEntrySize;
        }
        typeEntry += kEntrySize;
    }

    std::vector<size_t> dataEntries;
    for (const DataPatch& patch : dataPatches) {
        // The high bit stays clear because the target is a data entry. One entry is made per patch
        // and in the same order, so dataEntries[i] belongs to dataPatches[i] in the last loop.
        put32(&out[patch.entryAt], uint32_t(out.size()));
        dataEntries.push_back(out.size());
        out.resize(out.size() + kDataEntrySize);
    }
    for (const Patch& patch : namePatches) {
        put32(&out[patch.at], uint32_t(out.size()) | kNamed);
        append16(out, uint16_t(patch.name->size()));
        appendText(out, *patch.name);
    }
    for (size_t i = 0; i < dataPatches.size(); ++i) {
        padTo(out, 8);
        const ResourceData& data = *dataPatches[i].data;
        // Taken after the padding and not used after the insert below, as both can move the
        // storage of out.
        uint8_t* entry = &out[dataEntries[i]];
        // This field holds an image address, not an offset: with sectionRva 0x5000, data at offset
        // 88 (0x58) gets 0x5058. The result therefore fits only the address it was built for.
        put32(entry, sectionRva + uint32_t(out.size()));
        put32(entry + 4, uint32_t(data.bytes.size()));
        put32(entry + 8, data.codePage);
        out.insert(out.end(), data.bytes.begin(), data.bytes.end());
    }
    padTo(out, 8);
    return out;
}

uint16_t defaultLanguage(const ResourceTree& tree) {
    const auto version = tree.find(ResourceId::of(kTypeVersion));
    // setString and editVersionBlock call this after they have added an empty language map for a
    // new resource, so empty maps must be passed over.
    if (version != tree.end() && !version->second.empty() && !version->second.begin()->second.empty())
        return version->second.begin()->second.begin()->first;
    for (const auto& [type, names] : tree)
        for (const auto& [name, languages] : names)
            if (!languages.empty()) return languages.begin()->first;
    return 0;
}

// Languages are sorted by number, so the first is the lowest. The pointer leads into the tree and
// lasts no longer than that entry.
const ResourceData* findResource(const ResourceTree& tree, const ResourceId& type, const ResourceId& name) {
    const auto t = tree.find(type);
    if (t == tree.end()) return nullptr;
    const auto n = t->second.find(name);
    if (n == t->second.end() || n->second.empty()) return nullptr;
    return &n->second.begin()->second;
}

}  // namespace vyn::pe
