#include "util/worker_thread.h"

#include <process.h>

#include <utility>

namespace vyn::util {

namespace {

// Waits up to `milliseconds` for the handle to be signalled while handling the messages other
// threads send to the calling one; posted messages stay queued. True when it was signalled.
bool waitHandlingSentMessages(HANDLE handle, uint32_t milliseconds) {
    const DWORD start = GetTickCount();
    for (;;) {
        // Runs the messages that wait in SendMessage calls of other threads; takes nothing posted.
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        const DWORD elapsed = GetTickCount() - start;
        const DWORD left = elapsed >= milliseconds ? 0 : milliseconds - elapsed;
        const DWORD woken = MsgWaitForMultipleObjectsEx(1, &handle, left, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
        if (woken == WAIT_OBJECT_0) return true;
        if (woken == WAIT_OBJECT_0 + 1 && left > 0) continue;  // a message was sent: handle it and wait on
        if (woken == WAIT_FAILED) return WaitForSingleObject(handle, left) == WAIT_OBJECT_0;
        return WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
    }
}

}  // namespace

// What the thread runs on. The thread holds its own reference, so that a thread left running by
// stop still has its quit event and its body when the WorkerThread has moved on.
struct WorkerThread::State {
    OwnedHandle quitEvent;
    Body body;
};

bool WorkerThread::QuitSignal::waitForQuit(uint32_t milliseconds) const {
    return WaitForSingleObject(quitEvent_, milliseconds) == WAIT_OBJECT_0;
}

bool WorkerThread::start(Body body) {
    if (thread_.valid() || !body) return false;
    auto state = std::make_shared<State>();
    state->quitEvent.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!state->quitEvent) return false;
    state->body = std::move(body);
    auto* threadsReference = new std::shared_ptr<State>(state);
    unsigned id = 0;
    // Suspended until this object knows the thread: the body may stop its own thread at once.
    thread_.reset(reinterpret_cast<HANDLE>(
        _beginthreadex(nullptr, 0, &WorkerThread::threadMain, threadsReference, CREATE_SUSPENDED, &id)));
    if (!thread_) {
        delete threadsReference;
        return false;
    }
    state_ = std::move(state);
    threadId_ = id;
    ResumeThread(thread_.get());
    return true;
}

WorkerThread::StopResult WorkerThread::stop() {
    if (!thread_) {
        state_.reset();
        return StopResult::NotRunning;
    }
    SetEvent(state_->quitEvent.get());
    // A stop from a message handled while an outer stop waits, or from the thread itself: the
    // thread cannot be waited for here.
    if (stopping_ || GetCurrentThreadId() == threadId_) return StopResult::StillRunning;

    stopping_ = true;
    const bool ended = waitHandlingSentMessages(thread_.get(), stopTimeoutMs_);
    stopping_ = false;
    thread_.reset();
    state_.reset();
    threadId_ = 0;
    return ended ? StopResult::Ended : StopResult::StillRunning;
}

unsigned __stdcall WorkerThread::threadMain(void* reference) {
    std::shared_ptr<State> state = std::move(*static_cast<std::shared_ptr<State>*>(reference));
    delete static_cast<std::shared_ptr<State>*>(reference);
    const QuitSignal quit(state->quitEvent.get());
    state->body(quit);
    return 0;
}

}  // namespace vyn::util
