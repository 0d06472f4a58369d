// The private directory of one run under the user's temporary directory. Movies handed to the
// player as files, extracted plug-ins, the locking library and the tray icon file go there, and
// nothing in it outlives the process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vyn::util {

class Workspace {
public:
    Workspace() = default;
    ~Workspace() = default;  // the application cleans up explicitly, in its shutdown order
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // Creates "wrd%x.~lk" in the system's temporary directory, the value made from the process id,
    // the thread id and the millisecond clock.
    //
    // That value repeats across processes: a main thread's id is commonly its process id + 4, so
    // (thread id XOR process id) is the same for many processes, and the clock's high half changes
    // only every 65 seconds. Two copies started together would compute the same name. A directory
    // that exists already is never used; the following values are tried instead (createFrom).
    bool create();
    // Tries value, value + 1, ... (kNameAttempts in all) under the temporary directory.
    bool createFrom(const std::wstring& tempDirectory, uint32_t firstValue);
    static constexpr uint32_t kNameAttempts = 64;
    // One attempt with exactly this value: false when the directory exists or cannot be made.
    bool createIn(const std::wstring& tempDirectory, uint32_t value);

    // Deletes every file in the directory, then the directory with whatever is left in it.
    // Nothing at all happens when no workspace was created in this run; a second call finds
    // nothing to do.
    void clean();

    // The directory without a trailing backslash; empty before creation.
    const std::wstring& path() const { return path_; }

    // A record of files that other parts wrote here (clean removes them with everything else).
    void addFile(const std::wstring& file) { files_.push_back(file); }
    const std::vector<std::wstring>& files() const { return files_; }

private:
    std::wstring path_;
    std::vector<std::wstring> files_;
};

}  // namespace vyn::util
