// Start-up benchmark: how long a program takes from process creation until its window (found by
// class and caption) is visible and its thread answers messages, i.e. it sits in its message
// loop. Two programs are measured alternately, run by run, under the same system, and the ratio
// of their medians is reported.
//
//   startup_bench RUNS "CLASS|CAPTION|PROGRAM" "CLASS|CAPTION|PROGRAM"
//
// The first program is the reference. Each run closes the window (WM_CLOSE) and waits for the
// process to end; a process that does not end within 30 s is terminated and the run counts as
// failed.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Target {
    std::wstring windowClass, caption, program;
    std::vector<double> ms;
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

// One start; the time in ms, or a negative value when it failed.
double measure(const Target& target, const LARGE_INTEGER& frequency) {
    std::wstring command = L"\"" + target.program + L"\"";
    std::wstring directory = target.program.substr(0, target.program.find_last_of(L'\\'));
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
    if (window) PostMessageW(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(info.hProcess, 30000) != WAIT_OBJECT_0) {
        TerminateProcess(info.hProcess, 1);
        WaitForSingleObject(info.hProcess, 5000);
        took = -1;
    }
    CloseHandle(info.hProcess);
    return took;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    Target targets[2];
    if (argc != 4 || !parseTarget(argv[2], targets[0]) || !parseTarget(argv[3], targets[1])) {
        std::fprintf(stderr, "usage: startup_bench RUNS \"CLASS|CAPTION|PROGRAM\" \"CLASS|CAPTION|PROGRAM\"\n");
        return 2;
    }
    const int runs = std::max(1, _wtoi(argv[1]));
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);

    // One warm-up start each, not counted: the first start of a program loads it from disk.
    for (Target& target : targets) measure(target, frequency);
    for (int run = 0; run < runs; ++run) {
        for (Target& target : targets) {
            const double ms = measure(target, frequency);
            if (ms < 0) ++target.failures;
            else target.ms.push_back(ms);
        }
    }
    std::printf("%-40s %6s %10s %10s %10s %8s\n", "program", "runs", "median ms", "min ms", "max ms", "failed");
    for (const Target& target : targets) {
        const std::wstring& p = target.program;
        const std::string name(p.begin() + static_cast<long>(p.find_last_of(L'\\') + 1), p.end());
        std::printf("%-40s %6zu %10.1f %10.1f %10.1f %8d\n", name.c_str(), target.ms.size(), median(target.ms),
                    target.ms.empty() ? 0.0 : *std::min_element(target.ms.begin(), target.ms.end()),
                    target.ms.empty() ? 0.0 : *std::max_element(target.ms.begin(), target.ms.end()), target.failures);
    }
    const double reference = median(targets[0].ms);
    if (reference <= 0 || targets[1].ms.empty()) {
        std::printf("ratio: unavailable\n");
        return 1;
    }
    std::printf("ratio: %.2f (median of the second over median of the first)\n", median(targets[1].ms) / reference);
    return targets[0].failures + targets[1].failures ? 1 : 0;
}
