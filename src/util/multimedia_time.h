// The multimedia timer's millisecond clock, from the system's winmm.dll loaded on first use.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include "util/system_library.h"

namespace vyn::util {

// timeGetTime: milliseconds since the system started, in steps of one millisecond once a timer
// period is set. Should the library be missing, the tick count, which counts the same
// milliseconds in coarser steps.
inline DWORD multimediaTime() {
    static const SystemFunction<decltype(&timeGetTime)> clock{L"winmm.dll", "timeGetTime"};
    return clock ? clock() : GetTickCount();
}

}  // namespace vyn::util
