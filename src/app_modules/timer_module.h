// vyn.Application.Timer: numbered multimedia timers that a movie starts. Every expiry raises the
// timer event in the movie of the form that started the timer: "onAppTimer<id>" with the count,
// then the event record "Timer<id>{}Application.Timer{}{}count<{z}><count>".
//
// Threads. start, stop and stopAll run on the user-interface thread, which owns the timer table,
// the forms and their players. Expiries arrive on the system's timer thread, which touches none
// of these: it counts the tick on a small guarded board and sends it to a message-only window of
// the module, and the window's procedure, on the user-interface thread, finds the form by its id
// and calls into its movie. The sending thread waits until the movie has had the tick. Nothing
// holds a lock while it sends or while it kills a system timer, and timers are killed without
// waiting for a running expiry, so a stop on the user-interface thread never waits for a tick
// that is itself waiting for the user-interface thread. A tick that arrives after its timer was
// stopped or replaced is dropped there.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>

#include "app_modules/application_services.h"
#include "sdk/runtime_module.h"
#include "util/win32_owners.h"

namespace vyn::modules {

// A tick as it travels from the timer thread to the user-interface thread.
struct TimerTick {
    uintptr_t key = 0;  // the board entry of the timer object that expired
    int32_t timerId = 0;
    int32_t formId = 0;
    uint32_t count = 0;
};

// One timer object of the table. Its expiries are counted on the board under its key, which no
// other timer object ever gets, so a late expiry of a destroyed timer finds nothing.
class AppTimer {
public:
    // Asks the timer service for its capabilities and requests its finest period (limited to the
    // coarsest) for as long as the object exists.
    AppTimer(int32_t formId, HWND sink);
    // Kills the system's timer event and gives the period back.
    ~AppTimer();
    AppTimer(const AppTimer&) = delete;
    AppTimer& operator=(const AppTimer&) = delete;

    // Creates the system's timer event: every interval milliseconds, or once. A refused event (an
    // interval the service does not support, or no timer left) leaves handle 0 and never ticks.
    void startTimer(int32_t timerId, int32_t interval, bool periodic);
    // Kills the system's timer event; the timer keeps its count and its place in the table.
    void stopTimer();

    // Whether a tick that travelled to the user-interface thread still belongs to this timer,
    // started and not stopped since.
    bool accepts(const TimerTick& tick) const;

    int32_t id() const { return id_; }
    int32_t formId() const { return formId_; }
    UINT handle() const { return handle_; }
    UINT resolution() const { return resolution_; }
    // Ticks so far, whether or not the movie received them.
    uint32_t count() const;

private:
    int32_t id_ = 0;
    const int32_t formId_;
    UINT handle_ = 0;
    UINT resolution_ = 0;
    bool periodBegun_ = false;
    const uintptr_t key_;
};

class TimerModule : public RuntimeModule {
public:
    // Makes the message-only window that ticks are delivered through; on the user-interface
    // thread.
    explicit TimerModule(ApplicationServices& services);
    ~TimerModule() override;

    bool registerMethods() override;
    // The methods go, then every timer is stopped and destroyed.
    void clearMethods() override;
    void pulse() override {}

    // The methods' work.
    void start(int32_t formId, int32_t timerId, int32_t interval, bool periodic);
    void stop(int32_t timerId);
    void stopAll();
    // Stops and destroys every timer: the application calls it before its forms go away.
    void destroyTimers();

    // The table, for the application's tests and the benchmark.
    const AppTimer* timer(int32_t timerId) const;
    size_t timerCount() const { return timers_.size(); }
    // How many ticks are waiting, on the timer thread, for the user-interface thread to take them.
    static int ticksWaiting();

private:
    static LRESULT CALLBACK sinkProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void deliver(const TimerTick& tick);

    ApplicationServices& services_;
    std::map<int32_t, std::unique_ptr<AppTimer>> timers_;
    util::OwnedWindow sink_;
};

}  // namespace vyn::modules
