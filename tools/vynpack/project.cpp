/*
 * Turns the project's JSON text into a Project and collects its mistakes in a Context instead of
 * stopping at the first. parseProject watches the parse for repeated keys, gives the installer and
 * resource keys to their own readers, and passes the remaining keys to parseRecord. That function
 * looks each key up in the record's field table and lets a FieldReader store the value; for forms
 * the reader calls parseRecord again. The caller's project is replaced only when the list of
 * problems is still empty at the end.
 */
#include "project.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <limits>
#include <map>
#include <set>
#include <vector>

#include "payload/embedded_files.h"
#include "payload/file_io.h"
#include "payload/record_fields.h"
#include "guid.h"
#include "pe_file.h"

namespace vyn::pack {

using nlohmann::json;
using payload::Blob;
using payload::BlobKind;
using payload::Bytes;
using payload::CompressedBlob;
using payload::FileEntry;
using payload::FormDefinition;
using payload::ProjectSettings;
using payload::ProtectedValue;
using payload::Text;

namespace {

// Where a value came from, for messages ("project.json: forms[0].movie: ..."), and every problem
// found so far: a project file is read to its end, so that one run names all its mistakes.
struct Context {
    std::string file;
    // Relative file paths in the project are taken from this folder; empty means they are used as
    // they stand.
    std::string baseDir;
    std::vector<std::string> problems;

