// The field order of the settings record and of its form definitions, written once for both
// directions: `transfer` runs with a reader (fills the record from a stream) or a writer (stores
// the record into a stream). Each field is gated by the version that introduced it.
#pragma once

#include "payload/settings.h"

namespace vyn::payload {

// Each function hands the members of its record to io one after another, and the order of these
// calls is the order of the bytes. transferSettings handles a whole record; its forms list calls
// transferForm once per element, so each form lies complete inside the settings record, ahead of
// pluginImages. The first io call that fails ends the transfer with false, and a record being read
// then keeps the fields filled so far.
template <class Io>
bool transferForm(Io& io, FormDefinition& f) {
    // This group has no version test: a form whose recordVersion is 0 or negative still stores all
    // of it. The && chain also fixes evaluation from left to right, which the stream order depends
    // on.
    if (!(io.int32(f.recordVersion) && io.text(f.name) && io.flag(f.centered) && io.int32(f.x) && io.int32(f.y) &&
          io.int32(f.sizeUnit) && io.int32(f.width) && io.int32(f.height) && io.int32(f.formKind) &&
          io.int32(f.borderStyle) && io.flag(f.maximizeBox) && io.flag(f.minimizeBox) && io.flag(f.systemMenu) &&
          io.int32(f.windowState) && io.flag(f.scaleToWindow) && io.flag(f.keepAspectRatio) &&
          io.flag(f.visibleAtStart) && io.flag(f.alwaysOnTop) && io.int32(f.reservedInt1) && io.int32(f.reservedInt2) &&
          io.int32(f.opacity) && io.int32(f.reservedInt3) && io.int32(f.fadeIn) && io.int32(f.fadeOut) &&
          io.text(f.reservedText) && io.flag(f.escapeKeyEnabled) && io.flag(f.altF4Closes) && io.blob(f.movie)))
        return false;
    // Copied only after the group above has run: while reading, recordVersion holds its old value,
    // 10 in a fresh form, until io.int32 replaces it. An earlier copy would ask the stream for
    // fields that an older form lacks.
    const int32_t v = f.recordVersion;
    if (v >= 2 && !io.compressedBlob(f.shapeImage)) return false;
    if (v >= 3 && !io.int32(f.backgroundColour)) return false;
    if (v >= 4 && !io.flag(f.popupStyle)) return false;
    if (v >= 5 && !(io.int32(f.leftButtonMode) && io.int32(f.middleButtonMode) && io.int32(f.rightButtonMode)))
        return false;
    if (v >= 6 && !io.text(f.title)) return false;
    if (v >= 7 && !io.int32(f.positionUnit)) return false;
    if (v >= 8 && !(io.blob(f.previewMovie) && io.blob(f.reservedBlob))) return false;
    if (v >= 9 && !(io.flag(f.fixedPlayerSize) && io.int32(f.fixedPlayerBackground))) return false;
    if (v >= 10 && !(io.int32(f.fixedPlayerWidth) && io.int32(f.fixedPlayerHeight))) return false;
    return true;
}

template <class Io>
bool transferSettings(Io& io, ProjectSettings& s) {
    if (!(io.int32(s.version) && io.int32(s.applicationMode) && io.text(s.applicationTitle) &&
          io.text(s.reservedText1) && io.flag(s.trayIconAtStart) && io.flag(s.showInTaskbar) &&
          io.flag(s.splashEnabled) && io.text(s.reservedText2) && io.int32(s.splashWidth) && io.int32(s.splashHeight) &&
          io.int32(s.splashTime) && io.list(s.forms, [&](FormDefinition& f) { return transferForm(io, f); })))
        return false;
    // Gates only the settings' own fields; the forms have already passed under their own
    // recordVersion. With v = 4 the tests for 2, 3 and 4 hold, and embeddedFiles is the last field
    // transferred.
    const int32_t v = s.version;
    if (v >= 2 && !io.list(s.pluginImages, [&](FileEntry& e) { return io.fileEntry(e); })) return false;
    if (v >= 3 && !io.map(s.secureVariables, [&](ProtectedValue& p) { return io.protectedValue(p); })) return false;
    if (v >= 4 && !io.map(s.embeddedFiles.entries(), [&](FileEntry& e) { return io.fileEntry(e); })) return false;
    if (v >= 5 && !(io.list(s.reservedValues, [&](ProtectedValue& p) { return io.protectedValue(p); }) &&
                    io.int32(s.reservedInt1) && io.int32(s.reservedInt2) && io.int32(s.reservedInt3) &&
                    io.int32(s.reservedInt4) && io.flag(s.reservedFlag1) && io.text(s.reservedText3) &&
                    io.flag(s.passwordRequired) && io.int32(s.reservedInt5)))
        return false;
    if (v >= 6 && !io.compressedBlob(s.splashImage)) return false;
    // The password takes the text path, not the protectedValue path that the variables use.
    if (v >= 7 && !io.text(s.password)) return false;
    if (v >= 8 && !io.compressedBlob(s.trayIcon)) return false;
    if (v >= 9 && !io.map(s.globalVariables, [&](ProtectedValue& p) { return io.protectedValue(p); })) return false;
    if (v >= 10 && !(io.text(s.reservedText4) && io.text(s.reservedText5) && io.text(s.reservedText6) &&
                     io.text(s.reservedText7) && io.text(s.reservedText8) && io.text(s.reservedText9) &&
                     io.text(s.reservedText10)))
        return false;
    if (v >= 11 && !io.flag(s.reservedFlag2)) return false;
    return true;
}

}  // namespace vyn::payload
