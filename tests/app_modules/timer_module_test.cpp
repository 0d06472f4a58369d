// The Timer module with the system's multimedia timers: what reaches the movie of the form that
// started a timer, and stopping timers while their ticks wait for this (the user-interface) thread.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "fake_application.h"
#include "listed_methods.h"
#include "app_modules/timer_module.h"

namespace vyn::testing {
namespace {

void pumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Pumps this thread's messages until the condition holds or the time is up.
bool pumpUntil(const std::function<bool()>& condition, DWORD timeoutMs = 5000) {
    for (const DWORD start = GetTickCount(); !condition();) {
        if (GetTickCount() - start > timeoutMs) return false;
        pumpMessages();
        Sleep(1);
    }
    return true;
}

void pumpFor(DWORD milliseconds) {
    for (const DWORD start = GetTickCount(); GetTickCount() - start < milliseconds;) {
        pumpMessages();
        Sleep(1);
    }
}

// The two calls of one tick as the form's senders receive them from a movie that has not
// declared itself an ActionScript 3 movie.
std::vector<std::wstring> tickCalls(int id, int count) {
    const std::wstring n = std::to_wstring(id), c = std::to_wstring(count);
    return {L"variable:onAppTimer" + n + L"|" + c,
            L"variable:vyn.__dispatchEvent|Timer" + n + L"!}}v{}!Application.Timer!}}v{}!!}}v{}!count<{z}>" + c};
}

std::vector<std::wstring> firstOf(const std::vector<std::wstring>& calls, size_t n) {
    return std::vector<std::wstring>(calls.begin(), calls.begin() + std::min(n, calls.size()));
}

class Timers : public ::testing::Test {
protected:
    void SetUp() override {
        app.forms[0] = &main;
        app.forms[1] = &second;
        ASSERT_TRUE(module.registerMethods());
    }
    void TearDown() override {
        module.destroyTimers();
        pumpMessages();
    }

    std::wstring call(const std::wstring& method, const std::vector<std::wstring>& arguments, FormInterface& caller) {
        return invoke(module, caller, method, arguments);
    }

