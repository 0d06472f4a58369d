#include "util/worker_thread.h"

#include <process.h>

#include <utility>

namespace vyn::util {

bool WorkerThread::start(Body body) {
    if (thread_.valid() || !body) return false;
    quitEvent_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!quitEvent_) return false;
    body_ = std::move(body);
    thread_.reset(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &WorkerThread::threadMain, this, 0, nullptr)));
    if (!thread_) {
        quitEvent_.reset();
        body_ = nullptr;
        return false;
    }
    return true;
}

WorkerThread::StopResult WorkerThread::stop() {
    StopResult result = StopResult::NotRunning;
    if (quitEvent_) SetEvent(quitEvent_.get());
    if (thread_) {
        result = StopResult::Ended;
        if (WaitForSingleObject(thread_.get(), stopTimeoutMs_) != WAIT_OBJECT_0) {
            DWORD exitCode = 0;
            GetExitCodeThread(thread_.get(), &exitCode);
            TerminateThread(thread_.get(), exitCode);
            result = StopResult::Terminated;
        }
        thread_.reset();
    }
    quitEvent_.reset();
    body_ = nullptr;
    return result;
}

bool WorkerThread::waitForQuit(uint32_t milliseconds) const {
    return WaitForSingleObject(quitEvent_.get(), milliseconds) == WAIT_OBJECT_0;
}

unsigned __stdcall WorkerThread::threadMain(void* self) {
    auto* thread = static_cast<WorkerThread*>(self);
    thread->body_(*thread);
    return 0;
}

}  // namespace vyn::util
