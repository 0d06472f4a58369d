// The private directory of one run under the user's temporary directory. Movies handed to the
// player as files, extracted plug-ins, the locking library and the tray icon file go there, and
// nothing in it outlives the process.
//
// A workspace proves that it is in use: its run holds a lock file inside it open for its whole
// life, with sharing that lets no one else write or delete it. A process that is killed or crashes
// cannot remove its workspace, but its lock is let go with the process, and the next run of any
// application removes the workspace (removeAbandonedWorkspaces).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "util/win32_owners.h"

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
    // One attempt with exactly this value: false when the directory exists or cannot be made. An
    // elevated run's workspace is writable by administrators and the system only
    // (createPrivateDirectory).
    bool createIn(const std::wstring& tempDirectory, uint32_t value);

    // Deletes the directory with everything in it, without following links: a link or junction
    // inside goes as a link, never what it points to. The lock file goes last, and only when
    // everything else has gone: a workspace that keeps a file (one still open somewhere) keeps its
    // lock file, no longer held, and the sweep of a later start removes it. Nothing at all happens
    // when no workspace was created in this run; a second call finds nothing to do.
    void clean();

    // The directory without a trailing backslash; empty before creation.
    const std::wstring& path() const { return path_; }

    // True when the lock file is held (a workspace whose lock could not be made still works, but
    // is not recognised as abandoned after a crash).
    bool locked() const { return lock_.valid(); }

    // A record of files that other parts wrote here (clean removes them with everything else).
    void addFile(const std::wstring& file) { files_.push_back(file); }
    const std::vector<std::wstring>& files() const { return files_; }

private:
    std::wstring path_;
    std::vector<std::wstring> files_;
    OwnedFile lock_;
};

// The file by which a running application marks its workspace as in use.
inline constexpr wchar_t kWorkspaceLockName[] = L"~workspace.lock";

// The names of the private directories a run makes under the temporary directory: its workspace,
// and the player kit's own directory (made only when the player control needs files).
inline constexpr const wchar_t* kPrivateDirectoryPatterns[] = {L"wrd*.~lk", L"vynkit-*"};

// Marks another private directory of this run as in use, as a workspace is: the lock file is made
// inside it and held until the handle is closed (close it before removing the directory); for an
// OwnedFile, INVALID_HANDLE_VALUE when the lock cannot be made.
HANDLE holdDirectoryLock(const std::wstring& directory);

// Removes a private directory of this run whose lock (from holdDirectoryLock) is held in `lock`, as
// Workspace::clean does: everything else first, links as links, then the lock file and the
// directory; a directory that keeps a file keeps its lock file for a later sweep. The lock is let
// go in any case. Without a lock, the directory is simply deleted.
void removeHeldDirectory(const std::wstring& directory, OwnedFile& lock);

// Removes every private directory of kPrivateDirectoryPatterns under the temporary directory that
// no running application holds: its lock file exists and can be opened for deletion, so its
// process is gone. A workspace in use, and one without a lock file (made by an older runtime, or
// not a workspace at all), is left alone. Links and junctions inside are removed as links: nothing
// outside a workspace is touched. The lock file goes last, and only once everything else has gone:
// a workspace that keeps a file (one still open somewhere) keeps its lock too, and a later sweep
// removes it. `keepGoing` is asked before each workspace; false stops the sweep (the application is
// ending). Returns how many directories were removed.
size_t removeAbandonedWorkspaces(const std::wstring& tempDirectory, const std::function<bool()>& keepGoing = {});

// Deletes a directory with everything in it, without following links or junctions: a link is
// removed itself, never what it points to. A path that is itself a link loses only the link.
// True when the directory is gone.
bool deleteTreeWithoutFollowingLinks(const std::wstring& path);

}  // namespace vyn::util
