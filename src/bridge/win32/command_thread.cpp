#include "bridge/win32/command_thread.h"

#include <memory>

namespace vyn::bridge {

CommandThread::CommandThread(ModuleRegistry& registry, uint32_t stopTimeoutMs)
    : registry_(registry), thread_(stopTimeoutMs) {}

bool CommandThread::start() {
    return thread_.start([this](util::WorkerThread& thread) {
        do {
            if (registry_.startupFinished()) registry_.pulseModules();
            // Waiting on the quit event instead of sleeping lets a stop end the thread at once.
        } while (!thread.waitForQuit(kPulseIntervalMs));
    });
}

bool startCommandThread(ModuleRegistry& registry) {
    auto thread = std::make_unique<CommandThread>(registry);
    if (!thread->start()) return false;
    registry.setCommandThread(std::move(thread));
    return true;
}

}  // namespace vyn::bridge
