#include "project.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <vector>

#include "payload/embedded_files.h"
#include "payload/file_io.h"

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

// Where a value came from, for messages: "project.json: forms[0].movie".
struct Context {
    std::string file;
    std::string baseDir;
    std::string error;

    bool fail(const std::string& key, const std::string& message) {
        error = file + ": " + key + ": " + message;
        return false;
    }
};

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

bool toInt32(const json& value, const std::string& key, Context& ctx, int32_t& out) {
    if (!value.is_number_integer()) return ctx.fail(key, "expected a whole number, found " + describe(value));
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

std::string resolve(const Context& ctx, const std::string& path) {
    if (path.empty() || path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':')) return path;
    return ctx.baseDir.empty() ? path : ctx.baseDir + "/" + path;
}

bool readFile(const json& value, const std::string& key, Context& ctx, Bytes& out) {
    if (!value.is_string()) return ctx.fail(key, "expected a file path, found " + describe(value));
    const std::string path = resolve(ctx, value.get<std::string>());
    if (value.get<std::string>().empty()) return ctx.fail(key, "the file path is empty");
    if (!payload::readWholeFile(payload::fromUtf8(path), out)) return ctx.fail(key, "cannot read the file " + path);
    if (out.size() > size_t(std::numeric_limits<int32_t>::max())) return ctx.fail(key, "the file is larger than 2 GiB");
    return true;
}

bool readMovie(const json& value, const std::string& key, Context& ctx, Blob& out) {
    Bytes bytes;
    if (!readFile(value, key, ctx, bytes)) return false;
    if (bytes.size() < 8 || bytes[1] != 'W' || bytes[2] != 'S' ||
        (bytes[0] != 'F' && bytes[0] != 'C' && bytes[0] != 'Z'))
        return ctx.fail(key, "not a SWF movie (no FWS, CWS or ZWS header)");
    out = Blob::fromPlain(BlobKind::Movie, bytes);
    return true;
}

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
    out.bytes = Blob::fromPlain(BlobKind::File, bytes);
    return true;
}

template <class Record>
struct Key {
    int fromVersion;
    std::function<bool(const json&, const std::string&, Context&, Record&)> apply;
};

template <class Record>
Key<Record> intKey(int version, int32_t Record::*member) {
    return {version, [member](const json& v, const std::string& k, Context& c, Record& r) {
                return toInt32(v, k, c, r.*member);
            }};
}

template <class Record>
Key<Record> boolKey(int version, bool Record::*member) {
    return {version, [member](const json& v, const std::string& k, Context& c, Record& r) {
                if (!v.is_boolean()) return c.fail(k, "expected true or false, found " + describe(v));
                r.*member = v.get<bool>();
                return true;
            }};
}

// defaultText: what an empty text reads back as.
template <class Record>
Key<Record> textKey(int version, Text Record::*member, const char16_t* defaultText = u"") {
    return {version, [member, defaultText](const json& v, const std::string& k, Context& c, Record& r) {
                Text t;
                if (!toText(v, k, c, t)) return false;
                if (t.empty() && Text(defaultText) != t)
                    return c.fail(k,
                                  "an empty text reads back as the default \"" + payload::toUtf8(defaultText) + "\"");
                r.*member = t;
                return true;
            }};
}

template <class Record>
Key<Record> movieKey(int version, Blob Record::*member) {
    return {version, [member](const json& v, const std::string& k, Context& c, Record& r) {
                return readMovie(v, k, c, r.*member);
            }};
}

template <class Record>
Key<Record> compressedKey(int version, CompressedBlob Record::*member, BlobKind kind) {
    return {version, [member, kind](const json& v, const std::string& k, Context& c, Record& r) {
                return readCompressed(v, k, c, kind, r.*member);
            }};
}

