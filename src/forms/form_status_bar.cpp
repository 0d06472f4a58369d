// The status bar at the bottom of a form window, and files dropped on the form from the shell.
#include "forms/form.h"

#include <commctrl.h>
#include <shellapi.h>

#include <vector>

namespace vyn::forms {

namespace {

constexpr int kStatusBarId = 100;
constexpr DWORD kStatusBarStyle = WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP;  // 0x50000100
// Long enough for the paths of the long-path form; a longer one is cut by the system.
constexpr UINT kDroppedPathCapacity = 32768;

int windowHeight(HWND window) {
    RECT r = {};
    GetWindowRect(window, &r);
    return r.bottom - r.top;
}

// Keeps left, top and width; changes the height by delta, repainting.
void growWindow(HWND window, int delta) {
    RECT r = {};
    GetWindowRect(window, &r);
    // The window rectangle is in screen coordinates; an owned or top-level window moves in them.
    MoveWindow(window, r.left, r.top, r.right - r.left, r.bottom - r.top + delta, TRUE);
}

}  // namespace

void Form::showStatusBar() {
    if (!window_) return;
    if (statusBarShown_) {
        if (statusBar_) ShowWindow(statusBar_, SW_SHOW);
        return;
    }
    if (!statusBar_) {
        statusBar_ = CreateWindowExW(0, STATUSCLASSNAMEW, L"", kStatusBarStyle, 0, 0, 0, 0, window_,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStatusBarId)),
                                     GetModuleHandleW(nullptr), nullptr);
        if (!statusBar_) return;
    }
    statusBarShown_ = true;
    growWindow(window_, windowHeight(statusBar_));
    SendMessageW(statusBar_, WM_SIZE, 0, 0);
    ShowWindow(statusBar_, SW_SHOW);
}

void Form::hideStatusBar() {
    if (!statusBarShown_) return;
    const int height = statusBar_ ? windowHeight(statusBar_) : 0;
    if (statusBar_) DestroyWindow(statusBar_);
    statusBar_ = nullptr;
    // Cleared before the window shrinks, so that the sizing gives the player the whole client area.
    statusBarShown_ = false;
    if (window_) growWindow(window_, -height);
}

void Form::setStatusText(const std::wstring& text) {
    if (statusBarShown_ && statusBar_) SendMessageW(statusBar_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void Form::enableFileDrop() {
    if (window_) DragAcceptFiles(window_, TRUE);
}

void Form::disableFileDrop() {
    if (window_) DragAcceptFiles(window_, FALSE);
}

void Form::filesDropped(HDROP drop) {
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    std::vector<std::wstring> paths;
    std::vector<wchar_t> buffer(kDroppedPathCapacity);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileW(drop, i, buffer.data(), kDroppedPathCapacity);
        paths.emplace_back(buffer.data(), length);
    }
    deliverEvent(dragDropEventCalls(paths));
    DragFinish(drop);
}

}  // namespace vyn::forms
