/*
 * Reads, edits and rebuilds the version resource of an image. The bytes are parsed into a tree of
 * nodes, the edit is applied to that tree, and the tree is written out anew, so lengths and
 * padding are always computed afresh. An image without a version block first gets an empty one,
 * which then passes through the same steps. Editing covers each language of the resource, while
 * reading takes the first language and a single string table.
 */
#include "version_block.h"

#include <vector>

namespace vyn::pe {
namespace {

constexpr uint32_t kFixedSignature = 0xFEEF04BD;
constexpr size_t kFixedSize = 52;

// One block of the version resource: a key, a value (text or bytes) and child blocks.
struct Node {
    std::u16string key;
    // Tells which of text and binary holds the value; readNode fills only that one, and writeNode
    // ignores the other.
    bool isText = false;
    std::u16string text;
    Bytes binary;
    std::vector<Node> children;
};

// Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8.
size_t align4(size_t v) { return (v + 3) & ~size_t(3); }

// Reads the block at offset within [0, end) of bytes; offsets are relative to the resource's
// start, which the loader places 4-aligned, so the alignment rules hold for them.
bool readNode(const Bytes& bytes, size_t offset, size_t end, Node& node, int depth) {
    // The depth limit bounds the recursion on damaged input; the blocks built here go four levels
    // deep.
    if (depth > 8 || !fits(offset, 6, end)) return false;
    const size_t length = get16(&bytes[offset]);
    const size_t valueLength = get16(&bytes[offset + 2]);
    node.isText = get16(&bytes[offset + 4]) == 1;
    // The length covers the header, key, value and children. A minimum of 6 also makes sure that
    // the parent's loop moves forward with each child.
    if (length < 6 || !fits(offset, length, end)) return false;
    const size_t nodeEnd = offset + length;
    size_t at = offset + 6;
    node.key.clear();
    for (;; at += 2) {
        if (at + 2 > nodeEnd) return false;
        const char16_t c = char16_t(get16(&bytes[at]));
        if (c == 0) break;
        node.key.push_back(c);
    }
    at = align4(at + 2);
    // Text values count characters, others bytes; some writers count text in bytes, so the
    // value never runs past the block.
    size_t valueBytes = node.isText ? valueLength * 2 : valueLength;
    // The alignment can step past the end of a block that has no value; without this the
    // subtraction below would wrap around.
    if (at > nodeEnd) at = nodeEnd;
    valueBytes = std::min(valueBytes, nodeEnd - at);
    if (node.isText) {
        node.text.clear();
        for (size_t i = 0; i + 1 < valueBytes; i += 2) {
            const char16_t c = char16_t(get16(&bytes[at + i]));
            if (c == 0) break;
            node.text.push_back(c);
        }
    } else {
        node.binary.assign(bytes.begin() + at, bytes.begin() + at + valueBytes);
    }
    at = align4(at + valueBytes);
    node.children.clear();
    // A length of zero is taken as padding and ends the children, as does a rest too short for a
    // block header.
    while (at + 6 <= nodeEnd && get16(&bytes[at]) != 0) {
        Node child;
        if (!readNode(bytes, at, nodeEnd, child, depth + 1)) return false;
        at = align4(at + get16(&bytes[at]));
        node.children.push_back(std::move(child));
    }
    return true;
}

bool writeNode(const Node& node, Bytes& out) {
    // The length is known only after the children are written, so its field starts at 0 and is
    // patched at the end. Padding counts from the start of out, so the root has to be written into
    // an empty buffer.
    const size_t start = out.size();
    append16(out, 0);
    // An empty text without children is still written as a lone terminator, with value length 1.
    // An empty text with children, as in StringFileInfo, gets length 0 and no value. Otherwise the
    // terminator counts too: "1.0" has length 4.
    const bool textValue = node.isText && (!node.text.empty() || node.children.empty());
    append16(out, uint16_t(textValue ? node.text.size() + 1 : node.isText ? 0 : node.binary.size()));
    append16(out, node.isText ? 1 : 0);
    appendText(out, node.key);
    append16(out, 0);
    padTo(out, 4);
    if (textValue) {
        appendText(out, node.text);
        append16(out, 0);
    } else if (!node.isText) {
        out.insert(out.end(), node.binary.begin(), node.binary.end());
    }
    for (const Node& child : node.children) {
        // Padding goes in before a child, so it counts in the parent's length but not in that of
        // the child before it.
        padTo(out, 4);
        if (!writeNode(child, out)) return false;
    }
    const size_t length = out.size() - start;
    if (length > 0xFFFF) return false;
    put16(&out[start], uint16_t(length));
    return true;
}

void setFixed(Bytes& fixed, size_t at, const VersionNumber& v) {
    put32(&fixed[at], (uint32_t(v[0]) << 16) | v[1]);
    put32(&fixed[at + 4], (uint32_t(v[2]) << 16) | v[3]);
}

VersionNumber getFixed(const Bytes& fixed, size_t at) {
    const uint32_t high = get32(&fixed[at]), low = get32(&fixed[at + 4]);
    return {uint16_t(high >> 16), uint16_t(high), uint16_t(low >> 16), uint16_t(low)};
}

Node textNode(const std::u16string& key, const std::u16string& value) {
    Node n;
    n.key = key;
    n.isText = true;
    n.text = value;
    return n;
}

// A block with the fixed numbers at zero, one US English Unicode string table and its
// translation, for an image that carries none.
Node emptyBlock() {
    Node root;
    root.key = u"VS_VERSION_INFO";
    root.binary.assign(kFixedSize, 0);
    put32(&root.binary[0], kFixedSignature);
    put32(&root.binary[4], 0x00010000);
    put32(&root.binary[32], 0x00040004);  // VOS_NT_WINDOWS32
    Node strings;
    strings.key = u"StringFileInfo";
    strings.isText = true;
    Node table;
    table.key = u"040904B0";
    table.isText = true;
    // Children are stored as copies, so each node has to be complete before it is added to its
    // parent.
    strings.children.push_back(table);
    Node vars;
    vars.key = u"VarFileInfo";
    vars.isText = true;
    Node translation;
    translation.key = u"Translation";
    append16(translation.binary, 0x0409);
    // 1200 is 0x04B0, so this pair matches the table's key, 0409 followed by 04B0.
    append16(translation.binary, 1200);
    vars.children.push_back(translation);
    root.children = {strings, vars};
    return root;
}

// Changes only what the edit names. A new version number needs the fixed numbers with their
// signature and fails without them; an edit of texts alone does not.
bool applyEdit(Node& root, const VersionEdit& edit) {
    if (root.binary.size() >= kFixedSize && get32(root.binary.data()) == kFixedSignature) {
        if (edit.fileVersion) setFixed(root.binary, 8, *edit.fileVersion);
        if (edit.productVersion) setFixed(root.binary, 16, *edit.productVersion);
    } else if (edit.fileVersion || edit.productVersion) {
        return false;
    }
    Node* strings = nullptr;
    for (Node& child : root.children)
        if (child.key == u"StringFileInfo") strings = &child;
    if (!strings) {
        // The insert can move the children, so the pointer is taken only afterwards.
        root.children.insert(root.children.begin(), emptyBlock().children.front());
        strings = &root.children.front();
    }
    if (strings->children.empty()) strings->children.push_back(emptyBlock().children.front().children.front());
    for (Node& table : strings->children) {
        for (const auto& [key, value] : edit.texts) {
            bool found = false;
            for (Node& entry : table.children) {
                if (entry.key != key) continue;
                // An entry that held bytes becomes a text, or writeNode would write its old bytes
                // and drop the new value.
                entry.isText = true;
                entry.text = value;
                found = true;
            }
            if (!found) table.children.push_back(textNode(key, value));
        }
    }
    return true;
}

}  // namespace

bool parseVersionNumber(const std::string& text, VersionNumber& out) {
    size_t part = 0, digits = 0;
    uint32_t value = 0;
    // Runs one step past the end so that the last part is closed like those before a dot. Exactly
    // four parts are needed: "1.2.3" fails on the final count, "1..2.3" on a part without digits.
    // On failure out may already hold some parts.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '.') {
            if (digits == 0 || part > 3) return false;
            out[part++] = uint16_t(value);
            value = 0;
            digits = 0;
            continue;
        }
        // At most five digits keep the value below 100000, so it cannot overflow before the range
        // check.
        if (text[i] < '0' || text[i] > '9' || ++digits > 5) return false;
        value = value * 10 + uint32_t(text[i] - '0');
        if (value > 0xFFFF) return false;
    }
    return part == 4;
}

