#include "app/application.h"

#include "modules/builtin_modules.h"

#include "app/password_dialog.h"
#include "app/payload_search.h"
#include "app/platform_services_win32.h"
#include "bridge/command_executor.h"
#include "bridge/win32/command_thread.h"
#include "modules/builtin_modules.h"
#include "modules/module_registry.h"
#include "player/player_kit.h"
#include "util/shell.h"

namespace vyn::app {

namespace {

constexpr int kPlayerControlId = 135;

// The speech voice: CLSID {96749377-3391-11D2-9EE3-00C04F797396}, ISpVoice
// {6C44DF74-72B9-4992-A1EC-EF996E0422D4}.
const GUID kClsidSpVoice = {0x96749377, 0x3391, 0x11D2, {0x9E, 0xE3, 0x00, 0xC0, 0x4F, 0x79, 0x73, 0x96}};
const GUID kIidSpVoice = {0x6C44DF74, 0x72B9, 0x4992, {0xA1, 0xEC, 0xEF, 0x99, 0x6E, 0x04, 0x22, 0xD4}};

HMENU newMenuBar() {
    HMENU bar = CreateMenu();
    if (bar) AppendMenuW(bar, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), L"");
    return bar;
}

player::Kit* loadPlayerControl(HINSTANCE instance) {
    HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(kPlayerControlId), L"BIN");
    if (!found) return nullptr;
    HGLOBAL loaded = LoadResource(instance, found);
    const void* image = loaded ? LockResource(loaded) : nullptr;
    const DWORD size = SizeofResource(instance, found);
    if (!image || size == 0) return nullptr;
    return player::loadKit(image, size);
}

}  // namespace

Application& Application::instance() {
    static Application application(ModuleRegistry::instance());
    return application;
}

Application::Application(ModuleRegistry& registry) : registry_(registry) {
    comInitialised_ = SUCCEEDED(CoInitialize(nullptr));
}

Application::~Application() {
    shutdown();
    if (comInitialised_) CoUninitialize();
}

bool Application::fail(StartFailure reason) {
    startFailure_ = reason;
    return false;
}

forms::FormServices Application::formServices() {
    forms::FormServices services;
    services.kit = kit_;
    services.applicationOwnerWindow = hiddenOwnerWindow_;
    services.applicationMode = settings_.applicationMode;
    services.registry = &registry_;
    // The splash screen is shown here once it exists; until then the main window comes at once.
    services.beforeMainWindow = nullptr;
    services.resourceModule = instance_;
    services.host = this;
    return services;
}

std::vector<HWND> Application::formWindows() {
    std::vector<HWND> windows;
    for (const auto& form : forms_) windows.push_back(form->getWindow());
    return windows;
}

void Application::minimize(int32_t formId) {
    // Hiding the main form in the tray comes with the tray icon; until then every form is
    // minimised in place.
    // The main form's own minimise already follows its FormMinimize with AppMinimize; raising it
    // once more here would hand the movie the same event twice.
    bool mainFormRaised = false;
    if (formId != 0) {
        if (FormInterface* form = registry_.findForm(formId)) form->minimize();
    } else {
        for (const auto& form : forms_) {
            if (form->getId() != 0) continue;
            form->minimize();
            mainFormRaised = true;
        }
    }
    if (mainForm_ && !mainFormRaised) mainForm_->raiseAppMinimize();
}

// The tray icon, its menu and the context menu are not part of the runtime yet; their messages
// and requests arrive here and are dropped until they are.
void Application::trayMessage(forms::Form&, WPARAM, LPARAM) {}
void Application::showContextMenu(int, int) {}
void Application::menuItemChosen(forms::Form&, int) {}
void Application::menuBarOpening(forms::Form&, HMENU) {}

bool Application::start(HINSTANCE instance) {
    // 1. The instance and the directory that the fallbacks below use.
    instance_ = instance;
    currentDirectory_ = util::currentDirectory();

    // 2. The payload: behind our own image, else the companion file.
    if (!findPayload(modulePath(), currentDirectory_, settings_)) return fail(StartFailure::NoPayload);
    return startWithSettings();
}

bool Application::startWithSettings(HINSTANCE instance, payload::ProjectSettings settings) {
    instance_ = instance;
    currentDirectory_ = util::currentDirectory();
    settings_ = std::move(settings);
    return startWithSettings();
}

