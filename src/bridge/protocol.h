// The call protocol between a movie and the runtime: the request a movie sends, the argument list
// inside it and the reply that goes back.
#pragma once

#include <string>
#include <vector>

namespace vyn::bridge {

// Literals of the protocol.
inline const std::wstring kNamespacePrefix = L"vyn.";
inline const std::wstring kArgumentMarker = L"<{tarn}>";
inline const std::wstring kEscapedArgumentMarker = L"&lt;{tarn}&gt;";
inline const std::wstring kRefusalText = L"only vyn calls are supported...";
inline const std::wstring kCallFieldSeparator = L"!}}v{}!";
inline const std::wstring kEventFieldSeparator = L"{}";
inline const std::wstring kNameValueSeparator = L"<{z}>";
inline const std::wstring kParameterSeparator = L"<{!z!}>";
inline const std::wstring kClassPathSeparator = L"<{!!z!!}>";
inline const std::wstring kEntryEnd = L"<{!z!!}>";

struct ParsedRequest {
    // A request without the namespace prefix anywhere is refused and nothing is executed.
    bool refused = false;
    std::wstring command;       // between the first and the second double quote
    std::wstring formIdText;    // the first string element
    std::wstring argumentText;  // the string element after it
};

// Splits the player's request for a call into its three texts. Pieces whose delimiters are
// missing are empty; no input is rejected except by the refusal.
ParsedRequest parseRequest(const std::wstring& request);

// Stage 1 of decoding: the arguments after the marker (the escaped marker is looked for first),
// split at every comma, each with the protocol's escape sequences undone. No marker, no arguments.
std::vector<std::wstring> splitArguments(const std::wstring& argumentText);

// Stage 2 of decoding, applied to each argument once the method has been found: "&lt;", "&gt;"
// and "@amp@" become "<", ">" and "&".
void decodeArgument(std::wstring& argument);

// The reply body for a result, in the movie's value notation with the player's XML escaping.
// Backslashes are doubled for a calling form that exists and has not declared itself an
// ActionScript 3 movie.
std::wstring encodeResult(const std::wstring& result, bool doubleBackslashes);

// The text handed back to the player as the return value of a call.
std::wstring replyText(const std::wstring& body);

}  // namespace vyn::bridge
