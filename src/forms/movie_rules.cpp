#include "forms/movie_rules.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "forms/form_layout.h"

namespace vyn::forms {

const wchar_t* scaleText(uint32_t flags) {
    if ((flags & kScaleMovie) && (flags & kKeepAspect)) return L"ShowAll";
    if (flags & kScaleMovie) return L"ExactFit";
    return L"NoScale";
}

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

// True when a path has a ".." segment between separators (either slash).
bool climbsOut(const std::wstring& path) {
    size_t start = 0;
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
    std::copy(digits, digits + length, found);
    return true;
}

bool resourcePathForUrl(const std::wstring& url, const std::wstring& currentDirectory, std::wstring& path) {
    static const std::wstring prefix = kInternalUrlPrefix;
    static const std::wstring fileScheme = L"file://";
    std::wstring text;
    if (startsWith(url, prefix)) {
        text = currentDirectory;
        if (text.empty() || text.back() != L'\\') text += L'\\';
        text += url.substr(prefix.size());
    } else if (startsWith(url, fileScheme)) {
        text = currentDirectory + url.substr(fileScheme.size());
        std::replace(text.begin(), text.end(), L'/', L'\\');
    } else {
        // Anything else is opened as the path it is ("data.xml", "C:\\app\\data.xml"); a URL of
        // another scheme is no file name and fails to open.
        text = url;
    }
    if (climbsOut(text)) return false;
    path = std::move(text);
    return true;
}

}  // namespace vyn::forms
