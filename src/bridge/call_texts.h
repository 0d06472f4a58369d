// The texts of the calls that the runtime makes into a movie.
#pragma once

#include <string>
#include <vector>

namespace vyn::bridge {

// The value of the movie variable "vyn.__callFunction": the function name and the arguments,
// joined by "!}}v{}!".
std::wstring variableCallText(const std::wstring& functionName, const std::wstring& joinedArguments);

// An invoke request for the player's CallFunction: the function by its own name, one string
// element per argument.
std::wstring invokeText(const std::wstring& functionName, const std::vector<std::wstring>& arguments);

// An invoke request of the movie's event callback "VYNAS3EVENTCALLBACK" with one string element:
// the function name and the arguments, joined by "!}}v{}!".
std::wstring eventCallbackText(const std::wstring& functionName, const std::wstring& joinedArguments);

inline const std::wstring kCallVariableName = L"vyn.__callFunction";
inline const std::wstring kDispatchEventFunction = L"vyn.__dispatchEvent";
inline const std::wstring kEventCallbackFunction = L"VYNAS3EVENTCALLBACK";
// The argument of "vyn.flash9ready" by which a movie asks for the event records through its event
// callback as well.
inline const std::wstring kEventRecordsRequest = L"eventRecords";

}  // namespace vyn::bridge
