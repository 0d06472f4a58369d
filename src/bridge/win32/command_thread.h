// The command thread: a worker that calls pulse on every registered module every 40 ms once
// start-up has finished. It executes no commands.
#pragma once

#include <cstdint>

#include "modules/module_registry.h"
#include "util/worker_thread.h"

namespace vyn::bridge {

class CommandThread : public CommandThreadControl {
public:
    using StopResult = util::WorkerThread::StopResult;

    static constexpr uint32_t kPulseIntervalMs = 40;

    // The thread pulses the modules of `registry`; `stopTimeoutMs` is how long stop waits for it.
    explicit CommandThread(ModuleRegistry& registry,
                           uint32_t stopTimeoutMs = util::WorkerThread::kDefaultStopTimeoutMs);

    // False when the thread cannot be created (nothing is left running) or runs already.
    bool start();

    // Ends the thread (see WorkerThread::stop); false when it is still in a pulse after the stop
    // time-out and was left to end on its own. Harmless when nothing runs.
    bool stop() override { return thread_.stop() != StopResult::StillRunning; }
    StopResult stopAndReport() { return thread_.stop(); }

    bool running() const { return thread_.running(); }

private:
    ModuleRegistry& registry_;
    util::WorkerThread thread_;
};

// Starts a command thread for the registry and hands it to the registry, which stops it in
// stopCommandThread and shutdownModules. False when the thread cannot be created.
bool startCommandThread(ModuleRegistry& registry);

}  // namespace vyn::bridge
