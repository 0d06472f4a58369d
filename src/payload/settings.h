// The project settings record and its form definitions, as the builder stores them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "payload/blob.h"
#include "payload/embedded_files.h"
#include "payload/protected_value.h"
#include "payload/text.h"

namespace vyn::payload {

inline constexpr int32_t kNewestSettingsVersion = 11;
inline constexpr int32_t kNewestFormVersion = 10;

// What the stored numbers mean. The fields stay plain integers, because a record may hold any
// value and the runtime treats the values it does not know as the first one.
enum ApplicationMode : int32_t {
    kApplicationModeNormal = 0,
    kApplicationModeScreensaver = 1,
    kApplicationModeKiosk = 2,
};

enum FormKind : int32_t {
    kFormKindOrdinary = 0,
    kFormKindAlphaLayered = 1,  // one opacity for the whole window
    kFormKindShaped = 2,        // cut to the outline of the shape picture
    kFormKindTransparent = 3,   // every pixel takes its transparency from the movie
};

enum WindowState : int32_t {
    kWindowStateNormal = 0,
    kWindowStateMinimized = 1,
    kWindowStateMaximized = 2,
};

enum SizeUnit : int32_t {
    kUnitPixels = 0,
    kUnitPercentOfScreen = 1,
};

struct FormDefinition {
    int32_t recordVersion = kNewestFormVersion;
    Text name;
    bool centered = false;
    int32_t x = 0;
    int32_t y = 0;
    int32_t sizeUnit = kUnitPixels;
    int32_t width = 0;
    int32_t height = 0;
    int32_t formKind = kFormKindOrdinary;
    int32_t borderStyle = 0;  // 0 standard .. 5 noborder
    bool maximizeBox = false;
    bool minimizeBox = false;
    bool systemMenu = false;
    int32_t windowState = kWindowStateNormal;
    bool scaleToWindow = false;
    bool keepAspectRatio = false;
    bool visibleAtStart = false;
    bool alwaysOnTop = false;
    int32_t reservedInt1 = 0;
    int32_t reservedInt2 = 0;
    int32_t opacity = 0;
    int32_t reservedInt3 = 0;
    int32_t fadeIn = 0;
    int32_t fadeOut = 0;
    Text reservedText;
    bool escapeKeyEnabled = false;
    bool altF4Closes = false;
    Blob movie{BlobKind::Movie};
    CompressedBlob shapeImage{BlobKind::Movie};
    int32_t backgroundColour = 0;  // 0x00BBGGRR
    bool popupStyle = true;
    int32_t leftButtonMode = 0;
    int32_t middleButtonMode = 0;
    int32_t rightButtonMode = 0;
    Text title = u"form";
    int32_t positionUnit = kUnitPixels;
    Blob previewMovie{BlobKind::Movie};
    Blob reservedBlob{BlobKind::Movie};
    bool fixedPlayerSize = false;
    int32_t fixedPlayerBackground = 0;
    int32_t fixedPlayerWidth = 0;
    int32_t fixedPlayerHeight = 0;

    // The SWF version byte of the main movie, read without unscrambling the movie; 0 for a movie
    // shorter than a SWF header's first four bytes.
    int movieVersion() const;
    // Stores v as the main movie's version byte (scrambled); nothing for a too short movie.
    void setMovieVersion(int v);
    // Plain copies of the main and the preview movie.
    Bytes copyMovie() const { return movie.plainCopy(); }
    Bytes copyPreviewMovie() const { return previewMovie.plainCopy(); }
    // Writes the plain main movie to path; true only when every byte was written.
    bool writeMovieTo(const Text& path) const;
    // The window-shape picture, unscrambled and inflated.
    bool decodeShapeImage(Bytes& out) const { return shapeImage.decode(out); }
    // Reads an ordinary SWF file as this definition's main movie (kept scrambled like all movies).
    bool loadMovieFile(const Text& path);
};

struct ProjectSettings {
    int32_t version = kNewestSettingsVersion;
    int32_t applicationMode = kApplicationModeNormal;
    Text applicationTitle;
    Text reservedText1;
    bool trayIconAtStart = false;
    bool showInTaskbar = false;
    bool splashEnabled = false;
    Text reservedText2;
    int32_t splashWidth = 0;
    int32_t splashHeight = 0;
    int32_t splashTime = 0;
    std::vector<FormDefinition> forms;
    std::vector<FileEntry> pluginImages;
    std::map<Text, ProtectedValue> secureVariables;
    EmbeddedFiles embeddedFiles;
    std::vector<ProtectedValue> reservedValues;
    int32_t reservedInt1 = 0;
    int32_t reservedInt2 = 0;
    int32_t reservedInt3 = 0;
    int32_t reservedInt4 = 0;
    bool reservedFlag1 = false;
    Text reservedText3;
    bool passwordRequired = false;
    int32_t reservedInt5 = 0;
    CompressedBlob splashImage{BlobKind::Splash};
    Text password;
    CompressedBlob trayIcon{BlobKind::Tray};
    std::map<Text, ProtectedValue> globalVariables;
    Text reservedText4;
    Text reservedText5;
    Text reservedText6;
    Text reservedText7;
    Text reservedText8;
    Text reservedText9;
    Text reservedText10;
    bool reservedFlag2 = false;

    // The package file the record was read from, kept open while entries lie in it; none when
    // everything is held in memory.
    std::shared_ptr<PackageFile> package;

    bool decodeSplashImage(Bytes& out) const { return splashImage.decode(out); }
    bool decodeTrayIcon(Bytes& out) const { return !trayIcon.empty() && trayIcon.decode(out); }

    // The plain value of a variable, or "vyn_notfound" when no variable has that name.
    Text secureVariable(const Text& name) const;
    Text globalVariable(const Text& name) const;
    // The global variables as name=value pairs joined by "&", in name order, unescaped.
    Text startupVariables() const;
};

}  // namespace vyn::payload
