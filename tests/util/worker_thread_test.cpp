// The worker thread's stop: it handles what the worker sends to the stopping thread instead of
// waiting for a thread that waits for it, and a thread that does not end in time is left to end
// on its own, never killed.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <memory>

#include "util/win32_owners.h"
#include "util/worker_thread.h"

namespace vyn::util {
namespace {

constexpr UINT kWorkMessage = WM_APP + 7;

// A message-only window of the test's thread that counts the work messages sent to it and, on
// the first, stops the thread once more from inside the stop that is waiting.
struct Receiver {
    WorkerThread* thread = nullptr;
    std::atomic<int> received{0};
    WorkerThread::StopResult nestedStop = WorkerThread::StopResult::NotRunning;

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<Receiver*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self && message == kWorkMessage) {
            if (self->received.fetch_add(1) == 0 && self->thread) self->nestedStop = self->thread->stop();
            return 42;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
};

HWND makeReceiver(Receiver& receiver) {
    static const ATOM registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &Receiver::procedure;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"vyn.test.worker.receiver";
        return RegisterClassW(&wc);
    }();
    if (!registered) return nullptr;
    HWND window = CreateWindowExW(0, L"vyn.test.worker.receiver", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (window) SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&receiver));
    return window;
}

TEST(WorkerThread, StopHandlesWhatTheThreadSendsMeanwhileInsteadOfWaitingForIt) {
    // A module's pulse that sends to a window of the user-interface thread while that thread
    // stops the worker: each waits for the other unless the stop handles the sent message.
    Receiver receiver;
    OwnedWindow window(makeReceiver(receiver));
    ASSERT_TRUE(window);
    OwnedHandle sending(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    auto answer = std::make_shared<std::atomic<LRESULT>>(0);

    WorkerThread thread(5000);
    receiver.thread = &thread;
    ASSERT_TRUE(thread.start([hwnd = window.get(), event = sending.get(), answer](const WorkerThread::QuitSignal& quit) {
        do {
            SetEvent(event);
            answer->store(SendMessageW(hwnd, kWorkMessage, 0, 0));
        } while (!quit.waitForQuit(40));
    }));
    // The worker is inside its send, which only this thread can answer.
    ASSERT_EQ(WaitForSingleObject(sending.get(), 5000), WAIT_OBJECT_0);
    Sleep(50);

    const DWORD before = GetTickCount();
    EXPECT_EQ(thread.stop(), WorkerThread::StopResult::Ended);
    EXPECT_LT(GetTickCount() - before, 4000u) << "the stop waited out its time-out";
    EXPECT_GE(receiver.received.load(), 1);
    EXPECT_EQ(answer->load(), 42) << "the send came back with the window's answer";
    EXPECT_EQ(receiver.nestedStop, WorkerThread::StopResult::StillRunning)
        << "a stop from inside the waiting stop neither waits nor forgets the thread";
    EXPECT_FALSE(thread.running());
    EXPECT_EQ(thread.stop(), WorkerThread::StopResult::NotRunning);
}

TEST(WorkerThread, AThreadThatDoesNotEndInTimeIsLeftToEndOnItsOwn) {
    struct Shared {
        OwnedHandle entered{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
        OwnedHandle release{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
        std::atomic<bool> quitSeen{false};
        std::atomic<bool> finished{false};
    };
    auto shared = std::make_shared<Shared>();
    {
        WorkerThread thread(200);
        ASSERT_TRUE(thread.start([shared](const WorkerThread::QuitSignal& quit) {
            SetEvent(shared->entered.get());
            WaitForSingleObject(shared->release.get(), INFINITE);  // stuck in foreign code
            shared->quitSeen = quit.waitForQuit(0);
            shared->finished = true;
        }));
        ASSERT_EQ(WaitForSingleObject(shared->entered.get(), 5000), WAIT_OBJECT_0);
        EXPECT_EQ(thread.stop(), WorkerThread::StopResult::StillRunning);
        EXPECT_FALSE(thread.running()) << "the object lets the thread go";
        EXPECT_FALSE(shared->finished.load());
    }  // the WorkerThread is gone; its thread is not

    SetEvent(shared->release.get());
    for (int i = 0; i < 500 && !shared->finished.load(); ++i) Sleep(10);
    EXPECT_TRUE(shared->finished.load()) << "the thread was killed instead of left to end";
    EXPECT_TRUE(shared->quitSeen.load()) << "its quit signal outlives the object and still reports the stop";
}

TEST(WorkerThread, AThreadStoppingItselfOnlySignals) {
    auto result = std::make_shared<std::atomic<int>>(-1);
    WorkerThread thread(2000);
    OwnedHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(thread.start([&thread, result, event = done.get()](const WorkerThread::QuitSignal& quit) {
        result->store(static_cast<int>(thread.stop()));
        if (quit.waitForQuit(0)) SetEvent(event);
    }));
    ASSERT_EQ(WaitForSingleObject(done.get(), 5000), WAIT_OBJECT_0) << "the quit event was not signalled";
    EXPECT_EQ(result->load(), static_cast<int>(WorkerThread::StopResult::StillRunning));
    EXPECT_EQ(thread.stop(), WorkerThread::StopResult::Ended);
}

}  // namespace
}  // namespace vyn::util
