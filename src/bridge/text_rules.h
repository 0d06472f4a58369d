// The text rules that every exchange with a movie follows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vyn::bridge {

// Replaces every occurrence of `from` by `to`, searching from the start and going on after each
// inserted text, which is never searched again. An empty `from` changes nothing.
void replaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to);
std::wstring replacedAll(std::wstring text, const std::wstring& from, const std::wstring& to);

// Splits at every occurrence of the separator: empty pieces are kept and n separators give n + 1
// pieces, so an empty text gives one empty piece. An empty separator gives the whole text.
std::vector<std::wstring> splitText(const std::wstring& text, const std::wstring& separator);

std::wstring joinText(const std::vector<std::wstring>& pieces, const std::wstring& separator);

// Reads a base-10 integer with the rules of the C library's wcstol on Windows, where long has 32
// bits: leading white space, an optional sign, then digits up to the first non-digit; no digits
// read as 0, and a value out of range gives the nearest limit.
int32_t readInteger(const std::wstring& text);

// The length of a text in UTF-16 code units, also where wchar_t holds whole code points.
size_t utf16Length(const std::wstring& text);

}  // namespace vyn::bridge
