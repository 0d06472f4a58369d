// Finding and answering windows from a test: top-level windows of a process, dialogs and message
// boxes, and a helper thread that answers a modal dialog shown by the thread under test. Every
// wait has a time-out, so that no test can hang on a window that never comes or never goes.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vyn::testing {

inline std::wstring windowText(HWND window) {
    wchar_t buffer[1024] = {};
    // WM_GETTEXT works across processes (GetWindowTextW does not for another process's controls).
    SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 5000, nullptr);
    return buffer;
}

inline std::wstring className(HWND window) {
    wchar_t buffer[256] = {};
    GetClassNameW(window, buffer, 256);
    return buffer;
}

struct WindowSearch {
    DWORD processId;
    const wchar_t* windowClass;
    bool visibleOnly;
    std::vector<HWND> found;
};

// A plain function, not a lambda: the callback must have the system's calling convention on i686.
inline BOOL CALLBACK collectWindow(HWND window, LPARAM lParam) {
    auto* s = reinterpret_cast<WindowSearch*>(lParam);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != s->processId) return TRUE;
    if (s->visibleOnly && !IsWindowVisible(window)) return TRUE;
    if (s->windowClass && className(window) != s->windowClass) return TRUE;
    s->found.push_back(window);
    return TRUE;
}

// Top-level windows of a process, optionally of one class only; visibleOnly leaves hidden ones out.
inline std::vector<HWND> topLevelWindows(DWORD processId, const wchar_t* windowClass = nullptr,
                                         bool visibleOnly = false) {
    WindowSearch search{processId, windowClass, visibleOnly, {}};
    EnumWindows(collectWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Waits for a visible top-level window of the process with that class (and caption, unless null).
inline HWND waitForWindow(DWORD processId, const wchar_t* windowClass, const wchar_t* caption, DWORD timeoutMs,
                          HANDLE process = nullptr) {
    const DWORD start = GetTickCount();
    for (;;) {
        for (HWND window : topLevelWindows(processId, windowClass, true)) {
            if (!caption || windowText(window) == caption) return window;
        }
        if (GetTickCount() - start > timeoutMs) return nullptr;
        if (process && WaitForSingleObject(process, 0) == WAIT_OBJECT_0) return nullptr;  // it ended
        Sleep(20);
    }
}

inline void pressButton(HWND dialog, int id) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Answers one dialog of this process from a helper thread while the test's thread sits in the
// modal loop: waits for a dialog with the caption, hands it to `act`, and as a last resort closes
// it when `act` left it open, so the modal call always returns.
class DialogAnswerer {
public:
    DialogAnswerer(std::wstring caption, std::function<void(HWND)> act, DWORD timeoutMs = 20000)
        : thread_([this, caption = std::move(caption), act = std::move(act), timeoutMs] {
              HWND dialog = waitForWindow(GetCurrentProcessId(), L"#32770", caption.c_str(), timeoutMs);
              if (!dialog) return;
              found_ = true;
              act(dialog);
              for (int i = 0; i < 250 && IsWindow(dialog); ++i) Sleep(20);
              if (IsWindow(dialog)) {
                  leftOpen_ = true;
                  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
              }
          }) {}
    ~DialogAnswerer() { join(); }
    void join() {
        if (thread_.joinable()) thread_.join();
    }
    bool found() const { return found_; }
    bool leftOpen() const { return leftOpen_; }

private:
    std::atomic<bool> found_{false};
    std::atomic<bool> leftOpen_{false};
    std::thread thread_;
};

}  // namespace vyn::testing