Key<ProjectSettings> variablesKey(int version, std::map<Text, ProtectedValue> ProjectSettings::*member) {
    return {version, [member](const json& v, const std::string& k, Context& c, ProjectSettings& s) {
                if (!v.is_object()) return c.fail(k, "expected an object of name: value, found " + describe(v));
                for (const auto& [name, value] : v.items()) {
                    Text n, t;
                    if (!toText(json(name), k, c, n) || !toText(value, k + "." + name, c, t)) return false;
                    ProtectedValue p;
                    p.setText(t);
                    (s.*member)[n] = std::move(p);
                }
                return true;
            }};
}

const std::map<std::string, Key<FormDefinition>>& formKeys() {
    using F = FormDefinition;
    static const std::map<std::string, Key<F>> keys = {
        {"recordVersion", {1, [](const json&, const std::string&, Context&, F&) { return true; }}},
        {"name", textKey(1, &F::name)},
        {"centered", boolKey(1, &F::centered)},
        {"x", intKey(1, &F::x)},
        {"y", intKey(1, &F::y)},
        {"sizeUnit", intKey(1, &F::sizeUnit)},
        {"width", intKey(1, &F::width)},
        {"height", intKey(1, &F::height)},
        {"formKind", intKey(1, &F::formKind)},
        {"borderStyle", intKey(1, &F::borderStyle)},
        {"maximizeBox", boolKey(1, &F::maximizeBox)},
        {"minimizeBox", boolKey(1, &F::minimizeBox)},
        {"systemMenu", boolKey(1, &F::systemMenu)},
        {"windowState", intKey(1, &F::windowState)},
        {"scaleToWindow", boolKey(1, &F::scaleToWindow)},
        {"keepAspectRatio", boolKey(1, &F::keepAspectRatio)},
        {"visibleAtStart", boolKey(1, &F::visibleAtStart)},
        {"alwaysOnTop", boolKey(1, &F::alwaysOnTop)},
        {"reservedInt1", intKey(1, &F::reservedInt1)},
        {"reservedInt2", intKey(1, &F::reservedInt2)},
        {"opacity", intKey(1, &F::opacity)},
        {"reservedInt3", intKey(1, &F::reservedInt3)},
        {"fadeIn", intKey(1, &F::fadeIn)},
        {"fadeOut", intKey(1, &F::fadeOut)},
        {"reservedText", textKey(1, &F::reservedText)},
        {"escapeKeyEnabled", boolKey(1, &F::escapeKeyEnabled)},
        {"altF4Closes", boolKey(1, &F::altF4Closes)},
        {"movie", movieKey(1, &F::movie)},
        {"shapeImage", compressedKey(2, &F::shapeImage, BlobKind::Movie)},
        {"backgroundColour", intKey(3, &F::backgroundColour)},
        {"popupStyle", boolKey(4, &F::popupStyle)},
        {"leftButtonMode", intKey(5, &F::leftButtonMode)},
        {"middleButtonMode", intKey(5, &F::middleButtonMode)},
        {"rightButtonMode", intKey(5, &F::rightButtonMode)},
        {"title", textKey(6, &F::title, u"form")},
        {"positionUnit", intKey(7, &F::positionUnit)},
        {"previewMovie", movieKey(8, &F::previewMovie)},
        {"reservedBlob",
         {8,
          [](const json& v, const std::string& k, Context& c, F& f) {
              Bytes bytes;
              if (!readFile(v, k, c, bytes)) return false;
              f.reservedBlob = Blob::fromPlain(BlobKind::Movie, bytes);
              return true;
          }}},
        {"fixedPlayerSize", boolKey(9, &F::fixedPlayerSize)},
        {"fixedPlayerBackground", intKey(9, &F::fixedPlayerBackground)},
        {"fixedPlayerWidth", intKey(10, &F::fixedPlayerWidth)},
        {"fixedPlayerHeight", intKey(10, &F::fixedPlayerHeight)},
    };
    return keys;
}

bool parseForm(const json& value, const std::string& key, Context& ctx, FormDefinition& form);

