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

// Where a resource request of the player is served from, given the process's current directory:
// the internal prefix becomes the directory and a backslash; "file://" becomes the directory with
// nothing in between and every "/" a "\"; anything else is taken as the path it is (a plain path
// opens, a URL of another scheme does not). False (the player keeps the request) for a path that
// climbs out with a ".." segment.
bool resourcePathForUrl(const std::wstring& url, const std::wstring& currentDirectory, std::wstring& path);

}  // namespace vyn::forms
