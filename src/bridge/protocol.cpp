/*
 * Takes apart the text of a movie's call and builds the text of the reply. A request is first cut
 * into command, form id and argument text, then the argument text is split and unescaped, and
 * decodeArgument finishes each argument in a separate step. In the other direction encodeResult
 * escapes a result and replyText wraps it. The order of the replacements matters throughout, since
 * one escape sequence can contain or produce part of another.
 */
#include "bridge/protocol.h"

#include "bridge/text_rules.h"

namespace vyn::bridge {

namespace {

const std::wstring kStringOpen = L"<string>";
const std::wstring kStringClose = L"</string>";

// The text between the next `open` at or after `from` and the `close` that follows it; `from`
// moves past the close. A missing delimiter gives the empty text.
std::wstring takeElement(const std::wstring& text, size_t& from) {
    size_t open = text.find(kStringOpen, from);
    if (open == std::wstring::npos) return {};
    size_t begin = open + kStringOpen.size();
    // Moves on even when the close is missing, so a later call does not find the same open tag
    // again.
    from = begin;
    size_t close = text.find(kStringClose, begin);
    if (close == std::wstring::npos) return {};
    from = close + kStringClose.size();
    return text.substr(begin, close - begin);
}

}  // namespace

ParsedRequest parseRequest(const std::wstring& request) {
    ParsedRequest parsed;
    if (request.find(kNamespacePrefix) == std::wstring::npos) {
        parsed.refused = true;
        return parsed;
    }
    size_t firstQuote = request.find(L'"');
    if (firstQuote != std::wstring::npos) {
        size_t secondQuote = request.find(L'"', firstQuote + 1);
        if (secondQuote != std::wstring::npos)
            parsed.command = request.substr(firstQuote + 1, secondQuote - firstQuote - 1);
    }
    // Shared by both calls, so the second search starts where the first element ended.
    size_t position = 0;
    parsed.formIdText = takeElement(request, position);
    parsed.argumentText = takeElement(request, position);
    return parsed;
}

std::vector<std::wstring> splitArguments(const std::wstring& argumentText) {
    size_t marker = argumentText.find(kEscapedArgumentMarker);
    size_t markerLength = kEscapedArgumentMarker.size();
    if (marker == std::wstring::npos) {
        marker = argumentText.find(kArgumentMarker);
        markerLength = kArgumentMarker.size();
    }
    if (marker == std::wstring::npos) return {};

    std::wstring rest = argumentText.substr(marker + markerLength);
    // Drops the quotes around arguments; quotes that belong to a value come as "@dq@" or "@q@" and
    // are restored below.
    replaceAll(rest, L"&quot;", L"");
    // Split before the escapes are undone, or a comma inside a value would cut it: "a@co@b,c"
    // gives "a,b" and "c".
    std::vector<std::wstring> arguments = splitText(rest, L",");
    for (std::wstring& argument : arguments) {
        replaceAll(argument, L"&apos;", L"'");
        replaceAll(argument, L"@co@", L",");
        replaceAll(argument, L"@dq@", L"\"");
        // The long sequences must go before the short ones they contain. With "@c@" first,
        // "@q@c@q@" would turn into "@q,q@" instead of a quoted c.
        replaceAll(argument, L"@q@c@q@", L"\"c\"");
        replaceAll(argument, L"@c@q@c@", L"\",\"");
        replaceAll(argument, L"@c@", L",");
        replaceAll(argument, L"@q@", L"\"");
    }
    return arguments;
}

void decodeArgument(std::wstring& argument) {
    replaceAll(argument, L"&lt;", L"<");
    replaceAll(argument, L"&gt;", L">");
    // Last, so that the new "&" cannot form an entity that is then decoded: "@amp@lt;" ends as
    // "&lt;", not "<".
    replaceAll(argument, L"@amp@", L"&");
}

std::wstring encodeResult(const std::wstring& result, bool doubleBackslashes) {
    std::wstring text = result;
    // The outer quotes become entities first, which keeps them out of the "@q@" pass: "a"b" with
    // its outer quotes ends as &quot;a@q@b&quot;. A lone quote is replaced once, because the text
    // then ends in ";".
    if (!text.empty() && text.front() == L'"') text.replace(0, 1, L"&quot;");
    if (!text.empty() && text.back() == L'"') text.replace(text.size() - 1, 1, L"&quot;");
    // A text that starts with "[" or ends with "]" skips this, and its quotes become "&quot;"
    // below.
    if (!text.empty() && text.front() != L'[' && text.back() != L']') replaceAll(text, L"\"", L"@q@");
    replaceAll(text, L"<", L"&lt;");
    replaceAll(text, L">", L"&gt;");
    replaceAll(text, L"\"", L"&quot;");
    if (doubleBackslashes) replaceAll(text, L"\\", L"\\\\");
    return text;
}

std::wstring replyText(const std::wstring& body) { return kStringOpen + body + kStringClose; }

}  // namespace vyn::bridge