const std::map<std::string, Key<ProjectSettings>>& settingsKeys() {
    using S = ProjectSettings;
    static const std::map<std::string, Key<S>> keys = {
        {"version", {1, [](const json&, const std::string&, Context&, S&) { return true; }}},
        {"applicationMode", intKey(1, &S::applicationMode)},
        {"applicationTitle", textKey(1, &S::applicationTitle)},
        {"reservedText1", textKey(1, &S::reservedText1)},
        {"trayIconAtStart", boolKey(1, &S::trayIconAtStart)},
        {"showInTaskbar", boolKey(1, &S::showInTaskbar)},
        {"splashEnabled", boolKey(1, &S::splashEnabled)},
        {"reservedText2", textKey(1, &S::reservedText2)},
        {"splashWidth", intKey(1, &S::splashWidth)},
        {"splashHeight", intKey(1, &S::splashHeight)},
        {"splashTime", intKey(1, &S::splashTime)},
        {"forms",
         {1,
          [](const json& v, const std::string& k, Context& c, S& s) {
              if (!v.is_array()) return c.fail(k, "expected an array of forms, found " + describe(v));
              for (size_t i = 0; i < v.size(); ++i) {
                  FormDefinition form;
                  if (!parseForm(v[i], k + "[" + std::to_string(i) + "]", c, form)) return false;
                  s.forms.push_back(std::move(form));
              }
              return true;
          }}},
        {"pluginImages",
         {2,
          [](const json& v, const std::string& k, Context& c, S& s) {
              if (!v.is_array()) return c.fail(k, "expected an array of file paths, found " + describe(v));
              for (size_t i = 0; i < v.size(); ++i) {
                  FileEntry entry;
                  if (!readFileEntry(v[i], k + "[" + std::to_string(i) + "]", c, entry)) return false;
                  s.pluginImages.push_back(std::move(entry));
              }
              return true;
          }}},
        {"secureVariables", variablesKey(3, &S::secureVariables)},
        {"embeddedFiles",
         {4,
          [](const json& v, const std::string& k, Context& c, S& s) {
              if (!v.is_object()) return c.fail(k, "expected an object of name: path, found " + describe(v));
              for (const auto& [name, path] : v.items()) {
                  Text n;
                  if (!toText(json(name), k, c, n)) return false;
                  if (!payload::EmbeddedFiles::isSafeFileName(n))
                      return c.fail(k + "." + name,
                                    "an embedded file name is a plain file name, without folders or drive");
                  FileEntry entry;
                  if (!readFileEntry(path, k + "." + name, c, entry)) return false;
                  s.embeddedFiles.put(n, std::move(entry));
              }
              return true;
          }}},
        {"reservedValues",
         {5,
          [](const json& v, const std::string& k, Context& c, S& s) {
              if (!v.is_array()) return c.fail(k, "expected an array of strings, found " + describe(v));
              for (size_t i = 0; i < v.size(); ++i) {
                  Text t;
                  if (!toText(v[i], k + "[" + std::to_string(i) + "]", c, t)) return false;
                  ProtectedValue p;
                  p.setText(t);
                  s.reservedValues.push_back(std::move(p));
              }
              return true;
          }}},
        {"reservedInt1", intKey(5, &S::reservedInt1)},
        {"reservedInt2", intKey(5, &S::reservedInt2)},
        {"reservedInt3", intKey(5, &S::reservedInt3)},
        {"reservedInt4", intKey(5, &S::reservedInt4)},
        {"reservedFlag1", boolKey(5, &S::reservedFlag1)},
        {"reservedText3", textKey(5, &S::reservedText3)},
        {"passwordRequired", boolKey(5, &S::passwordRequired)},
        {"reservedInt5", intKey(5, &S::reservedInt5)},
        {"splashImage", compressedKey(6, &S::splashImage, BlobKind::Splash)},
        {"password", textKey(7, &S::password)},
        {"trayIcon", compressedKey(8, &S::trayIcon, BlobKind::Tray)},
        {"globalVariables", variablesKey(9, &S::globalVariables)},
        {"reservedText4", textKey(10, &S::reservedText4)},
        {"reservedText5", textKey(10, &S::reservedText5)},
        {"reservedText6", textKey(10, &S::reservedText6)},
        {"reservedText7", textKey(10, &S::reservedText7)},
        {"reservedText8", textKey(10, &S::reservedText8)},
        {"reservedText9", textKey(10, &S::reservedText9)},
        {"reservedText10", textKey(10, &S::reservedText10)},
        {"reservedFlag2", boolKey(11, &S::reservedFlag2)},
    };
    return keys;
}

