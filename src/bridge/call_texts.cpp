#include "bridge/call_texts.h"

#include "bridge/protocol.h"

namespace vyn::bridge {

namespace {

// Texts go into the player's XML with the escaping the player itself uses, so that a file name
// or menu text holding "&", "<" or ">" reaches the movie unchanged instead of breaking the
// request or adding elements to it.
void appendEscaped(std::wstring& out, const std::wstring& text, bool attribute) {
    for (wchar_t c : text) {
        switch (c) {
        case L'&':
            out += L"&amp;";
            break;
        case L'<':
            out += L"&lt;";
            break;
        case L'>':
            out += L"&gt;";
            break;
        case L'"':
            if (attribute) out += L"&quot;";
            else out += c;
            break;
        default:
            out += c;
        }
    }
}

void appendStringElement(std::wstring& out, const std::wstring& text) {
    out += L"<string>";
    appendEscaped(out, text, false);
    out += L"</string>";
}

}  // namespace

std::wstring variableCallText(const std::wstring& functionName, const std::wstring& joinedArguments) {
    return functionName + kCallFieldSeparator + joinedArguments;
}

std::wstring invokeText(const std::wstring& functionName, const std::vector<std::wstring>& arguments) {
    std::wstring out = L"<invoke name=\"";
    appendEscaped(out, functionName, true);
    out += L"\" returntype=\"xml\"><arguments>";
    for (const std::wstring& argument : arguments) appendStringElement(out, argument);
    out += L"</arguments></invoke>";
    return out;
}

std::wstring eventCallbackText(const std::wstring& functionName, const std::wstring& joinedArguments) {
    std::wstring out = L"<invoke name=\"" + kEventCallbackFunction + L"\"><arguments>";
    appendStringElement(out, functionName + kCallFieldSeparator + joinedArguments);
    out += L"</arguments></invoke>";
    return out;
}

}  // namespace vyn::bridge
