/*
 * Strips, escapes and adds the double quotes of values exchanged with a movie. One test of the
 * outer quotes decides for both unquote and quoteEscape, and arrayText uses unquote before it
 * splits.
 */
#include "bridge/value_utils.h"

#include "bridge/text_rules.h"

namespace vyn::bridge {

namespace {

// The size check keeps a lone quote from counting as both ends.
bool isQuoted(const std::wstring& text) { return text.size() >= 2 && text.front() == L'"' && text.back() == L'"'; }

}  // namespace

std::wstring unquote(const std::wstring& text) { return isQuoted(text) ? text.substr(1, text.size() - 2) : text; }

std::wstring quoteEscape(const std::wstring& text) { return isQuoted(text) ? replacedAll(text, L"\"", L"@q@") : text; }

std::wstring arrayText(const std::wstring& listText, const std::wstring& delimiter) {
    if (listText.empty()) return L"[]";
    std::wstring out = L"[";
    bool first = true;
    // A list of just two quotes is not empty, so it gives one empty element, [""], rather than [].
    for (std::wstring& element : splitText(unquote(listText), delimiter)) {
        if (!first) out += L',';
        first = false;
        replaceAll(element, L"\"", L"@q@");
        out += L'"';
        out += element;
        out += L'"';
    }
    out += L']';
    return out;
}

}  // namespace vyn::bridge
