// The URL moniker functions of the system's urlmon.dll. It is not one of the system's known DLLs,
// so importing it would let a file of that name beside the application be loaded in its place:
// it is loaded from the system folder by its full path the first time a URL is bound. Shared by
// the kit and the stand-in control.
#pragma once

#include <windows.h>
#include <urlmon.h>

#include "util/system_library.h"

namespace vyn::player::urlmon {

// What a call answers when the library or the function cannot be had.
inline constexpr HRESULT kMissing = HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);

inline const util::SystemFunction<decltype(&::CoInternetGetSession)> kCoInternetGetSession{L"urlmon.dll",
                                                                                           "CoInternetGetSession"};
inline const util::SystemFunction<decltype(&::CreateURLMonikerEx)> kCreateURLMonikerEx{L"urlmon.dll",
                                                                                       "CreateURLMonikerEx"};
inline const util::SystemFunction<decltype(&::CreateAsyncBindCtx)> kCreateAsyncBindCtx{L"urlmon.dll",
                                                                                       "CreateAsyncBindCtx"};
inline const util::SystemFunction<decltype(&::RegisterBindStatusCallback)> kRegisterBindStatusCallback{
    L"urlmon.dll", "RegisterBindStatusCallback"};
inline const util::SystemFunction<decltype(&::URLOpenBlockingStreamW)> kURLOpenBlockingStreamW{L"urlmon.dll",
                                                                                               "URLOpenBlockingStreamW"};

inline HRESULT coInternetGetSession(DWORD mode, IInternetSession** session, DWORD reserved) {
    return kCoInternetGetSession ? kCoInternetGetSession(mode, session, reserved) : kMissing;
}

inline HRESULT createUrlMonikerEx(IMoniker* context, LPCWSTR url, IMoniker** moniker, DWORD flags) {
    return kCreateURLMonikerEx ? kCreateURLMonikerEx(context, url, moniker, flags) : kMissing;
}

inline HRESULT createAsyncBindCtx(DWORD reserved, IBindStatusCallback* callback, IEnumFORMATETC* formats,
                                  IBindCtx** context) {
    return kCreateAsyncBindCtx ? kCreateAsyncBindCtx(reserved, callback, formats, context) : kMissing;
}

inline HRESULT registerBindStatusCallback(IBindCtx* context, IBindStatusCallback* callback,
                                          IBindStatusCallback** previous, DWORD reserved) {
    return kRegisterBindStatusCallback ? kRegisterBindStatusCallback(context, callback, previous, reserved) : kMissing;
}

inline HRESULT urlOpenBlockingStream(IUnknown* caller, LPCWSTR url, IStream** stream, DWORD reserved,
                                     IBindStatusCallback* callback) {
    return kURLOpenBlockingStreamW ? kURLOpenBlockingStreamW(caller, url, stream, reserved, callback) : kMissing;
}

}  // namespace vyn::player::urlmon
