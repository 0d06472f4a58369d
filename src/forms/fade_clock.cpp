#include "forms/fade_clock.h"

#include <algorithm>

namespace vyn::forms {

int32_t FadeClock::stepsDue(uint32_t nowMs, int32_t stepMs) {
    if (!started_) {
        started_ = true;
        previous_ = nowMs;
        return 0;
    }
    accumulated_ += nowMs - previous_;  // unsigned: a wrapped clock still gives the elapsed time
    previous_ = nowMs;
    if (stepMs <= 0) {
        // No step length: everything that is due is due at once.
        accumulated_ = 0;
        return 255;
    }
    const uint32_t step = static_cast<uint32_t>(stepMs);
    if (accumulated_ < step) return 0;
    const uint32_t steps = accumulated_ / step;
    accumulated_ %= step;
    return static_cast<int32_t>(std::min<uint32_t>(steps, 0x7FFFFFFF));
}

FadeStep fadeInStep(int32_t current, int32_t target, int32_t steps) {
    const int64_t next = std::min<int64_t>(static_cast<int64_t>(current) + steps, target);
    return {static_cast<int32_t>(next), next >= target};
}

FadeStep fadeOutStep(int32_t current, int32_t steps) {
    const int64_t next = static_cast<int64_t>(current) - steps;
    return {static_cast<int32_t>(std::max<int64_t>(next, -1)), next <= 0};
}

}  // namespace vyn::forms
