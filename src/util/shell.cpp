/*
 * Translates a kind code into MessageBoxW flags and the answer back into a result code, and turns
 * shell, file and C library calls into plain strings and lists. showMessage passes the same kind
 * to both translations, because the Abort/Ignore variant shares MB_OKCANCEL with the plain
 * OK/Cancel box and only the kind tells their answers apart. The path functions report failure as
 * an empty string.
 */
#include "util/shell.h"

#include <shellapi.h>
#include <shlobj.h>
#include <wchar.h>

#include <direct.h>

namespace vyn::util {

// Each byte is matched as a whole value, not as a set of bits: 0x0802 gives MB_ICONSTOP with
// MB_YESNO, while a low byte of 0x03 gives no icon and an unlisted high byte gives a lone OK
// button.
UINT messageBoxFlags(uint16_t kind) {
    UINT flags = 0;
    switch (kind & 0xFF) {
    case 0x01:
        flags |= MB_ICONQUESTION;
        break;
    case 0x02:
        flags |= MB_ICONSTOP;
        break;
    case 0x04:
        flags |= MB_ICONINFORMATION;
        break;
    case 0x08:
        flags |= MB_ICONEXCLAMATION;
        break;
    default:
        break;
    }
    switch (kind >> 8) {
    case 0x02:
        flags |= MB_OKCANCEL;
        break;
    case 0x04:
        flags |= MB_RETRYCANCEL;
        break;
    case 0x08:
        flags |= MB_YESNO;
        break;
    case 0x10:
        flags |= MB_YESNOCANCEL;
        break;
    case 0x20:
        flags |= MB_OKCANCEL;
        break;
    default:
        flags |= MB_OK;
        break;
    }
    return flags;
}

int messageResultCode(int answer, uint16_t kind) {
    // Must come before the general switch, which would turn the same IDOK into 16 (OK) instead of
    // 1 (Abort).
    if ((kind >> 8) == 0x20) {
        if (answer == IDOK) return kResultAbort;
        if (answer == IDCANCEL) return kResultIgnore;
        return kResultNone;
    }
    switch (answer) {
    case IDABORT:
        return kResultAbort;
    case IDCANCEL:
        return kResultCancel;
    case IDIGNORE:
        return kResultIgnore;
    case IDNO:
        return kResultNo;
    case IDOK:
        return kResultOk;
    case IDRETRY:
        return kResultRetry;
    case IDYES:
        return kResultYes;
    default:
        return kResultNone;
    }
}

namespace {

// The relabelling hook of the box open on this thread.
thread_local HHOOK relabelHook = nullptr;

LRESULT CALLBACK relabelButtons(int code, WPARAM wParam, LPARAM lParam) {
    // The box's buttons exist by the time it is about to be activated, but it has not been used
    // yet, so the labels can still be replaced.
    if (code == HCBT_ACTIVATE) {
        HWND box = reinterpret_cast<HWND>(wParam);
        if (HWND first = GetDlgItem(box, IDOK)) SetWindowTextW(first, L"&Abort");
        if (HWND second = GetDlgItem(box, IDCANCEL)) SetWindowTextW(second, L"&Ignore");
    }
    return CallNextHookEx(relabelHook, code, wParam, lParam);
}

}  // namespace

int showMessage(const std::wstring& text, const std::wstring& caption, uint16_t kind, HWND owner) {
    const bool relabel = (kind >> 8) == 0x20;
    // Kept so that a relabelled box opened while another is up on this thread puts the outer box's
    // hook handle back when it closes.
    HHOOK previous = relabelHook;
    if (relabel) relabelHook = SetWindowsHookExW(WH_CBT, relabelButtons, nullptr, GetCurrentThreadId());
    const int answer =
        MessageBoxW(owner ? owner : GetDesktopWindow(), text.c_str(), caption.c_str(), messageBoxFlags(kind));
    if (relabel) {
        if (relabelHook) UnhookWindowsHookEx(relabelHook);
        relabelHook = previous;
    }
    return messageResultCode(answer, kind);
}

std::wstring specialFolderPath(int csidl) {
    std::wstring path;
    PIDLIST_ABSOLUTE items = nullptr;
    if (SUCCEEDED(SHGetSpecialFolderLocation(GetDesktopWindow(), csidl, &items)) && items) {
        wchar_t buffer[MAX_PATH] = {};
        if (SHGetPathFromIDListW(items, buffer)) path = buffer;
        CoTaskMemFree(items);
    }
    while (path.size() > 3 && path.back() == L'\\') path.pop_back();
    return path;
}

std::wstring tempDirectory() {
    wchar_t buffer[2048];
    const DWORD length = GetTempPathW(2048, buffer);
    // When the buffer is too small, GetTempPathW returns the size it needs instead of the length
    // written, so 2048 or more means that the buffer holds no usable path.
    if (length == 0 || length >= 2048) return std::wstring();
    return std::wstring(buffer, length);
}

std::wstring currentDirectory() {
    wchar_t buffer[2048];
    if (!_wgetcwd(buffer, 2048)) return std::wstring();
    return buffer;
}

bool listFiles(const std::wstring& pattern, std::vector<std::wstring>& names) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW(pattern.c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return false;
    // The body runs before the first FindNextFileW because FindFirstFileW has already filled entry
    // with a match.
    do {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.emplace_back(entry.cFileName);
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return true;
}

void deleteTree(const std::wstring& path) {
    if (path.empty()) return;  // an empty list would name nothing; never let the shell guess
    std::wstring from = path;
    from.push_back(L'\0');  // the list ends with a second terminator
    SHFILEOPSTRUCTW operation = {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
    SHFileOperationW(&operation);
}

}  // namespace vyn::util
