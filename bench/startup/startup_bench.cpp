// Start-up benchmark: how long a program takes from process creation until its window (found by
// class and caption) is visible and its thread answers messages, i.e. it sits in its message
// loop, and the peak working set it reached by then. The programs are measured alternately, run
// by run, under the same system, and the ratios of their medians to the first ones are reported.
//
//   startup_bench RUNS TRACE-DIR "CLASS|CAPTION|PROGRAM" "CLASS|CAPTION|PROGRAM" ...
//
// The first program is the reference, the second the floor (see run.sh); every further program
// is compared with both. Each program runs with VYN_STARTUP_TRACE naming a file in TRACE-DIR;
// a program that writes that file (the runtime) gets the medians of its named start-up steps
// printed. Each run closes the window (WM_CLOSE) and waits for the process to end; a process that
// does not end within 30 s is terminated and the run counts as failed.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

struct Target {
    std::wstring windowClass, caption, program;
    std::vector<double> ms;
    std::vector<double> peakMb;
    // The steps the program's start-up trace names, in their order, with every run's time.
    std::vector<std::wstring> steps;
    std::map<std::wstring, std::vector<double>> stepMs;
    int failures = 0;
};

bool parseTarget(const wchar_t* text, Target& target) {
    const std::wstring s = text;
    const size_t a = s.find(L'|'), b = a == std::wstring::npos ? a : s.find(L'|', a + 1);
    if (b == std::wstring::npos) return false;
    target.windowClass = s.substr(0, a);
    target.caption = s.substr(a + 1, b - a - 1);
    target.program = s.substr(b + 1);
    return true;
}

struct Search {
    DWORD processId;
    const Target* target;
    HWND found;
};

HWND visibleWindow(DWORD processId, const Target& target) {
    Search search{processId, &target, nullptr};
    EnumWindows(
        [](HWND window, LPARAM lParam) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lParam);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner != s->processId || !IsWindowVisible(window)) return TRUE;
            wchar_t text[256] = {}, cls[256] = {};
            GetClassNameW(window, cls, 256);
            GetWindowTextW(window, text, 256);
            if (s->target->windowClass == cls && s->target->caption == text) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

double now(const LARGE_INTEGER& frequency) {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Reads a start-up trace ("ms<TAB>step" lines) into the target's steps.
void readTrace(const std::wstring& path, Target& target) {
    std::FILE* file = _wfopen(path.c_str(), L"r");
    if (!file) return;
    char line[512];
    while (std::fgets(line, sizeof line, file)) {
        char* tab = std::strchr(line, '\t');
        if (!tab) continue;
        std::string name(tab + 1);
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
        const std::wstring step(name.begin(), name.end());
        if (!target.stepMs.count(step)) target.steps.push_back(step);
        target.stepMs[step].push_back(std::atof(line));
    }
    std::fclose(file);
    DeleteFileW(path.c_str());
}

// One start; the time in ms, or a negative value when it failed.
double measure(Target& target, const std::wstring& traceFile, const LARGE_INTEGER& frequency, bool keep) {
    std::wstring command = L"\"" + target.program + L"\"";
    std::wstring directory = target.program.substr(0, target.program.find_last_of(L'\\'));
    SetEnvironmentVariableW(L"VYN_STARTUP_TRACE", traceFile.c_str());
    DeleteFileW(traceFile.c_str());
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    const double start = now(frequency);
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, directory.c_str(), &startup, &info))
        return -1;
    CloseHandle(info.hThread);
    double took = -1;
    HWND window = nullptr;
    while (now(frequency) - start < 30000 && WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT) {
        window = visibleWindow(info.dwProcessId, target);
        if (window) {
            DWORD_PTR result = 0;
            // Answered only once the window's thread retrieves messages: the program is up.
            if (SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &result)) took = now(frequency) - start;
            break;
        }
        Sleep(1);
    }
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    const bool haveMemory = GetProcessMemoryInfo(info.hProcess, &memory, sizeof memory) != 0;
    if (window) PostMessageW(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(info.hProcess, 30000) != WAIT_OBJECT_0) {
        TerminateProcess(info.hProcess, 1);
        WaitForSingleObject(info.hProcess, 5000);
        took = -1;
    }
    CloseHandle(info.hProcess);
    if (keep && took >= 0) {
        if (haveMemory) target.peakMb.push_back(static_cast<double>(memory.PeakWorkingSetSize) / (1024.0 * 1024.0));
        readTrace(traceFile, target);
    }
    return took;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<Target> targets(argc > 3 ? argc - 3 : 0);
    bool parsed = argc >= 5;
    for (size_t i = 0; parsed && i < targets.size(); ++i) parsed = parseTarget(argv[i + 3], targets[i]);
    if (!parsed) {
        std::fprintf(stderr,
                     "usage: startup_bench RUNS TRACE-DIR \"CLASS|CAPTION|PROGRAM\" \"CLASS|CAPTION|PROGRAM\" ...\n");
        return 2;
    }
    const int runs = std::max(1, _wtoi(argv[1]));
    const std::wstring traceFile = std::wstring(argv[2]) + L"\\startup-trace.txt";
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);

    // One warm-up start each, not counted: the first start of a program loads it from disk.
    for (Target& target : targets) measure(target, traceFile, frequency, false);
    for (int run = 0; run < runs; ++run) {
        for (Target& target : targets) {
            const double ms = measure(target, traceFile, frequency, true);
            if (ms < 0) ++target.failures;
            else target.ms.push_back(ms);
        }
    }
    std::printf("%-32s %5s %10s %9s %9s %12s %7s\n", "program", "runs", "median ms", "min ms", "max ms", "peak WS (MB)",
                "failed");
    for (const Target& target : targets) {
        const std::wstring& p = target.program;
        const std::string name = narrow(p.substr(p.find_last_of(L'\\') + 1));
        std::printf("%-32s %5zu %10.1f %9.1f %9.1f %12.1f %7d\n", name.c_str(), target.ms.size(), median(target.ms),
                    target.ms.empty() ? 0.0 : *std::min_element(target.ms.begin(), target.ms.end()),
                    target.ms.empty() ? 0.0 : *std::max_element(target.ms.begin(), target.ms.end()),
                    median(target.peakMb), target.failures);
    }
    const double reference = median(targets[0].ms), floor = median(targets[1].ms);
    if (reference <= 0 || floor <= 0) {
        std::printf("ratio: unavailable\n");
        return 1;
    }
    std::printf("floor / bare window: %.2f\n", floor / reference);
    int failures = 0;
    for (size_t i = 2; i < targets.size(); ++i) {
        const Target& target = targets[i];
        failures += target.failures;
        if (target.ms.empty()) continue;
        const std::string name = narrow(target.program.substr(target.program.find_last_of(L'\\') + 1));
        std::printf("%s / bare window: %.2f   / floor: %.2f\n", name.c_str(), median(target.ms) / reference,
                    median(target.ms) / floor);
        if (target.steps.empty()) continue;
        std::printf("  start-up steps of %s (median ms since process creation, and the step's own share):\n",
                    name.c_str());
        double previous = 0;
        for (const std::wstring& step : target.steps) {
            const double at = median(target.stepMs.at(step));
            std::printf("    %8.1f  %+7.1f  %s\n", at, at - previous, narrow(step).c_str());
            previous = at;
        }
    }
    return failures + targets[0].failures + targets[1].failures ? 1 : 0;
}
