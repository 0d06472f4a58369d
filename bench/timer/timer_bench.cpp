// Timer lateness: how late each tick of a periodic timer is against its ideal schedule (the n-th
// tick due n periods after the start), measured where the movie receives it, beside the same
// measure for a bare multimedia timer callback in the same run.
//
// Baseline: timeSetEvent with a callback that only takes the time. Movie: an application started
// in this process from a record in memory with one form; vyn.Application.Timer.start is invoked
// for that form as the movie's command would invoke it, the runtime's own message loop runs, and
// the time is taken when the stand-in player records the handler call "onAppTimer1" setting the
// movie's call variable. A third run, for reference, hands each tick of a bare callback to the
// user-interface thread and waits, as the module's ticks do, with nothing of the runtime in the
// way. The three alternate in rounds of a tenth of the ticks each.
//
//   timer_bench.exe [TICKS [PERIOD_MS]]          (default 1000 ticks of 10 ms)
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "modules/module_registry.h"
#include "payload/blob.h"
#include "payload/settings.h"
#include "player/player_test_hooks.h"

namespace {

using namespace vyn;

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

struct Lateness {
    double median = 0, p99 = 0, worst = 0;
};

Lateness summary(std::vector<double> late) {
    std::sort(late.begin(), late.end());
    Lateness result;
    result.median = late[late.size() / 2];
    result.p99 = late[(late.size() * 99 + 99) / 100 - 1];
    result.worst = late.back();
    return result;
}

// One timer run of `ticks` ticks: when each tick arrived, and when the timer was started. Tick n
// (from 0) is due start + (n + 1) * period.
struct Round {
    std::vector<double> times;
    double start = 0;
    std::atomic<int> received{0};

