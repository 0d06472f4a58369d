// The rules of putting a movie into a form's player that need no window: scale texts, the
// player's colour order, the temporary movie names, the bridge movie's form-id placeholder and the
// mapping of a resource request to a file path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vyn::forms {

// The URL prefix under which movies ask for files that the runtime serves from the current
// directory: scheme http, a fixed single-label host, a slash. Movies and the bridge movie use the
// same text.
inline constexpr wchar_t kInternalUrlPrefix[] = L"http://vynapp/";

// "ShowAll" with scaling and kept aspect ratio, "ExactFit" with scaling only, else "NoScale".
const wchar_t* scaleText(uint32_t styleFlags);

// A Windows colour value 0x00BBGGRR as the player takes it, 0x00RRGGBB (lowest and third-lowest
// bytes exchanged, the highest kept).
uint32_t playerColour(uint32_t windowsColour);

// Movies older than version 9 play inside the bridge movie, which makes the script namespace for
// them; newer ones are loaded as they are and talk to the runtime themselves.
inline bool playedThroughBridge(int swfVersion) { return swfVersion < 9; }

// "~swd%d.dat" (the form's own movie) and "~swd%d.swf" (the bridge copy), numbered form id + 1.
std::wstring temporaryMovieName(int32_t formId);
std::wstring temporaryBridgeName(int32_t formId);

// The six bytes of the bridge movie that carry the form id.
inline constexpr char kBridgePlaceholder[] = "!}id}!";

// Replaces the first placeholder by the form id as six decimal digits with leading zeros. False
// when there is no placeholder, or when the id does not fit in six digits (writing more would
// shift the rest of the movie).
bool replaceBridgePlaceholder(std::vector<uint8_t>& movie, int32_t formId);

// Where a resource request of the player is served from.
struct ResourceFile {
    std::wstring path;
    // Asked for under the internal prefix: the path must lie inside `folder` once the system has
    // made both full paths, and name a disk file. Plain paths and file URLs are not confined: they
    // name what the movie, the application's own code, chose.
    bool internal = false;
    std::wstring folder;
};

// Where a resource request of the player is served from, given the process's current directory:
// the internal prefix becomes the directory and a backslash, followed by the URL's path
// (internalResourcePath); "file://" becomes the directory with nothing in between and every "/" a
// "\"; anything else is taken as the path it is (a plain path opens, a URL of another scheme does
// not). False (the player keeps the request) for a path that climbs out with a ".." segment, and
// for an internal URL that names no file inside the directory.
bool resourcePathForUrl(const std::wstring& url, const std::wstring& currentDirectory, ResourceFile& file);

// The path of an internal URL (the text after the prefix), as the player hands it over in its
// canonical form, turned into a file path relative to the folder the prefix stands for: the query
// ("?...") and the fragment ("#...") dropped, percent escapes decoded as UTF-8 ("%20" a space,
// "%C3%A9" an e with an acute accent; a "%" without two hexadecimal digits stays as it is),
// slashes kept. False for a text that names no file inside that folder: escapes that are no
// UTF-8, a NUL, a ":" (a drive or an alternate stream), a segment that climbs out (".." and what
// the system reads as "..", such as ".. " or "..."), or a device name.
bool internalResourcePath(const std::wstring& urlPath, std::wstring& relativePath);

// True when the system opens a device for a path segment of that name in any folder: CON, PRN,
// AUX, NUL, COM0 to COM9 and LPT0 to LPT9 (also with the superscript digits 1, 2 and 3), CONIN$
// and CONOUT$, in any case, also followed by an extension ("nul.txt") or by spaces ("con .xml").
bool isDeviceName(const std::wstring& segment);

}  // namespace vyn::forms
