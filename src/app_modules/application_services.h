// What the runtime modules that work with windows (Application, Timer, Kiosk, the extension
// loader) ask of the application: its services, handed to each module when start-up registers it.
// The application object implements it; tests give their own.
//
// Every call is made on the user-interface thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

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
    // Minimises the form with that id (id 0: the main form), or hides the main form in the tray
    // when minimising to the tray is on; the application's minimise event follows.
    virtual void minimize(int32_t formId) = 0;
    // Restores every open form in list order; the application's restore event follows.
    virtual void restoreAll() = 0;
    // Whether minimising hides the main form in the tray.
    virtual bool minimizeToTray() const = 0;
    virtual void setMinimizeToTray(bool enabled) = 0;

    // The form with id 0, or null.
    virtual FormInterface* mainForm() const = 0;
    // The open form with that id, or null: a form closed or never made has none.
    virtual FormInterface* findForm(int32_t id) const = 0;
    // The names of the open forms in ascending id order.
    virtual std::vector<std::wstring> formNames() const = 0;

    // Shows a message box owned by the desktop window and waits for the answer; the kind and the
    // result are the codes of util/message_kind.h.
    virtual int showMessage(const std::wstring& text, const std::wstring& caption, uint16_t kind) = 0;

    virtual HINSTANCE instanceHandle() const = 0;
    virtual const payload::ProjectSettings& settings() const = 0;
};

}  // namespace vyn::modules
