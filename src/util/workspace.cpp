#include "util/workspace.h"

#include <windows.h>
#include <mmsystem.h>

#include "util/shell.h"
#include "util/workspace_name.h"

namespace vyn::util {

bool Workspace::create() {
    wchar_t temp[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH, temp);
    if (length == 0 || length >= MAX_PATH) return false;
    const uint32_t value = workspaceValue(GetCurrentProcessId(), GetCurrentThreadId(), timeGetTime());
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

bool Workspace::createIn(const std::wstring& tempDirectory, uint32_t value) {
    if (tempDirectory.empty()) return false;
    const std::wstring path = workspacePathIn(tempDirectory, value);
    if (!CreateDirectoryW(path.c_str(), nullptr)) return false;
    path_ = path;
    return true;
}

void Workspace::clean() {
    if (path_.empty()) return;
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((path_ + L"\\*.*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name != L"." && name != L"..") names.push_back(name);
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    for (const std::wstring& name : names) DeleteFileW((path_ + L"\\" + name).c_str());
    deleteTree(path_);
    path_.clear();
}

}  // namespace vyn::util
