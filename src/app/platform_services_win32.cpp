/*
 * Answers the script bridge's platform requests by forwarding them to the shell utilities, the
 * application and Win32; the environment lookup alone has logic of its own, a buffer that grows
 * until the value fits.
 */
#include "app/platform_services_win32.h"

#include <windows.h>

#include "app/application.h"
#include "util/shell.h"

namespace vyn::app {

int Win32PlatformServices::showMessage(const std::wstring& text, const std::wstring& caption, uint16_t kind) {
    return util::showMessage(text, caption, kind, nullptr);
}

void Win32PlatformServices::debugOutput(const std::wstring& text) { OutputDebugStringW(text.c_str()); }
std::wstring Win32PlatformServices::modulePath() { return Application::modulePath(); }
int Win32PlatformServices::screenWidth() { return GetSystemMetrics(SM_CXSCREEN); }
int Win32PlatformServices::screenHeight() { return GetSystemMetrics(SM_CYSCREEN); }
std::wstring Win32PlatformServices::specialFolderPath(int csidl) { return util::specialFolderPath(csidl); }
std::wstring Win32PlatformServices::tempDirectory() { return util::tempDirectory(); }

std::wstring Win32PlatformServices::environmentVariable(const std::wstring& name) {
    std::wstring value(256, L'\0');
    for (;;) {
        // A value of 300 characters first gives 301, the buffer grows to that, and the second call
        // gives 300, which ends the loop.
        const DWORD length = GetEnvironmentVariableW(name.c_str(), value.data(), static_cast<DWORD>(value.size()));
        // A missing variable and an empty one both end here.
        if (length == 0) return {};
        if (length < value.size()) return value.substr(0, length);
        value.resize(length);  // the size it needs, its terminating zero included
    }
}

}  // namespace vyn::app
