// Fuzz target: the URL a player asks for, mapped to the file it is served from. The URL comes from
// the movie and, for the internal prefix, from the player's canonical form of it; whatever it is,
// an internal URL that is served names a file inside the current directory.
//
// The first byte chooses the form of the request (internal prefix, file URL or plain path) and how
// the rest is read (bytes as characters, or UTF-16 code units, surrogates included).
#include <cstddef>
#include <cstdint>
#include <string>

#include "forms/movie_rules.h"
#include "payload/text.h"

using namespace vyn::forms;

namespace {

const std::wstring kDirectory = L"C:\\app";

void check(bool condition) {
    if (!condition) __builtin_trap();
}

std::wstring textOf(const uint8_t* data, size_t size, bool utf16) {
    std::wstring text;
    if (utf16) {
        for (size_t i = 0; i + 1 < size; i += 2) text += static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
    } else {
        for (size_t i = 0; i < size; ++i) text += static_cast<wchar_t>(data[i]);
    }
    return text;
}

// Every segment between slashes of either kind.
template <typename Visit>
void forEachSegment(const std::wstring& path, Visit visit) {
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find_first_of(L"\\/", start);
        if (end == std::wstring::npos) end = path.size();
        visit(path.substr(start, end - start));
        start = end + 1;
    }
}

// A relative path as a canonical URL path: every UTF-8 byte percent-encoded.
std::wstring percentEncoded(const std::wstring& relative) {
    std::string utf8;
    check(vyn::payload::utf16ToUtf8(vyn::payload::fromWide(relative), utf8));
    static const char digits[] = "0123456789ABCDEF";
    std::wstring encoded;
    for (unsigned char c : utf8) {
        encoded += L'%';
        encoded += static_cast<wchar_t>(digits[c >> 4]);
        encoded += static_cast<wchar_t>(digits[c & 15]);
    }
    return encoded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t form = data[0];
    const std::wstring text = textOf(data + 1, size - 1, form & 1);
    static const std::wstring kPrefixes[] = {kInternalUrlPrefix, L"file://", L""};
    const std::wstring url = kPrefixes[(form >> 1) % 3] + text;

    ResourceFile file;
    if (!resourcePathForUrl(url, kDirectory, file)) return 0;
    if (!file.internal) {
        forEachSegment(file.path, [](const std::wstring& segment) { check(segment != L".."); });
        return 0;
    }

    // Inside the directory: the directory, a backslash, then a path that cannot leave it.
    check(file.folder == kDirectory);
    check(file.path.compare(0, kDirectory.size() + 1, kDirectory + L"\\") == 0);
    const std::wstring relative = file.path.substr(kDirectory.size() + 1);
    check(relative.find(L'\0') == std::wstring::npos);
    check(relative.find(L':') == std::wstring::npos);
    forEachSegment(relative, [](const std::wstring& segment) {
        // What the system reads: trailing dots and spaces dropped.
        const size_t kept = segment.find_last_not_of(L". ");
        const std::wstring read = kept == std::wstring::npos ? std::wstring() : segment.substr(0, kept + 1);
        check(!(read.empty() && !segment.empty() && segment != L"."));
        check(!isDeviceName(segment));
    });

    // The path written back in canonical form maps to itself.
    std::wstring again;
    check(internalResourcePath(percentEncoded(relative), again));
    check(again == relative);
    return 0;
}
