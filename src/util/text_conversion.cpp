/*
 * Converts in two passes through the C library, one to measure and one to fill a buffer of that
 * size plus a terminator. Both passes need the same locale, and both stop at the first null
 * character.
 */
#include "util/text_conversion.h"

#include <cstdlib>
#include <vector>

namespace vyn::util {

std::optional<std::string> toMultibyte(const std::wstring& wide) {
    // A first pass measures, so that no character is ever cut at a buffer's end.
    const size_t needed = std::wcstombs(nullptr, wide.c_str(), 0);
    // Failure is the largest size_t, so it must be caught before the addition below, which would
    // wrap it to zero.
    if (needed == static_cast<size_t>(-1)) return std::nullopt;
    std::vector<char> buffer(needed + 1, '\0');
    if (std::wcstombs(buffer.data(), wide.c_str(), buffer.size()) == static_cast<size_t>(-1)) return std::nullopt;
    return std::string(buffer.data(), needed);
}

std::optional<std::wstring> fromMultibyte(const std::string& narrow) {
    const size_t needed = std::mbstowcs(nullptr, narrow.c_str(), 0);
    if (needed == static_cast<size_t>(-1)) return std::nullopt;
    std::vector<wchar_t> buffer(needed + 1, L'\0');
    if (std::mbstowcs(buffer.data(), narrow.c_str(), buffer.size()) == static_cast<size_t>(-1)) return std::nullopt;
    // The measured length keeps the buffer's terminator out of the result.
    return std::wstring(buffer.data(), needed);
}

}  // namespace vyn::util
