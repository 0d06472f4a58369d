// Conversions between wide and multibyte text in the C library's current locale.
#pragma once

#include <optional>
#include <string>

namespace vyn::util {

// The multibyte form of a wide text in the current locale; nothing when a character cannot be
// represented there.
std::optional<std::string> toMultibyte(const std::wstring& wide);

// The wide form of a multibyte text in the current locale; nothing when the text is not valid
// there.
std::optional<std::wstring> fromMultibyte(const std::string& narrow);

}  // namespace vyn::util