    // Returns false in every case, so that a reader can note a problem and give up in a single
    // return statement.
    bool fail(const std::string& key, const std::string& message) {
        problems.push_back(file + ": " + key + ": " + message);
        return false;
    }
};

// The distance between two keys in single-character edits (insert, delete, replace, swap of two
// neighbours), ignoring case: "widht" is one edit from "width".
size_t editDistance(const std::string& a, const std::string& b) {
    // Folds ASCII letters only, whatever the locale.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    // d[i][j] is the distance between the first i characters of a and the first j of b. The first
    // row and column are the cost of building a text from nothing or deleting it whole.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1, 0));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t change = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            // The swap of two neighbours. For "widht" and "width" the last two letters are
            // crossed, so d[5][5] becomes d[3][3] + 1, which is 1, where plain replacements would
            // cost 2.
            if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// The known key nearest to an unknown one, when it is near enough to be what was meant: about one
// edit in three characters, and at least one.
std::string nearestKey(const std::string& key, const std::vector<std::string>& known) {
    // Keys of up to 5 characters allow 1 edit, 6 to 8 allow 2, and 9 or more allow 3.
    const size_t allowed = std::max<size_t>(1, std::min<size_t>(3, key.size() / 3));
    std::string best;
    // Starting one above the limit means that only a candidate within the limit can win. The
    // strict comparison leaves a tie with the earlier candidate, and no winner gives an empty
    // text.
    size_t bestDistance = allowed + 1;
    for (const std::string& candidate : known) {
        const size_t distance = editDistance(key, candidate);
        if (distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

std::string unknownKey(const std::string& key, const std::vector<std::string>& known) {
    const std::string nearest = nearestKey(key, known);
    return nearest.empty() ? "unknown key" : "unknown key; did you mean `" + nearest + "`?";
}

// The default case serves whole numbers, signed and unsigned alike.
std::string describe(const json& value) {
    switch (value.type()) {
    case json::value_t::null:
        return "null";
    case json::value_t::boolean:
        return "a boolean";
    case json::value_t::string:
        return "a string";
    case json::value_t::array:
        return "an array";
    case json::value_t::object:
        return "an object";
    case json::value_t::number_float:
        return "a fractional number";
    default:
        return "a number";
    }
}

// A number written with a fraction is refused even when it is whole, such as 1.0, because the
// parser stores it as floating point.
bool toInt32(const json& value, const std::string& key, Context& ctx, int32_t& out) {
    if (!value.is_number_integer()) return ctx.fail(key, "expected a whole number, found " + describe(value));
    // The parser keeps non-negative numbers as unsigned. Reading a very large one as int64_t could
    // turn it negative, so the two kinds are compared with the limits separately: 2147483647
    // passes and 2147483648 does not.
    if (value.is_number_unsigned()) {
        const auto v = value.get<uint64_t>();
        if (v > uint64_t(std::numeric_limits<int32_t>::max())) return ctx.fail(key, "does not fit in 32 bits");
        out = static_cast<int32_t>(v);
        return true;
    }
    const auto v = value.get<int64_t>();
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return ctx.fail(key, "does not fit in 32 bits");
    out = static_cast<int32_t>(v);
    return true;
}

// A text must read back as written: the reader ends a text at its first zero byte.
bool toText(const json& value, const std::string& key, Context& ctx, Text& out) {
    if (!value.is_string()) return ctx.fail(key, "expected a string, found " + describe(value));
    const std::string& utf8 = value.get_ref<const std::string&>();
    if (utf8.find('\0') != std::string::npos) return ctx.fail(key, "a text cannot hold a zero character");
    if (!payload::utf8ToUtf16(utf8, out)) return ctx.fail(key, "not valid UTF-8");
    return true;
}

// A path that starts with a slash, a backslash or a drive such as "C:" stays as it is. "movie.swf"
// with the base folder "work/app" becomes "work/app/movie.swf". An empty path also stays empty, so
// that the base folder itself is not taken for a file.
std::string resolve(const Context& ctx, const std::string& path) {
    if (path.empty() || path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':')) return path;
    return ctx.baseDir.empty() ? path : ctx.baseDir + "/" + path;
}

// An empty file is accepted here; readers that need content test for it themselves. The largest
// size accepted is 2147483647 bytes.
bool readFile(const json& value, const std::string& key, Context& ctx, Bytes& out) {
    if (!value.is_string()) return ctx.fail(key, "expected a file path, found " + describe(value));
    const std::string path = resolve(ctx, value.get<std::string>());
    if (value.get<std::string>().empty()) return ctx.fail(key, "the file path is empty");
    if (!payload::readWholeFile(payload::fromUtf8(path), out)) return ctx.fail(key, "cannot read the file " + path);
    if (out.size() > size_t(std::numeric_limits<int32_t>::max())) return ctx.fail(key, "the file is larger than 2 GiB");
    return true;
}

// Looks at the size and the three signature bytes only. The movie's body is not parsed, so a
// damaged movie with a good header passes.
bool readMovie(const json& value, const std::string& key, Context& ctx, Blob& out) {
    Bytes bytes;
    if (!readFile(value, key, ctx, bytes)) return false;
    if (bytes.size() < 8 || bytes[1] != 'W' || bytes[2] != 'S' ||
        (bytes[0] != 'F' && bytes[0] != 'C' && bytes[0] != 'Z'))
        return ctx.fail(key, "not a SWF movie (no FWS, CWS or ZWS header)");
    out = Blob::fromPlain(BlobKind::Movie, std::move(bytes));
    return true;
}

// The kind comes from the caller, and unlike readFile this refuses an empty file.
bool readCompressed(const json& value, const std::string& key, Context& ctx, BlobKind kind, CompressedBlob& out) {
    Bytes bytes;
    if (!readFile(value, key, ctx, bytes)) return false;
    if (bytes.empty()) return ctx.fail(key, "the file is empty");
    if (!CompressedBlob::fromPlain(kind, bytes.data(), bytes.size(), out))
        return ctx.fail(key, "cannot compress the file");
    return true;
}

bool readFileEntry(const json& value, const std::string& key, Context& ctx, FileEntry& out) {
    Bytes bytes;
    if (!readFile(value, key, ctx, bytes)) return false;
    out.tag = 0;
    out.bytes = Blob::fromPlain(BlobKind::File, std::move(bytes));
    return true;
}

// Declared ahead because FieldReader calls it for the forms inside a record. The default for
// extraKeys must stand here and may not be repeated at the definition.
template <class Record>
bool parseRecord(const json& object, const std::string& prefix, Context& ctx, Record& record,
                 const std::vector<std::string>& extraKeys = {});

// A bad entry is noted and skipped, so the remaining ones are still checked. The name is wrapped
// in a json value so that toText applies the same rules to it as to the value: valid UTF-8 and no
// zero character.
bool readVariables(const json& v, const std::string& k, Context& c, std::map<Text, ProtectedValue>& out) {
    if (!v.is_object()) return c.fail(k, "expected an object of name: value, found " + describe(v));
    bool ok = true;
    for (const auto& [name, value] : v.items()) {
        Text n, t;
        if (!toText(json(name), k, c, n) || !toText(value, k + "." + name, c, t)) {
            ok = false;
            continue;
        }
        ProtectedValue p;
        p.setText(t);
        out[n] = std::move(p);
    }
    return ok;
}

// Reads one key into its field. The member's type decides the JSON shape; the field's kind and
// the record's default value refine it (a movie must be a SWF, an empty text must read back).
template <class Record>
class FieldReader {
public:
    // Keeps references to the field, the value and the context, so it must not outlive them;
    // parseRecord makes one for each key and uses it at once.
    FieldReader(const payload::RecordField<Record>& field, const json& value, std::string key, Context& ctx)
        : field_(field), v_(value), k_(std::move(key)), c_(ctx) {}

    // parseRecord has already read and judged the version key. Reading it again here would report
    // a bad version twice and undo the newest version put in its place.
    bool operator()(int32_t& out) const {
        return field_.kind == payload::FieldKind::Version || toInt32(v_, k_, c_, out);
    }
    bool operator()(bool& out) const {
        if (!v_.is_boolean()) return c_.fail(k_, "expected true or false, found " + describe(v_));
        out = v_.get<bool>();
        return true;
    }
    bool operator()(Text& out) const {
        Text t;
        if (!toText(v_, k_, c_, t)) return false;
        // The reader leaves a field at its default when the stored text is empty.
        const Text fallback = defaultOf<Text>();
        // Storing the empty text would bring the default back at run time, so the difference is
        // reported here. Where the default is itself empty, an empty text is fine.
        if (t.empty() && !fallback.empty())
            return c_.fail(k_, "an empty text reads back as the default \"" + payload::toUtf8(fallback) + "\"");
        out = t;
        return true;
    }
    bool operator()(Blob& out) const {
        if (field_.kind == payload::FieldKind::Movie) return readMovie(v_, k_, c_, out);
        Bytes bytes;
        if (!readFile(v_, k_, c_, bytes)) return false;
        // The kind is taken from the blob that the field holds by default, so the new content
        // keeps it.
        out = Blob::fromPlain(out.kind(), std::move(bytes));
        return true;
    }
    bool operator()(CompressedBlob& out) const { return readCompressed(v_, k_, c_, out.blob().kind(), out); }
    bool operator()(std::vector<FormDefinition>& out) const {
        if (!v_.is_array()) return c_.fail(k_, "expected an array of forms, found " + describe(v_));
        bool ok = true;
        for (size_t i = 0; i < v_.size(); ++i) {
            FormDefinition form;
            // parseRecord stands before "&& ok" so that it still runs after an earlier form has
            // failed. The index goes into the prefix, which gives messages such as
            // "forms[1].width".
            ok = parseRecord(v_[i], k_ + "[" + std::to_string(i) + "]", c_, form) && ok;
            out.push_back(std::move(form));
        }
        return ok;
    }
    bool operator()(std::vector<FileEntry>& out) const {
        if (!v_.is_array()) return c_.fail(k_, "expected an array of file paths, found " + describe(v_));
        bool ok = true;
        for (size_t i = 0; i < v_.size(); ++i) {
            FileEntry entry;
            ok = readFileEntry(v_[i], k_ + "[" + std::to_string(i) + "]", c_, entry) && ok;
            out.push_back(std::move(entry));
        }
        return ok;
    }
    // The name is judged before the path is read, so a refused name costs no file access. Only
    // entries whose name and file both pass are stored.
    bool operator()(payload::EmbeddedFiles& out) const {
        if (!v_.is_object()) return c_.fail(k_, "expected an object of name: path, found " + describe(v_));
        bool ok = true;
        for (const auto& [name, path] : v_.items()) {
            Text n;
            FileEntry entry;
            if (!toText(json(name), k_, c_, n)) {
                ok = false;
            } else if (!payload::EmbeddedFiles::isSafeFileName(n)) {
                ok = c_.fail(k_ + "." + name, "an embedded file name is a plain file name, without folders or drive");
            } else if (!readFileEntry(path, k_ + "." + name, c_, entry)) {
                ok = false;
            } else {
                out.put(n, std::move(entry));
            }
        }
        return ok;
    }
    bool operator()(std::map<Text, ProtectedValue>& out) const { return readVariables(v_, k_, c_, out); }
    bool operator()(std::vector<ProtectedValue>& out) const {
        if (!v_.is_array()) return c_.fail(k_, "expected an array of strings, found " + describe(v_));
        bool ok = true;
        for (size_t i = 0; i < v_.size(); ++i) {
            Text t;
            if (!toText(v_[i], k_ + "[" + std::to_string(i) + "]", c_, t)) {
                ok = false;
                continue;
            }
            ProtectedValue p;
            p.setText(t);
            out.push_back(std::move(p));
        }
        return ok;
    }

private:
    template <class T>
    T defaultOf() const {
        // One default record is built for each Record and T and then reused. std::get needs T to
        // be the type the field's member really has, which holds when the overload that asks was
        // chosen by that member.
        static const Record defaults{};
        return defaults.*std::get<T Record::*>(field_.member);
    }

    const payload::RecordField<Record>& field_;
    const json& v_;
    const std::string k_;
    Context& c_;
};

// Applies every key of an object to a record after reading its version key, so that a key the
// version does not carry (and that would silently vanish) is refused. Every key is looked at, and
// each problem is noted; false when there was any. extraKeys are known keys of the same object
// that the caller reads itself, offered when a key is misspelt.
template <class Record>
bool parseRecord(const json& object, const std::string& prefix, Context& ctx, Record& record,
                 const std::vector<std::string>& extraKeys) {
    if (!object.is_object())
        return ctx.fail(prefix.empty() ? "(top level)" : prefix, "expected an object, found " + describe(object));
    const std::string dot = prefix.empty() ? "" : prefix + ".";
    const auto& fields = payload::recordFields<Record>();
    // The field table must begin with the version key, and that key must be an int32_t.
    const auto& versionField = fields.front();
    // A reference into the record, so reading the version also stores it. When the key is absent,
    // the record's default version applies.
    int32_t& version = record.*std::get<int32_t Record::*>(versionField.member);
    const int32_t newest = payload::recordVersion(Record{});
    bool ok = true;
    if (object.contains(versionField.name)) {
        const std::string key = dot + versionField.name;
        if (!toInt32(object[versionField.name], key, ctx, version)) {
            ok = false;
        } else if (version < 1 || version > newest) {
            ok = ctx.fail(key, "must be from 1 to " + std::to_string(newest));
        }
        // The other keys are judged as the newest version would carry them, so that a wrong
        // version is one problem rather than one per key.
        if (!ok) version = newest;
    }
    // The caller's extra keys come first, so they win a tie in nearestKey.
    std::vector<std::string> known = extraKeys;
    for (const auto& field : fields) known.push_back(field.name);
    // The JSON library keeps object keys sorted, so problems follow the order of the names and not
    // that of the file.
    for (const auto& [name, value] : object.items()) {
        const std::string& key = name;  // a lambda cannot capture a structured binding in C++17
        const auto field = std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return key == f.name; });
        if (field == fields.end()) {
            ok = ctx.fail(dot + name, unknownKey(name, known));
            continue;
        }
        if (!payload::carries(*field, version)) {
            ok = ctx.fail(dot + name, "needs " + std::string(versionField.name) + " " +
                                          std::to_string(field->fromVersion) + " or later (this one is " +
                                          std::to_string(version) + ")");
            continue;
        }
        const FieldReader<Record> reader(*field, value, dot + name, ctx);
        // The generic lambda receives the field's member pointer with its real type, and that type
        // picks the FieldReader overload. A field of a new type needs an overload of its own, or
        // this does not compile.
        if (!std::visit([&](auto member) { return reader(record.*member); }, field->member)) ok = false;
    }
    return ok;
}

bool readVersionText(const json& v, const std::string& k, Context& c, std::optional<std::u16string>& out) {
    Text t;
    if (!toText(v, k, c, t)) return false;
    // Counted in UTF-16 units, so a character outside the basic plane counts as two.
    if (t.size() > kMaxVersionTextLength)
        return c.fail(k, "longer than " + std::to_string(kMaxVersionTextLength) + " characters");
    out = t;
    return true;
}

// The version must be a string; a JSON number such as 1.2 is refused before any parsing.
bool readVersionNumber(const json& v, const std::string& k, Context& c, std::optional<pe::VersionNumber>& out) {
    if (!v.is_string()) return c.fail(k, "expected a version such as \"1.2.0.0\", found " + describe(v));
    pe::VersionNumber number;
    if (!pe::parseVersionNumber(v.get<std::string>(), number))
        return c.fail(k, "expected four numbers from 0 to 65535 separated by dots, such as \"1.2.0.0\"");
    out = number;
    return true;
}

bool readCarriedLibrary(const json& v, const std::string& k, Context& c, std::optional<CarriedLibrary>& out) {
    Bytes bytes;
    if (!readFile(v, k, c, bytes)) return false;
    pe::PeFile library;
    std::string why;
    // The bytes are needed whole afterwards, so they are not moved into the parser. The machine
    // type is kept beside them so that the packer can compare it with the runtime's.
    if (!pe::PeFile::parse(bytes, library, why)) return c.fail(k, why);
    if (!library.isLibrary()) return c.fail(k, "not a library (DLL) but a program");
    out = CarriedLibrary{std::move(bytes), library.machine()};
    return true;
}

// The keys that change the executable's resources. known tells whether name is one of them.
bool readResourceKey(const std::string& name, const json& v, Context& c, ExecutableResources& r, bool& known) {
    // Set before the reading, so a resource key with a bad value still counts as known.
    // parseProject then removes it from the record, and it is not reported a second time as an
    // unknown key.
    known = true;
    if (name == "icon") {
        Bytes bytes;
        if (!readFile(v, name, c, bytes)) return false;
        std::vector<pe::IconImage> images;
        std::string why;
        if (!pe::readIconFile(bytes, images, why)) return c.fail(name, why);
        r.icon = std::move(images);
        return true;
    }
    if (name == "companyName") return readVersionText(v, name, c, r.companyName);
    if (name == "fileDescription") return readVersionText(v, name, c, r.fileDescription);
    if (name == "fileVersion") return readVersionNumber(v, name, c, r.fileVersion);
    if (name == "productVersion") return readVersionNumber(v, name, c, r.productVersion);
    if (name == "playerControl") return readCarriedLibrary(v, name, c, r.playerControl);
    if (name == "lockingLibrary") return readCarriedLibrary(v, name, c, r.lockingLibrary);
    known = false;
    return true;
}

// The "installer" object: what an installer package needs beyond the rest of the project.
bool readInstaller(const json& v, Context& c, InstallerSettings& out) {
    // Each bad value is noted and its setting keeps the default, while the loop goes on to the
    // next key.
    const std::string k = "installer";
    if (!v.is_object()) return c.fail(k, "expected an object, found " + describe(v));
    bool ok = true;
    for (const auto& [name, value] : v.items()) {
        const std::string key = k + "." + name;
        if (name == "name" || name == "manufacturer") {
            Text text;
            if (!toText(value, key, c, text)) {
                ok = false;
                continue;
            }
            const std::string why = installerNameProblem(text);
            if (!why.empty()) {
                ok = c.fail(key, why);
                continue;
            }
            (name == "name" ? out.name : out.manufacturer) = text;
        } else if (name == "version") {
            std::string normalized, why;
            if (!value.is_string()) {
                ok = c.fail(key, "expected a version such as \"1.2.3\", found " + describe(value));
            } else if (!parseInstallerVersion(value.get<std::string>(), normalized, why)) {
                ok = c.fail(key, why);
            } else {
                // Keeps the normalized form that parseInstallerVersion returns, not the text as
                // typed.
                out.version = normalized;
            }
        } else if (name == "upgradeCode") {
            Guid guid{};
            if (!value.is_string()) {
                ok = c.fail(key, "expected a GUID such as \"{12345678-9ABC-DEF0-1234-56789ABCDEF0}\", found " +
                                     describe(value));
            } else if (!parseGuid(value.get<std::string>(), guid)) {
                ok = c.fail(key, "not a GUID: expected 32 hexadecimal digits as {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}");
            } else if (guid == Guid{}) {
                ok = c.fail(key, "the null GUID cannot tell one product from another");
            } else {
                // The text is made anew from the parsed GUID, so the project's own spelling is not
                // carried on.
                out.upgradeCode = guidText(guid);
            }
        } else if (name == "perMachine" || name == "desktopShortcut") {
            if (!value.is_boolean()) {
                ok = c.fail(key, "expected true or false, found " + describe(value));
                continue;
            }
            (name == "perMachine" ? out.perMachine : out.desktopShortcut) = value.get<bool>();
        } else {
            ok = c.fail(key, unknownKey(name, kInstallerKeys));
        }
    }
    return ok;
}

}  // namespace

namespace {

// Watches the parser for keys that appear twice in one object, which JSON would quietly reduce
// to the last one, and names each by its path ("forms[1].width").
class DuplicateWatch {
public:
    // The parser calls this for each event. Returning true keeps the element, so the watch changes
    // nothing in the result. The depth argument is not needed because frames_ follows the nesting
    // itself.
    bool operator()(int, json::parse_event_t event, json& parsed) {
        switch (event) {
        case json::parse_event_t::object_start:
        case json::parse_event_t::array_start:
            // The new element must be counted in the array around it before its own frame is
            // pushed; the other way round, a nested array would count itself.
            countElement();
            // The index starts at -1 because counting comes before use, so the first element gets
            // 0.
            frames_.push_back({event == json::parse_event_t::array_start, -1, {}, {}});
            break;
        case json::parse_event_t::object_end:
        case json::parse_event_t::array_end:
            if (!frames_.empty()) frames_.pop_back();
            break;
        case json::parse_event_t::key:
            if (!frames_.empty() && parsed.is_string()) {
                Frame& frame = frames_.back();
                frame.key = parsed.get<std::string>();
                // insert reports false for a key this object already had. The path is built at
                // that moment, while the frames still point to the second appearance. A third
                // appearance is noted once more.
                if (!frame.keys.insert(frame.key).second) duplicates.push_back(path());
            }
            break;
        case json::parse_event_t::value:
            countElement();
            break;
        }
        return true;
    }

