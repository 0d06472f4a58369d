// Splash benchmark: the processor time the process uses while a splash shows and start-up waits
// for it, against the same wall time spent idle in a bare message loop in the same run; and how
// late the splash closes after its configured time.
//
// Each round shows a splash of SPLASH_MS as start-up does (open, waitUntilClosed, dismiss) and
// then runs a bare GetMessage loop for the wall time the splash took; both are measured with
// GetProcessTimes (user and kernel time). The bare loop runs once more with a 20 ms timer that
// does nothing ticking into it, to show what the splash's ticks alone cost. The lateness of a
// close is the time from the splash's showing to the end of its wait, less its configured time:
// for every round, and for a series of short splashes (100 to 290 ms in 10 ms steps, so that
// their ends fall at every phase of the 20 ms tick). One more splash of SPLASH_MS, for reference,
// is waited for by asking for messages with Sleep(0) in between.
//
//   splash_bench.exe [ROUNDS [SPLASH_MS]]          (default 8 rounds of 2000 ms)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/splash_screen.h"

namespace {

using vyn::app::SplashPlacement;
using vyn::app::SplashScreen;

double now() {
    static const double perMs = [] {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return double(frequency.QuadPart) / 1000.0;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return double(counter.QuadPart) / perMs;
}

// User and kernel time of the process so far, in milliseconds.
double processorMs() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    auto ms = [](const FILETIME& t) {
        return double((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000.0;
    };
    return ms(kernel) + ms(user);
}

double mean(const std::vector<double>& values) {
    double sum = 0;
    for (double v : values) sum += v;
    return sum / double(values.size());
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A 64 x 48 true-colour bitmap file.
std::vector<uint8_t> picture() {
    const int width = 64, height = 48, row = width * 3;
    std::vector<uint8_t> b(54 + row * height, 0);
    auto put = [&](size_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, static_cast<uint32_t>(b.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, width, 4);
    put(22, height, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) put(54 + y * row + x * 3, (x * 4) << 16 | (y * 5) << 8 | 0x80, 3);
    return b;
}

struct Showing {
    double lateMs = 0;           // the end of the wait after the configured time
    double wallMs = 0;           // from before the window was made until it was gone
    double processorMs = 0;      // over the same span
    double waitProcessorMs = 0;  // while waiting only: from the splash's showing to its close
};

enum class Wait { Messages, Polling };

bool showSplash(int durationMs, Wait wait, Showing& out) {
    static const std::vector<uint8_t> bytes = picture();
    const SplashPlacement at =
        vyn::app::centredSplash(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), 320, 200);
    SplashScreen splash;
    const double cpu0 = processorMs(), wall0 = now();
    if (!splash.open(GetModuleHandleW(nullptr), bytes.data(), bytes.size(), durationMs, at)) return false;
    const double shown = now(), waitCpu0 = processorMs();
    if (wait == Wait::Messages) {
        splash.waitUntilClosed();
    } else {
        // The wait that asks for messages again and again, with Sleep(0) in between.
        while (!splash.closed()) {
            MSG message;
            if (PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE) && GetMessageW(&message, nullptr, 0, 0)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            Sleep(0);
        }
    }
    const double closed = now();
    out.waitProcessorMs = processorMs() - waitCpu0;
    const bool closedOnTime = splash.closed();
    splash.dismiss();
    out.lateMs = closed - shown - durationMs;
    out.wallMs = now() - wall0;
    out.processorMs = processorMs() - cpu0;
    return closedOnTime;
}

// A thread timer's procedure: the bare loop's time is up.
void CALLBACK endBareLoop(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    PostQuitMessage(0);
}

void CALLBACK ignoreTick(HWND, UINT, UINT_PTR, DWORD) {}

// Processor time of a bare message loop that waits for nothing but its end, for wallMs; with
// `ticking`, a thread timer of the splash's period ticks into it meanwhile and does nothing.
double idleLoop(double wallMs, bool ticking) {
    const double cpu0 = processorMs();
    const UINT_PTR ticks = ticking ? SetTimer(nullptr, 0, vyn::app::kSplashTickMs, ignoreTick) : 0;
    SetTimer(nullptr, 0, static_cast<UINT>(wallMs + 0.5), endBareLoop);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (ticks) KillTimer(nullptr, ticks);
    return processorMs() - cpu0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::printf(
            "usage: splash_bench.exe [ROUNDS [SPLASH_MS]]\n"
            "Shows a splash of SPLASH_MS (default 2000) ROUNDS times (default 8), each followed by a bare\n"
            "message loop idle for the same wall time (and the same loop with a bare 20 ms timer), and\n"
            "prints the processor time of each, how late each splash closed after its time, and one splash\n"
            "waited for by polling with Sleep(0).\n");
        return 0;
    }
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 8;
    const int duration = argc > 2 ? std::atoi(argv[2]) : 2000;
    if (rounds <= 0 || duration <= 0) {
        std::fprintf(stderr, "splash_bench: ROUNDS and SPLASH_MS must be positive numbers\n");
        return 2;
    }

    std::vector<double> splashCpu, waitCpu, idleCpu, tickingCpu, late;
    for (int r = 0; r < rounds; ++r) {
        Showing s;
        if (!showSplash(duration, Wait::Messages, s)) {
            std::fprintf(stderr, "splash_bench: the splash did not show or did not close\n");
            return 1;
        }
        splashCpu.push_back(s.processorMs);
        waitCpu.push_back(s.waitProcessorMs);
        late.push_back(s.lateMs);
        idleCpu.push_back(idleLoop(s.wallMs, false));
        tickingCpu.push_back(idleLoop(s.wallMs, true));
        std::printf(
            "  round %d: splash %.0f ms wall, %.1f ms processor (%.1f waiting); idle loop %.1f, with a bare "
            "timer %.1f; closed %.1f ms late\n",
            r + 1, s.wallMs, s.processorMs, s.waitProcessorMs, idleCpu.back(), tickingCpu.back(), s.lateMs);
    }
    for (int shortMs = 100; shortMs < 300; shortMs += 10) {
        Showing s;
        if (!showSplash(shortMs, Wait::Messages, s)) {
            std::fprintf(stderr, "splash_bench: a short splash did not show or did not close\n");
            return 1;
        }
        late.push_back(s.lateMs);
    }
    Showing polled;
    const bool polledOk = showSplash(duration, Wait::Polling, polled);

    const double splash = median(splashCpu), idle = median(idleCpu);
    const double goal = 1.2 * idle + 20;
    // The system counts processor time in steps (10 ms under Wine): the means say more than the
    // medians when the rounds are few.
    std::printf(
        "processor time while a %d ms splash shows, %d rounds: median %.1f ms, mean %.1f ms (waiting: "
        "mean %.1f ms)\n",
        duration, rounds, splash, mean(splashCpu), mean(waitCpu));
    std::printf(
        "processor time idle in a bare message loop for the same time (baseline): median %.1f ms, mean "
        "%.1f ms\n",
        idle, mean(idleCpu));
    std::printf("the same loop with a %u ms timer ticking into it and doing nothing: median %.1f ms, mean %.1f ms\n",
                vyn::app::kSplashTickMs, median(tickingCpu), mean(tickingCpu));
    if (idle > 0) std::printf("ratio to the baseline: %.2f\n", splash / idle);
    else std::printf("ratio to the baseline: none (the baseline used no measurable time)\n");
    std::printf("goal: at most 1.2 x baseline + 20 ms = %.1f ms: %s\n", goal, splash <= goal ? "met" : "MISSED");
    if (polledOk)
        std::printf(
            "for reference, the same splash waited for with Sleep(0) polling: %.1f ms processor (%.1f x the "
            "wait that sleeps)\n",
            polled.processorMs, splash > 0 ? polled.processorMs / splash : 0.0);
    const double lateMedian = median(late);
    std::printf("lateness of the close after the configured time, %zu splashes: median %.1f ms, worst %.1f ms\n",
                late.size(), lateMedian, *std::max_element(late.begin(), late.end()));
    std::printf("goal: median within one %u ms tick: %s\n", vyn::app::kSplashTickMs,
                lateMedian <= vyn::app::kSplashTickMs ? "met" : "MISSED");
    return 0;
}