std::string versionText(const VersionNumber& n) {
    return std::to_string(n[0]) + "." + std::to_string(n[1]) + "." + std::to_string(n[2]) + "." + std::to_string(n[3]);
}

bool editVersionBlock(ResourceTree& tree, uint16_t id, const VersionEdit& edit, std::string& error) {
    const ResourceId type = ResourceId::of(kTypeVersion), name = ResourceId::of(id);
    ResourceLanguages& languages = tree[type][name];
    if (languages.empty()) {
        Bytes empty;
        writeNode(emptyBlock(), empty);
        languages[defaultLanguage(tree)] = ResourceData{std::move(empty), 0};
    }
    for (auto& [language, data] : languages) {
        Node root;
        if (!readNode(data.bytes, 0, data.bytes.size(), root, 0) || !applyEdit(root, edit)) {
            error = "the image's version block cannot be read";
            return false;
        }
        // Built apart from the stored bytes, so a block that grows too long leaves this language
        // as it was. Languages handled earlier in the loop keep their edit.
        Bytes rebuilt;
        if (!writeNode(root, rebuilt)) {
            error = "the version texts do not fit the version block (64 KiB)";
            return false;
        }
        data.bytes = std::move(rebuilt);
    }
    return true;
}

bool readVersionBlock(const ResourceTree& tree, uint16_t id, VersionInfo& info) {
    const ResourceData* data = findResource(tree, ResourceId::of(kTypeVersion), ResourceId::of(id));
    Node root;
    if (!data || !readNode(data->bytes, 0, data->bytes.size(), root, 0)) return false;
    // Reset only once the block has been parsed, so a false result leaves the caller's info
    // untouched.
    info = VersionInfo{};
    // The size is tested first, as get32 and getFixed read at fixed places in the value.
    if (root.binary.size() >= kFixedSize && get32(root.binary.data()) == kFixedSignature) {
        info.hasFixedInfo = true;
        info.fileVersion = getFixed(root.binary, 8);
        info.productVersion = getFixed(root.binary, 16);
    }
    for (const Node& child : root.children) {
        if (child.key != u"StringFileInfo" || child.children.empty()) continue;
        // Only the first string table is read; when a key occurs twice in it, the later text
        // stays.
        for (const Node& entry : child.children.front().children) info.texts[entry.key] = entry.text;
        break;
    }
    return true;
}

}  // namespace vyn::pe
