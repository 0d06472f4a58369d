// The command thread: a worker that calls pulse on every registered module every 40 ms once
// start-up has finished. It executes no commands.
#pragma once

#include <cstdint>

#include "modules/module_registry.h"

namespace vyn::bridge {

class CommandThread : public CommandThreadControl {
public:
    enum class StopResult { NotRunning, Ended, Terminated };

    static constexpr uint32_t kPulseIntervalMs = 40;
    static constexpr uint32_t kStopTimeoutMs = 10000;

    // The thread pulses the modules of `registry`; `stopTimeoutMs` is how long stop waits before it
    // terminates the thread by force.
    explicit CommandThread(ModuleRegistry& registry, uint32_t stopTimeoutMs = kStopTimeoutMs);
    ~CommandThread() override;
    CommandThread(const CommandThread&) = delete;
    CommandThread& operator=(const CommandThread&) = delete;

    // Creates the quit event, then the thread. False when either cannot be created (nothing is
    // left running) or when the thread runs already.
    bool start();

    // Signals the quit event and waits for the thread; a thread that has not ended within the
    // stop time-out is terminated. Harmless when nothing runs.
    void stop() override { stopAndReport(); }
    StopResult stopAndReport();

    bool running() const { return thread_ != nullptr; }

private:
    static unsigned __stdcall threadMain(void* self);
    void run();

    ModuleRegistry& registry_;
    const uint32_t stopTimeoutMs_;
    void* thread_ = nullptr;  // thread handle
    unsigned threadId_ = 0;
    void* quitEvent_ = nullptr;  // manual-reset event, private to this object
};

// Starts a command thread for the registry and hands it to the registry, which stops it in
// stopCommandThread and shutdownModules. False when the thread cannot be created.
bool startCommandThread(ModuleRegistry& registry);

// Stops the registry's command thread; harmless when there is none or when called again.
void stopCommandThread(ModuleRegistry& registry);

}  // namespace vyn::bridge
