// vyn.Application: the movie's control over the application and its windows (leaving, the title,
// minimising, restoring, stacking and full screen, new forms, form names), the command line, the
// environment, the project's variables, the executable's path, speech and plain-text printing.
#pragma once

#include <windows.h>

#include <string>

#include "app_modules/application_services.h"
#include "sdk/runtime_module.h"

namespace vyn::modules {

class ApplicationModule : public RuntimeModule {
public:
    explicit ApplicationModule(ApplicationServices& services);

    bool registerMethods() override;
    void pulse() override {}

    // The value a modal form's movie leaves with exitWithModalResult. A form shown with showModal
    // clears it before it is shown and reads it once it has been hidden.
    void clearModalResult() { modalResult_.clear(); }
    const std::wstring& modalResult() const { return modalResult_; }
    void setModalResult(const std::wstring& result) { modalResult_ = result; }

    // Whether switchFullScreen has put the main form into full-screen mode.
    bool fullScreen() const { return fullScreen_; }

private:
    void switchFullScreen(bool on);

    ApplicationServices& services_;
    std::wstring modalResult_;
    bool fullScreen_ = false;
    // The main form's window style from before full screen, put back when it ends.
    LONG savedWindowStyle_ = 0;
};

// The command-line argument at that index, split with the Windows rules; the empty text for
// index 0 (the executable itself) and for an index past the last argument.
std::wstring commandLineArgument(const std::wstring& commandLine, int index);

// The value of an environment variable, quoted; the empty text, without quotes, when the
// variable is not set or is set to the empty text (the system tells the two apart by neither).
std::wstring environmentValue(const std::wstring& name);

// A voice of the system's speech interface: an SpVoice object's ISpVoice, any server context.
HRESULT createSpeechVoice(void** voice);

// Speaks the text with a voice of the system's speech interface and waits until it has been
// spoken; nothing when no voice can be made.
void speak(const std::wstring& text);

}  // namespace vyn::modules
