#include "inspect.h"

#include <cstdio>

#include "payload/format.h"
#include "payload/record_fields.h"

namespace vyn::pack {

using nlohmann::ordered_json;
using payload::Blob;
using payload::BlobKind;
using payload::CompressedBlob;
using payload::Text;

namespace {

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

ordered_json compressedInfo(const CompressedBlob& blob) {
    if (blob.empty()) return nullptr;
    payload::Bytes plain;
    return ordered_json{{"size", blob.blob().size()},
                        {"uncompressedSize", blob.uncompressedSize()},
                        {"kind", kindName(blob.blob().kind())},
                        {"decodes", blob.decode(plain)}};
}

std::string secret(const Text& plain, bool show) {
    if (show) return utf8(plain);
    return plain.empty() ? "" : "(hidden)";
}

ordered_json variables(const std::map<Text, payload::ProtectedValue>& values, bool show) {
    ordered_json out = ordered_json::object();
    for (const auto& [name, value] : values) out[utf8(name)] = show ? utf8(value.getText()) : "(hidden)";
    return out;
}

template <class Record>
ordered_json describeRecord(const Record& record, bool showSecrets);

// One field's value as inspect shows it: numbers, flags and texts as they are, blobs as their
// size and kind, secrets hidden unless asked.
struct FieldValue {
    payload::FieldKind kind;
    bool showSecrets;

    ordered_json operator()(int32_t v) const { return v; }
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
        if (!payload::carries(field, version)) continue;
        o[field.name] = std::visit(
            [&](auto member) {
                return FieldValue{field.kind, showSecrets}(record.*member);
            },
            field.member);
    }
    return o;
}

}  // namespace

ordered_json describeSettings(const payload::ProjectSettings& s, bool showSecrets) {
    return describeRecord(s, showSecrets);
}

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
