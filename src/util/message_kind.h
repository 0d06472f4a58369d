// The kind code of a message box and the result code of its answer, as the runtime and the movie's
// modules pass them around. Portable: the script bridge shows its errors with these codes through
// its platform interface.
#pragma once

#include <cstdint>

namespace vyn::util {

// Kind code of a message box: the low byte picks the icon, the high byte the buttons.
enum MessageKind : uint16_t {
    kIconQuestion = 0x01,
    kIconStop = 0x02,
    kIconInformation = 0x04,
    kIconWarning = 0x08,
    kButtonsOk = 0x100,
    kButtonsOkCancel = 0x200,
    kButtonsRetryCancel = 0x400,
    kButtonsYesNo = 0x800,
    kButtonsYesNoCancel = 0x1000,
    kButtonsAbortIgnore = 0x2000,  // an OK/Cancel box whose buttons are relabelled
};

// Result code of a message box: one bit per answer.
enum MessageResult : int {
    kResultAbort = 1,
    kResultCancel = 2,
    kResultIgnore = 4,
    kResultNo = 8,
    kResultOk = 16,
    kResultRetry = 32,
    kResultYes = 64,
    kResultNone = 128,
};

}  // namespace vyn::util
