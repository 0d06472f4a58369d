// The XML texts a player exchanges with its container: the <invoke> request of an
// ExternalInterface call, and the value texts of replies ("<string>..</string>", "<true/>", ...).
// Texts are UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vyn::player {

// & < > " ' become &amp; &lt; &gt; &quot; &apos;.
std::string xmlEscape(std::string_view text);
// The five named entities and numeric references (&#65; &#x41;) are decoded; an ampersand that
// starts none of them stays as it is.
std::string xmlUnescape(std::string_view text);

// One argument of an ExternalInterface call made by the movie.
struct InvokeArgument {
    enum class Kind { String, Null } kind = Kind::String;
    std::string text;
};

// <invoke name="NAME" returntype="xml"><arguments><string>..</string>...</arguments></invoke>,
// with the strings escaped, as a player writes the request of an ExternalInterface call.
std::string buildInvokeRequest(std::string_view name, const std::vector<InvokeArgument>& args);

// A request the container sends into the movie (CallFunction). Argument values are decoded:
// <string> content unescaped, <number> content as written, <true/> "true", <false/> "false",
// <null/> "null", <undefined/> "undefined". Container texts put strings in without escaping, so
// a string's content runs up to the next "</string>".
struct InvokeRequest {
    std::string name;
    std::vector<std::string> args;
};
bool parseInvokeRequest(std::string_view text, InvokeRequest& out);

// The value of a reply text, decoded as above; an empty text or one that is no value reads as
// "undefined".
std::string decodeReplyValue(std::string_view reply);

}  // namespace vyn::player
