// The fields of the settings record and of its form definitions, in stream order, each with its
// name (the project file's key and inspect's), its kind and the record version that introduced
// it. This one table drives the payload reader and writer, the builder's project file and the
// builder's description of a packaged file.
#pragma once

#include <cstdint>
#include <map>
#include <variant>
#include <vector>

#include "payload/settings.h"

namespace vyn::payload {

enum class FieldKind : uint8_t {
    Version,         // int32, the record's version; gates the fields after it
    Int32,           // int32
    Flag,            // flag: true only when stored as 1
    Text,            // scrambled text
    Secret,          // scrambled text that tools show only when asked (the start-up password)
    Movie,           // blob holding a SWF movie
    Blob,            // blob of any bytes
    CompressedBlob,  // zlib-compressed blob
    Forms,           // count, then form definitions
    FileList,        // count, then file entries
    FileMap,         // count, then name and file entry per element
    SecretMap,       // count, then name and protected value per element
    SecretList,      // count, then protected values
};

// Where a field lives in its record. The member's type decides the stored encoding; the kind
// says what the bytes mean to the tools.
template <class Record>
using FieldMember =
    std::variant<int32_t Record::*, bool Record::*, Text Record::*, Blob Record::*, CompressedBlob Record::*,
                 std::vector<FormDefinition> Record::*, std::vector<FileEntry> Record::*, EmbeddedFiles Record::*,
                 std::map<Text, ProtectedValue> Record::*, std::vector<ProtectedValue> Record::*>;

template <class Record>
struct RecordField {
    const char* name;
    FieldKind kind;
    int32_t fromVersion;
    FieldMember<Record> member;
};

// The tables, in stream order; the first entry of each is its record's version.
const std::vector<RecordField<ProjectSettings>>& settingsFields();
const std::vector<RecordField<FormDefinition>>& formFields();

template <class Record>
const std::vector<RecordField<Record>>& recordFields();
template <>
inline const std::vector<RecordField<ProjectSettings>>& recordFields<ProjectSettings>() {
    return settingsFields();
}
template <>
inline const std::vector<RecordField<FormDefinition>>& recordFields<FormDefinition>() {
    return formFields();
}

// The version that gates the fields of record.
template <class Record>
int32_t recordVersion(const Record& record) {
    return record.*std::get<int32_t Record::*>(recordFields<Record>().front().member);
}

// Whether a record of the given version stores the field. The first version's fields are always
// there, whatever number the version field holds.
template <class Record>
bool carries(const RecordField<Record>& field, int32_t version) {
    return field.fromVersion <= 1 || version >= field.fromVersion;
}

// Moves one record between the record and a stream: Io is a reader (fills the record) or a
// writer (stores it). Io provides int32, flag, text, blob, compressedBlob, fileEntry and
// protectedValue for single values, and list and map, which take a function for one element.
template <class Io, class Record>
bool transferRecord(Io& io, Record& record);

template <class Io>
bool transferValue(Io& io, int32_t& v) {
    return io.int32(v);
}
template <class Io>
bool transferValue(Io& io, bool& v) {
    return io.flag(v);
}
template <class Io>
bool transferValue(Io& io, Text& v) {
    return io.text(v);
}
template <class Io>
bool transferValue(Io& io, Blob& v) {
    return io.blob(v);
}
template <class Io>
bool transferValue(Io& io, CompressedBlob& v) {
    return io.compressedBlob(v);
}
template <class Io>
bool transferValue(Io& io, std::vector<FormDefinition>& v) {
    return io.list(v, [&](FormDefinition& f) { return transferRecord(io, f); });
}
template <class Io>
bool transferValue(Io& io, std::vector<FileEntry>& v) {
    return io.list(v, [&](FileEntry& e) { return io.fileEntry(e); });
}
template <class Io>
bool transferValue(Io& io, EmbeddedFiles& v) {
    return io.map(v.entries(), [&](FileEntry& e) { return io.fileEntry(e); });
}
template <class Io>
bool transferValue(Io& io, std::map<Text, ProtectedValue>& v) {
    return io.map(v, [&](ProtectedValue& p) { return io.protectedValue(p); });
}
template <class Io>
bool transferValue(Io& io, std::vector<ProtectedValue>& v) {
    return io.list(v, [&](ProtectedValue& p) { return io.protectedValue(p); });
}

// The version is the first field, so it is known before any field it gates.
template <class Io, class Record>
bool transferRecord(Io& io, Record& record) {
    for (const RecordField<Record>& field : recordFields<Record>()) {
        if (!carries(field, recordVersion(record))) continue;
        if (!std::visit([&](auto member) { return transferValue(io, record.*member); }, field.member)) return false;
    }
    return true;
}

}  // namespace vyn::payload
