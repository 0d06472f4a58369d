/*
 * Turns project settings, packaged executables and the format's constants into JSON for people and
 * tools to read. Settings go through describeRecord, which walks a record's field list and lets
 * FieldValue pick the presentation by C++ type and field kind; nested forms come back into
 * describeRecord. Executables are read as PE images, and what cannot be read is left out or
 * replaced by the reason, so a partly readable file still gives a partial description. The JSON
 * type keeps insertion order, so the order of assignments is the order of the output.
 */
#include "inspect.h"

#include <cstdio>

#include "payload/format.h"
#include "icon_group.h"
#include "payload/record_fields.h"
#include "pe_file.h"
#include "resources/resource_ids.h"
#include "string_table.h"
#include "version_block.h"

namespace vyn::pack {

using nlohmann::ordered_json;
using payload::Blob;
using payload::BlobKind;
using payload::CompressedBlob;
using payload::Text;

namespace {

// The internal name in the version block of the stand-in player control that this project
// builds.
constexpr char16_t kStandInInternalName[] = u"vyn stand-in player control";

// The switch has no default, so a compiler can warn when a new kind lacks a name; the "?" is
// reached only by a value outside the four cases.
const char* kindName(BlobKind kind) {
    switch (kind) {
    case BlobKind::Movie:
        return "movie";
    case BlobKind::Splash:
        return "splash";
    case BlobKind::Tray:
        return "tray";
    case BlobKind::File:
        return "file";
    }
    return "?";
}

std::string utf8(const Text& t) { return payload::toUtf8(t); }

// An empty blob gives JSON null, which sets "no movie" apart from a movie of some size. The
// signature and version need the first four bytes, so a shorter blob shows only size and kind.
ordered_json movieInfo(const Blob& blob) {
    if (blob.empty()) return nullptr;
    ordered_json out;
    out["size"] = blob.size();
    out["kind"] = kindName(blob.kind());
    if (blob.size() >= 4) {
        std::string signature;
        for (size_t i = 0; i < 3; ++i) signature.push_back(static_cast<char>(blob.plainByte(i)));
        out["signature"] = signature;
        out["swfVersion"] = blob.plainByte(3);
    }
    return out;
}

ordered_json blobInfo(const Blob& blob) {
    if (blob.empty()) return nullptr;
    return ordered_json{{"size", blob.size()}, {"kind", kindName(blob.kind())}};
}

// Actually runs the decoder to fill "decodes"; the decoded bytes are dropped afterwards. The cost
// therefore grows with the blob.
ordered_json compressedInfo(const CompressedBlob& blob) {
    if (blob.empty()) return nullptr;
    payload::Bytes plain;
    return ordered_json{{"size", blob.blob().size()},
                        {"uncompressedSize", blob.uncompressedSize()},
                        {"kind", kindName(blob.blob().kind())},
                        {"decodes", blob.decode(plain)}};
}

// An empty secret stays empty even when hidden, so a reader can tell that no password is set from
// one that is withheld.
std::string secret(const Text& plain, bool show) {
    if (show) return utf8(plain);
    return plain.empty() ? "" : "(hidden)";
}

// Names are shown in either mode. Unlike secret(), a hidden value reads "(hidden)" even if it is
// empty.
ordered_json variables(const std::map<Text, payload::ProtectedValue>& values, bool show) {
    ordered_json out = ordered_json::object();
    for (const auto& [name, value] : values) out[utf8(name)] = show ? utf8(value.getText()) : "(hidden)";
    return out;
}

// Declared ahead because the two need each other: FieldValue calls this for nested forms, and its
// body builds a FieldValue.
template <class Record>
ordered_json describeRecord(const Record& record, bool showSecrets);

// One field's value as inspect shows it: numbers, flags and texts as they are, blobs as their
// size and kind, secrets hidden unless asked.
struct FieldValue {
    // Separates fields that share a C++ type: a Text may be a plain text or a secret, a Blob a
    // movie or some other data.
    payload::FieldKind kind;
    bool showSecrets;