    std::vector<std::string> duplicates;

private:
    // One open object or array. An array uses index; an object uses key for the latest key and
    // keys for those seen so far.
    struct Frame {
        bool array;
        long index;
        std::string key;
        std::set<std::string> keys;
    };

    void countElement() {
        if (!frames_.empty() && frames_.back().array) ++frames_.back().index;
    }

    // Frames for the root object at "forms", the array at index 1 and the object at "width" give
    // "forms[1].width". The dot is left out at the very start.
    std::string path() const {
        std::string out;
        for (const Frame& frame : frames_) {
            if (frame.array) out += "[" + std::to_string(frame.index) + "]";
            else out += (out.empty() ? "" : ".") + frame.key;
        }
        return out;
    }

    std::vector<Frame> frames_;
};

// The keys of the executable's look and of the installer, which the settings record does not hold.
const std::vector<std::string> kResourceKeys = {"icon",           "companyName",   "fileDescription", "fileVersion",
                                                "productVersion", "playerControl", "lockingLibrary",  "installer"};

}  // namespace

bool parseProject(const std::string& jsonText, const std::string& baseDir, const std::string& displayName,
                  Project& project, std::vector<std::string>& problems) {
    Context ctx{displayName, baseDir, {}};
    json root;
    DuplicateWatch duplicates;
    try {
        // The parser stores its callback by copy. std::ref makes that copy refer to this watch;
        // otherwise the duplicates would be gathered in an object that is thrown away.
        root = json::parse(jsonText, std::ref(duplicates));
    } catch (const json::parse_error& e) {
        // Broken syntax leaves nothing to read further, so this is then the only problem reported.
        problems = {displayName + ": not valid JSON: " + e.what()};
        return false;
    }
    for (const std::string& key : duplicates.duplicates) ctx.fail(key, "the key appears twice in one object");
    Project result;
    try {
        // The keys of the executable's look are not part of the settings record.
        json record = root;
        if (root.is_object()) {
            for (const auto& [name, value] : root.items()) {
                if (name == "installer") {
                    // The result can be ignored because each failure has added to ctx.problems,
                    // which decides the outcome at the end.
                    readInstaller(value, ctx, result.installer);
                    record.erase(name);
                    continue;
                }
                bool known = false;
                readResourceKey(name, value, ctx, result.resources, known);
                if (known) record.erase(name);
            }
        }
        parseRecord(record, "", ctx, result.settings, kResourceKeys);
        // Without a form the application would have no window and no way to end.
        const bool formsGiven =
            record.is_object() && record.contains("forms") && !(record["forms"].is_array() && record["forms"].empty());
        // A forms value of the wrong type counts as given here, because parseRecord has already
        // reported it. A missing key and an empty array lead to this message.
        if (record.is_object() && !formsGiven)
            ctx.fail("forms", "the project has no forms; it needs at least one (the first is the main form)");
    } catch (const json::exception& e) {
        // A JSON error raised while the values are read joins the problems found before it instead
        // of replacing them.
        ctx.problems.push_back(displayName + ": " + e.what());
    }
    problems = std::move(ctx.problems);
    // The caller's project stays untouched when there is any problem.
    if (!problems.empty()) return false;
    project = std::move(result);
    return true;
}

bool parseProject(const std::string& jsonText, const std::string& baseDir, const std::string& displayName,
                  Project& project, std::string& error) {
    // On success the joined text is empty, so error is cleared as well.
    std::vector<std::string> problems;
    const bool ok = parseProject(jsonText, baseDir, displayName, project, problems);
    error = joinProblems(problems);
    return ok;
}

bool loadProject(const std::string& path, Project& project, std::vector<std::string>& problems) {
    Bytes bytes;
    if (!payload::readWholeFile(payload::fromUtf8(path), bytes)) {
        problems = {path + ": cannot read the project file"};
        return false;
    }
    // Both separators count on every system. "work/app/project.json" gives the base folder
    // "work/app"; a bare file name gives an empty one, and its relative paths are then used
    // unchanged.
    const size_t slash = path.find_last_of("/\\");
    const std::string baseDir = slash == std::string::npos ? "" : path.substr(0, slash);
    // The path also serves as the display name that opens each message.
    return parseProject(std::string(bytes.begin(), bytes.end()), baseDir, path, project, problems);
}

bool loadProject(const std::string& path, Project& project, std::string& error) {
    std::vector<std::string> problems;
    const bool ok = loadProject(path, project, problems);
    error = joinProblems(problems);
    return ok;
}

// One problem a line without a final newline; an empty list gives an empty text.
std::string joinProblems(const std::vector<std::string>& problems) {
    std::string joined;
    for (const std::string& problem : problems) joined += (joined.empty() ? "" : "\n") + problem;
    return joined;
}

}  // namespace vyn::pack
