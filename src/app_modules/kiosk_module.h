// vyn.Application.Kiosk: lets the movie of a kiosk application switch off the keys, key
// combinations and desktop elements with which a user could leave it, and on again, through the
// locking library that the runtime carries (BIN 140, lock/lock_exports.h).
//
// The application holds the library for the life of the process (LockingLibrary); the module
// writes it into the workspace and loads it when it is registered, and refuses registration when
// that fails, so that a kiosk application without its lock never starts.
#pragma once

#include <windows.h>

#include <string>

#include "lock/lock_exports.h"
#include "sdk/runtime_module.h"
#include "util/win32_owners.h"

namespace vyn::util {
class Workspace;
}

namespace vyn::modules {

// The loaded locking library with the addresses of its 26 exports.
class LockingLibrary {
public:
#define VYN_LOCK_FUNCTION_TYPE(name, result, parameters) using name##Function = result(WINAPI*) parameters;
    VYN_LOCK_EXPORTS(VYN_LOCK_FUNCTION_TYPE)
#undef VYN_LOCK_FUNCTION_TYPE

    LockingLibrary() = default;
    // Releases the library (release()).
    ~LockingLibrary() { release(); }
    LockingLibrary(const LockingLibrary&) = delete;
    LockingLibrary& operator=(const LockingLibrary&) = delete;

    // Loads the library from its full path (what it imports is looked for in its folder and the
    // system's only, never in the application's folder, the current folder or PATH) and looks the
    // exports up in their order. False when it cannot be loaded or at the first export it lacks;
    // a library that was loaded stays loaded then, and is released by release().
    bool load(const std::wstring& path);
    // Gives everything back before the library goes: wlRestoreAll (for a complete library), so
    // that no key stays blocked and nothing stays hidden, because a library cannot do that from
    // its unload notification. Then frees the library and forgets every address. Harmless when
    // nothing is loaded.
    void release();

    HMODULE module() const { return module_.get(); }
    // True when all 26 exports were found.
    bool complete() const { return complete_; }

#define VYN_LOCK_FUNCTION_FIELD(name, result, parameters) name##Function name = nullptr;
    VYN_LOCK_EXPORTS(VYN_LOCK_FUNCTION_FIELD)
#undef VYN_LOCK_FUNCTION_FIELD

private:
    util::OwnedLibrary module_;
    bool complete_ = false;
};

class KioskModule : public RuntimeModule {
public:
    // The library bytes are the resource BIN 140 of resourceModule (the executable); they are
    // written into the workspace.
    KioskModule(LockingLibrary& library, util::Workspace& workspace, HMODULE resourceModule);

    // Writes and loads the library (once: a loaded library is kept); false refuses the module.
    // Then the 24 methods.
    bool registerMethods() override;
    void pulse() override {}

private:
    bool loadLibrary();

    LockingLibrary& library_;
    util::Workspace& workspace_;
    HMODULE resourceModule_;
};

}  // namespace vyn::modules