    ordered_json operator()(int32_t v) const { return v; }
    // A separate overload keeps flags as JSON true and false; through the int32_t one they would
    // come out as 1 and 0.
    ordered_json operator()(bool v) const { return v; }
    ordered_json operator()(const Text& v) const {
        return kind == payload::FieldKind::Secret ? ordered_json(secret(v, showSecrets)) : ordered_json(utf8(v));
    }
    ordered_json operator()(const Blob& v) const {
        return kind == payload::FieldKind::Movie ? movieInfo(v) : blobInfo(v);
    }
    ordered_json operator()(const CompressedBlob& v) const { return compressedInfo(v); }
    ordered_json operator()(const std::vector<payload::FormDefinition>& forms) const {
        ordered_json out = ordered_json::array();
        for (const auto& f : forms) out.push_back(describeRecord(f, showSecrets));
        return out;
    }
    // These entries become an array of sizes and kinds in their stored order; the embedded files
    // below are keyed by name instead.
    ordered_json operator()(const std::vector<payload::FileEntry>& files) const {
        ordered_json out = ordered_json::array();
        for (const auto& e : files) out.push_back(blobInfo(e.bytes));
        return out;
    }
    ordered_json operator()(const payload::EmbeddedFiles& files) const {
        ordered_json out = ordered_json::object();
        for (const auto& [name, entry] : files.entries()) out[utf8(name)] = blobInfo(entry.bytes);
        return out;
    }
    ordered_json operator()(const std::map<Text, payload::ProtectedValue>& values) const {
        return variables(values, showSecrets);
    }
    ordered_json operator()(const std::vector<payload::ProtectedValue>& values) const {
        ordered_json out = ordered_json::array();
        for (const auto& p : values) out.push_back(secret(p.getText(), showSecrets));
        return out;
    }
};

// Every field the record's version carries, in stream order.
template <class Record>
ordered_json describeRecord(const Record& record, bool showSecrets) {
    ordered_json o;
    const int32_t version = payload::recordVersion(record);
    for (const auto& field : payload::recordFields<Record>()) {
        // A field that this version does not carry is left out altogether, so that its in-memory
        // default is not mistaken for something read from the file.
        if (!payload::carries(field, version)) continue;
        // field.member is a variant of member pointers. The visit finds the one held, and the type
        // of record.*member then selects the FieldValue overload, so a new field type needs an
        // overload there to compile.
        o[field.name] = std::visit(
            [&](auto member) {
                return FieldValue{field.kind, showSecrets}(record.*member);
            },
            field.member);
    }
    return o;
}

// The numeric versions get keys of their own, because the texts beside them are free text and may
// say something else. They are added only when the block has its fixed part.
ordered_json versionJson(const pe::VersionInfo& info) {
    ordered_json o;
    for (const auto& [key, text] : info.texts) o[utf8(key)] = utf8(text);
    if (info.hasFixedInfo) {
        o["fileVersionNumber"] = pe::versionText(info.fileVersion);
        o["productVersionNumber"] = pe::versionText(info.productVersion);
    }
    return o;
}

}  // namespace

ordered_json describeSettings(const payload::ProjectSettings& s, bool showSecrets) {
    return describeRecord(s, showSecrets);
}

ordered_json describeExecutable(const std::vector<uint8_t>& file) {
    pe::PeFile image;
    std::string why;
    if (!pe::PeFile::parse(file, image, why)) return nullptr;
    ordered_json o;
    o["machine"] = pe::machineName(image.machine());
    // Says only that the image carries certificate data; the signature itself is not verified
    // here.
    o["signed"] = image.certificateSize() != 0;
    pe::ResourceTree tree;
    // Without resources nothing further can be described, so the reason takes their place and the
    // machine and signature flag are still returned.
    if (!image.readResources(tree, why)) {
        o["resources"] = why;
        return o;
    }
    std::vector<pe::IconImage> icons;
    if (pe::readIconGroup(tree, VYN_ICON_APPLICATION, icons)) {
        o["icon"] = ordered_json::array();
        for (const auto& icon : icons)
            o["icon"].push_back({{"width", icon.width},
                                 {"height", icon.height},
                                 {"bitCount", icon.bitCount},
                                 {"png", icon.png},
                                 {"size", icon.bytes.size()}});
    }
    if (const auto title = pe::readString(tree, VYN_STRING_APPLICATION_TITLE)) o["title"] = utf8(*title);
    pe::VersionInfo version;
    if (pe::readVersionBlock(tree, VYN_VERSION_INFO, version)) o["version"] = versionJson(version);

    const char* binary = VYN_RESOURCE_TYPE_BINARY;
    // The type name is a char string, and the range constructor widens it one char at a time to
    // UTF-16 units, which is right for ASCII names only.
    const auto* control =
        pe::findResource(tree, pe::ResourceId::named(Text(binary, binary + std::char_traits<char>::length(binary))),
                         pe::ResourceId::of(VYN_BINARY_PLAYER_CONTROL));
    if (control) {
        ordered_json c;
        c["size"] = control->bytes.size();
        pe::PeFile library;
        pe::ResourceTree libraryTree;
        pe::VersionInfo libraryVersion;
        // The control is a PE image inside a resource, so it is parsed like the outer file. If
        // that fails, its size is still reported and the machine is left out.
        const bool readable = pe::PeFile::parse(control->bytes, library, why);
        if (readable) c["machine"] = pe::machineName(library.machine());
        const bool versioned = readable && library.readResources(libraryTree, why) &&
                               pe::readVersionBlock(libraryTree, VYN_VERSION_INFO, libraryVersion);
        if (versioned) c["version"] = versionJson(libraryVersion);
        // The stand-in names itself in its version block; a real control names its maker.
        c["standIn"] = versioned && libraryVersion.texts[u"InternalName"] == kStandInInternalName;
        o["playerControl"] = c;
    }
    const auto* lock =
        pe::findResource(tree, pe::ResourceId::named(Text(binary, binary + std::char_traits<char>::length(binary))),
                         pe::ResourceId::of(VYN_BINARY_LOCKING_LIBRARY));
    if (lock) {
        ordered_json l;
        l["size"] = lock->bytes.size();
        pe::PeFile library;
        // A library that does not parse keeps its size entry and merely lacks the machine.
        if (pe::PeFile::parse(lock->bytes, library, why)) l["machine"] = pe::machineName(library.machine());
        o["lockingLibrary"] = l;
    }
    return o;
}

// Takes the values from the payload code's own constants and blobAddend, so another tool sees the
// numbers this build works with and not a second copy that could drift.
ordered_json describeFormat() {
    ordered_json o;
    o["multiplier"] = payload::kScrambleMultiplier;
    o["textAddend"] = payload::kTextAddend;
    o["movieAddend"] = payload::blobAddend(BlobKind::Movie);
    o["splashAddend"] = payload::blobAddend(BlobKind::Splash);
    o["trayAddend"] = payload::blobAddend(BlobKind::Tray);
    o["fileAddend"] = payload::blobAddend(BlobKind::File);
    o["valueKey"] = payload::kValueKeyText;
    return o;
}

}  // namespace vyn::pack
