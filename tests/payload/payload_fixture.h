// Records for the payload tests: one with every field away from its default.
#pragma once

#include <string>

#include "payload/payload_reader.h"
#include "payload/payload_writer.h"
#include "payload/settings.h"

namespace vyn::payload::testing {

// Builds a filled-in settings record and turns it into payload bytes that a test can read back.
// fullSettings collects two fullForm definitions with blobs, files and protected values, and
// payloadBytes writes the result behind an image. Each call returns a fresh record by value, so a
// test can change its version or a field before writing without affecting other tests.
inline Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline ProtectedValue protectedText(const Text& t) {
    ProtectedValue v;
    v.setText(t);
    return v;
}

// Leaves recordVersion at its default, which the settings version test relies on being the newest
// form version. Tests of older form versions set it afterwards.
inline FormDefinition fullForm(int index) {
    FormDefinition f;
    // Index 0 gives formA with x 11 and index 1 gives formB with x 12, so two forms read in the
    // wrong order do not compare equal.
    f.name = u"form" + Text(1, char16_t(u'A' + index));
    f.centered = true;
    f.x = 11 + index;
    f.y = 12;
    f.sizeUnit = kUnitPercentOfScreen;
    f.width = 50;
    f.height = 60;
    f.formKind = kFormKindShaped;
    f.borderStyle = 3;
    f.maximizeBox = true;
    f.minimizeBox = true;
    f.systemMenu = true;
    f.windowState = kWindowStateMaximized;
    f.scaleToWindow = true;
    f.keepAspectRatio = true;
    f.visibleAtStart = true;
    f.alwaysOnTop = true;
    f.reservedInt1 = -1;
    f.reservedInt2 = -2;
    f.opacity = 200;
    f.reservedInt3 = -3;
    f.fadeIn = 1;
    f.fadeOut = 1;
    f.reservedText = u"r\u00e9serv\u00e9";
    f.escapeKeyEnabled = true;
    f.altF4Closes = true;
    // The hex escape ends at the m because that is no hex digit; a digit or a letter from a to f
    // there would become part of the escape.
    f.movie = Blob::fromPlain(BlobKind::Movie, bytesOf("FWS\x06movie-bytes"));
    const Bytes shape = bytesOf(std::string(300, 'S'));
    CompressedBlob::fromPlain(BlobKind::Movie, shape.data(), shape.size(), f.shapeImage);
    f.backgroundColour = 0x00112233;
    // False is the value away from the default: a form read without this field has popupStyle
    // true.
    f.popupStyle = false;
    f.leftButtonMode = 2;
    f.middleButtonMode = 1;
    f.rightButtonMode = 2;
    f.title = u"Main \u2603";
    f.positionUnit = kUnitPercentOfScreen;
    f.previewMovie = Blob::fromPlain(BlobKind::Movie, bytesOf("FWS\x09preview"));
    f.reservedBlob = Blob::fromPlain(BlobKind::Movie, bytesOf("reserved"));
    f.fixedPlayerSize = true;
    f.fixedPlayerBackground = 0x00445566;
    f.fixedPlayerWidth = 640;
    f.fixedPlayerHeight = 480;
    return f;
}

inline ProjectSettings fullSettings() {
    ProjectSettings s;
    s.applicationMode = kApplicationModeKiosk;
    s.applicationTitle = u"Sample \u00c4pp";
    s.reservedText1 = u"r1";
    s.trayIconAtStart = true;
    s.showInTaskbar = true;
    s.splashEnabled = true;
    s.reservedText2 = u"r2";
    s.splashWidth = 320;
    s.splashHeight = 200;
    s.splashTime = 1500;
    s.forms = {fullForm(0), fullForm(1)};
    FileEntry plugin;
    plugin.tag = 9;
    plugin.bytes = Blob::fromPlain(BlobKind::File, bytesOf("MZ plugin"));
    s.pluginImages = {plugin};
    s.secureVariables[u"secret"] = protectedText(u"hidden value");
    FileEntry file;
    file.tag = 4;
    file.bytes = Blob::fromPlain(BlobKind::File, bytesOf("hello file"));
    s.embeddedFiles.put(u"readme.txt", file);
    s.reservedValues = {protectedText(u"reserved")};
    s.reservedInt1 = 1;
    s.reservedInt2 = 2;
    s.reservedInt3 = 3;
    s.reservedInt4 = 4;
    s.reservedFlag1 = true;
    s.reservedText3 = u"r3";
    s.passwordRequired = true;
    s.reservedInt5 = 5;
    const Bytes splash = bytesOf(std::string(1000, 'P'));
    CompressedBlob::fromPlain(BlobKind::Splash, splash.data(), splash.size(), s.splashImage);
    s.password = u"open sesame";
    const Bytes tray = bytesOf("icon-bytes");
    CompressedBlob::fromPlain(BlobKind::Tray, tray.data(), tray.size(), s.trayIcon);
    s.globalVariables[u"a"] = protectedText(u"1");
    s.globalVariables[u"b"] = protectedText(u"x&y");
    s.reservedText4 = u"r4";
    s.reservedText5 = u"r5";
    s.reservedText6 = u"r6";
    s.reservedText7 = u"r7";
    s.reservedText8 = u"r8";
    s.reservedText9 = u"r9";
    s.reservedText10 = u"r10";
    s.reservedFlag2 = true;
    return s;
}

// The payload is appended to the image bytes, so the reader has to find the marker past the start.
// A failed write is reported without stopping the test, and the bytes gathered so far are still
// returned.
inline Bytes payloadBytes(const ProjectSettings& s, const Bytes& image = bytesOf("MZ runtime image")) {
    MemoryOutput out;
    out.data = image;
    EXPECT_TRUE(writePayload(out, s));
    return out.data;
}

}  // namespace vyn::payload::testing
