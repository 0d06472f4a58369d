/*
 * Converts icons between three forms: the bytes of an icon file, a list of IconImage, and a group
 * resource whose entries name separate icon resources. The file form and the resource form share a
 * 6-byte header and the first 12 bytes of each entry; after that a file entry holds an offset and
 * a group entry a resource id. Images read from a file can be handed straight to setIconGroup,
 * which gives them ids in the tree, and readIconGroup follows those ids back to the images.
 */
#include "icon_group.h"

#include <algorithm>
#include <set>

namespace vyn::pe {
namespace {

constexpr size_t kFileHeader = 6;
constexpr size_t kFileEntry = 16;
// Two bytes shorter than a file entry, because a 16-bit resource id at offset 12 replaces the
// 32-bit file offset.
constexpr size_t kGroupEntry = 14;
const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

uint16_t pixels(uint8_t stored) { return stored ? stored : 256; }

bool isPng(const Bytes& bytes) {
    return bytes.size() >= 8 && std::equal(kPngSignature, kPngSignature + 8, bytes.begin());
}

// The images listed by a group header and its entries: an icon file (entries of 16 bytes that
// point into the file) or a group resource (entries of 14 bytes that name icon resources).
bool groupHeader(const Bytes& bytes, size_t entrySize, uint16_t& count) {
    // The first word is reserved and must be 0; the second is the type, where 1 means icon (a
    // cursor has 2).
    if (bytes.size() < kFileHeader || get16(&bytes[0]) != 0 || get16(&bytes[2]) != 1) return false;
    count = get16(&bytes[4]);
    // Callers index the entries without further checks, so the whole table must fit: three images
    // of a file need 6 + 3 * 16 = 54 bytes. Bytes behind the table are accepted.
    return fits(kFileHeader, uint64_t(count) * entrySize, bytes.size());
}

}  // namespace

bool readIconFile(const Bytes& file, std::vector<IconImage>& images, std::string& error) {
    uint16_t count = 0;
    if (!groupHeader(file, kFileEntry, count)) {
        error = "not an icon file (.ico)";
        return false;
    }
    if (count == 0) {
        error = "the icon file holds no image";
        return false;
    }
    // The list is emptied only once the header is accepted. When a later entry fails, the images
    // read before it stay in the list, so the result counts only on true.
    images.clear();
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* e = &file[kFileHeader + i * kFileEntry];
        IconImage image;
        image.width = pixels(e[0]);
        image.height = pixels(e[1]);
        image.colorCount = e[2];
        image.planes = get16(e + 4);
        image.bitCount = get16(e + 6);
        const uint32_t size = get32(e + 8), offset = get32(e + 12);
        if (size == 0 || !fits(offset, size, file.size())) {
            error = "image " + std::to_string(i + 1) + " of the icon file lies outside the file";
            return false;
        }
        image.bytes.assign(file.begin() + offset, file.begin() + offset + size);
        image.png = isPng(image.bytes);
        if (!image.png) {
            // A device-independent bitmap starts with its header's size (40 or a later version).
            if (image.bytes.size() < 40 || get32(image.bytes.data()) < 40) {
                error = "image " + std::to_string(i + 1) + " of the icon file is neither a bitmap nor a PNG";
                return false;
            }
            // The bitmap's own header has its bit count at offset 14, which the check for 40 bytes
            // above makes readable.
            if (image.bitCount == 0) image.bitCount = get16(&image.bytes[14]);
        } else if (image.bitCount == 0) {
            image.bitCount = 32;
        }
        if (image.planes == 0) image.planes = 1;
        images.push_back(std::move(image));
    }
    return true;
}

void setIconGroup(ResourceTree& tree, uint16_t groupId, const std::vector<IconImage>& images) {
    const ResourceId icon = ResourceId::of(kTypeIcon), group = ResourceId::of(kTypeGroupIcon);
    uint16_t language = defaultLanguage(tree);
    auto& groups = tree[group];
    const auto old = groups.find(ResourceId::of(groupId));
    if (old != groups.end()) {
        // Taken before the old group is erased below. With several languages, the first one in the
        // map becomes the language of the new group and its images.
        if (!old->second.empty()) language = old->second.begin()->first;
        // The images the old group used go with it.
        for (const auto& [groupLanguage, data] : old->second) {
            uint16_t count = 0;
            if (!groupHeader(data.bytes, kGroupEntry, count)) continue;
            for (uint16_t i = 0; i < count; ++i) {
                const uint16_t id = get16(&data.bytes[kFileHeader + i * kGroupEntry + 12]);
                auto found = tree[icon].find(ResourceId::of(id));
                // An id can be missing, or already gone because two entries name the same image.
                if (found == tree[icon].end()) continue;
                // Only the image in the group's language goes. The id itself stays taken as long
                // as another language still has an image under it.
                found->second.erase(groupLanguage);
                if (found->second.empty()) tree[icon].erase(found);
            }
        }
        groups.erase(old);
    }

    // Collected after the old images are gone, so their ids are free again. If icons 1 and 3
    // remain, three new images get 2, 4 and 5.
    std::set<uint16_t> used;
    for (const auto& [id, languages] : tree[icon])
        if (!id.isName()) used.insert(id.number);
    Bytes directory;
    append16(directory, 0);
    append16(directory, 1);
    append16(directory, uint16_t(images.size()));
    uint16_t next = 1;
    for (const IconImage& image : images) {
        while (used.count(next)) ++next;
        used.insert(next);
        directory.push_back(uint8_t(image.width));  // 256 becomes 0
        directory.push_back(uint8_t(image.height));
        directory.push_back(image.colorCount);
        directory.push_back(0);
        append16(directory, image.planes);
        append16(directory, image.bitCount);
        append32(directory, uint32_t(image.bytes.size()));
        // The id takes the place of the file offset and links this entry to the icon resource
        // stored on the next line.
        append16(directory, next);
        tree[icon][ResourceId::of(next)][language] = ResourceData{image.bytes, 0};
    }
    // Looking up tree[icon] above creates the type when it is absent, so an empty one is removed
    // here, as happens when images is empty and no other icon is left.
    if (tree[icon].empty()) tree.erase(icon);
    groups[ResourceId::of(groupId)][language] = ResourceData{std::move(directory), 0};
}

bool readIconGroup(const ResourceTree& tree, uint16_t groupId, std::vector<IconImage>& images) {
    const ResourceData* group = findResource(tree, ResourceId::of(kTypeGroupIcon), ResourceId::of(groupId));
    uint16_t count = 0;
    if (!group || !groupHeader(group->bytes, kGroupEntry, count)) return false;
    images.clear();
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* e = &group->bytes[kFileHeader + i * kGroupEntry];
        IconImage image;
        image.width = pixels(e[0]);
        image.height = pixels(e[1]);
        image.colorCount = e[2];
        image.planes = get16(e + 4);
        image.bitCount = get16(e + 6);
        // An entry whose icon resource is missing still yields an image, with empty bytes, so that
        // the list keeps the order and count of the group's entries.
        if (const ResourceData* data = findResource(tree, ResourceId::of(kTypeIcon), ResourceId::of(get16(e + 12)))) {
            image.bytes = data->bytes;
            image.png = isPng(image.bytes);
        }
        images.push_back(std::move(image));
    }
    return true;
}

}  // namespace vyn::pe
