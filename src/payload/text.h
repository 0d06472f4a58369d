// Texts of the payload: UTF-8 when stored, UTF-16 in memory.
#pragma once

#include <string>
#include <string_view>

namespace vyn::payload {

using Text = std::u16string;

// Strict UTF-8 to UTF-16: overlong forms, surrogate code points, values above U+10FFFF and
// truncated sequences fail, so that a damaged text field fails instead of reading as garbage.
bool utf8ToUtf16(std::string_view utf8, Text& out);

// UTF-16 to UTF-8. An unpaired surrogate fails.
bool utf16ToUtf8(std::u16string_view text, std::string& out);

// Convenience forms for texts that are known to be valid (tests, tools); invalid input gives "".
Text fromUtf8(std::string_view utf8);
std::string toUtf8(std::u16string_view text);

// Conversions from and to the platform's wide characters (UTF-16 on Windows, UTF-32 elsewhere).
Text fromWide(std::wstring_view wide);
std::wstring toWide(std::u16string_view text);

}  // namespace vyn::payload
