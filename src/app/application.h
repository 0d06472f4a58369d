// The application object: the start-up sequence that turns a packaged executable into running
// forms, the message loop, the services the runtime modules call, and the orderly shutdown.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/display_mode_service.h"
#include "app/splash_screen.h"
#include "app/startup_trace.h"
#include "app/tray_icon.h"
#include "forms/form.h"
#include "forms/menus.h"
#include "app_modules/application_module.h"
#include "app_modules/application_services.h"
#include "app_modules/kiosk_module.h"
#include "app_modules/timer_module.h"
#include "payload/settings.h"
#include "player/player_kit.h"
#include "sdk/runtime_module.h"
#include "util/win32_owners.h"
#include "util/worker_thread.h"
#include "util/workspace.h"

namespace vyn {
class ModuleRegistry;
}
namespace vyn::bridge {
class CommandExecutor;
class PlatformServices;
}  // namespace vyn::bridge

namespace vyn::app {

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

class Application : public modules::ApplicationServices, private forms::FormHost {
public:
    // Initialises COM for the thread. The registry is the one the forms and modules use.
    explicit Application(ModuleRegistry& registry);
    // Runs shutdown and uninitialises COM.
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The start-up sequence; false at the first failed step.
    bool start(HINSTANCE instance);
    // The same from the payload on, with settings that were read already (for tests and tools
    // that hold a record in memory).
    bool startWithSettings(HINSTANCE instance, payload::ProjectSettings settings);
    StartFailure startFailure() const { return startFailure_; }
    // Runs once the player control is loaded, before any form exists (in-process tests attach
    // their observers to the kit there).
    void setPlayerControlLoadedHook(std::function<void(player::Kit*)> hook) { playerControlLoaded_ = std::move(hook); }

    // The message loop after a successful start, then shutdown; returns the exit code. It ends as
    // soon as the main form is closed or its window is gone, whatever message did it (one sent by
    // another thread, a timer's, a key the player took), or on WM_QUIT.
    int run();

    // Removes the tray icon, destroys the forms, frees the locking library,
    // removes the workspace. Safe to run more than once.
    void shutdown();

    // One form per form definition, in stream order.
    bool createStartupForms(const payload::ProjectSettings& settings);

    // ----- Services for the runtime modules -------------------------------------------------
    bool createForm(const std::wstring& formName, const std::wstring& movieFile, int x, int y, int width, int height,
                    const std::wstring& styleName) override;
    void exit() override;
    void exitWithCode(int32_t code) override;
    const std::wstring& title() const override { return title_; }
    void setTitle(const std::wstring& text) override;
    void bringToFront() override;
    void sendToBack() override;
    int32_t applicationModeNow() const override;
    std::wstring executablePath() const override { return modulePath(); }
    std::wstring executableFileName() const override { return moduleFileName(); }
    // Minimising a form by its id: the form itself, or for id 0 the main form; AppMinimize is
    // raised on the main form in every case.
    void minimize(int32_t formId) override;
    void restoreAll() override;
    bool minimizeToTray() const override { return minimizeToTray_; }
    void setMinimizeToTray(bool enabled) override { minimizeToTray_ = enabled; }
    forms::Form* mainForm() const override { return mainForm_; }
    FormInterface* findForm(int32_t id) const override;
    std::vector<std::wstring> formNames() const override;
    int showMessage(const std::wstring& text, const std::wstring& caption, uint16_t kind) override;
    HINSTANCE instanceHandle() const override { return instance_; }
    const payload::ProjectSettings& settings() const override { return settings_; }

    // The full path of the running executable (a buffer of 1024 characters), and its file name
    // after the last backslash (a buffer of 260 characters); empty when the system's answer does
    // not fit.
    static std::wstring modulePath();
    static std::wstring moduleFileName();

    // State that the modules, later parts of start-up and the tests read.
    const std::wstring& workspacePath() const { return workspace_.path(); }
    util::Workspace& workspace() { return workspace_; }
    const std::vector<std::unique_ptr<forms::Form>>& forms() const { return forms_; }
    HWND hiddenOwnerWindow() const { return hiddenOwnerWindow_.get(); }
    forms::ApplicationMenus& menus() { return menus_; }
    const TrayIcon& tray() const { return tray_; }
    // Puts a recorder in front of the shell's tray (tests); null puts the shell back.
    void setTrayShell(TrayShell shell, void* context) { tray_.setShell(shell, context); }
    bool screensaverMode() const { return screensaverMode_; }
    bool kioskMode() const { return kioskMode_; }
    int32_t exitCode() const { return exitCode_; }
    DisplayModeService& displayModes() { return displayModes_; }
    // The locking library of kiosk mode, loaded when the Kiosk module is registered.
    HMODULE kioskLibrary() const { return lockingLibrary_.module(); }
    player::Kit* kit() const { return kit_.get(); }
    const SplashScreen& splash() const { return splash_; }