    Log log;
    LoggingForm main{0, L"main", log};
    LoggingForm second{1, L"second", log};
    FakeApplication app{log};
    modules::TimerModule module{app};
};

TEST_F(Timers, ServesTheRowsOfTheList) {
    expectModuleFollowsItsList(module, main);
    EXPECT_EQ(module.timerCount(), 0u) << "start with too few arguments starts nothing";
}

TEST_F(Timers, TicksReachTheStartingFormWithCountsFromZero) {
    EXPECT_EQ(call(L"start", {L"3", L"20", L"true"}, second), L"");
    ASSERT_TRUE(pumpUntil([&] { return second.sent.size() >= 6; }));
    std::vector<std::wstring> expected;
    for (int count = 0; count < 3; ++count)
        for (const std::wstring& sent : tickCalls(3, count)) expected.push_back(sent);
    EXPECT_EQ(firstOf(second.sent, 6), expected);
    EXPECT_TRUE(main.sent.empty());

    const modules::AppTimer* timer = module.timer(3);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->formId(), 1);
    EXPECT_NE(timer->handle(), 0u);
    EXPECT_GE(timer->resolution(), 1u);
}

TEST_F(Timers, ARepeatOfExactlyFalseTicksOnce) {
    call(L"start", {L"1", L"10", L"false"}, main);
    call(L"start", {L"2", L"10", L"False"}, main);
    ASSERT_TRUE(pumpUntil([&] { return module.timer(2)->count() >= 4; }));
    pumpFor(100);
    EXPECT_EQ(module.timer(1)->count(), 1u);
    size_t ticksOfOne = 0;
    for (const std::wstring& sent : main.sent)
        if (sent.rfind(L"variable:onAppTimer1|", 0) == 0) ++ticksOfOne;
    EXPECT_EQ(ticksOfOne, 1u);
    // Stopping a one-shot that has fired leaves the other timer alone.
    call(L"stop", {L"1"}, main);
    const uint32_t before = module.timer(2)->count();
    pumpFor(60);
    EXPECT_GT(module.timer(2)->count(), before);
}

TEST_F(Timers, StartingAnIdAgainBeginsAtZeroAndDropsTheOldTimersTicks) {
    call(L"start", {L"1", L"5", L"true"}, main);
    ASSERT_TRUE(pumpUntil([&] { return main.sent.size() >= 6; }));
    for (int restart = 0; restart < 20; ++restart) {
        call(L"start", {L"1", L"5", L"true"}, main);
        main.sent.clear();
        ASSERT_TRUE(pumpUntil([&] { return main.sent.size() >= 2; }));
        EXPECT_EQ(firstOf(main.sent, 2), tickCalls(1, 0)) << "restart " << restart;
    }
    EXPECT_EQ(module.timerCount(), 1u);
}

TEST_F(Timers, StoppedTimersStayWithTheirCount) {
    call(L"start", {L"1", L"5", L"true"}, main);
    call(L"start", {L"2", L"5", L"true"}, second);
    ASSERT_TRUE(pumpUntil([&] { return module.timer(1)->count() >= 2 && module.timer(2)->count() >= 2; }));
    call(L"stop", {L"1"}, second);  // any form may stop any timer
    call(L"stop", {L"9"}, main);    // no such timer: nothing happens
    const uint32_t stoppedAt = module.timer(1)->count();
    main.sent.clear();
    pumpFor(60);
    EXPECT_TRUE(main.sent.empty());
    EXPECT_EQ(module.timer(1)->count(), stoppedAt);
    EXPECT_EQ(module.timer(1)->handle(), 0u);
    EXPECT_GT(module.timer(2)->count(), 2u);

    call(L"stopAll", {}, main);
    second.sent.clear();
    pumpFor(60);
    EXPECT_TRUE(second.sent.empty());
    EXPECT_EQ(module.timerCount(), 2u);
}

TEST_F(Timers, TicksOfAFormThatIsGoneAreCountedWithoutACall) {
    call(L"start", {L"4", L"5", L"true"}, second);
    ASSERT_TRUE(pumpUntil([&] { return !second.sent.empty(); }));
    app.forms.erase(1);
    const size_t delivered = second.sent.size();
    const uint32_t countWhenGone = module.timer(4)->count();
    pumpFor(60);
    EXPECT_GT(module.timer(4)->count(), countWhenGone);
    EXPECT_EQ(second.sent.size(), delivered);
    EXPECT_TRUE(main.sent.empty());
}

TEST_F(Timers, MissingArgumentsAndRefusedIntervals) {
    call(L"start", {L"1", L"10"}, main);
    EXPECT_EQ(module.timerCount(), 0u);
    // An interval the service does not support: the timer is kept but never ticks.
    call(L"start", {L"2", L"0", L"true"}, main);
    call(L"start", {L"3", L"-5", L"true"}, main);
    ASSERT_EQ(module.timerCount(), 2u);
    EXPECT_EQ(module.timer(2)->handle(), 0u);
    EXPECT_EQ(module.timer(3)->handle(), 0u);
    pumpFor(50);
    EXPECT_TRUE(main.sent.empty());
    call(L"stop", {L"2"}, main);
}

// A tick waits on the timer thread until this thread takes it. Stopping, replacing or destroying
// its timer meanwhile returns at once, and the waiting tick never reaches the movie.
TEST_F(Timers, StoppingWhileATickWaitsForThisThread) {
    struct Case {
        const char* name;
        std::function<void(modules::TimerModule&)> act;
    } cases[] = {
        {"stop", [](modules::TimerModule& m) { m.stop(1); }},
        {"stopAll", [](modules::TimerModule& m) { m.stopAll(); }},
        {"start again", [](modules::TimerModule& m) { m.start(0, 1, 60000, true); }},
        {"clearMethods", [](modules::TimerModule& m) { m.clearMethods(); }},
        {"destroyTimers", [](modules::TimerModule& m) { m.destroyTimers(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (module.methods.empty()) {
            ASSERT_TRUE(module.registerMethods());
        }
        module.start(0, 1, 1, true);
        // Not pumping: the first tick stays in its SendMessage to this thread.
        bool waiting = false;
        for (const DWORD start = GetTickCount(); !waiting && GetTickCount() - start < 5000; Sleep(1))
            waiting = modules::TimerModule::ticksWaiting() > 0;
        ASSERT_TRUE(waiting);
        main.sent.clear();
        c.act(module);
        pumpFor(50);
        EXPECT_TRUE(main.sent.empty());
        EXPECT_EQ(modules::TimerModule::ticksWaiting(), 0);
        module.destroyTimers();
    }
}

}  // namespace
}  // namespace vyn::testing
