// Where start-up finds its payload: behind the running executable's own image, else in the
// companion file beside it in the current directory.
#pragma once

#include <string>

#include "payload/settings.h"

namespace vyn::app {

// The companion file's path in a directory (a backslash is added unless the directory ends with
// one).
std::wstring companionFilePath(const std::wstring& directory);

// Reads the settings from modulePath, else from the companion file in currentDirectory. False
// when neither holds a readable payload.
bool findPayload(const std::wstring& modulePath, const std::wstring& currentDirectory,
                 payload::ProjectSettings& settings);

}  // namespace vyn::app
