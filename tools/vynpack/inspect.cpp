#include "inspect.h"

#include <cstdio>

#include "payload/format.h"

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

ordered_json form(const payload::FormDefinition& f) {
    ordered_json o;
    o["recordVersion"] = f.recordVersion;
    o["name"] = utf8(f.name);
    o["centered"] = f.centered;
    o["x"] = f.x;
    o["y"] = f.y;
    o["sizeUnit"] = f.sizeUnit;
    o["width"] = f.width;
    o["height"] = f.height;
    o["formKind"] = f.formKind;
    o["borderStyle"] = f.borderStyle;
    o["maximizeBox"] = f.maximizeBox;
    o["minimizeBox"] = f.minimizeBox;
    o["systemMenu"] = f.systemMenu;
    o["windowState"] = f.windowState;
    o["scaleToWindow"] = f.scaleToWindow;
    o["keepAspectRatio"] = f.keepAspectRatio;
    o["visibleAtStart"] = f.visibleAtStart;
    o["alwaysOnTop"] = f.alwaysOnTop;
    o["reservedInt1"] = f.reservedInt1;
    o["reservedInt2"] = f.reservedInt2;
    o["opacity"] = f.opacity;
    o["reservedInt3"] = f.reservedInt3;
    o["fadeIn"] = f.fadeIn;
    o["fadeOut"] = f.fadeOut;
    o["reservedText"] = utf8(f.reservedText);
    o["escapeKeyEnabled"] = f.escapeKeyEnabled;
    o["altF4Closes"] = f.altF4Closes;
    o["movie"] = movieInfo(f.movie);
    const int v = f.recordVersion;
    if (v >= 2) o["shapeImage"] = compressedInfo(f.shapeImage);
    if (v >= 3) o["backgroundColour"] = f.backgroundColour;
    if (v >= 4) o["popupStyle"] = f.popupStyle;
    if (v >= 5) {
        o["leftButtonMode"] = f.leftButtonMode;
        o["middleButtonMode"] = f.middleButtonMode;
        o["rightButtonMode"] = f.rightButtonMode;
    }
    if (v >= 6) o["title"] = utf8(f.title);
    if (v >= 7) o["positionUnit"] = f.positionUnit;
    if (v >= 8) {
        o["previewMovie"] = movieInfo(f.previewMovie);
        o["reservedBlob"] = blobInfo(f.reservedBlob);
    }
    if (v >= 9) {
        o["fixedPlayerSize"] = f.fixedPlayerSize;
        o["fixedPlayerBackground"] = f.fixedPlayerBackground;
    }
    if (v >= 10) {
        o["fixedPlayerWidth"] = f.fixedPlayerWidth;
        o["fixedPlayerHeight"] = f.fixedPlayerHeight;
    }
    return o;
}

}  // namespace

ordered_json describeSettings(const payload::ProjectSettings& s, bool showSecrets) {
    ordered_json o;
    const int v = s.version;
    o["version"] = v;
    o["applicationMode"] = s.applicationMode;
    o["applicationTitle"] = utf8(s.applicationTitle);
    o["reservedText1"] = utf8(s.reservedText1);
    o["trayIconAtStart"] = s.trayIconAtStart;
    o["showInTaskbar"] = s.showInTaskbar;
    o["splashEnabled"] = s.splashEnabled;
    o["reservedText2"] = utf8(s.reservedText2);
    o["splashWidth"] = s.splashWidth;
    o["splashHeight"] = s.splashHeight;
    o["splashTime"] = s.splashTime;
    o["forms"] = ordered_json::array();
    for (const auto& f : s.forms) o["forms"].push_back(form(f));
    if (v >= 2) {
        o["pluginImages"] = ordered_json::array();
        for (const auto& p : s.pluginImages) o["pluginImages"].push_back(blobInfo(p.bytes));
    }
    if (v >= 3) o["secureVariables"] = variables(s.secureVariables, showSecrets);
    if (v >= 4) {
        o["embeddedFiles"] = ordered_json::object();
        for (const auto& [name, entry] : s.embeddedFiles.entries())
            o["embeddedFiles"][utf8(name)] = blobInfo(entry.bytes);
    }
    if (v >= 5) {
        o["reservedValues"] = ordered_json::array();
        for (const auto& p : s.reservedValues) o["reservedValues"].push_back(secret(p.getText(), showSecrets));
        o["reservedInt1"] = s.reservedInt1;
        o["reservedInt2"] = s.reservedInt2;
        o["reservedInt3"] = s.reservedInt3;
        o["reservedInt4"] = s.reservedInt4;
        o["reservedFlag1"] = s.reservedFlag1;
        o["reservedText3"] = utf8(s.reservedText3);
        o["passwordRequired"] = s.passwordRequired;
        o["reservedInt5"] = s.reservedInt5;
    }
    if (v >= 6) o["splashImage"] = compressedInfo(s.splashImage);
    if (v >= 7) o["password"] = secret(s.password, showSecrets);
    if (v >= 8) o["trayIcon"] = compressedInfo(s.trayIcon);
    if (v >= 9) o["globalVariables"] = variables(s.globalVariables, showSecrets);
    if (v >= 10) {
        o["reservedText4"] = utf8(s.reservedText4);
        o["reservedText5"] = utf8(s.reservedText5);
        o["reservedText6"] = utf8(s.reservedText6);
        o["reservedText7"] = utf8(s.reservedText7);
        o["reservedText8"] = utf8(s.reservedText8);
        o["reservedText9"] = utf8(s.reservedText9);
        o["reservedText10"] = utf8(s.reservedText10);
    }
    if (v >= 11) o["reservedFlag2"] = s.reservedFlag2;
    return o;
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