bool Application::startWithSettings() {
    // 3.
    screensaverMode_ = settings_.applicationMode == 1;
    kioskMode_ = settings_.applicationMode == 2;

    // 4. (Registered already when an earlier start in this process got this far.)
    forms::registerFormWindowClass(instance_);

    // 5. The player control carried as BIN 135.
    kit_ = loadPlayerControl(instance_);
    if (!kit_) return fail(StartFailure::PlayerControl);

    // 6. One attempt at the password.
    if (settings_.passwordRequired &&
        !checkPassword(instance_, payload::toWide(settings_.applicationTitle), payload::toWide(settings_.password)))
        return fail(StartFailure::Password);

    // 7.
    if (!workspace_.create()) return fail(StartFailure::Workspace);

    // 8. Extension plug-ins are written into the workspace here once the plug-in loader exists;
    //    a project without plug-ins has nothing to write.

    // 9. Load the plug-ins of the workspace and start the command thread; on failure the same
    //    with the current directory, whose result does not matter. The plug-in part is empty
    //    until the loader exists, so this starts the command thread.
    if (!bridge::startCommandThread(registry_)) bridge::startCommandThread(registry_);

    // 10.
    mainMenu_ = newMenuBar();
    secondMenu_ = newMenuBar();

    // 11.
    title_ = payload::toWide(settings_.applicationTitle);
    screensaverMode_ = settings_.applicationMode == 1;
    kioskMode_ = settings_.applicationMode == 2;

    // 12. The built-in modules: Application, Kiosk and Timer join as they are built.
    platform_ = std::make_unique<Win32PlatformServices>();
    executor_ = std::make_unique<bridge::CommandExecutor>(registry_, *platform_);
    forms::setFlashCallHandler([this](const std::wstring& request) { return executor_->handleRequest(request); });
    forms::setMainWindowDestroyedHandler([this] {
        registry_.stopCommandThread();
        registry_.shutdownModules();
    });
    libraryModule_ = std::make_unique<LibraryModule>(settings_.embeddedFiles);
    screensaverModule_ = std::make_unique<ScreensaverModule>();
    BuiltInModules builtIn;
    builtIn.library = libraryModule_.get();
    builtIn.screensaver = screensaverModule_.get();
    if (!registerBuiltInModules(registry_, settings_.applicationMode, builtIn)) return fail(StartFailure::Modules);

    // 13, 14.
    if (!createStartupForms(settings_)) return fail(StartFailure::Forms);

    // 15. The tray icon is added here (trayIconAtStart) once the tray exists.

    // 16. The voice; without one the application still runs.
    if (FAILED(CoCreateInstance(kClsidSpVoice, nullptr, CLSCTX_ALL, kIidSpVoice, reinterpret_cast<void**>(&voice_))))
        voice_ = nullptr;

    // 17.
    if (!displayModes_.initialise(mainForm_ ? mainForm_->getWindow() : nullptr))
        return fail(StartFailure::DisplayModes);

    // 18.
    registry_.setStartupFinished(&displayModes_);
    return true;
}

bool Application::createStartupForms(const payload::ProjectSettings& settings) {
    if (!settings.showInTaskbar && !hiddenOwnerWindow_) {
        hiddenOwnerWindow_ = CreateWindowExW(WS_EX_TOOLWINDOW, forms::kFormWindowClass, L"", 0, CW_USEDEFAULT,
                                             CW_USEDEFAULT, 64, 64, nullptr, nullptr, instance_, nullptr);
    }
    const std::wstring flashVars = payload::toWide(settings.startupVariables());
    for (const payload::FormDefinition& definition : settings.forms) {
        const HWND parent = mainForm_ ? mainForm_->getWindow() : hiddenOwnerWindow_;
        const int32_t id = formCounter_++;
        forms_.push_back(std::make_unique<forms::Form>(id, parent, instance_, formServices()));
        forms::Form* form = forms_.back().get();
        registry_.addForm(id, form);
        if (id == 0) mainForm_ = form;
        if (!flashVars.empty()) form->setFlashVars(flashVars);
        if (!form->bootstrap(instance_, definition, workspace_.path())) return false;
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
    definition.positionUnit = 0;
    definition.x = x;
    definition.y = y;
    definition.sizeUnit = 0;
    definition.width = width;
    definition.height = height;
    definition.formKind = 0;
    definition.borderStyle = 0;
    if (styleName == L"standard") definition.borderStyle = 0;
    else if (styleName == L"sizeablestandard") definition.borderStyle = 1;
    else if (styleName == L"tool") definition.borderStyle = 2;
    else if (styleName == L"sizeabletool") definition.borderStyle = 3;
    else if (styleName == L"dialog") definition.borderStyle = 4;
    else if (styleName == L"noborder") definition.borderStyle = 5;
    else if (styleName == L"transparent") definition.formKind = 3;
    definition.popupStyle = false;
    definition.maximizeBox = definition.minimizeBox = definition.systemMenu = true;
    definition.windowState = 0;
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

int Application::run() {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
        if (mainForm_ && mainForm_->mainFormIsClosed()) {
            if (mainForm_->getWindow()) ShowWindow(mainForm_->getWindow(), SW_HIDE);
            break;
        }
    }
    shutdown();
    displayModes_.release();
    return exitCode_;
}

void Application::shutdown() {
    // The tray icon is removed here, and once more after the forms, once the tray exists.

    if (voice_) {
        voice_->Release();
        voice_ = nullptr;
    }

    // In list order: the main form first; its window takes the modules down as it goes.
    while (!forms_.empty()) {
        registry_.removeForm(forms_.front()->getId());
        forms_.erase(forms_.begin());
    }
    mainForm_ = nullptr;

    if (kioskLibrary_) {
        FreeLibrary(kioskLibrary_);
        kioskLibrary_ = nullptr;
    }
    if (hiddenOwnerWindow_) {
        DestroyWindow(hiddenOwnerWindow_);
        hiddenOwnerWindow_ = nullptr;
    }
    if (mainMenu_) DestroyMenu(mainMenu_);
    if (secondMenu_) DestroyMenu(secondMenu_);
    mainMenu_ = secondMenu_ = nullptr;
    if (kit_) {
        player::unloadKit(kit_);
        kit_ = nullptr;
    }
    registry_.stopCommandThread();
    if (executor_) {
        // The forms are gone; nothing may reach this application through them any more.
        forms::setFlashCallHandler(nullptr);
        forms::setMainWindowDestroyedHandler(nullptr);
    }

    workspace_.clean();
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
    if (mainForm_)
        SetWindowPos(mainForm_->getWindow(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
}

void Application::sendToBack() {
    if (mainForm_)
        SetWindowPos(mainForm_->getWindow(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
}

int32_t Application::applicationModeNow() const {
    if (screensaverMode_) return 1;
    if (kioskMode_) return 2;
    return 0;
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
