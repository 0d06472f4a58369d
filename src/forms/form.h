// A form: one top-level window of the runtime that hosts one player window and plays one movie in
// it. The form with id 0 is the main form; closing it ends the application.
//
// Form is the front that implements the form interface. Its parts hold the state: the window
// (FormWindow), the player and the calls into the movie (FormPlayer), the keyboard and mouse
// switches (FormInput) and the fades (FadeAnimation). Everything runs on the user-interface
// thread: the fades step on a timer of the form window.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <functional>
#include <string>

#include "forms/fade_animation.h"
#include "forms/form_events.h"
#include "forms/form_host.h"
#include "forms/form_input.h"
#include "forms/form_player.h"
#include "forms/form_window.h"
#include "payload/settings.h"
#include "sdk/form_interface.h"

namespace vyn::player {
struct Kit;
}

namespace vyn::forms {

// What a form needs of the application that creates it.
struct FormServices {
    player::Kit* kit = nullptr;
    // The hidden owner window of the main form (none when the application shows in the taskbar).
    HWND applicationOwnerWindow = nullptr;
    int32_t applicationMode = payload::kApplicationModeNormal;
    // Runs just before the main form's window is shown (the splash screen); may be empty.
    std::function<void()> beforeMainWindow;
    // The module whose resources hold the bridge movie; null: the executable.
    HMODULE resourceModule = nullptr;
    // The application's per-application services; never null.
    FormHost* host = &NullFormHost::instance();
};

class Form : public FormInterface {
public:
    // Registers the form's resource handler with the kit. Creates no window.
    Form(int32_t id, HWND ownerWindow, HINSTANCE instance, FormServices services);
    // Takes the player away (its input window's procedure put back), then the form window.
    ~Form() override;
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    // Start-up variables handed to the player as FlashVars after it is created and before the
    // movie is loaded; empty: nothing is sent. Set before bootstrap (project forms only).
    void setFlashVars(const std::wstring& vars) { flashVars_ = vars; }

    // Creates the windows, configures the player and loads the movie.
    bool bootstrap(HINSTANCE instance, const payload::FormDefinition& definition, const std::wstring& workspaceDirectory);

    // Escape and the close message: the main form closes; a child form is only hidden.
    void dismiss();

    // Applies an opacity: to the kit for a transparent form, else to the (then layered) window.
    bool applyAlpha(int value);

    // The main form has been closed: the application ends.
    bool mainFormIsClosed() const { return mainFormClosed_; }
    bool isReady() const { return ready_; }
    bool isMainForm() const { return id_ == 0; }
    uint32_t getStyleFlags() const { return window_.styleFlags(); }
    HWND playerWindow() const { return player_.window(); }
    HBITMAP shapeBitmap() const { return window_.shapeBitmap(); }
    int currentAlpha() const { return fade_.currentAlpha(); }
    bool fadeInEnabled() const { return fade_.fadeInEnabled(); }
    bool fadeOutEnabled() const { return fade_.fadeOutEnabled(); }

    // The parts, for the window procedures.
    FormWindow& window() { return window_; }
    FormPlayer& player() { return player_; }
    FormInput& input() { return input_; }
    FadeAnimation& fade() { return fade_; }
    FormHost& host() { return *services_.host; }
    const FormServices& services() const { return services_; }

    // ----- Events into the movie: the handler call, then the event record ---------------------
    void raiseFormChangeFocus(bool gained);
    void raiseAppChangeFocus(bool active);
    void raiseAppExit();
    void raiseFormClose();
    void raiseFormMaximize();
    // FormMinimize and FormRestore of the main form are followed by AppMinimize and AppRestore.
    void raiseFormMinimize();
    void raiseFormRestore();
    void raiseAppMinimize();
    void raiseAppRestore();
    void raiseFormResize();
    void raiseFormReposition();
    void raiseEdgeHit(Edge edge);
    // Reads the dropped paths, raises DragDrop and releases the drop.
    void filesDropped(HDROP drop);

    // The form window's last message: the windows are gone.
    void formWindowDestroyed();

    // ----- The form interface ------------------------------------------------------------------
#define VYN_FORM_OPERATION(slot, result, name, parameters, arguments) result name parameters override;
#include "sdk/form_operations.h"

private:
    void deliverEvent(const EventCalls& calls);
    bool createStandardWindow(HINSTANCE instance, int x, int y, int width, int height,
                              const payload::FormDefinition& definition, HWND owner, bool fullScreen);
    bool createTransparentWindow(HINSTANCE instance, int x, int y, int width, int height, HWND owner);
    void finishFadeOut();
    // The main form is closed: its flag is set and the host hears of it.
    void markMainFormClosed();

    const int32_t id_;
    HINSTANCE instance_;
    const HWND ownerWindow_;
    FormServices services_;
    std::wstring title_;
    std::wstring flashVars_;
    bool ready_ = false;
    bool mainFormClosed_ = false;
    // Declared in this order so that the player goes before the window that holds it.
    FormWindow window_;
    FormPlayer player_;
    FormInput input_;
    FadeAnimation fade_;
};

}  // namespace vyn::forms
