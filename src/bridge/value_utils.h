// Value utilities that module methods and event producers use to read arguments and to build
// results in the movie's value notation.
#pragma once

#include <string>

namespace vyn::bridge {

// A text that begins and ends with a double quote (two distinct characters) loses both; any other
// text is returned unchanged.
std::wstring unquote(const std::wstring& text);

// In a text that begins and ends with a double quote, every double quote, the outer two included,
// becomes "@q@"; any other text is returned unchanged.
std::wstring quoteEscape(const std::wstring& text);

// A list text as a list value: the empty text gives "[]"; otherwise one pair of enclosing quotes
// is removed, the text is split at the delimiter and each element, its double quotes made "@q@",
// is quoted; the elements are joined by "," inside "[" and "]". "a|b" with "|" gives ["a","b"].
std::wstring arrayText(const std::wstring& listText, const std::wstring& delimiter);

}  // namespace vyn::bridge
