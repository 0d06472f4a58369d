/*
 * Works out from text and numbers alone the scale word, colour, file names and paths that the
 * movie loader needs; nothing here opens a file or a window. A resource URL enters at
 * resourcePathForUrl, which has internalResourcePath decode and check the internal form, builds
 * one path and tests it for climbing out. The result is still only text: for internal requests
 * serveResource compares full paths before it opens the file. Form ids count from id + 1 in the
 * temporary names but go into the bridge movie unchanged.
 */
#include "forms/movie_rules.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "forms/form_layout.h"
#include "payload/text.h"

namespace vyn::forms {

const wchar_t* scaleText(uint32_t flags) {
    if ((flags & kScaleMovie) && (flags & kKeepAspect)) return L"ShowAll";
    if (flags & kScaleMovie) return L"ExactFit";
    return L"NoScale";
}

// 0x00112233 gives 0x00332211; a second call gives the first value back, so it converts both ways.
uint32_t playerColour(uint32_t c) { return (c & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu); }

namespace {

std::wstring numberedName(const wchar_t* format, int32_t formId) {
    wchar_t buffer[32];
    std::swprintf(buffer, sizeof buffer / sizeof buffer[0], format, static_cast<int>(formId + 1));
    return buffer;
}

bool startsWith(const std::wstring& text, const std::wstring& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent escapes of UTF-8 text decoded to their bytes; a "%" without two hexadecimal digits stays.
std::string percentDecoded(const std::string& text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // The bound keeps both digits inside the text, so "%4" at the end is copied as it stands.
        // Decoded bytes are not scanned again: "%2541" becomes "%41", not "A".
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            bytes += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

// Also true of an empty segment and of ".", which is why the caller lets those two pass first.
bool dotsAndSpacesOnly(const std::wstring& segment) { return segment.find_first_not_of(L". ") == std::wstring::npos; }

// True when a path has a ".." segment between separators (either slash).
bool climbsOut(const std::wstring& path) {
    size_t start = 0;
    // With <=, a path ending in a separator still gets its last, empty segment looked at; start
    // then becomes size + 1 and ends the loop.
    while (start <= path.size()) {
        size_t end = path.find_first_of(L"\\/", start);
        if (end == std::wstring::npos) end = path.size();
        if (path.compare(start, end - start, L"..") == 0) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

std::wstring temporaryMovieName(int32_t formId) { return numberedName(L"~swd%d.dat", formId); }
std::wstring temporaryBridgeName(int32_t formId) { return numberedName(L"~swd%d.swf", formId); }

bool replaceBridgePlaceholder(std::vector<uint8_t>& movie, int32_t formId) {
    if (formId < 0 || formId > 999999) return false;
    const size_t length = std::strlen(kBridgePlaceholder);
    auto found = std::search(movie.begin(), movie.end(), kBridgePlaceholder, kBridgePlaceholder + length);
    if (found == movie.end()) return false;
    char digits[8];
    std::snprintf(digits, sizeof digits, "%.6d", static_cast<int>(formId));
    // Copies six digits without the terminating NUL, so the movie keeps its length: id 42 is
    // written as "000042".
    std::copy(digits, digits + length, found);
    return true;
}

bool isDeviceName(const std::wstring& segment) {
    // The system reads the name before the first dot, without the spaces in front of that dot.
    size_t end = segment.find(L'.');
    if (end == std::wstring::npos) end = segment.size();
    while (end > 0 && segment[end - 1] == L' ') --end;
    // For "con .xml" the dot is at 4 and the space before it goes, which leaves "con".
    std::wstring base = segment.substr(0, end);
    for (wchar_t& c : base)
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
        if (base == device) return true;
    // The length test comes first, so base[3] below exists; "COM10" has five characters and is no
    // device.
    if (base.size() != 4 || (base.compare(0, 3, L"COM") != 0 && base.compare(0, 3, L"LPT") != 0)) return false;
    const wchar_t digit = base[3];
    return (digit >= L'0' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
}

bool internalResourcePath(const std::wstring& urlPath, std::wstring& relativePath) {
    // Cut before decoding, so that an escaped "%3F" stays part of the name instead of starting a
    // query.
    const std::wstring path = urlPath.substr(0, urlPath.find_first_of(L"?#"));
    std::string utf8;
    payload::Text decoded;
    if (!payload::utf16ToUtf8(payload::fromWide(path), utf8) || !payload::utf8ToUtf16(percentDecoded(utf8), decoded))
        return false;
    const std::wstring relative = payload::toWide(decoded);
    // The explicit length 2 is needed: read as a plain literal, the set would end at its NUL and
    // lose the colon. Checking after decoding also catches "%3A" and "%00".
    if (relative.find_first_of(std::wstring(L"\0:", 2)) != std::wstring::npos) return false;
    for (size_t start = 0; start <= relative.size();) {
        size_t end = relative.find_first_of(L"\\/", start);
        if (end == std::wstring::npos) end = relative.size();
        const std::wstring segment = relative.substr(start, end - start);
        // The system drops a segment's trailing dots and spaces: ".. " and "..." climb out as ".." does.
        if (!segment.empty() && segment != L"." && dotsAndSpacesOnly(segment)) return false;
        if (isDeviceName(segment)) return false;
        start = end + 1;
    }
    relativePath = relative;
    return true;
}

bool resourcePathForUrl(const std::wstring& url, const std::wstring& currentDirectory, ResourceFile& file) {
    static const std::wstring prefix = kInternalUrlPrefix;
    static const std::wstring fileScheme = L"file://";
    std::wstring text;
    const bool internal = startsWith(url, prefix);
    if (internal) {
        std::wstring relative;
        if (!internalResourcePath(url.substr(prefix.size()), relative)) return false;
        text = currentDirectory;
        // A drive root such as "C:\" already ends in a backslash.
        if (text.empty() || text.back() != L'\\') text += L'\\';
        text += relative;
    } else if (startsWith(url, fileScheme)) {
        text = currentDirectory + url.substr(fileScheme.size());
        std::replace(text.begin(), text.end(), L'/', L'\\');
    } else {
        // Anything else is opened as the path it is ("data.xml", "C:\\app\\data.xml"); a URL of
        // another scheme is no file name and fails to open.
        text = url;
    }
    // Covers all three forms, the directory's own text included; file is left untouched on
    // refusal.
    if (climbsOut(text)) return false;
    file.path = std::move(text);
    file.internal = internal;
    file.folder = internal ? currentDirectory : std::wstring();
    return true;
}

}  // namespace vyn::forms
