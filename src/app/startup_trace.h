// The times of the named steps of start-up, for measuring where it goes. Switched on by the
// environment variable VYN_STARTUP_TRACE, which names the file to write; without it, nothing is
// recorded. Each line of the file is "milliseconds since the process was created <TAB> step".
// The file is written once, when the main form has been painted (or when the application ends
// before that).
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace vyn::app {

class StartupTrace {
public:
    // Reads the environment variable; without it the trace records nothing.
    StartupTrace();

    bool active() const { return !path_.empty(); }
    // Records the end of a step now.
    void mark(const wchar_t* step);
    // Records the step and writes the file; later calls do nothing.
    void finish(const wchar_t* step);
    bool finished() const { return finished_; }

private:
    double millisecondsSinceCreation() const;

    std::wstring path_;
    FILETIME created_ = {};
    std::vector<std::pair<double, std::wstring>> marks_;
    bool finished_ = false;
};

}  // namespace vyn::app
