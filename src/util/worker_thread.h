// A worker thread of the runtime: it runs one function until a private quit event asks it to end.
// Stopping signals the event, waits a bounded time and, when the thread has still not ended,
// terminates it by force, so that a thread stuck in foreign code (a module's pulse) cannot keep
// the process from ending.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "util/win32_owners.h"

namespace vyn::util {

class WorkerThread {
public:
    enum class StopResult { NotRunning, Ended, Terminated };

    static constexpr uint32_t kDefaultStopTimeoutMs = 10000;

    // The thread's work. It runs once; a loop inside it waits on the quit event (`waitForQuit`)
    // between passes and returns when that reports a stop.
    using Body = std::function<void(WorkerThread& thread)>;

    explicit WorkerThread(uint32_t stopTimeoutMs = kDefaultStopTimeoutMs) : stopTimeoutMs_(stopTimeoutMs) {}
    // Stops the thread.
    ~WorkerThread() { stop(); }
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Creates the quit event (unnamed: no other form, thread or process can signal it), then the
    // thread. False when either cannot be created (nothing is left running) or when the thread
    // runs already.
    bool start(Body body);

    // Signals the quit event and waits up to the stop time-out for the thread; a thread that has
    // not ended by then is terminated. Harmless when nothing runs, and when called again.
    StopResult stop();

    bool running() const { return thread_.valid(); }

    // For the body: waits up to `milliseconds` for the quit event; true when the thread is asked
    // to end.
    bool waitForQuit(uint32_t milliseconds) const;

private:
    static unsigned __stdcall threadMain(void* self);

    const uint32_t stopTimeoutMs_;
    Body body_;
    OwnedHandle quitEvent_;
    OwnedHandle thread_;
};

}  // namespace vyn::util
