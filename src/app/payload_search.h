// Where start-up finds its payload: behind the running executable's own image, else in the
// companion file beside it in the current directory.
#pragma once

#include <string>

#include "payload/settings.h"

namespace vyn::app {

// The companion file's path in a directory (a backslash is added unless the directory ends with
// one).
std::wstring companionFilePath(const std::wstring& directory);

// Where the payload was found.
enum class PayloadSource {
    Executable,     // behind the running executable's own image: a packaged application
    CompanionFile,  // in the companion file: the runtime started beside a project under development
};

// Reads the settings from modulePath, else from the companion file in currentDirectory, and says
// which in `source` (when given). False when neither holds a readable payload.
bool findPayload(const std::wstring& modulePath, const std::wstring& currentDirectory,
                 payload::ProjectSettings& settings, PayloadSource* source = nullptr);

}  // namespace vyn::app