    void begin(int ticks) {
        times.assign(ticks, 0);
        received = 0;
        start = now();
    }
    // True for the tick that completes the round.
    bool arrived(long n, double at) {
        if (n < 0 || n >= static_cast<long>(times.size())) return false;
        times[n] = at;
        return received.fetch_add(1) + 1 == static_cast<int>(times.size());
    }
    void addLateness(int period, std::vector<double>& late) const {
        for (size_t n = 0; n < times.size(); ++n) late.push_back(times[n] - (start + double(n + 1) * period));
    }
};

// The rounds alternate, bare callback, handed-over callback, movie, so that whatever else the machine does at the
// time weighs on both alike. The application's own message loop runs throughout; the steps are
// taken on its thread through a message-only window.
constexpr UINT kBareDone = WM_APP + 1;
constexpr UINT kNextRound = WM_APP + 2;
constexpr UINT kHopTick = WM_APP + 3;
constexpr UINT kHopDone = WM_APP + 4;

struct Bench {
    int rounds = 10;
    int ticksPerRound = 100;
    int period = 10;
    int round = 0;
    UINT resolution = 1;
    HWND steps = nullptr;
    HWND mainWindow = nullptr;
    ModuleMethod* start = nullptr;
    ModuleMethod* stop = nullptr;
    forms::Form* form = nullptr;
    UINT bareTimer = 0;
    UINT hopTimer = 0;
    Round bare, hop, movie;
    bool movieRunning = false;
    std::vector<double> bareLate, hopLate, movieLate;
    bool failed = false;
};

Bench* bench = nullptr;

void CALLBACK bareTick(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    if (bench->bare.arrived(bench->bare.received.load(), now())) PostMessageW(bench->steps, kBareDone, 0, 0);
}

// The same callback handing each tick to the user-interface thread and waiting, as the Timer
// module's ticks do, with nothing of the runtime on either side: what the hop itself costs.
std::atomic<long> hopCount{0};
void CALLBACK hopTick(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    SendMessageW(bench->steps, kHopTick, static_cast<WPARAM>(hopCount.fetch_add(1)), 0);
}

// On the user-interface thread, as the player records each operation: the movie's handler call.
void observeTrace(const wchar_t* line, void*) {
    static const wchar_t kHandler[] = L"\tSetVariable\tvyn.__callFunction\tonAppTimer1!}}v{}!";
    const double at = now();
    const wchar_t* handler = std::wcsstr(line, kHandler);
    if (!handler || !bench->movieRunning) return;
    if (bench->movie.arrived(std::wcstol(handler + std::wcslen(kHandler), nullptr, 10), at)) {
        bench->movieRunning = false;
        bench->stop->invoke(*bench->form, {L"1"});
        bench->movie.addLateness(bench->period, bench->movieLate);
        PostMessageW(bench->steps, kNextRound, 0, 0);
    }
}

LRESULT CALLBACK stepProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Bench& b = *bench;
    if (message == kNextRound) {
        if (b.round++ == b.rounds) {
            PostMessageW(b.mainWindow, WM_CLOSE, 0, 0);
            return 0;
        }
        b.bare.begin(b.ticksPerRound);
        b.bareTimer = timeSetEvent(b.period, b.resolution, bareTick, 0,
                                   TIME_PERIODIC | TIME_CALLBACK_FUNCTION | TIME_KILL_SYNCHRONOUS);
        if (!b.bareTimer) {
            b.failed = true;
            PostMessageW(b.mainWindow, WM_CLOSE, 0, 0);
        }
        return 0;
    }
    if (message == kBareDone) {
        timeKillEvent(b.bareTimer);
        b.bare.addLateness(b.period, b.bareLate);
        hopCount = 0;
        b.hop.begin(b.ticksPerRound);
        b.hopTimer = timeSetEvent(b.period, b.resolution, hopTick, 0, TIME_PERIODIC | TIME_CALLBACK_FUNCTION);
        return 0;
    }
    if (message == kHopTick) {
        if (b.hopTimer && b.hop.arrived(static_cast<long>(wParam), now())) {
            timeKillEvent(b.hopTimer);
            b.hopTimer = 0;
            b.hop.addLateness(b.period, b.hopLate);
            PostMessageW(b.steps, kHopDone, 0, 0);
        }
        return 0;
    }
    if (message == kHopDone) {
        b.movie.begin(b.ticksPerRound);
        b.movieRunning = true;
        b.start->invoke(*b.form, {L"1", std::to_wstring(b.period), L"true"});
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

payload::ProjectSettings oneForm() {
    payload::FormDefinition form;
    form.name = u"main";
    form.title = u"Timer benchmark";
    form.x = 40;
    form.y = 30;
    form.width = 320;
    form.height = 240;
    form.visibleAtStart = true;
    form.systemMenu = true;
    form.popupStyle = false;
    form.movie = payload::Blob::fromPlain(payload::BlobKind::Movie,
                                          std::vector<uint8_t>{'F', 'W', 'S', 9, 15, 0, 0, 0, 0, 0, 12, 1, 0, 0, 0});
    payload::ProjectSettings settings;
    settings.applicationTitle = u"Timer benchmark";
    settings.forms.push_back(std::move(form));
    return settings;
}

bool measure(Bench& b) {
    ModuleRegistry registry;
    auto application = std::make_unique<app::Application>(registry);
    if (!application->startWithSettings(GetModuleHandleW(nullptr), oneForm()) || application->forms().size() != 1) {
        std::fprintf(stderr, "timer_bench: the application did not start\n");
        return false;
    }
    b.form = application->forms()[0].get();
    b.mainWindow = b.form->getWindow();
    RuntimeModule* timers = registry.findModule(L"vyn.Application.Timer");
    b.start = timers ? timers->findMethod(L"start") : nullptr;
    b.stop = timers ? timers->findMethod(L"stop") : nullptr;
    if (!b.start || !b.stop) {
        std::fprintf(stderr, "timer_bench: no vyn.Application.Timer\n");
        return false;
    }
    WNDCLASSW steps = {};
    steps.lpfnWndProc = stepProcedure;
    steps.hInstance = GetModuleHandleW(nullptr);
    steps.lpszClassName = L"TimerBenchSteps";
    RegisterClassW(&steps);
    b.steps = CreateWindowW(L"TimerBenchSteps", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, steps.hInstance, nullptr);

    TIMECAPS caps = {};
    timeGetDevCaps(&caps, sizeof caps);
    b.resolution = std::min(caps.wPeriodMin, caps.wPeriodMax);
    timeBeginPeriod(b.resolution);
    player::setTraceObserver(application->kit(), &observeTrace, nullptr);
    PostMessageW(b.steps, kNextRound, 0, 0);
    application->run();  // until the last round has closed the main form
    player::setTraceObserver(application->kit(), nullptr, nullptr);
    timeEndPeriod(b.resolution);
    DestroyWindow(b.steps);
    const size_t expected = size_t(b.rounds) * b.ticksPerRound;
    if (b.failed || b.bareLate.size() != expected || b.hopLate.size() != expected || b.movieLate.size() != expected) {
        std::fprintf(stderr, "timer_bench: %zu bare, %zu handed-over and %zu movie ticks of %zu arrived\n",
                     b.bareLate.size(), b.hopLate.size(), b.movieLate.size(), expected);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::printf(
            "usage: timer_bench.exe [TICKS [PERIOD_MS]]\n"
            "Runs a periodic timer of PERIOD_MS (default 10) for TICKS ticks (default 1000), first as a\n"
            "bare timeSetEvent callback, then as vyn.Application.Timer of a form whose movie receives\n"
            "the ticks, and prints the median and 99th percentile of each tick's lateness against the\n"
            "ideal schedule.\n");
        return 0;
    }
    const int ticks = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int period = argc > 2 ? std::atoi(argv[2]) : 10;
    if (ticks <= 0 || period <= 0) {
        std::fprintf(stderr, "timer_bench: TICKS and PERIOD_MS must be positive numbers\n");
        return 2;
    }

    Bench b;
    b.rounds = ticks >= 100 ? 10 : 1;
    b.ticksPerRound = (ticks + b.rounds - 1) / b.rounds;
    b.period = period;
    bench = &b;
    if (!measure(b)) return 1;

    const Lateness bare = summary(b.bareLate), hop = summary(b.hopLate), movie = summary(b.movieLate);
    std::printf("%d ticks of %d ms each way, in %d alternating rounds; lateness against the ideal schedule, in ms\n",
                b.rounds * b.ticksPerRound, period, b.rounds);
    std::printf("  %-48s median %7.3f   p99 %7.3f   worst %8.3f\n", "bare timeSetEvent callback (baseline)",
                bare.median, bare.p99, bare.worst);
    std::printf("  %-48s median %7.3f   p99 %7.3f   worst %8.3f\n", "bare callback handed to the UI thread (reference)",
                hop.median, hop.p99, hop.worst);
    std::printf("  %-48s median %7.3f   p99 %7.3f   worst %8.3f\n", "movie receives the tick (vyn.Application.Timer)",
                movie.median, movie.p99, movie.worst);
    std::printf("  movie p99 - baseline p99: %+.3f ms (goal: at most +1 ms); p99 ratio %.2f\n", movie.p99 - bare.p99,
                bare.p99 > 0 ? movie.p99 / bare.p99 : 0.0);
    return 0;
}
