// What the script bridge needs of the platform. The Windows runtime implements it over the shell
// utilities; tests and tools give fakes or fixed values.
#pragma once

#include <cstdint>
#include <string>

#include "util/message_kind.h"

namespace vyn::bridge {

// The message box of a command that names no module or method.
inline constexpr uint16_t kMessageRuntimeError = util::kButtonsOk | util::kIconWarning;  // 0x108

inline const std::wstring kRuntimeErrorCaption = L"RUNTIME ERROR";

class PlatformServices {
public:
    virtual ~PlatformServices() = default;

    // Shows a message box and waits for the answer; returns the answer's result code.
    virtual int showMessage(const std::wstring& text, const std::wstring& caption, uint16_t kind) = 0;
    // Writes a text to the debugger output.
    virtual void debugOutput(const std::wstring& text) = 0;
    // The full path of the running executable, file name included.
    virtual std::wstring modulePath() = 0;
    // The primary screen's size in pixels.
    virtual int screenWidth() = 0;
    virtual int screenHeight() = 0;
    // The file-system path of a shell special folder (by CSIDL) without a trailing backslash, or
    // the empty text when the folder does not exist.
    virtual std::wstring specialFolderPath(int csidl) = 0;
    // The system's temporary directory as the system gives it (ending with a backslash).
    virtual std::wstring tempDirectory() = 0;
    // The value of a variable of the process's environment; empty when it is not set.
    virtual std::wstring environmentVariable(const std::wstring& name) = 0;
};

// A platform that has nothing: no message box is shown (the answer is OK), nothing is written, and
// every path and size is empty. Tools, benchmarks and tests start from it.
class NullPlatformServices : public PlatformServices {
public:
    int showMessage(const std::wstring&, const std::wstring&, uint16_t) override { return util::kResultOk; }
    void debugOutput(const std::wstring&) override {}
    std::wstring modulePath() override { return {}; }
    int screenWidth() override { return 0; }
    int screenHeight() override { return 0; }
    std::wstring specialFolderPath(int) override { return {}; }
    std::wstring tempDirectory() override { return {}; }
    std::wstring environmentVariable(const std::wstring&) override { return {}; }
};

}  // namespace vyn::bridge
