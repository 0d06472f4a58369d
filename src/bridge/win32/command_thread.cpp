#include "bridge/win32/command_thread.h"

#include <memory>

namespace vyn::bridge {

CommandThread::CommandThread(ModuleRegistry& registry, uint32_t stopTimeoutMs)
    : registry_(registry), thread_(stopTimeoutMs) {}

bool CommandThread::start() {
    // The body keeps the registry's address, not this object's: a thread left in a pulse by a stop
    // comes back to find this object gone. After each pulse it asks the quit signal first and
    // ends without touching the registry again once a stop has been asked for.
    ModuleRegistry* registry = &registry_;
    return thread_.start([registry](const util::WorkerThread::QuitSignal& quit) {
        const auto keepGoing = [&quit] { return !quit.waitForQuit(0); };
        do {
            if (registry->startupFinished()) registry->pulseModules(keepGoing);
            // Waiting on the quit event instead of sleeping lets a stop end the thread at once.
        } while (!quit.waitForQuit(kPulseIntervalMs));
    });
}

bool startCommandThread(ModuleRegistry& registry) {
    auto thread = std::make_unique<CommandThread>(registry);
    if (!thread->start()) return false;
    registry.setCommandThread(std::move(thread));
    return true;
}

}  // namespace vyn::bridge
