/*
 * Collects step times in memory and writes them out together at the end, so no file output falls
 * between the steps. A non-empty path_ is the switch: the constructor sets it only once the
 * creation time is known, and mark and finish do nothing without it.
 */
#include "app/startup_trace.h"

#include <cstdio>

namespace vyn::app {

namespace {

// 25,000 units give 2.5 ms.
double toMilliseconds(const FILETIME& time) {
    ULARGE_INTEGER value;
    value.LowPart = time.dwLowDateTime;
    value.HighPart = time.dwHighDateTime;
    return static_cast<double>(value.QuadPart) / 10000.0;  // units of 100 ns
}

}  // namespace

StartupTrace::StartupTrace() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"VYN_STARTUP_TRACE", path, MAX_PATH);
    // MAX_PATH or more means the path did not fit, and the trace stays off.
    if (length == 0 || length >= MAX_PATH) return;
    FILETIME exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created_, &exited, &kernel, &user)) return;
    path_.assign(path, length);
    marks_.reserve(32);
}

double StartupTrace::millisecondsSinceCreation() const {
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    return toMilliseconds(now) - toMilliseconds(created_);
}

void StartupTrace::mark(const wchar_t* step) {
    if (active() && !finished_) marks_.emplace_back(millisecondsSinceCreation(), step);
}

void StartupTrace::finish(const wchar_t* step) {
    if (!active() || finished_) return;
    // Comes before finished_ is set, since mark ignores steps after that.
    mark(step);
    finished_ = true;
    std::FILE* file = _wfopen(path_.c_str(), L"w");
    if (!file) return;
    for (const auto& [ms, name] : marks_) std::fprintf(file, "%.3f\t%ls\n", ms, name.c_str());
    std::fclose(file);
}

}  // namespace vyn::app
