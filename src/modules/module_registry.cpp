#include "modules/module_registry.h"

#include <utility>

namespace vyn {

namespace {

// Libraries that a command thread left running may still be in. They outlive every registry and
// are never released; process exit takes them down with the thread.
std::vector<std::unique_ptr<ExtensionLibraryHolder>>& librariesKeptForTheProcess() {
    static auto* kept = new std::vector<std::unique_ptr<ExtensionLibraryHolder>>();
    return *kept;
}

}  // namespace

ModuleRegistry::~ModuleRegistry() { shutdownModules(); }

void ModuleRegistry::registerModule(const std::wstring& name, RuntimeModule* module) {
    if (module == nullptr) return;
    modules_.emplace(name, module);
}

RuntimeModule* ModuleRegistry::findModule(const std::wstring& name) const {
    auto found = modules_.find(name);
    return found == modules_.end() ? nullptr : found->second;
}

void ModuleRegistry::removeModule(const RuntimeModule* module) {
    for (auto it = modules_.begin(); it != modules_.end();) {
        if (it->second == module) it = modules_.erase(it);
        else ++it;
    }
}

void ModuleRegistry::pulseModules(const std::function<bool()>& keepGoing) {
    // The table is copied first: once a pulse has returned, nothing of the registry is read
    // again, so a command thread that was left in a pulse by a stop may come back after the
    // registry has changed or gone.
    std::vector<RuntimeModule*> pulsed;
    pulsed.reserve(modules_.size());
    for (const auto& entry : modules_)
        if (entry.second != nullptr) pulsed.push_back(entry.second);
    for (RuntimeModule* module : pulsed) {
        if (keepGoing && !keepGoing()) return;
        module->pulse();
    }
}

void ModuleRegistry::addForm(int32_t id, FormInterface* form) {
    if (form == nullptr) return;
    std::lock_guard<std::mutex> hold(formsGuard_);
    forms_.emplace(id, form);
}

bool ModuleRegistry::removeForm(int32_t id) {
    std::lock_guard<std::mutex> hold(formsGuard_);
    return forms_.erase(id) != 0;
}

FormInterface* ModuleRegistry::findForm(int32_t id) const {
    std::lock_guard<std::mutex> hold(formsGuard_);
    auto found = forms_.find(id);
    return found == forms_.end() ? nullptr : found->second;
}

FormInterface* ModuleRegistry::findFormByName(const std::wstring& name) const {
    std::lock_guard<std::mutex> hold(formsGuard_);
    for (const auto& entry : forms_)
        if (entry.second->name == name) return entry.second;
    return nullptr;
}

std::map<int32_t, FormInterface*> ModuleRegistry::forms() const {
    std::lock_guard<std::mutex> hold(formsGuard_);
    return forms_;
}

std::vector<int32_t> ModuleRegistry::formIds() const {
    std::lock_guard<std::mutex> hold(formsGuard_);
    std::vector<int32_t> ids;
    ids.reserve(forms_.size());
    for (const auto& entry : forms_) ids.push_back(entry.first);
    return ids;
}

void ModuleRegistry::addExtensionLibrary(std::unique_ptr<ExtensionLibraryHolder> library) {
    if (library) libraries_.push_back(std::move(library));
}

void ModuleRegistry::releaseExtensionLibrary(std::unique_ptr<ExtensionLibraryHolder> library) {
    if (!library) return;
    for (RuntimeModule* module : library->instances()) removeModule(module);
    if (threadMayBeInAPulse()) librariesKeptForTheProcess().push_back(std::move(library));
}

void ModuleRegistry::setCommandThread(std::unique_ptr<CommandThreadControl> thread) {
    stopCommandThread();
    commandThread_ = std::move(thread);
}

bool ModuleRegistry::stopCommandThread() {
    if (commandThread_) {
        // Taken out first: a message handled while the stop waits may come back here, and must
        // learn that a stop is still under way rather than that nothing runs.
        std::unique_ptr<CommandThreadControl> thread = std::move(commandThread_);
        ++stopsUnderWay_;
        const bool ended = thread->stop();
        --stopsUnderWay_;
        if (!ended) threadLeftRunning_ = true;
    }
    return stopsUnderWay_ == 0 && !threadLeftRunning_;
}

bool ModuleRegistry::threadMayBeInAPulse() const {
    return (commandThread_ && startupFinished()) || stopsUnderWay_ > 0 || threadLeftRunning_;
}

void ModuleRegistry::setStartupFinished(void* displayModeService) {
    displayModeService_ = displayModeService;
    startupFinished_.store(true, std::memory_order_release);
}

void ModuleRegistry::shutdownModules() {
    if (!stopCommandThread()) {
        // A pulse is still running, possibly in a library's code: every library stays loaded,
        // its modules untouched, for the rest of the process.
        for (auto& library : libraries_)
            if (library) librariesKeptForTheProcess().push_back(std::move(library));
    }
    for (auto& library : libraries_) {
        if (!library) continue;
        for (RuntimeModule* module : library->instances()) removeModule(module);
        for (RuntimeModule* module : library->instances())
            if (module != nullptr) module->clearMethods();
        library.reset();
    }
    libraries_.clear();
    modules_.clear();
    std::lock_guard<std::mutex> hold(formsGuard_);
    forms_.clear();
}

bool registerBuiltInModules(ModuleRegistry& registry, int32_t applicationMode, const BuiltInModules& modules) {
    RuntimeModule* const order[] = {
        modules.application, applicationMode == payload::kApplicationModeKiosk ? modules.kiosk : nullptr,
        modules.library,     applicationMode == payload::kApplicationModeScreensaver ? modules.screensaver : nullptr,
        modules.timer,
    };
    for (RuntimeModule* module : order) {
        if (module == nullptr) continue;
        if (!module->registerMethods()) return false;
        registry.registerModule(module->name, module);
    }
    return true;
}

}  // namespace vyn