    // The built-in modules that work with windows, once start-up has registered them (else null).
    modules::ApplicationModule* applicationModule() const { return applicationModule_.get(); }
    modules::TimerModule* timerModule() const { return timerModule_.get(); }
    // The tray icon's menu, at a screen point.
    void showTrayMenu(int screenX, int screenY);

private:
    // The steps of start-up, in their order; each that can fail says so by its result.
    bool runStartupSteps();
    bool readPayload();
    void takeModesFromSettings();
    bool loadPlayerControl();
    bool passwordAccepted();
    bool writeExtensionImages();
    void loadExtensionsAndStartCommandThread();
    void createMenus();
    bool registerBuiltInModules();
    void addTrayIconAtStart();
    bool initialiseDisplayModes();
    void finishStartup();
    bool fail(StartFailure reason);
    // Notes the end of a start-up step in the trace and passes its result on.
    bool stepDone(const wchar_t* step, bool result = true);

    forms::FormServices formServices();
    // minimize; true when the forms went into the tray (or the tray refused the icon).
    bool minimizeForms(int32_t formId);
    // The project's splash, in a start-up step of its own, before the main form's window exists.
    void showSplash();
    // Whether this call of the main form's movie completes its handshake, after which the movie
    // can hear of the splash's closing.
    bool completesMainHandshake(const forms::Form& form, const std::wstring& request) const;
    // Stops and destroys every timer of the Timer module.
    void stopTimers();
    // Takes a form out of the list and the registry and destroys it.
    void discardForm(forms::Form* form);

    // ----- What the forms ask of the application (FormHost) ------------------------------------
    std::wstring flashCall(forms::Form& form, const std::wstring& request) override;
    void mainWindowDestroyed() override;
    void mainFormClosed() override;
    // True once the main form has been closed or its window destroyed.
    bool mainFormGone() const;
    void formClosed(forms::Form& form) override;
    void closeMainForm() override;
    void clearModalResult() override;
    std::wstring modalResult() override;
    std::vector<HWND> formWindows() override;
    bool minimizeRequested(int formId) override { return minimizeForms(formId); }
    void trayMessage(forms::Form& form, WPARAM wParam, LPARAM lParam) override;
    std::wstring balloonCallback() override { return tray_.balloonCallback(); }
    void showContextMenu(int screenX, int screenY) override;
    void menuItemChosen(forms::Form& form, int itemId) override;
    void menuBarOpening(forms::Form& form, HMENU menu) override;
    void formPainted(forms::Form& form) override;
    forms::ApplicationMenus* applicationMenus() override { return &menus_; }
    void showTrayIcon() override;
    void hideTrayIcon() override { tray_.remove(); }
    void setTrayIconFile(const std::wstring& path) override { tray_.setIconFile(path); }
    void setTrayTip(const std::wstring& text) override { tray_.setTip(text); }
    void showTrayBalloon(const std::wstring& title, const std::wstring& text, const std::wstring& iconKind,
                         int timeoutMs, const std::wstring& callbackName) override {
        tray_.showBalloon(title, text, iconKind, timeoutMs, callbackName);
    }
    void taskbarCreated() override { tray_.shellRestarted(); }
    bool contextMenuShows() override;

    using KitOwner = std::unique_ptr<player::Kit, decltype(&player::unloadKit)>;

    ModuleRegistry& registry_;
    StartupTrace trace_;  // first: it notes when the application object was made
    bool comInitialised_ = false;
    HINSTANCE instance_ = nullptr;
    std::wstring currentDirectory_;
    // The folder of the companion payload file when start-up read the payload from one, else empty.
    std::wstring companionFolder_;
    payload::ProjectSettings settings_;
    std::wstring title_;
    util::Workspace workspace_;
    // Removes the workspaces that killed or crashed runs left behind, beside the running
    // application.
    util::WorkerThread workspaceSweep_;
    std::vector<std::unique_ptr<forms::Form>> forms_;
    int32_t formCounter_ = 0;
    forms::Form* mainForm_ = nullptr;
    util::OwnedWindow hiddenOwnerWindow_;
    forms::ApplicationMenus menus_;
    TrayIcon tray_;
    bool screensaverMode_ = false;
    bool kioskMode_ = false;
    int32_t exitCode_ = 0;
    modules::LockingLibrary lockingLibrary_;
    DisplayModeService displayModes_;
    KitOwner kit_{nullptr, &player::unloadKit};
    std::unique_ptr<bridge::PlatformServices> platform_;
    std::unique_ptr<bridge::CommandExecutor> executor_;
    // Built-in modules live as long as the application; the registry only refers to them.
    std::unique_ptr<modules::ApplicationModule> applicationModule_;
    std::unique_ptr<modules::KioskModule> kioskModule_;
    std::unique_ptr<RuntimeModule> libraryModule_;
    std::unique_ptr<RuntimeModule> screensaverModule_;
    std::unique_ptr<modules::TimerModule> timerModule_;
    SplashScreen splash_;
    // The main form's movie plays inside the bridge movie (older than version 9).
    bool mainMovieThroughBridge_ = false;
    StartFailure startFailure_ = StartFailure::None;
    bool minimizeToTray_ = false;
    bool paintedMainForm_ = false;
    std::function<void(player::Kit*)> playerControlLoaded_;
    // Set when the application starts to end: movies' commands are refused from then on.
    bool shuttingDown_ = false;
};

}  // namespace vyn::app
