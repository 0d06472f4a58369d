// UTF-8 and UTF-16 conversions for the Windows side of the player (the movie-side code is UTF-8).
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace vyn::player {

// The first call measures, the second fills: one UTF-16 unit such as U+00E9 needs two bytes. Empty
// text returns early because the system function fails on a length of 0.
inline std::string toUtf8(std::wstring_view text) {
    if (text.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

inline std::wstring toUtf16(std::string_view text) {
    if (text.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    // The length passed in excludes a terminator, so n counts none either; a failed measurement
    // gives an empty string.
    std::wstring out(n > 0 ? n : 0, L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// Null gives an empty string; other text ends at its first zero.
inline std::string toUtf8(const wchar_t* text) { return text ? toUtf8(std::wstring_view(text)) : std::string(); }

}  // namespace vyn::player
