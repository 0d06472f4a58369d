// JSON strings, written the same way wherever the runtime and its tools write JSON (the bridge
// trace, the API reference), so that one reader takes all of them.
#pragma once

#include <string>
#include <string_view>

namespace vyn::util {

// The text as a JSON string, enclosing quotes included. The double quote and the backslash are
// escaped, and so is every control character: \b, \f, \n, \r and \t by their short forms, the
// others as \u00xx. Every other byte, UTF-8 sequences included, is written as it is.
std::string jsonString(std::string_view utf8);

}  // namespace vyn::util
