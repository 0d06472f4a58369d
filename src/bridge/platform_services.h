// What the script bridge needs of the platform. The Windows runtime implements it over the shell
// utilities; tests and tools give fakes or fixed values.
#pragma once

#include <cstdint>
#include <string>

namespace vyn::bridge {

// Message box kind codes: the low byte selects the icon, the high byte the buttons.
enum MessageKind : uint16_t {
    kMessageIconWarning = 0x08,
    kMessageButtonsOk = 0x100,
    kMessageRuntimeError = kMessageButtonsOk | kMessageIconWarning,  // 0x108
};

inline const std::wstring kRuntimeErrorCaption = L"RUNTIME ERROR";

class PlatformServices {
public:
    virtual ~PlatformServices() = default;

    // Shows a message box and waits for the answer; returns the answer's result code.
    virtual int showMessage(const std::wstring& text, const std::wstring& caption, uint16_t kind) = 0;
    // Writes a text to the debugger output.
    virtual void debugOutput(const std::wstring& text) = 0;
    // The full file name of the running executable.
    virtual std::wstring moduleFileName() = 0;
    // The primary screen's size in pixels.
    virtual int screenWidth() = 0;
    virtual int screenHeight() = 0;
    // The file-system path of a shell special folder (by CSIDL) without a trailing backslash, or
    // the empty text when the folder does not exist.
    virtual std::wstring specialFolderPath(int csidl) = 0;
    // The system's temporary directory as the system gives it (ending with a backslash).
    virtual std::wstring tempDirectory() = 0;
};

}  // namespace vyn::bridge
