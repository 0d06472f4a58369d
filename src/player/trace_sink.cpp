/*
 * Sends each recorded line to the debugger output as UTF-16 and to an optional trace file as
 * UTF-8. One TraceFile, created on first use, serves the whole process; its lock covers both the
 * choice of file and the write, so threads cannot switch the file under each other.
 */
#include "player/trace_sink.h"

#include "player/win_text.h"
#include "util/win32_owners.h"

#include <windows.h>

namespace vyn::player {

namespace {

class TraceFile {
public:
    void write(const std::string& line) {
        util::CriticalSectionLock hold(lock_);
        // Read each time: a test may name another file for the next players of its process.
        wchar_t path[MAX_PATH * 2];
        const DWORD n = GetEnvironmentVariableW(L"VYN_PLAYER_TRACE", path, MAX_PATH * 2);
        const std::wstring wanted = n > 0 && n < MAX_PATH * 2 ? std::wstring(path, n) : std::wstring();
        // The file is opened only when the name changes, so a failed open is not tried again for
        // the same name; an unset variable closes the file.
        if (wanted != path_) {
            path_ = wanted;
            file_.reset();
            if (!path_.empty()) {
                // Append access without general write access puts each write at the file's current
                // end, even when other processes write to it too.
                file_.reset(CreateFileW(path_.c_str(), FILE_APPEND_DATA,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
            }
        }
        if (!file_) return;
        const std::string text = std::to_string(GetCurrentProcessId()) + "\t" + line + "\n";
        DWORD written = 0;
        WriteFile(file_.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }

private:
    util::CriticalSection lock_;
    std::wstring path_;
    util::OwnedFile file_;
};

TraceFile& traceFile() {
    static TraceFile file;
    return file;
}

}  // namespace

void recordTraceLine(const std::string& line) {
    OutputDebugStringW((L"vyn-player\t" + toUtf16(line) + L"\n").c_str());
    traceFile().write(line);
}

}  // namespace vyn::player
