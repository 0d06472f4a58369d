// The application object: the start-up sequence that turns a packaged executable into running
// forms, the message loop, the services the runtime modules call, and the orderly shutdown.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/display_mode_service.h"
#include "forms/form.h"
#include "sdk/runtime_module.h"
#include "payload/settings.h"
#include "util/workspace.h"

namespace vyn {
class ModuleRegistry;
}
namespace vyn::bridge {
class CommandExecutor;
}

namespace vyn::app {

class Win32PlatformServices;

// Why start-up ended early; the process then exits with -1 whatever the reason.
enum class StartFailure {
    None,
    NoPayload,
    PlayerControl,
    Password,
    Workspace,
    PluginExtraction,
    Modules,
    Forms,
    DisplayModes,
};

class Application : private forms::FormHost {
public:
    // The application of this process, made on first use and destroyed at process exit.
    static Application& instance();

    // Initialises COM for the thread. The registry is the one the forms and modules use.
    explicit Application(ModuleRegistry& registry);
    // Runs shutdown and uninitialises COM.
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The start-up sequence; false at the first failed step.
    bool start(HINSTANCE instance);
    // The same from step 3 on, with settings that were read already (for tests and tools that
    // hold a record in memory).
    bool startWithSettings(HINSTANCE instance, payload::ProjectSettings settings);
    StartFailure startFailure() const { return startFailure_; }

    // The message loop after a successful start, then shutdown; returns the exit code.
    int run();

    // Removes the tray icon, releases the voice, destroys the forms, frees the locking library,
    // removes the workspace. Safe to run more than once.
    void shutdown();

    // One form per form definition, in stream order.
    bool createStartupForms(const payload::ProjectSettings& settings);
    // A form that the movie asks for at run time; nothing of it remains when this fails.
    bool createForm(const std::wstring& formName, const std::wstring& movieFile, int x, int y, int width, int height,
                    const std::wstring& styleName);

    // Services for the runtime modules.
    void exit();
    void exitWithCode(int32_t code);
    void setTitle(const std::wstring& text);
    void bringToFront();
    void sendToBack();
    int32_t applicationModeNow() const;
    static std::wstring modulePath();
    static std::wstring moduleFileName();

    // State that the modules and later parts of start-up read.
    HINSTANCE instanceHandle() const { return instance_; }
    const payload::ProjectSettings& settings() const { return settings_; }
    const std::wstring& title() const { return title_; }
    const std::wstring& workspacePath() const { return workspace_.path(); }
    util::Workspace& workspace() { return workspace_; }
    forms::Form* mainForm() const { return mainForm_; }
    const std::vector<std::unique_ptr<forms::Form>>& forms() const { return forms_; }
    HWND hiddenOwnerWindow() const { return hiddenOwnerWindow_; }
    HMENU mainMenu() const { return mainMenu_; }
    HMENU secondMenu() const { return secondMenu_; }
    bool screensaverMode() const { return screensaverMode_; }
    bool kioskMode() const { return kioskMode_; }
    int32_t exitCode() const { return exitCode_; }
    IUnknown* voice() const { return voice_; }
    DisplayModeService& displayModes() { return displayModes_; }
    HMODULE kioskLibrary() const { return kioskLibrary_; }
    player::Kit* kit() const { return kit_; }
    void setKioskLibrary(HMODULE library) { kioskLibrary_ = library; }

    // The result that a modal form's movie leaves (showModal answers it); the Application
    // module sets it.
    void setModalResult(const std::wstring& result) { modalResult_ = result; }
    // Minimising a form by its id: the form itself, or for id 0 the main form; AppMinimize is
    // raised on the main form in every case.
    void minimize(int32_t formId);
    // The movie function that a click on a balloon tip calls.
    void setBalloonCallback(const std::wstring& name) { balloonCallback_ = name; }

private:
    bool fail(StartFailure reason);
    bool startWithSettings();
    forms::FormServices formServices();

    // What the forms ask of the application.
    void clearModalResult() override { modalResult_.clear(); }
    std::wstring modalResult() override { return modalResult_; }
    std::vector<HWND> formWindows() override;
    void minimizeRequested(int formId) override { minimize(formId); }
    void trayMessage(forms::Form& form, WPARAM wParam, LPARAM lParam) override;
    std::wstring balloonCallback() override { return balloonCallback_; }
    void showContextMenu(int screenX, int screenY) override;
    void menuItemChosen(forms::Form& form, int itemId) override;
    void menuBarOpening(forms::Form& form, HMENU menu) override;
    // Takes a form out of the list and the registry and destroys it.
    void discardForm(forms::Form* form);

    ModuleRegistry& registry_;
    bool comInitialised_ = false;
    HINSTANCE instance_ = nullptr;
    std::wstring currentDirectory_;
    payload::ProjectSettings settings_;
    std::wstring title_;
    util::Workspace workspace_;
    std::vector<std::unique_ptr<forms::Form>> forms_;
    int32_t formCounter_ = 0;
    forms::Form* mainForm_ = nullptr;
    HWND hiddenOwnerWindow_ = nullptr;
    HMENU mainMenu_ = nullptr;
    HMENU secondMenu_ = nullptr;
    bool screensaverMode_ = false;
    bool kioskMode_ = false;
    int32_t exitCode_ = 0;
    IUnknown* voice_ = nullptr;
    HMODULE kioskLibrary_ = nullptr;
    DisplayModeService displayModes_;
    player::Kit* kit_ = nullptr;
    std::unique_ptr<Win32PlatformServices> platform_;
    std::unique_ptr<bridge::CommandExecutor> executor_;
    // Built-in modules live as long as the application; the registry only refers to them.
    std::unique_ptr<RuntimeModule> libraryModule_;
    std::unique_ptr<RuntimeModule> screensaverModule_;
    StartFailure startFailure_ = StartFailure::None;
    std::wstring modalResult_;
    std::wstring balloonCallback_;
};

}  // namespace vyn::app
