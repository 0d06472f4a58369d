// The command thread under a real Win32: pulses only after start-up has finished, stops at once
// and harmlessly twice, is left to end on its own when a pulse does not return in time, and keeps
// to its own quit event.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <functional>
#include <type_traits>
#include <utility>

#include "bridge/win32/command_thread.h"
#include "sdk/form_interface.h"
#include "modules/module_registry.h"
#include "test_modules.h"

// Extension libraries include the public headers next to <windows.h>: the handle types must agree.
static_assert(std::is_same_v<HWND, decltype(std::declval<vyn::FormInterface&>().getWindow())>);
static_assert(std::is_same_v<HINSTANCE, decltype(std::declval<vyn::FormInterface&>().getInstance())>);

namespace vyn::bridge {
namespace {

using vyn::testing::TestModule;

// Waits up to ten seconds for the condition; the generous limit only guards against a hang.
bool waitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 1000; ++i) {
        if (condition()) return true;
        Sleep(10);
    }
    return condition();
}

TEST(CommandThread, PulsesEveryModuleOnlyOnceStartupHasFinished) {
    ModuleRegistry registry;
    TestModule a(L"vyn.A"), b(L"vyn.B");
    registry.registerModule(a.name, &a);
    registry.registerModule(b.name, &b);
    CommandThread thread(registry);
    ASSERT_TRUE(thread.start());
    EXPECT_FALSE(thread.start());  // already running

    Sleep(300);  // several pulse periods
    EXPECT_EQ(a.pulses.load(), 0);
    EXPECT_EQ(b.pulses.load(), 0);

    registry.setStartupFinished(nullptr);
    EXPECT_TRUE(waitFor([&] { return a.pulses.load() >= 3 && b.pulses.load() >= 3; }));
    EXPECT_EQ(thread.stopAndReport(), CommandThread::StopResult::Ended);
    const int afterStop = a.pulses.load();
    Sleep(200);
    EXPECT_EQ(a.pulses.load(), afterStop);
}

TEST(CommandThread, StoppingTwiceOrBeforeStartIsHarmless) {
    ModuleRegistry registry;
    CommandThread idle(registry);
    EXPECT_EQ(idle.stopAndReport(), CommandThread::StopResult::NotRunning);

    CommandThread thread(registry);
    ASSERT_TRUE(thread.start());
    EXPECT_EQ(thread.stopAndReport(), CommandThread::StopResult::Ended);
    EXPECT_EQ(thread.stopAndReport(), CommandThread::StopResult::NotRunning);
    EXPECT_FALSE(thread.running());
    ASSERT_TRUE(thread.start());  // a stopped thread can be started again
    EXPECT_EQ(thread.stopAndReport(), CommandThread::StopResult::Ended);

    // Through the registry, as start-up and the main form's destruction use it.
    ASSERT_TRUE(startCommandThread(registry));
    EXPECT_TRUE(registry.hasCommandThread());
    registry.stopCommandThread();
    registry.stopCommandThread();
    EXPECT_FALSE(registry.hasCommandThread());
    registry.shutdownModules();  // stops again: nothing left
}

TEST(CommandThread, TwoThreadsInOneProcessStopIndependently) {
    ModuleRegistry firstRegistry, secondRegistry;
    TestModule first(L"vyn.First"), second(L"vyn.Second");
    firstRegistry.registerModule(first.name, &first);
    secondRegistry.registerModule(second.name, &second);
    firstRegistry.setStartupFinished(nullptr);
    secondRegistry.setStartupFinished(nullptr);
    ASSERT_TRUE(startCommandThread(firstRegistry));
    ASSERT_TRUE(startCommandThread(secondRegistry));
    ASSERT_TRUE(waitFor([&] { return first.pulses.load() >= 1 && second.pulses.load() >= 1; }));

    firstRegistry.stopCommandThread();
    const int secondBefore = second.pulses.load();
    EXPECT_TRUE(waitFor([&] { return second.pulses.load() >= secondBefore + 3; }))
        << "stopping one thread must not end the other";
    secondRegistry.stopCommandThread();
}

// A module whose pulse does not return until it is released.
class StuckModule : public TestModule {
public:
    StuckModule() : TestModule(L"vyn.Stuck"), release_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~StuckModule() override { CloseHandle(release_); }
    void pulse() override {
        entered.store(true);
        WaitForSingleObject(release_, INFINITE);
        left.store(true);
    }
    void release() { SetEvent(release_); }
    std::atomic<bool> entered{false};
    std::atomic<bool> left{false};

private:
    HANDLE release_;
};

TEST(CommandThread, AThreadThatDoesNotEndInTimeIsLeftToEndAndPulsesNothingMore) {
    // Killing a thread inside foreign code may leave the heap or the loader lock held, and the
    // process hangs at its exit: the thread is left to come back on its own instead.
    ModuleRegistry registry;
    StuckModule stuck;
    TestModule after(L"vyn.Z");  // pulsed after the stuck one in every pass
    registry.registerModule(stuck.name, &stuck);
    registry.registerModule(after.name, &after);
    registry.setStartupFinished(nullptr);
    CommandThread thread(registry, 100);  // a short stop time-out instead of ten seconds
    ASSERT_TRUE(thread.start());
    ASSERT_TRUE(waitFor([&] { return stuck.entered.load(); }));
    const int pulsedBefore = after.pulses.load();
    EXPECT_EQ(thread.stopAndReport(), CommandThread::StopResult::StillRunning);
    EXPECT_FALSE(thread.running());

    stuck.release();
    EXPECT_TRUE(waitFor([&] { return stuck.left.load(); })) << "the thread was killed in its pulse";
    Sleep(200);  // several pulse periods: a thread that went on would have pulsed again
    EXPECT_EQ(after.pulses.load(), pulsedBefore) << "the stopped thread went on with its pass";
}

}  // namespace
}  // namespace vyn::bridge
