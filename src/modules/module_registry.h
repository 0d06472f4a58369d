// The registry of runtime modules and forms, one per process (the application's).
//
// The registry holds the module table and the form table without owning their entries: built-in
// modules live until process exit, extension modules belong to their libraries, forms to the
// application. It owns the loaded extension libraries and the command thread.
//
// Who may call what, from which thread:
// - The module table, the extension libraries, the command thread and shutdownModules: the
//   user-interface thread only. The command thread reads the start-up-finished flag and, once it
//   is set, the module table (pulseModules); the table is complete before the flag is set and is
//   emptied only after the command thread has stopped, so it needs no lock.
// - The form table: any thread. Forms are added and removed on the user-interface thread while
//   other threads (the multimedia timer's ticks) look forms up, so every form-table operation
//   takes the registry's guard for as long as it reads or changes the table, and never longer.
//   The guard is never held across a call into a form or a message sent to a window: a form that
//   a thread other than the user-interface thread finds may be closed the moment the guard is
//   released, so such a thread copies what it needs (formIds, the pointer as a key) and acts on
//   the user-interface thread, for example through a message sent to a window, where the form is
//   looked up again before it is used.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sdk/form_interface.h"
#include "sdk/runtime_module.h"
#include "payload/settings.h"

namespace vyn {

// A loaded extension library as the registry keeps it. Destroying it releases the library; the
// module instances belong to the library and are never destroyed by the runtime.
class ExtensionLibraryHolder {
public:
    virtual ~ExtensionLibraryHolder() = default;
    // The library's module instances in index order.
    virtual const std::vector<RuntimeModule*>& instances() const = 0;
};

// The worker thread that pulses the modules, as the registry keeps it.
class CommandThreadControl {
public:
    virtual ~CommandThreadControl() = default;
    // Ends the thread; harmless when it does not run. False when the thread is still running (in a
    // module's pulse) after a bounded wait: it was left to end on its own, never killed.
    virtual bool stop() = 0;
};

class ModuleRegistry {
public:
    ModuleRegistry() = default;
    ~ModuleRegistry();
    ModuleRegistry(const ModuleRegistry&) = delete;
    ModuleRegistry& operator=(const ModuleRegistry&) = delete;

    // Enters name -> module unless the name is registered already: the first registration wins.
    // A null module is not entered.
    void registerModule(const std::wstring& name, RuntimeModule* module);
    RuntimeModule* findModule(const std::wstring& name) const;
    // Takes every entry that refers to the module out of the table, so that nothing points into
    // a library that is about to be released.
    void removeModule(const RuntimeModule* module);
    const std::map<std::wstring, RuntimeModule*>& modules() const { return modules_; }

    // Calls pulse on every module in name order; called by the command thread. `keepGoing`, when
    // given, is asked before each module: false ends the pass (the thread is being stopped).
    void pulseModules(const std::function<bool()>& keepGoing = {});

    // Enters id -> form unless the id is present. A null form is not entered.
    void addForm(int32_t id, FormInterface* form);
    // True when there was an entry.
    bool removeForm(int32_t id);
    FormInterface* findForm(int32_t id) const;
    bool hasForm(int32_t id) const { return findForm(id) != nullptr; }
    // The form with the lowest id whose name equals the text exactly. User-interface thread only:
    // it reads the forms' names, which that thread writes.
    FormInterface* findFormByName(const std::wstring& name) const;
    // A copy of the table, in id order.
    std::map<int32_t, FormInterface*> forms() const;
    std::vector<int32_t> formIds() const;

    // Appends a loaded library; the registry owns it from now on. A null library is ignored.
    void addExtensionLibrary(std::unique_ptr<ExtensionLibraryHolder> library);
    // Lets go of a library that is not (or no longer) wanted: its modules leave the table, then it
    // is released, unless a command thread may be pulsing right now (one runs with pulses enabled,
    // is being stopped, or was left running by a stop), when it stays loaded for the process's
    // life instead (a pass may already hold one of its modules).
    void releaseExtensionLibrary(std::unique_ptr<ExtensionLibraryHolder> library);
    size_t extensionLibraryCount() const { return libraries_.size(); }

    // Keeps the running command thread; a thread kept before is stopped first.
    void setCommandThread(std::unique_ptr<CommandThreadControl> thread);
    bool hasCommandThread() const { return commandThread_ != nullptr; }
    // Stops and forgets the command thread; harmless when there is none. False while a command
    // thread may still be in a pulse: this stop or an earlier one (by any caller, also a stop
    // still waiting further out on the stack) found it still running, so whatever it may be
    // running in must stay. A thread left running is never asked again; the answer stays false
    // for the registry's life.
    bool stopCommandThread();
    // True when a command thread may be inside a module's pulse right now, or later without
    // warning: one runs with pulses enabled, a stop of one is under way, or one was left running.
    bool threadMayBeInAPulse() const;

    // The end of a successful start-up: keeps the application's display-mode service (opaque to
    // the registry) and enables the pulses.
    void setStartupFinished(void* displayModeService);
    bool startupFinished() const { return startupFinished_.load(std::memory_order_acquire); }
    void* displayModeService() const { return displayModeService_; }

    // Stops the command thread, then library by library in load order takes its modules out of
    // the table, clears their methods and releases the library; then empties the library list,
    // the module table and the form table. While a command thread may still be in a pulse (see
    // stopCommandThread: whoever stopped it, now or before), the libraries are neither cleared nor
    // released but stay loaded for the process's life (the thread may still be in their code);
    // their modules leave the table all the same. Running it again finds nothing to do.
    void shutdownModules();

private:
    std::vector<std::unique_ptr<ExtensionLibraryHolder>> libraries_;
    std::map<std::wstring, RuntimeModule*> modules_;
    mutable std::mutex formsGuard_;
    std::map<int32_t, FormInterface*> forms_;  // guarded by formsGuard_
    std::unique_ptr<CommandThreadControl> commandThread_;
    int stopsUnderWay_ = 0;           // stops still waiting for their thread (a stop handles messages)
    bool threadLeftRunning_ = false;  // a stop gave up waiting: that thread may come back any time
    std::atomic<bool> startupFinished_{false};
    void* displayModeService_ = nullptr;
};

// The built-in module objects that start-up hands to the registration step. A module that has not
// been built into this runtime is left null and skipped.
struct BuiltInModules {
    RuntimeModule* application = nullptr;
    RuntimeModule* kiosk = nullptr;
    RuntimeModule* library = nullptr;
    RuntimeModule* screensaver = nullptr;
    RuntimeModule* timer = nullptr;
};

// Registers the built-in modules in their fixed order: Application; Kiosk in kiosk mode only;
// Library; Screensaver in screensaver mode only; Timer. Each gets registerMethods first; the first
// that refuses stops the registration at once, leaves the modules after it unregistered and makes
// the result false (start-up then fails).
bool registerBuiltInModules(ModuleRegistry& registry, int32_t applicationMode, const BuiltInModules& modules);

}  // namespace vyn
