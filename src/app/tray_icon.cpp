#include "app/tray_icon.h"

#include <algorithm>
#include <cwchar>

#include "payload/file_io.h"
#include "resources/resource_ids.h"

namespace vyn::app {

namespace {

BOOL systemShell(DWORD message, NOTIFYICONDATAW* record, void*) { return Shell_NotifyIconW(message, record); }

// Copies at most `count` characters of the text into a field and ends it there.
template <size_t N>
void putText(wchar_t (&field)[N], const std::wstring& text, size_t count) {
    const size_t length = std::min({text.size(), count, N - 1});
    std::wmemcpy(field, text.data(), length);
    field[length] = L'\0';
}

// An elevated process receives no message that a process of lower rights sends unless it lets it
// through, and the shell's TaskbarCreated, broadcast when the shell restarts, is such a message:
// the window that receives it lets it through, or the icon is lost with the shell. The filter
// exists from Windows 7 on and is looked up, since not every system has it (Wine has not).
void receiveShellRestarts(HWND window) {
    using AllowMessage = BOOL(WINAPI*)(HWND, UINT, DWORD, PCHANGEFILTERSTRUCT);
    static const auto allow = reinterpret_cast<AllowMessage>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "ChangeWindowMessageFilterEx")));
    static const UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
    if (allow && window && taskbarCreated) allow(window, taskbarCreated, MSGFLT_ALLOW, nullptr);
}

constexpr size_t kTipLength = 127;
constexpr size_t kBalloonTitleLength = 63;
constexpr size_t kBalloonTextLength = 255;

}  // namespace

TrayIcon::TrayIcon() : record_(), shell_(&systemShell) { record_.cbSize = kTrayRecordSize; }

void TrayIcon::setShell(TrayShell shell, void* context) {
    shell_ = shell ? shell : &systemShell;
    shellContext_ = context;
}

BOOL TrayIcon::send(DWORD message) { return shell_(message, &record_, shellContext_); }

void TrayIcon::takeOwner(HWND owner) {
    receiveShellRestarts(owner);
    record_.cbSize = kTrayRecordSize;
    record_.hWnd = owner;
    record_.uID = kTrayIconId;
    record_.uCallbackMessage = kTrayCallbackMessage;
}

void TrayIcon::useApplicationIcon(HINSTANCE instance) {
    // Shared: the system keeps it for the module's life, and it is never destroyed here.
    icon_ = LoadIconW(instance, MAKEINTRESOURCEW(VYN_ICON_APPLICATION));
}

UINT TrayIcon::addFlags() const { return NIF_MESSAGE | NIF_ICON | (tipSet_ ? NIF_TIP : 0); }

void TrayIcon::add(HWND owner, HINSTANCE instance, const payload::ProjectSettings& settings,
                   const std::wstring& workspace) {
    if (!icon_) {
        payload::Bytes picture;
        if (settings.decodeTrayIcon(picture)) {
            // The shell loads icons from files only: the picture goes through one in the workspace.
            const std::wstring file = workspace + L"\\vyni.i";
            if (payload::writeWholeFile(payload::fromWide(file), picture.data(), picture.size())) setIconFile(file);
            DeleteFileW(file.c_str());
        }
        // No picture, or one that could not be written or is no icon: an empty place in the tray
        // would be no use to anyone.
        if (!icon_) useApplicationIcon(instance);
    }
    takeOwner(owner);
    record_.uFlags = addFlags();
    record_.hIcon = icon_;
    placed_ = true;
    send(NIM_ADD);
}

void TrayIcon::setIconFile(const std::wstring& path) {
    auto* loaded = static_cast<HICON>(LoadImageW(nullptr, path.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
    if (!loaded) return;
    // Always with the icon flag: after a balloon the flags of the last change would otherwise
    // show the balloon again and leave the old icon.
    record_.uFlags = NIF_MESSAGE | NIF_ICON;
    record_.hIcon = loaded;
    if (placed_) send(NIM_MODIFY);
    icon_ = loaded;
    loadedIcon_.reset(loaded);  // the shell has the new one: the old one may go
}

void TrayIcon::setTip(const std::wstring& text) {
    putText(record_.szTip, text, kTipLength);
    tipSet_ = true;
    record_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    if (placed_) send(NIM_MODIFY);
}

void TrayIcon::showBalloon(const std::wstring& title, const std::wstring& text, const std::wstring& iconKind,
                           int timeoutMs, const std::wstring& callbackName) {
    balloonCallback_ = callbackName;
    record_.uFlags = NIF_INFO;
    record_.dwInfoFlags = iconKind == L"info" ? NIIF_INFO
                          : iconKind == L"warning" ? NIIF_WARNING
                          : iconKind == L"error"   ? NIIF_ERROR
                                                   : NIIF_NONE;
    record_.uTimeout = static_cast<UINT>(timeoutMs);
    putText(record_.szInfoTitle, title, kBalloonTitleLength);
    putText(record_.szInfo, text, kBalloonTextLength);
    if (placed_) send(NIM_MODIFY);
}

bool TrayIcon::placeForHiding(HWND owner, HINSTANCE instance) {
    takeOwner(owner);
    if (!icon_) useApplicationIcon(instance);
    record_.hIcon = icon_;
    record_.uFlags = addFlags();
    // An icon the shell lost (or never took) is added anew rather than reported as refused.
    if (placed_ && send(NIM_MODIFY)) return true;
    placed_ = true;
    return send(NIM_ADD) != FALSE;
}

void TrayIcon::remove() {
    if (!placed_) return;
    placed_ = false;
    send(NIM_DELETE);
}

void TrayIcon::shellRestarted() {
    if (!placed_) return;
    record_.uFlags = addFlags();
    record_.hIcon = icon_;
    send(NIM_ADD);
}

TrayIcon::Request TrayIcon::requestOf(WPARAM iconId, LPARAM mouseMessage) {
    if (iconId != kTrayIconId) return Request::Nothing;
    switch (mouseMessage) {
    case WM_LBUTTONDBLCLK:
        return Request::Restore;
    case WM_RBUTTONDOWN:
    case WM_CONTEXTMENU:
        return Request::OpenMenu;
    default:
        return Request::Nothing;
    }
}

}  // namespace vyn::app
