// Fades advance one alpha unit per 10 ms of elapsed time, whatever the passes' timing.
#include <gtest/gtest.h>

#include <cstdint>

#include "forms/fade_clock.h"

namespace vyn::forms {
namespace {

// Runs a fade-in from 0 to target with passes every `interval` ms starting at `start`; returns the
// simulated time at which it ended.
uint32_t fadeInDuration(uint32_t start, uint32_t interval, int32_t target) {
    FadeClock clock;
    int32_t alpha = 0;
    uint32_t now = start;
    clock.stepsDue(now, 10);
    for (int pass = 0; pass < 100000; ++pass) {
        now += interval;
        const int32_t steps = clock.stepsDue(now, 10);
        if (steps == 0) continue;
        const FadeStep step = fadeInStep(alpha, target, steps);
        EXPECT_LE(step.alpha - alpha, static_cast<int32_t>(interval / 10 + 1)) << "never more than is due";
        alpha = step.alpha;
        if (step.done) {
            EXPECT_EQ(alpha, target);
            return now - start;
        }
    }
    ADD_FAILURE() << "the fade never ended";
    return 0;
}

TEST(FadeClock, AFullFadeTakesTheSameTimeWhateverThePassInterval) {
    for (uint32_t interval : {1u, 3u, 7u, 10u, 16u, 33u}) {
        const uint32_t took = fadeInDuration(1000, interval, 255);
        // Done at the first pass at or after 2550 ms.
        EXPECT_GE(took, 2550u) << "passes every " << interval << " ms";
        EXPECT_LT(took, 2550u + interval) << "passes every " << interval << " ms";
    }
}

TEST(FadeClock, RemaindersAreCarriedAndTheFirstPassOnlyStarts) {
    FadeClock clock;
    EXPECT_EQ(clock.stepsDue(500, 10), 0);
    EXPECT_EQ(clock.stepsDue(507, 10), 0);  // 7
    EXPECT_EQ(clock.stepsDue(514, 10), 1);  // 14 -> 1, keeps 4
    EXPECT_EQ(clock.stepsDue(520, 10), 1);  // 10 -> 1, keeps 0
    EXPECT_EQ(clock.stepsDue(555, 10), 3);  // 35 -> 3, keeps 5
    EXPECT_EQ(clock.stepsDue(560, 10), 1);  // 5 + 5
}

TEST(FadeClock, AWrappingMillisecondClockStillCounts) {
    FadeClock clock;
    clock.stepsDue(0xFFFFFFF0u, 10);
    EXPECT_EQ(clock.stepsDue(0x00000010u, 10), 3);  // 32 ms
}

TEST(FadeClock, StepsStopAtTheirEnds) {
    EXPECT_EQ(fadeInStep(250, 255, 9).alpha, 255);
    EXPECT_TRUE(fadeInStep(250, 255, 9).done);
    EXPECT_FALSE(fadeInStep(250, 255, 4).done);
    EXPECT_TRUE(fadeInStep(0, 0, 1).done) << "a target of 0 is reached at once";

    EXPECT_FALSE(fadeOutStep(5, 4).done);
    EXPECT_EQ(fadeOutStep(5, 4).alpha, 1);
    EXPECT_TRUE(fadeOutStep(5, 5).done);
    EXPECT_TRUE(fadeOutStep(5, 9).done);
}

}  // namespace
}  // namespace vyn::forms
