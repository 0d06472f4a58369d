#include "app/application.h"

#include "app/password_dialog.h"
#include "app/payload_search.h"
#include "app/platform_services_win32.h"
#include "app_modules/extension_system.h"
#include "bridge/bridge_trace.h"
#include "bridge/command_executor.h"
#include "bridge/protocol.h"
#include "bridge/win32/command_thread.h"
#include "forms/movie_rules.h"
#include "modules/builtin_modules.h"
#include "modules/extension_loader.h"
#include "modules/module_registry.h"
#include "resources/resource_ids.h"
#include "util/shell.h"

namespace vyn::app {

namespace {

constexpr UINT kTopmostFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE;

}  // namespace

Application::Application(ModuleRegistry& registry) : registry_(registry) {
    // The tray and context items are numbered by the main form's counter, as its own items are.
    menus_.setIdSource([this]() -> forms::MenuItemIds* { return mainForm_ ? &mainForm_->menus().itemIds() : nullptr; });
    trace_.mark(L"application object");
    comInitialised_ = SUCCEEDED(CoInitialize(nullptr));
    trace_.mark(L"COM");
}

Application::~Application() {
    shutdown();
    if (comInitialised_) CoUninitialize();
}

bool Application::fail(StartFailure reason) {
    startFailure_ = reason;
    trace_.finish(L"start-up failed");
    return false;
}

bool Application::stepDone(const wchar_t* step, bool result) {
    trace_.mark(step);
    return result;
}

// ----- Start-up --------------------------------------------------------------------------------

bool Application::start(HINSTANCE instance) {
    instance_ = instance;
    currentDirectory_ = util::currentDirectory();
    if (!stepDone(L"payload", readPayload())) return fail(StartFailure::NoPayload);
    return runStartupSteps();
}

bool Application::startWithSettings(HINSTANCE instance, payload::ProjectSettings settings) {
    instance_ = instance;
    currentDirectory_ = util::currentDirectory();
    settings_ = std::move(settings);
    return runStartupSteps();
}

bool Application::runStartupSteps() {
    // Nothing would ever end an application without a main form: such a payload is refused.
    if (settings_.forms.empty()) return fail(StartFailure::Forms);
    takeModesFromSettings();
    // Registered already when an earlier start in this process got this far.
    stepDone(L"window class", forms::registerFormWindowClass(instance_));
    if (!stepDone(L"player control", loadPlayerControl())) return fail(StartFailure::PlayerControl);
    if (!stepDone(L"password", passwordAccepted())) return fail(StartFailure::Password);
    if (!stepDone(L"workspace", workspace_.create())) return fail(StartFailure::Workspace);
    if (!stepDone(L"extension images", writeExtensionImages())) return fail(StartFailure::PluginExtraction);
    loadExtensionsAndStartCommandThread();
    createMenus();
    title_ = payload::toWide(settings_.applicationTitle);
    takeModesFromSettings();
    stepDone(L"command thread and menus");
    if (!stepDone(L"modules", registerBuiltInModules())) return fail(StartFailure::Modules);
    if (!createStartupForms(settings_)) return fail(StartFailure::Forms);
    addTrayIconAtStart();
    stepDone(L"tray");
    if (!stepDone(L"display modes", initialiseDisplayModes())) return fail(StartFailure::DisplayModes);
    finishStartup();
    stepDone(L"start-up finished");
    return true;
}

// The payload behind our own image, else the companion file in the current directory.
bool Application::readPayload() {
    PayloadSource source = PayloadSource::Executable;
    if (!findPayload(modulePath(), currentDirectory_, settings_, &source)) return false;
    if (source == PayloadSource::CompanionFile) companionFolder_ = currentDirectory_;
    return true;
}

void Application::takeModesFromSettings() {
    screensaverMode_ = settings_.applicationMode == payload::kApplicationModeScreensaver;
    kioskMode_ = settings_.applicationMode == payload::kApplicationModeKiosk;
}

// The player control carried among the executable's resources.
bool Application::loadPlayerControl() {
    HRSRC found = FindResourceW(instance_, MAKEINTRESOURCEW(VYN_BINARY_PLAYER_CONTROL), VYN_RESOURCE_TYPE_BINARY_W);
    if (!found) return false;
    HGLOBAL loaded = LoadResource(instance_, found);
    const void* image = loaded ? LockResource(loaded) : nullptr;
    const DWORD size = SizeofResource(instance_, found);
    if (!image || size == 0) return false;
    kit_.reset(player::loadKit(image, size));
    if (kit_ && playerControlLoaded_) playerControlLoaded_(kit_.get());
    return kit_ != nullptr;
}

// One attempt at the password, when the project has one.
bool Application::passwordAccepted() {
    if (!settings_.passwordRequired) return true;
    return checkPassword(instance_, payload::toWide(settings_.applicationTitle), payload::toWide(settings_.password));
}

// The extension libraries the package carries, as 0.vyd, 1.vyd, ... in the workspace.
bool Application::writeExtensionImages() {
    std::vector<std::wstring> written;
    const bool complete = vyn::writeExtensionImages(settings_.pluginImages, workspace_.path(), written);
    for (const std::wstring& path : written) workspace_.addFile(path);
    return complete;
}

// Loads the libraries written into the workspace. Only a runtime started from a companion payload
// file (a project under development) falls back to the libraries in that file's folder: a
// packaged executable never loads a library that merely lies beside it or in its current
// directory, folders where anyone may have put one. The command thread runs only when a library
// is loaded, since the built-in modules have nothing to do in a pulse; one that cannot be created
// leaves the modules without pulses, which does not stop the application.
void Application::loadExtensionsAndStartCommandThread() {
    modules::Win32ExtensionSystem system;
    if (!loadExtensionDirectory(registry_, system, workspace_.path()) && !companionFolder_.empty())
        loadExtensionDirectory(registry_, system, companionFolder_);
    // The built-in modules come later and have nothing to pulse: the thread runs only for modules
    // already in the table, those of extension libraries and of in-process code that stands in
    // for one.
    if (!registry_.modules().empty() && !bridge::startCommandThread(registry_))
        system.debugOutput(L"vyn: the command thread cannot be started: no module is pulsed\n");
}

void Application::createMenus() { menus_.create(); }

// The built-in modules in their fixed order; Kiosk and Screensaver are registered only in their
// modes.
bool Application::registerBuiltInModules() {
    platform_ = std::make_unique<Win32PlatformServices>();
    executor_ = std::make_unique<bridge::CommandExecutor>(registry_, *platform_);
    // A trace that cannot be written leaves the application running without one.
    bridge::startBridgeTrace(*platform_, settings_.secureVariables);
    applicationModule_ = std::make_unique<modules::ApplicationModule>(*this);
    kioskModule_ = std::make_unique<modules::KioskModule>(lockingLibrary_, workspace_, instance_);
    libraryModule_ = std::make_unique<LibraryModule>(settings_.embeddedFiles);
    screensaverModule_ = std::make_unique<ScreensaverModule>();
    timerModule_ = std::make_unique<modules::TimerModule>(*this);
    BuiltInModules builtIn;
    builtIn.application = applicationModule_.get();
    builtIn.kiosk = kioskModule_.get();
    builtIn.library = libraryModule_.get();
    builtIn.screensaver = screensaverModule_.get();
    builtIn.timer = timerModule_.get();
    return vyn::registerBuiltInModules(registry_, settings_.applicationMode, builtIn);
}

// The icon only: no form is shown or hidden for it.
void Application::addTrayIconAtStart() {
    if (settings_.trayIconAtStart) showTrayIcon();
}

// The DirectDraw object itself is made when a module first asks for it (DisplayModeService).
bool Application::initialiseDisplayModes() {
    displayModes_.setWindow(mainForm_ ? mainForm_->getWindow() : nullptr);
    return true;
}

// The module table is complete: the command thread may pulse the modules from now on. The
// workspaces of runs that were killed or crashed are removed behind start-up, never in its way.
void Application::finishStartup() {
    registry_.setStartupFinished(&displayModes_);
    workspaceSweep_.start([temp = util::tempDirectory()](const util::WorkerThread::QuitSignal& quit) {
        util::removeAbandonedWorkspaces(temp, [&quit] { return !quit.waitForQuit(0); });
    });
}

// ----- Forms -----------------------------------------------------------------------------------

forms::FormServices Application::formServices() {
    forms::FormServices services;
    services.kit = kit_.get();
    services.applicationOwnerWindow = hiddenOwnerWindow_.get();
    services.applicationMode = settings_.applicationMode;
    services.beforeMainWindow = [this] { showSplash(); };
    services.resourceModule = instance_;
    services.host = this;
    return services;
}

void Application::showSplash() {
    splash_.show(instance_, settings_);
    stepDone(L"splash");
}

bool Application::createStartupForms(const payload::ProjectSettings& settings) {
    if (!settings.showInTaskbar && !hiddenOwnerWindow_) {
        hiddenOwnerWindow_.reset(CreateWindowExW(WS_EX_TOOLWINDOW, forms::kFormWindowClass, L"", 0, CW_USEDEFAULT,
                                                 CW_USEDEFAULT, 64, 64, nullptr, nullptr, instance_, nullptr));
    }
    const std::wstring flashVars = payload::toWide(settings.startupVariables());
    for (const payload::FormDefinition& definition : settings.forms) {
        const HWND parent = mainForm_ ? mainForm_->getWindow() : hiddenOwnerWindow_.get();
        const int32_t id = formCounter_++;
        forms_.push_back(std::make_unique<forms::Form>(id, parent, instance_, formServices()));
        forms::Form* form = forms_.back().get();
        registry_.addForm(id, form);
        if (id == 0) {
            mainForm_ = form;
            mainMovieThroughBridge_ = forms::playedThroughBridge(definition.movieVersion());
        }
        if (!flashVars.empty()) form->setFlashVars(flashVars);
        if (!form->bootstrap(instance_, definition, workspace_.path())) return false;
        if (trace_.active()) trace_.mark((L"form " + form->name).c_str());
    }
    return true;
}

void Application::discardForm(forms::Form* form) {
    registry_.removeForm(form->getId());
    for (auto it = forms_.begin(); it != forms_.end(); ++it) {
        if (it->get() == form) {
            forms_.erase(it);
            break;
        }
    }
}

bool Application::createForm(const std::wstring& formName, const std::wstring& movieFile, int x, int y, int width,
                             int height, const std::wstring& styleName) {
    if (registry_.findFormByName(formName)) return false;

    const int32_t id = formCounter_++;
    auto form =
        std::make_unique<forms::Form>(id, mainForm_ ? mainForm_->getWindow() : nullptr, instance_, formServices());

    payload::FormDefinition definition;
    definition.name = payload::fromWide(formName);
    definition.centered = false;
    definition.positionUnit = payload::kUnitPixels;
    definition.x = x;
    definition.y = y;
    definition.sizeUnit = payload::kUnitPixels;
    definition.width = width;
    definition.height = height;
    definition.formKind = payload::kFormKindOrdinary;
    definition.borderStyle = 0;
    if (styleName == L"standard") definition.borderStyle = 0;
    else if (styleName == L"sizeablestandard") definition.borderStyle = 1;
    else if (styleName == L"tool") definition.borderStyle = 2;
    else if (styleName == L"sizeabletool") definition.borderStyle = 3;
    else if (styleName == L"dialog") definition.borderStyle = 4;
    else if (styleName == L"noborder") definition.borderStyle = 5;
    else if (styleName == L"transparent") definition.formKind = payload::kFormKindTransparent;
    definition.popupStyle = false;
    definition.maximizeBox = definition.minimizeBox = definition.systemMenu = true;
    definition.windowState = payload::kWindowStateNormal;
    definition.scaleToWindow = true;
    definition.keepAspectRatio = false;
    definition.visibleAtStart = true;
    definition.alwaysOnTop = false;
    definition.opacity = 255;
    definition.fadeIn = definition.fadeOut = 0;
    definition.escapeKeyEnabled = false;
    definition.altF4Closes = true;

    // The movie first: a file that cannot be read leaves no window and no entry anywhere.
    if (!definition.loadMovieFile(payload::fromWide(movieFile))) return false;

    forms::Form* created = form.get();
    forms_.push_back(std::move(form));
    registry_.addForm(id, created);
    if (!created->bootstrap(instance_, definition, workspace_.path())) {
        discardForm(created);
        return false;
    }
    return true;
}

// ----- The message loop and shutdown -----------------------------------------------------------

bool Application::mainFormGone() const {
    return mainForm_ && (mainForm_->mainFormIsClosed() || !mainForm_->getWindow());
}

int Application::run() {
    MSG message;
    // Checked before every wait: the main form may have been closed by a message handled inside
    // GetMessageW (one sent by another thread) or by one the loop never dispatched (a key the
    // player took). Such a close posts a message as well, so that a wait under way ends.
    while (!mainFormGone() && GetMessageW(&message, nullptr, 0, 0) > 0) {
        // The first message the loop gets: the application is up.
        if (!trace_.finished()) trace_.finish(L"message loop");
        // Keys go first to the active player control, as any ActiveX container offers them: a key
        // the control takes as an accelerator is neither translated nor dispatched.
        if (player::preTranslateMessage(kit_.get(), &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (mainForm_ && mainForm_->getWindow()) ShowWindow(mainForm_->getWindow(), SW_HIDE);
    shutdown();
    displayModes_.release();
    return exitCode_;
}

void Application::shutdown() {
    trace_.finish(L"ended before its message loop");
    // From here on no command of a movie runs: a form that goes moves the focus to another,
    // whose movie's handler may call in while the forms are being destroyed.
    shuttingDown_ = true;
    // No timer may tick into a form that is going away.
    stopTimers();

    // While its window is there to name it.
    tray_.remove();

    // In list order: the main form first; its window takes the modules down as it goes. The
    // forms leave the list and the table before any of them goes, so that nothing that runs
    // while one is destroyed finds a form half gone.
    std::vector<std::unique_ptr<forms::Form>> closing = std::move(forms_);
    forms_.clear();
    mainForm_ = nullptr;
    for (const auto& form : closing) registry_.removeForm(form->getId());
    for (auto& form : closing) form.reset();

    // Everything the movie locked is given back before the library goes.
    lockingLibrary_.release();
    // An icon a form's last messages put back goes too.
    tray_.remove();
    hiddenOwnerWindow_.reset();
    menus_.destroy();
    kit_.reset();
    registry_.stopCommandThread();
    workspaceSweep_.stop();
    workspace_.clean();
}

// ----- What the forms ask of the application ---------------------------------------------------

std::wstring Application::flashCall(forms::Form& form, const std::wstring& request) {
    if (shuttingDown_) {
        OutputDebugStringW(L"vyn: the application is ending; the movie's call is refused\n");
        return std::wstring();
    }
    std::wstring reply = executor_ ? executor_->handleRequest(request) : std::wstring();
    // The splash closed before any movie existed. The main form's movie hears of it once it has
    // made itself known, after the call that did so has been answered.
    if (&form == mainForm_ && splash_.closedEventPending() && completesMainHandshake(form, request)) {
        splash_.deliverClosedEventSoon(instance_, [this] {
            if (mainForm_) mainForm_->raiseSplashClosed();
        });
    }
    return reply;
}

// An older movie has made itself known once it has the form list (its bridge movie asks for it);
// a newer one once it has declared itself an ActionScript 3 movie, so that its handler call takes
// the event callback.
bool Application::completesMainHandshake(const forms::Form& form, const std::wstring& request) const {
    const bridge::ParsedRequest parsed = bridge::parseRequest(request);
    if (parsed.refused) return false;
    if (mainMovieThroughBridge_) return parsed.command == L"vyn.initforms";
    return parsed.command == L"vyn.flash9ready" && form.flash9Ready;
}

// Wakes the message loop, which then finds the main form closed.
void Application::mainFormClosed() { PostMessageW(nullptr, WM_NULL, 0, 0); }

void Application::mainWindowDestroyed() {
    shuttingDown_ = true;
    // The icon belongs to the window that is going.
    tray_.remove();
    mainFormClosed();
    stopTimers();
    registry_.stopCommandThread();
    registry_.shutdownModules();
}

void Application::formClosed(forms::Form& form) { registry_.removeForm(form.getId()); }

void Application::stopTimers() {
    if (timerModule_) timerModule_->destroyTimers();
}

// The modal result is the Application module's; without the module there is none.
void Application::clearModalResult() {
    if (applicationModule_) applicationModule_->clearModalResult();
}

std::wstring Application::modalResult() {
    return applicationModule_ ? applicationModule_->modalResult() : std::wstring();
}

void Application::closeMainForm() {
    if (mainForm_) mainForm_->close();
}

std::vector<HWND> Application::formWindows() {
    std::vector<HWND> windows;
    for (const auto& form : forms_) windows.push_back(form->getWindow());
    return windows;
}

void Application::minimize(int32_t formId) { minimizeForms(formId); }

bool Application::minimizeForms(int32_t formId) {
    // The main form's own minimise already follows its FormMinimize with AppMinimize; raising it
    // once more here would hand the movie the same event twice.
    bool mainFormRaised = false;
    const bool intoTray = minimizeToTray_ && mainForm_ && mainForm_->getWindow();
    if (intoTray) {
        // Whichever form asked: the application hides in the tray.
        HWND window = mainForm_->getWindow();
        if (tray_.placeForHiding(window, instance_)) {
            ShowWindow(window, SW_MINIMIZE);
            ShowWindow(window, SW_HIDE);
        } else {
            util::showMessage(L"Unable to Set Tray Icon", L"ERROR", util::kButtonsOk);
        }
    } else if (formId != 0) {
        if (FormInterface* form = registry_.findForm(formId)) form->minimize();
    } else if (mainForm_) {
        mainForm_->minimize();
        mainFormRaised = true;
    }
    if (mainForm_ && !mainFormRaised) mainForm_->raiseAppMinimize();
    return intoTray;
}

void Application::restoreAll() {
    // A closed child form keeps its hidden window in the list until shutdown; restoring would show
    // it again without its player, so only the open forms, those of the table, are restored. Each
    // restore runs the movie's handler, which may create or close forms: the pass goes over the
    // forms open when it began, each looked up again before its turn. The main form's restore
    // raises AppRestore itself.
    bool mainFormRaised = false;
    for (int32_t id : registry_.formIds()) {
        FormInterface* form = registry_.findForm(id);
        if (!form) continue;
        form->restore();
        if (mainForm_ && form == static_cast<FormInterface*>(mainForm_)) mainFormRaised = true;
    }
    if (mainForm_ && !mainFormRaised) mainForm_->raiseAppRestore();
}

FormInterface* Application::findForm(int32_t id) const { return registry_.findForm(id); }

std::vector<std::wstring> Application::formNames() const {
    std::vector<std::wstring> names;
    for (const auto& entry : registry_.forms()) names.push_back(entry.second->name);
    return names;
}

int Application::showMessage(const std::wstring& text, const std::wstring& caption, uint16_t kind) {
    return util::showMessage(text, caption, kind);
}

// ----- The tray icon and the menus ---------------------------------------------------------------

void Application::showTrayIcon() {
    if (mainForm_ && mainForm_->getWindow()) tray_.add(mainForm_->getWindow(), instance_, settings_, workspace_.path());
}

// The main form's window receives the icon's notifications.
void Application::trayMessage(forms::Form& form, WPARAM wParam, LPARAM lParam) {
    switch (TrayIcon::requestOf(wParam, lParam)) {
    case TrayIcon::Request::Restore:
        SendMessageW(form.getWindow(), WM_SYSCOMMAND, SC_RESTORE, 0);
        break;
    case TrayIcon::Request::OpenMenu: {
        POINT cursor = {};
        GetCursorPos(&cursor);
        showTrayMenu(cursor.x, cursor.y);
        break;
    }
    case TrayIcon::Request::Nothing:
        break;
    }
}

// A menu without an item to show is not opened: it would only take the foreground.
void Application::showTrayMenu(int screenX, int screenY) {
    if (mainForm_ && menus_.showsAnItem(forms::MenuKind::Tray))
        menus_.show(forms::MenuKind::Tray, mainForm_->getWindow(), screenX, screenY);
}

bool Application::contextMenuShows() {
    return mainForm_ && menus_.contextMenuEnabled() && menus_.showsAnItem(forms::MenuKind::Context);
}

void Application::showContextMenu(int screenX, int screenY) {
    if (contextMenuShows()) menus_.show(forms::MenuKind::Context, mainForm_->getWindow(), screenX, screenY);
}

void Application::menuItemChosen(forms::Form& form, int itemId) {
    // Copies: the movie may change the menus while it handles the event.
    if (const forms::MenuItem* item = form.menus().item(itemId)) form.raiseMenuEvent(forms::MenuItem(*item));
    // The tray and context menus are owned by the main form's window, so their commands arrive
    // there only; another form's own item with an equal id is not theirs.
    if (&form != mainForm_) return;
    if (const forms::MenuItem* item = menus_.item(forms::MenuKind::Tray, itemId))
        form.raiseMenuEvent(forms::MenuItem(*item));
    if (const forms::MenuItem* item = menus_.item(forms::MenuKind::Context, itemId))
        form.raiseMenuEvent(forms::MenuItem(*item));
}

void Application::menuBarOpening(forms::Form& form, HMENU) { form.rebuildMenuBar(); }

void Application::formPainted(forms::Form& form) {
    if (&form != mainForm_ || paintedMainForm_) return;
    paintedMainForm_ = true;
    trace_.mark(L"main form painted");
}

// ----- Services --------------------------------------------------------------------------------

void Application::exit() {
    if (mainForm_) mainForm_->close();
}

void Application::exitWithCode(int32_t code) {
    exitCode_ = code;
    if (mainForm_ && mainForm_->getWindow()) SendMessageW(mainForm_->getWindow(), WM_CLOSE, 0, 0);
}

void Application::setTitle(const std::wstring& text) {
    title_ = text;
    if (mainForm_ && mainForm_->getWindow()) SetWindowTextW(mainForm_->getWindow(), text.c_str());
}

void Application::bringToFront() {
    if (mainForm_) SetWindowPos(mainForm_->getWindow(), HWND_TOPMOST, 0, 0, 0, 0, kTopmostFlags);
}

void Application::sendToBack() {
    if (mainForm_) SetWindowPos(mainForm_->getWindow(), HWND_NOTOPMOST, 0, 0, 0, 0, kTopmostFlags);
}

int32_t Application::applicationModeNow() const {
    if (screensaverMode_) return payload::kApplicationModeScreensaver;
    if (kioskMode_) return payload::kApplicationModeKiosk;
    return payload::kApplicationModeNormal;
}

std::wstring Application::modulePath() {
    wchar_t buffer[1024];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, 1024);
    if (length == 0 || length >= 1024) return std::wstring();
    return std::wstring(buffer, length);
}

std::wstring Application::moduleFileName() {
    wchar_t buffer[260];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, 260);
    if (length == 0 || length >= 260) return std::wstring();
    const std::wstring path(buffer, length);
    const size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace vyn::app