// Applies every key of an object to a record after reading its version key, so that a key the
// version does not carry (and that would silently vanish) is refused.
template <class Record>
bool applyKeys(const json& object, const std::string& prefix, Context& ctx, const char* versionKey, int newest,
               const std::map<std::string, Key<Record>>& keys, Record& record, int32_t& version) {
    if (!object.is_object())
        return ctx.fail(prefix.empty() ? "(top level)" : prefix, "expected an object, found " + describe(object));
    const std::string dot = prefix.empty() ? "" : prefix + ".";
    version = newest;
    if (object.contains(versionKey)) {
        if (!toInt32(object[versionKey], dot + versionKey, ctx, version)) return false;
        if (version < 1 || version > newest)
            return ctx.fail(dot + versionKey, "must be from 1 to " + std::to_string(newest));
    }
    for (const auto& [name, value] : object.items()) {
        const auto it = keys.find(name);
        if (it == keys.end()) return ctx.fail(dot + name, "unknown key");
        if (it->second.fromVersion > version)
            return ctx.fail(dot + name, "needs " + std::string(versionKey) + " " +
                                            std::to_string(it->second.fromVersion) + " or later (this one is " +
                                            std::to_string(version) + ")");
        if (!it->second.apply(value, dot + name, ctx, record)) return false;
    }
    return true;
}

bool parseForm(const json& value, const std::string& key, Context& ctx, FormDefinition& form) {
    return applyKeys(value, key, ctx, "recordVersion", payload::kNewestFormVersion, formKeys(), form,
                     form.recordVersion);
}

}  // namespace

bool parseProject(const std::string& jsonText, const std::string& baseDir, const std::string& displayName,
                  ProjectSettings& settings, std::string& error) {
    Context ctx{displayName, baseDir, {}};
    json root;
    std::string duplicate;
    // Duplicate keys would silently keep only the last value; a project file names each once.
    std::vector<std::set<std::string>> seen;
    const json::parser_callback_t watch = [&](int, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::object_start) seen.emplace_back();
        else if (event == json::parse_event_t::object_end) seen.pop_back();
        else if (event == json::parse_event_t::key && !seen.empty()) {
            const std::string k = parsed.get<std::string>();
            if (!seen.back().insert(k).second && duplicate.empty()) duplicate = k;
        }
        return true;
    };
    try {
        root = json::parse(jsonText, watch);
    } catch (const json::parse_error& e) {
        error = displayName + ": not valid JSON: " + e.what();
        return false;
    }
    if (!duplicate.empty()) {
        error = displayName + ": " + duplicate + ": the key appears twice in one object";
        return false;
    }
    ProjectSettings result;
    try {
        if (!applyKeys(root, "", ctx, "version", payload::kNewestSettingsVersion, settingsKeys(), result,
                       result.version)) {
            error = ctx.error;
            return false;
        }
    } catch (const json::exception& e) {
        error = displayName + ": " + e.what();
        return false;
    }
    settings = std::move(result);
    return true;
}

bool loadProject(const std::string& path, ProjectSettings& settings, std::string& error) {
    Bytes bytes;
    if (!payload::readWholeFile(payload::fromUtf8(path), bytes)) {
        error = path + ": cannot read the project file";
        return false;
    }
    const size_t slash = path.find_last_of("/\\");
    const std::string baseDir = slash == std::string::npos ? "" : path.substr(0, slash);
    return parseProject(std::string(bytes.begin(), bytes.end()), baseDir, path, settings, error);
}

}  // namespace vyn::pack
