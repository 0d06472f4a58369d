/*
 * Fades a form in and out in steps driven by a single window timer. Becoming ready, asking for a
 * fade-out and each tick all end in keepTimer, which starts or stops the timer to match the work
 * left. Both fades share currentAlpha_, so a fade-out goes on from the opacity reached so far.
 */
#include "forms/fade_animation.h"

#include <utility>

namespace vyn::forms {

void FadeAnimation::configure(bool fadeIn, bool fadeOut, int32_t targetAlpha, Actions actions) {
    fadeIn_ = fadeIn;
    fadeOut_ = fadeOut;
    targetAlpha_ = targetAlpha;
    actions_ = std::move(actions);
}

void FadeAnimation::formReady(HWND window) {
    ready_ = true;
    keepTimer(window);
}

bool FadeAnimation::beginFadeOut(HWND window) {
    // Without a configured fade-out nothing is recorded, and false tells the caller that none was
    // begun.
    if (!fadeOut_) return false;
    fadeOutRequested_ = true;
    keepTimer(window);
    return true;
}

void FadeAnimation::timerFired(HWND window, uint32_t nowMs) {
    if (fadeInRunning()) {
        const int32_t steps = fadeInClock_.stepsDue(nowMs, kStepMs);
        if (steps > 0) {
            const FadeStep step = fadeInStep(currentAlpha_, targetAlpha_, steps);
            currentAlpha_ = step.alpha;
            if (actions_.applyAlpha) actions_.applyAlpha(step.alpha);
            fadeInDone_ = step.done;
        }
    }
    if (ready_ && fadeOutRunning()) {
        const int32_t steps = fadeOutClock_.stepsDue(nowMs, kStepMs);
        if (steps > 0) {
            const FadeStep step = fadeOutStep(currentAlpha_, steps);
            if (step.done) {
                // Set back, so that the hidden form shows at its opacity when it is shown again.
                currentAlpha_ = targetAlpha_;
                // Marked done before the callback, which then sees the finished state. The
                // callback must not destroy this object, as keepTimer still uses it afterwards.
                fadeOutDone_ = true;
                if (actions_.fadeOutFinished) actions_.fadeOutFinished();
            } else {
                currentAlpha_ = step.alpha;
                if (actions_.applyAlpha) actions_.applyAlpha(step.alpha);
            }
        }
    }
    keepTimer(window);
}

void FadeAnimation::keepTimer(HWND window) {
    const bool wanted = fadeInRunning() || (ready_ && fadeOutRunning());
    if (wanted == timerRunning_ || !window) return;
    if (wanted) {
        // If SetTimer fails the flag stays false, so the next call tries again.
        timerRunning_ = SetTimer(window, kTimerId, kStepMs, nullptr) != 0;
    } else {
        KillTimer(window, kTimerId);
        timerRunning_ = false;
    }
}

}  // namespace vyn::forms
