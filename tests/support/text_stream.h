// A memory stream holding a text, positioned at its start: what a resource handler supplies.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <cstring>

namespace vyn::testing {

// S_OK with *stream set (the caller owns the reference), or a failure with *stream null.
inline HRESULT textStream(const char* text, IStream** stream) {
    *stream = nullptr;
    IStream* made = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &made))) return E_FAIL;
    const ULONG size = static_cast<ULONG>(std::strlen(text));
    ULONG written = 0;
    LARGE_INTEGER zero{};
    if (FAILED(made->Write(text, size, &written)) || written != size ||
        FAILED(made->Seek(zero, STREAM_SEEK_SET, nullptr))) {
        made->Release();
        return E_FAIL;
    }
    *stream = made;
    return S_OK;
}

}  // namespace vyn::testing
