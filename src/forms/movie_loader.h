// Putting a form's movie into its player: newer movies from memory, older ones through the
// workspace and the bridge movie; and the handler that serves the player's file requests.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>
#include <string>

#include "payload/settings.h"

namespace vyn::forms {

// The status by which the resource handler declines a request.
inline constexpr HRESULT kResourceNotServed = static_cast<HRESULT>(0x80004005);

// The largest file the handler serves: what the player kit takes from a handler at most. A larger
// file is declined before any of it is read.
inline constexpr uint64_t kMaxServedFileBytes = uint64_t{256} << 20;

// What the loader needs to know of a form.
struct MovieTarget {
    int32_t formId = 0;
    HWND player = nullptr;
    uint32_t styleFlags = 0;
    HMODULE resourceModule = nullptr;  // holds BIN 137; null: the executable
};

// The movie step of a form's bootstrap. Version 9 and later: Base, then the plain movie from
// memory. Older: "~swd<N>.dat" (version raised to 8 when lower) and the bridge copy
// "~swd<N>.swf" with the form id in place of the placeholder, loaded by path.
bool loadFormMovie(const MovieTarget& target, const payload::FormDefinition& definition,
                   const std::wstring& workspaceDirectory);

bool loadFromMemory(const MovieTarget& target, const uint8_t* bytes, size_t length);
bool loadFromFile(const MovieTarget& target, const std::wstring& path, const payload::FormDefinition& definition);

// The load-resource handler that every form registers with the kit: serves internal-prefix and
// "file://" requests from the current directory in a memory stream (see resourcePathForUrl). An
// internal request is served only from a disk file inside the current directory.
HRESULT loadResourceHandler(const wchar_t* url, IStream** stream, HWND player, void* form);

// The same with an explicit current directory (for tests).
HRESULT serveResource(const std::wstring& url, const std::wstring& currentDirectory, IStream** stream);

}  // namespace vyn::forms
