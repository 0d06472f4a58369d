// The time base of a form's fades: whole steps of a fixed length, with the remainder of every
// pass carried to the next, so that a fade takes the same time however the thread is scheduled.
#pragma once

#include <cstdint>

namespace vyn::forms {

class FadeClock {
public:
    // The number of whole steps of stepMs that have passed since the previous call; the first
    // call only records the time and answers 0. The millisecond clock may wrap.
    int32_t stepsDue(uint32_t nowMs, int32_t stepMs);

private:
    bool started_ = false;
    uint32_t previous_ = 0;
    uint32_t accumulated_ = 0;
};

// One fade-in pass: alpha after n steps up, never beyond target; done when target is reached.
struct FadeStep {
    int32_t alpha;
    bool done;
};
FadeStep fadeInStep(int32_t current, int32_t target, int32_t steps);
// One fade-out pass: alpha after n steps down; done when it reaches 0 or less.
FadeStep fadeOutStep(int32_t current, int32_t steps);

}  // namespace vyn::forms
