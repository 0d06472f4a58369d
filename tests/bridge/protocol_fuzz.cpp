// Fuzzes what a movie can send: the request parser, the argument decoding and the result encoding.
// The input is read as UTF-16 code units (little-endian byte pairs).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bridge/protocol.h"

using namespace vyn::bridge;

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::wstring text;
    text.reserve(size / 2);
    for (size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));

    const ParsedRequest request = parseRequest(text);
    if (request.refused) {
        require(text.find(L"vyn.") == std::wstring::npos);
    } else {
        require(text.find(request.command) != std::wstring::npos);
        require(text.find(request.formIdText) != std::wstring::npos);
        require(text.find(request.argumentText) != std::wstring::npos);
    }

    for (const std::wstring* source : {&request.argumentText, static_cast<const std::wstring*>(&text)}) {
        for (std::wstring argument : splitArguments(*source)) {
            decodeArgument(argument);
            for (bool doubleBackslashes : {false, true}) {
                // The reply must stay inside its string element: no raw markup character survives.
                const std::wstring encoded = encodeResult(argument, doubleBackslashes);
                require(encoded.find_first_of(L"<>\"") == std::wstring::npos);
            }
        }
    }
    for (bool doubleBackslashes : {false, true}) {
        const std::wstring encoded = encodeResult(text, doubleBackslashes);
        require(encoded.find_first_of(L"<>\"") == std::wstring::npos);
    }
    return 0;
}
