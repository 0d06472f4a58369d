#include "bridge/win32/command_thread.h"

#include <windows.h>
#include <process.h>

#include <memory>

namespace vyn::bridge {

CommandThread::CommandThread(ModuleRegistry& registry, uint32_t stopTimeoutMs)
    : registry_(registry), stopTimeoutMs_(stopTimeoutMs) {}

CommandThread::~CommandThread() { stopAndReport(); }

bool CommandThread::start() {
    if (thread_ != nullptr) return false;
    // The event is unnamed: a named one would be shared with every runtime process that opens the
    // same name, and one process stopping its thread would end the others' threads too.
    quitEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (quitEvent_ == nullptr) return false;
    uintptr_t thread = _beginthreadex(nullptr, 0, &CommandThread::threadMain, this, 0, &threadId_);
    if (thread == 0) {
        CloseHandle(quitEvent_);
        quitEvent_ = nullptr;
        return false;
    }
    thread_ = reinterpret_cast<void*>(thread);
    return true;
}

CommandThread::StopResult CommandThread::stopAndReport() {
    StopResult result = StopResult::NotRunning;
    if (quitEvent_ != nullptr) SetEvent(quitEvent_);
    if (thread_ != nullptr) {
        result = StopResult::Ended;
        if (WaitForSingleObject(thread_, stopTimeoutMs_) != WAIT_OBJECT_0) {
            DWORD exitCode = 0;
            if (GetExitCodeThread(thread_, &exitCode)) {
                TerminateThread(thread_, exitCode);
                result = StopResult::Terminated;
            }
        }
        CloseHandle(thread_);
        thread_ = nullptr;
        threadId_ = 0;
    }
    if (quitEvent_ != nullptr) {
        CloseHandle(quitEvent_);
        quitEvent_ = nullptr;
    }
    return result;
}

unsigned __stdcall CommandThread::threadMain(void* self) {
    static_cast<CommandThread*>(self)->run();
    return 0;
}

void CommandThread::run() {
    HANDLE quit = quitEvent_;
    while (WaitForSingleObject(quit, 0) != WAIT_OBJECT_0) {
        if (registry_.startupFinished()) registry_.pulseModules();
        // Waiting on the event instead of sleeping lets a stop end the thread at once.
        if (WaitForSingleObject(quit, kPulseIntervalMs) == WAIT_OBJECT_0) break;
    }
}

bool startCommandThread(ModuleRegistry& registry) {
    auto thread = std::make_unique<CommandThread>(registry);
    if (!thread->start()) return false;
    registry.setCommandThread(std::move(thread));
    return true;
}

void stopCommandThread(ModuleRegistry& registry) { registry.stopCommandThread(); }

}  // namespace vyn::bridge
