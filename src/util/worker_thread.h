// A worker thread of the runtime: it runs one function until a private quit event asks it to end.
//
// Stopping signals the event and waits a bounded time for the thread. The waiting thread goes on
// handling the messages other threads send to it, because the worker may be sending to one of its
// windows (a module's pulse) and would otherwise wait for the waiter. A thread that has still not
// ended after the bound is never terminated: it may hold the heap or the loader lock, and a thread
// killed there makes the rest of the process, its exit included, hang. It is left to end on its
// own instead, keeping the state it runs on (the quit event and its function) alive until then,
// and the caller is told, so that it keeps whatever the thread may still be running in (an
// extension library stays loaded). Process exit ends such a thread with the others.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "util/win32_owners.h"

namespace vyn::util {

class WorkerThread {
public:
    enum class StopResult {
        NotRunning,    // nothing was running
        Ended,         // the thread has ended
        StillRunning,  // the thread did not end in time and was left to end on its own
    };

    static constexpr uint32_t kDefaultStopTimeoutMs = 10000;

    // What the body learns of its thread: whether it is asked to end. It belongs to the thread and
    // stays valid for as long as the body runs, also after the WorkerThread has forgotten it.
    class QuitSignal {
    public:
        explicit QuitSignal(HANDLE quitEvent) : quitEvent_(quitEvent) {}
        // Waits up to `milliseconds` for the quit event; true when the thread is asked to end.
        bool waitForQuit(uint32_t milliseconds) const;

    private:
        HANDLE quitEvent_;
    };

    // The thread's work. It runs once; a loop inside it waits on the quit signal between passes and
    // returns when that reports a stop. A body that may outlive a stop (see StillRunning) touches
    // nothing after the signal reports it that the caller may have destroyed.
    using Body = std::function<void(const QuitSignal& quit)>;

    explicit WorkerThread(uint32_t stopTimeoutMs = kDefaultStopTimeoutMs) : stopTimeoutMs_(stopTimeoutMs) {}
    // Stops the thread.
    ~WorkerThread() { stop(); }
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Creates the quit event (unnamed: no other form, thread or process can signal it), then the
    // thread. False when either cannot be created (nothing is left running) or when the thread
    // runs already.
    bool start(Body body);

    // Signals the quit event and waits up to the stop time-out for the thread, handling the
    // messages sent to the calling thread meanwhile (posted ones stay queued). Afterwards the
    // object runs nothing and may start again, whatever the result. Harmless when nothing runs,
    // and when called again, also from a message handled during the wait (which then reports
    // StillRunning: the outer call is still waiting). Called on the thread itself, it only
    // signals and reports StillRunning.
    StopResult stop();

    bool running() const { return thread_.valid(); }

private:
    struct State;
    static unsigned __stdcall threadMain(void* state);

    const uint32_t stopTimeoutMs_;
    std::shared_ptr<State> state_;  // shared with the running thread
    OwnedHandle thread_;
    DWORD threadId_ = 0;
    bool stopping_ = false;
};

}  // namespace vyn::util
