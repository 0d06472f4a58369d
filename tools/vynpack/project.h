// A project file: the JSON description of a packaged application, turned into a settings record
// and the look of the executable.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "icon_group.h"
#include "installer.h"
#include "payload/settings.h"
#include "version_block.h"

namespace vyn::pack {

// The longest text the project may give for a text of the executable's version block.
inline constexpr size_t kMaxVersionTextLength = 255;

// A library the executable carries among its resources in place of the runtime's own: the player
// control (BIN 135) or the locking library of kiosk mode (BIN 140).
struct CarriedLibrary {
    std::vector<uint8_t> bytes;  // a library image
    uint16_t machine = 0;
};

// What the project changes in the executable's resources; what it leaves out stays as the
// runtime has it. The application's title (string 1 and the product name) comes from the
// settings' applicationTitle when that is set.
struct ExecutableResources {
    std::optional<std::vector<pe::IconImage>> icon;
    std::optional<std::u16string> companyName;
    std::optional<std::u16string> fileDescription;
    std::optional<pe::VersionNumber> fileVersion;
    std::optional<pe::VersionNumber> productVersion;
    std::optional<CarriedLibrary> playerControl;
    std::optional<CarriedLibrary> lockingLibrary;

    bool any() const {
        return icon || companyName || fileDescription || fileVersion || productVersion || playerControl ||
               lockingLibrary;
    }
};

struct Project {
    payload::ProjectSettings settings;
    ExecutableResources resources;
    InstallerSettings installer;  // used when vynpack builds an installer package
};

// Reads the project file at path. Blob paths are relative to the project file's folder. The file
// is read to its end: on failure problems holds every mistake found, each naming the file and the
// key's path ("sample.json: forms[1].widht: unknown key; did you mean `width`?"), and project is
// left as it was.
bool loadProject(const std::string& path, Project& project, std::vector<std::string>& problems);

// The same from JSON text, with baseDir for the relative paths and displayName for messages.
bool parseProject(const std::string& jsonText, const std::string& baseDir, const std::string& displayName,
                  Project& project, std::vector<std::string>& problems);

// The same with the problems as one text, one per line.
bool loadProject(const std::string& path, Project& project, std::string& error);
bool parseProject(const std::string& jsonText, const std::string& baseDir, const std::string& displayName,
                  Project& project, std::string& error);

std::string joinProblems(const std::vector<std::string>& problems);

}  // namespace vyn::pack
