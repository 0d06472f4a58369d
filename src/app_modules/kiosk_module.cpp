#include "app_modules/kiosk_module.h"

#include <direct.h>

#include <cstdio>
#include <type_traits>
#include <utility>
#include <vector>

#include "modules/builtin_modules.h"
#include "modules/simple_method.h"
#include "resources/resource_ids.h"
#include "util/system_library.h"
#include "util/workspace.h"

namespace vyn::modules {

// ----- The library -----------------------------------------------------------------------------

bool LockingLibrary::load(const std::wstring& path) {
    release();
    // By full path; what the library imports is looked for in its own folder (the private
    // workspace) and the system folder only, never in the application's folder, the current
    // folder or PATH.
    module_.reset(util::loadLibraryFromItsFolder(path));
    if (!module_) return false;
    const HMODULE module = module_.get();
    auto find = [module](auto& address, const char* name) {
        address = reinterpret_cast<std::remove_reference_t<decltype(address)>>(
            reinterpret_cast<void*>(GetProcAddress(module, name)));
        return address != nullptr;
    };
#define VYN_LOCK_FIND(name, result, parameters) \
    if (!find(name, #name)) return false;
    VYN_LOCK_EXPORTS(VYN_LOCK_FIND)
#undef VYN_LOCK_FIND
    complete_ = true;
    return true;
}

void LockingLibrary::release() {
    // A library that was refused was never asked to lock anything, and is not called now either.
    if (complete_ && wlRestoreAll) wlRestoreAll();
#define VYN_LOCK_FORGET(name, result, parameters) name = nullptr;
    VYN_LOCK_EXPORTS(VYN_LOCK_FORGET)
#undef VYN_LOCK_FORGET
    complete_ = false;
    module_.reset();
}

// ----- The module ------------------------------------------------------------------------------

namespace {

using Arguments = SimpleMethod::Arguments;

constexpr const api::Module& kKioskList = api::module(L"vyn.Application.Kiosk");

// The values the login-screen calls pass.
constexpr UINT kInstallLoginScreen = 25;
constexpr UINT kUninstallLoginScreen = 26;

struct KeyMethod {
    const wchar_t* name;
    UINT key;
    UINT modifiers;
    BOOL disable;
    bool callingWindow;       // the calling form's window as the first argument, else 0
    bool needsLoginScreen;    // only while a replacement login screen is installed
};

constexpr UINT kAlt = VYN_LOCK_MODIFIER_ALT;
constexpr UINT kCtrl = VYN_LOCK_MODIFIER_CTRL;
constexpr UINT kWin = VYN_LOCK_MODIFIER_WIN;

constexpr KeyMethod kKeyMethods[] = {
    {L"disableAltEsc", VK_ESCAPE, kAlt, TRUE, true, false},
    {L"disableAltF4", VK_F4, kAlt, TRUE, false, false},
    {L"disableAltTab", VK_TAB, kAlt, TRUE, false, false},
    {L"disableAppKey", VK_APPS, 0, TRUE, false, false},
    {L"disableCtrlAltDel", VK_DELETE, kCtrl | kAlt, TRUE, false, true},
    {L"disableCtrlEsc", VK_ESCAPE, kCtrl, TRUE, false, false},
    {L"disableRMouseButton", VK_RBUTTON, 0, TRUE, false, false},
    {L"disableWinKey", VYN_LOCK_KEY_MODIFIERS_THEMSELVES, kWin, TRUE, false, false},
    {L"enableAltEsc", VK_ESCAPE, kAlt, FALSE, false, false},
    {L"enableAltF4", VK_F4, kAlt, FALSE, false, false},
    {L"enableAltTab", VK_TAB, kAlt, FALSE, false, false},
    {L"enableAppKey", VK_APPS, 0, FALSE, false, false},
    {L"enableCtrlAltDel", VK_DELETE, kCtrl | kAlt, FALSE, false, true},
    {L"enableCtrlEsc", VK_ESCAPE, kCtrl, FALSE, false, false},
    {L"enableRMouseButton", VK_RBUTTON, 0, FALSE, false, false},
    {L"enableWinKey", VYN_LOCK_KEY_MODIFIERS_THEMSELVES, kWin, FALSE, false, false},
};

struct ItemMethod {
    const wchar_t* name;
    UINT item;
    BOOL disable;
};

constexpr ItemMethod kItemMethods[] = {
    {L"disableWindowsDesktop", VYN_LOCK_ITEM_DESKTOP, TRUE},
    {L"disableWindowsStartButton", VYN_LOCK_ITEM_START_BUTTON, TRUE},
    {L"disableWindowsTaskbar", VYN_LOCK_ITEM_TASKBAR, TRUE},
    {L"enableWindowsDesktop", VYN_LOCK_ITEM_DESKTOP, FALSE},
    {L"enableWindowsStartButton", VYN_LOCK_ITEM_START_BUTTON, FALSE},
    {L"enableWindowsTaskbar", VYN_LOCK_ITEM_TASKBAR, FALSE},
};

bool loginScreenInstalled(const LockingLibrary& library) {
    return library.wlIsGinaInstalled && library.wlIsGinaInstalled() != 0;
}

// The process's current directory at any length (the C library's answer stops at MAX_PATH
// characters); empty when it cannot be had.
std::wstring currentDirectory() {
    std::wstring directory(GetCurrentDirectoryW(0, nullptr), L'\0');
    if (directory.empty()) return directory;
    const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(directory.size()), &directory[0]);
    directory.resize(length < directory.size() ? length : 0);
    return directory;
}

// The library is found in the current directory while it installs a login screen; whatever the
// library does, the application's current directory is the one it had before.
void installLoginScreen(LockingLibrary& library, const std::wstring& libraryFolder) {
    const std::wstring before = currentDirectory();
    // A directory that cannot be named cannot be made current again: then it is not left at all.
    const bool moved = !before.empty() && _wchdir(libraryFolder.c_str()) == 0;
    if (library.wlIsGinaInstalled && library.wlIsGinaInstalled() == 0 && library.wlInstallGina)
        library.wlInstallGina(kInstallLoginScreen);
    if (moved) _wchdir(before.c_str());
}

}  // namespace

KioskModule::KioskModule(LockingLibrary& library, util::Workspace& workspace, HMODULE resourceModule)
    : RuntimeModule(kBuiltInAuthor, L"1.0.0", kKioskList.name),
      library_(library),
      workspace_(workspace),
      resourceModule_(resourceModule) {}

bool KioskModule::loadLibrary() {
    if (library_.complete()) return true;
    HRSRC found =
        FindResourceW(resourceModule_, MAKEINTRESOURCEW(VYN_BINARY_LOCKING_LIBRARY), VYN_RESOURCE_TYPE_BINARY_W);
    HGLOBAL loaded = found ? LoadResource(resourceModule_, found) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    const DWORD size = found ? SizeofResource(resourceModule_, found) : 0;
    if (!bytes || size == 0) return false;
    // Without a workspace the path would name the root of the current drive.
    if (workspace_.path().empty()) return false;
    const std::wstring path = workspace_.path() + L"\\" VYN_LOCK_FILE_NAME;
    std::FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file) return false;
    const size_t written = std::fwrite(bytes, 1, size, file);
    const bool closed = std::fclose(file) == 0;
    workspace_.addFile(path);
    if (written != size || !closed) return false;
    return library_.load(path);
}

bool KioskModule::registerMethods() {
    if (!loadLibrary()) return false;
    LockingLibrary& library = library_;
    const util::Workspace& workspace = workspace_;
    std::vector<MethodBody> bodies;
    for (const KeyMethod& m : kKeyMethods) {
        bodies.push_back({m.name, acting([&library, m](FormInterface& form, const Arguments&) {
                              if (!library.wlDisableKey) return;
                              if (m.needsLoginScreen && !loginScreenInstalled(library)) return;
                              library.wlDisableKey(m.callingWindow ? form.getWindow() : nullptr, m.key, m.modifiers,
                                                   m.disable);
                          })});
    }
    for (const ItemMethod& m : kItemMethods) {
        bodies.push_back({m.name, acting([&library, m](FormInterface&, const Arguments&) {
                              if (library.wlDisableItem) library.wlDisableItem(m.item, m.disable);
                          })});
    }
    bodies.push_back({L"installLoginScreen", acting([&library, &workspace](FormInterface&, const Arguments&) {
                          installLoginScreen(library, workspace.path());
                      })});
    bodies.push_back({L"uninstallLoginScreen", acting([&library](FormInterface&, const Arguments&) {
                          if (loginScreenInstalled(library) && library.wlUninstallGina)
                              library.wlUninstallGina(kUninstallLoginScreen);
                      })});
    return addListedMethods(*this, kKioskList, std::move(bodies));
}

}  // namespace vyn::modules
