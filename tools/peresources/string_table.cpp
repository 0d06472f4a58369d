/*
 * Reads and changes single texts of an image's string table. The id picks a block and a slot in
 * it; the block is unpacked into sixteen texts, one is read or replaced, and a changed block is
 * packed again as a whole. setString does this in each language of the block, readString in the
 * first one.
 */
#include "string_table.h"

#include <array>

namespace vyn::pe {
namespace {

using Block = std::array<std::u16string, 16>;

bool readBlock(const Bytes& bytes, Block& block) {
    size_t at = 0;
    for (std::u16string& text : block) {
        if (at + 2 > bytes.size()) return false;
        const size_t length = get16(&bytes[at]);
        at += 2;
        if (!fits(at, length * 2, bytes.size())) return false;
        text.clear();
        for (size_t i = 0; i < length; ++i) text.push_back(char16_t(get16(&bytes[at + 2 * i])));
        at += length * 2;
    }
    return true;
}

Bytes writeBlock(const Block& block) {
    Bytes out;
    for (const std::u16string& text : block) {
        append16(out, uint16_t(text.size()));
        appendText(out, text);
    }
    return out;
}

// Blocks are numbered from 1: id 100 lies in block 7 (100 / 16 + 1), slot 4 (100 % 16).
ResourceId blockOf(uint16_t id) { return ResourceId::of(uint16_t(id / 16 + 1)); }

}  // namespace

bool setString(ResourceTree& tree, uint16_t id, const std::u16string& text, std::string& error) {
    if (text.size() > 0xFFFF) {
        error = "a text of the string table holds at most 65535 characters";
        return false;
    }
    ResourceLanguages& languages = tree[ResourceId::of(kTypeString)][blockOf(id)];
    // A new block starts as sixteen empty texts and then takes the same path as a stored one.
    if (languages.empty()) languages[defaultLanguage(tree)] = ResourceData{writeBlock(Block{}), 0};
    for (auto& [language, data] : languages) {
        Block block;
        if (!readBlock(data.bytes, block)) {
            error = "the image's string table cannot be read";
            return false;
        }
        block[id % 16] = text;
        data.bytes = writeBlock(block);
    }
    return true;
}

std::optional<std::u16string> readString(const ResourceTree& tree, uint16_t id) {
    const ResourceData* data = findResource(tree, ResourceId::of(kTypeString), blockOf(id));
    Block block;
    if (!data || !readBlock(data->bytes, block)) return std::nullopt;
    // An unused slot of a stored block gives an empty text, not nullopt.
    return block[id % 16];
}

}  // namespace vyn::pe
