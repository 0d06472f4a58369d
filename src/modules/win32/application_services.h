// What the runtime modules that work with windows (Application, Timer, Kiosk, the extension
// loader) ask of the application: its services, handed to each module when start-up registers it.
// The application object implements it; tests give their own.
//
// Every call is made on the user-interface thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "payload/settings.h"

namespace vyn {
class FormInterface;
}

namespace vyn::modules {

class ApplicationServices {
public:
    virtual ~ApplicationServices() = default;

    // Closes the main form (hidden, or faded out), which ends the message loop; nothing without
    // a main form.
    virtual void exit() = 0;
    // Sets the exit code, then sends the close message to the main form's window.
    virtual void exitWithCode(int32_t code) = 0;
    // The application's title; setting it also sets the main form's caption.
    virtual const std::wstring& title() const = 0;
    virtual void setTitle(const std::wstring& text) = 0;
    // The main form's window becomes topmost without moving, sizing or activating, or stops being
    // topmost.
    virtual void bringToFront() = 0;
    virtual void sendToBack() = 0;
    // 1 in screensaver mode, else 2 in kiosk mode, else 0.
    virtual int32_t applicationModeNow() const = 0;
    // The running executable: its full path, and its file name alone.
    virtual std::wstring executablePath() const = 0;
    virtual std::wstring executableFileName() const = 0;

    // A form made at the movie's request; nothing of it remains when this fails.
    virtual bool createForm(const std::wstring& formName, const std::wstring& movieFile, int x, int y, int width,
                            int height, const std::wstring& styleName) = 0;
    // Minimises the form with that id (id 0: the main form); the application's minimise event
    // follows.
    virtual void minimize(int32_t formId) = 0;

    // The form with id 0, or null.
    virtual FormInterface* mainForm() const = 0;
    virtual HINSTANCE instanceHandle() const = 0;
    virtual const payload::ProjectSettings& settings() const = 0;
};

}  // namespace vyn::modules
