// The text form of one recorded player operation.
//
// A trace line is tab-separated fields: the operation name first, then its arguments. Inside a
// field a backslash, tab, line feed and carriage return are written as \\, \t, \n and \r, so that
// every line stays one line and splits back into exactly the fields that were recorded.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vyn::player {

std::string escapeTraceField(std::string_view field);
std::string traceLine(const std::vector<std::string>& fields);
// The inverse of traceLine (an unknown escape keeps its character); also for the UTF-16 lines the
// kit hands to a trace observer.
std::vector<std::string> splitTraceLine(std::string_view line);
std::vector<std::wstring> splitTraceLine(std::wstring_view line);

}  // namespace vyn::player
