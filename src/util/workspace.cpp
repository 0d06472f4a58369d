#include "util/workspace.h"

#include <windows.h>

#include "util/multimedia_time.h"
#include "util/private_directory.h"
#include "util/workspace_name.h"

#include <utility>
#include <vector>

namespace vyn::util {

bool Workspace::create() {
    wchar_t temp[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH, temp);
    if (length == 0 || length >= MAX_PATH) return false;
    const uint32_t value = workspaceValue(GetCurrentProcessId(), GetCurrentThreadId(), multimediaTime());
    return createFrom(std::wstring(temp, length), value);
}

bool Workspace::createFrom(const std::wstring& tempDirectory, uint32_t firstValue) {
    for (uint32_t attempt = 0; attempt < kNameAttempts; ++attempt) {
        if (createIn(tempDirectory, firstValue + attempt)) return true;
        // Only a name taken by another run is worth another try.
        if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    return false;
}

namespace {

// Held for the run's whole life: others may read it, but neither write nor delete it, so an open
// for deletion fails as long as this process lives. The file is not deleted on close: a run that
// ends without its clean-up leaves it behind as the mark of an abandoned workspace. The holder may
// delete it (Workspace::clean does, once the rest has gone).
HANDLE holdLock(const std::wstring& path) {
    return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_HIDDEN, nullptr);
}

// Opens a workspace's lock file for deletion, sharing nothing: succeeds only when no running
// application holds it. The file goes only when it is marked (deleteOnClose) before the handle is
// closed: a workspace that could not be emptied keeps its lock, and the next sweep tries again.
HANDLE claimLock(const std::wstring& path) {
    return CreateFileW(path.c_str(), GENERIC_READ | DELETE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool deleteOnClose(HANDLE file) {
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = TRUE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

bool isLink(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

// The full paths and attributes of what a directory holds, but one name. Listed before anything is
// removed: deleting while the search is open may skip entries.
std::vector<std::pair<std::wstring, DWORD>> entriesOf(const std::wstring& directory, const wchar_t* except = L"") {
    std::vector<std::pair<std::wstring, DWORD>> entries;
    WIN32_FIND_DATAW entry;
    OwnedFind find(FindFirstFileW((directory + L"\\*").c_str(), &entry));
    if (!find) return entries;
    do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L".." && name != except)
            entries.emplace_back(directory + L"\\" + name, entry.dwFileAttributes);
    } while (FindNextFileW(find.get(), &entry));
    return entries;
}

bool removeEntry(const std::wstring& path, DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        // A directory link goes as a link; a real directory is emptied first.
        return isLink(attributes) ? RemoveDirectoryW(path.c_str()) != 0 : deleteTreeWithoutFollowingLinks(path);
    }
    return DeleteFileW(path.c_str()) != 0;
}

// Removes everything in a private directory but its lock file, links as links; true when all of
// it went.
bool emptyAllButTheLock(const std::wstring& directory) {
    bool emptied = true;
    for (const auto& [child, attributes] : entriesOf(directory, kWorkspaceLockName))
        emptied = removeEntry(child, attributes) && emptied;
    return emptied;
}

}  // namespace

bool Workspace::createIn(const std::wstring& tempDirectory, uint32_t value) {
    if (tempDirectory.empty()) return false;
    const std::wstring path = workspacePathIn(tempDirectory, value);
    if (!createPrivateDirectory(path)) return false;
    path_ = path;
    lock_.reset(holdDirectoryLock(path_));
    return true;
}

void Workspace::clean() {
    if (path_.empty()) return;
    removeHeldDirectory(path_, lock_);
    path_.clear();
}

void removeHeldDirectory(const std::wstring& directory, OwnedFile& lock) {
    // A plug-in may have left a link or a junction inside: it goes as a link, and what it points to
    // stays where it is.
    if (!lock) {
        deleteTreeWithoutFollowingLinks(directory);
    } else if (emptyAllButTheLock(directory) && deleteOnClose(lock.get())) {
        // The lock goes last, once nothing else is left.
        lock.reset();
        RemoveDirectoryW(directory.c_str());
    } else {
        // Something inside is still in use (a library still mapped, a scanner holding a file): the
        // lock file stays, no longer held, so that the next start's sweep takes the directory for
        // an abandoned one and removes it once the file is free.
        lock.reset();
    }
}

bool deleteTreeWithoutFollowingLinks(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || isLink(attributes)) return removeEntry(path, attributes);
    for (const auto& [child, childAttributes] : entriesOf(path)) removeEntry(child, childAttributes);
    if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    return RemoveDirectoryW(path.c_str()) != 0;
}

HANDLE holdDirectoryLock(const std::wstring& directory) { return holdLock(directory + L"\\" + kWorkspaceLockName); }

size_t removeAbandonedWorkspaces(const std::wstring& tempDirectory, const std::function<bool()>& keepGoing) {
    if (tempDirectory.empty()) return 0;
    std::wstring base = tempDirectory;
    if (base.back() != L'\\') base += L'\\';
    std::vector<std::wstring> candidates;
    WIN32_FIND_DATAW entry;
    for (const wchar_t* pattern : kPrivateDirectoryPatterns) {
        OwnedFind find(FindFirstFileW((base + pattern).c_str(), &entry));
        if (!find) continue;
        do {
            // A workspace is a real directory; a link of that name is no one's workspace to follow.
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !isLink(entry.dwFileAttributes))
                candidates.push_back(base + entry.cFileName);
        } while (FindNextFileW(find.get(), &entry));
    }

    size_t removed = 0;
    for (const std::wstring& workspace : candidates) {
        if (keepGoing && !keepGoing()) break;
        const std::wstring lockPath = workspace + L"\\" + kWorkspaceLockName;
        const DWORD lockAttributes = GetFileAttributesW(lockPath.c_str());
        // No lock file: an older runtime's workspace, or a directory that is no workspace at all.
        if (lockAttributes == INVALID_FILE_ATTRIBUTES || (lockAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
            isLink(lockAttributes))
            continue;
        // Held by a running application: the open fails with a sharing violation.
        OwnedFile claim(claimLock(lockPath));
        if (!claim) continue;
        // While the claim is held, no other sweep can take this workspace; closing it deletes the
        // lock file last, and only from an emptied workspace: one that keeps a file (still open
        // somewhere) keeps its lock as well, so that a later sweep finds it again.
        if (!emptyAllButTheLock(workspace) || !deleteOnClose(claim.get())) continue;
        claim.reset();
        if (RemoveDirectoryW(workspace.c_str())) ++removed;
    }
    return removed;
}

}  // namespace vyn::util
