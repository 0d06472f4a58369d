/*
 * Holds the plain text operations that the protocol and value code build on: replacing, splitting,
 * joining, reading integers and measuring length. They keep no state, and replaceAll alone changes
 * its argument in place.
 */
#include "bridge/text_rules.h"

#include <cwchar>
#include <limits>

namespace vyn::bridge {

void replaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to) {
    if (from.empty()) return;
    size_t position = text.find(from);
    if (position == std::wstring::npos) return;
    std::wstring out;
    out.reserve(text.size());
    size_t start = 0;
    // Matches are searched in the untouched source while the result grows in a second string, so
    // inserted text is never matched. Replacing "aa" by "b" in "aaa" gives "ba": the search
    // resumes at index 2.
    while (position != std::wstring::npos) {
        out.append(text, start, position - start);
        out += to;
        start = position + from.size();
        position = text.find(from, start);
    }
    out.append(text, start, std::wstring::npos);
    text.swap(out);
}

std::wstring replacedAll(std::wstring text, const std::wstring& from, const std::wstring& to) {
    replaceAll(text, from, to);
    return text;
}

std::vector<std::wstring> splitText(const std::wstring& text, const std::wstring& separator) {
    std::vector<std::wstring> pieces;
    if (separator.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    size_t start = 0;
    for (size_t position = text.find(separator); position != std::wstring::npos;
         position = text.find(separator, start)) {
        pieces.emplace_back(text, start, position - start);
        start = position + separator.size();
    }
    // Adds the rest after the last separator, even when it is empty: "a," split at "," gives "a"
    // and an empty piece.
    pieces.emplace_back(text, start, std::wstring::npos);
    return pieces;
}

std::wstring joinText(const std::vector<std::wstring>& pieces, const std::wstring& separator) {
    std::wstring out;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i != 0) out += separator;
        out += pieces[i];
    }
    return out;
}

int32_t readInteger(const std::wstring& text) {
    size_t i = 0;
    auto isSpace = [](wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); };
    while (i < text.size() && isSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    // Accumulate the magnitude with room for the one extra unit that the negative limit has.
    const int64_t limit =
        negative ? -int64_t(std::numeric_limits<int32_t>::min()) : int64_t(std::numeric_limits<int32_t>::max());
    int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        // Clamping after each digit keeps the magnitude at or below 2147483648, so the next
        // multiplication cannot overflow 64 bits. "4294967296" therefore reads as 2147483647.
        magnitude = magnitude * 10 + (text[i] - L'0');
        if (magnitude > limit) magnitude = limit;  // further digits keep it at the limit
    }
    // Negated while still 64 bits wide, because 2147483648, the magnitude of the lowest value,
    // does not fit in int32_t.
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

size_t utf16Length(const std::wstring& text) {
    // Already the answer where wchar_t has 16 bits; with wider characters, each one above 0xFFFF
    // adds one, so U+1F600 counts as 2.
    size_t length = text.size();
#if WCHAR_MAX > 0xFFFF
    for (wchar_t c : text)
        if (static_cast<uint32_t>(c) > 0xFFFF) ++length;  // a surrogate pair in UTF-16
#endif
    return length;
}

}  // namespace vyn::bridge
