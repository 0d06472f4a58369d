// The application's one icon in the notification area: added from the project's tray picture or
// the application icon, its tip, its balloon tips, and the record the shell is handed on every
// change. The icon belongs to the main form's window, where the shell's notifications for it
// arrive as kTrayCallbackMessage.
//
// Everything here runs on the user-interface thread.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "payload/settings.h"
#include "util/win32_owners.h"

namespace vyn::app {

inline constexpr UINT kTrayIconId = 1;
inline constexpr UINT kTrayCallbackMessage = WM_USER + 1;  // 0x401

// The record in the shell's second layout, the one that carries balloon tips: 936 bytes on i686
// and 952 on x86-64 (the handles are wider there).
inline constexpr DWORD kTrayRecordSize = NOTIFYICONDATAW_V2_SIZE;
static_assert(kTrayRecordSize == (sizeof(void*) == 8 ? 952 : 936), "the tray record's size of the second layout");

// What hands a record to the shell: Shell_NotifyIconW unless a test put a recorder in its place.
using TrayShell = BOOL (*)(DWORD message, NOTIFYICONDATAW* record, void* context);

class TrayIcon {
public:
    TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    void setShell(TrayShell shell, void* context);

    // Adds the icon for the owner window (silently; a refusal leaves no trace but the attempt).
    // The icon is the one in use; the first time, the project's tray picture (written to the
    // workspace as "vyni.i" to be loaded, and deleted again), or the application icon when the
    // project has none or its picture gives no icon. The tip goes along once one was set.
    void add(HWND owner, HINSTANCE instance, const payload::ProjectSettings& settings, const std::wstring& workspace);
    // Loads an icon file at its own size and shows it; a file that gives no icon keeps the icon
    // in use.
    void setIconFile(const std::wstring& path);
    // The tip: the first 127 characters.
    void setTip(const std::wstring& text);
    // A balloon: "info", "warning" or "error" picks its icon (any other text none); the title is
    // cut to 63 characters, the text to 255. A click on it calls callbackName in the movie.
    void showBalloon(const std::wstring& title, const std::wstring& text, const std::wstring& iconKind, int timeoutMs,
                     const std::wstring& callbackName);
    // Puts the icon in the tray for a window that is to hide there: modified when it is there,
    // added otherwise (with the application icon when none is in use). False when the shell
    // refuses.
    bool placeForHiding(HWND owner, HINSTANCE instance);
    // Takes the icon out of the tray; nothing when it is not there.
    void remove();
    // The shell restarted and lost the icon: it is added again when it was there.
    void shellRestarted();

    // What a notification of the icon asks for.
    enum class Request { Nothing, Restore, OpenMenu };
    static Request requestOf(WPARAM iconId, LPARAM mouseMessage);

    const std::wstring& balloonCallback() const { return balloonCallback_; }
    // True from an add to the removal: the shell was asked to show the icon.
    bool placed() const { return placed_; }
    const NOTIFYICONDATAW& record() const { return record_; }

private:
    BOOL send(DWORD message);
    void takeOwner(HWND owner);
    void useApplicationIcon(HINSTANCE instance);
    // The flags of an add: message and icon, and the tip once one was set.
    UINT addFlags() const;

    NOTIFYICONDATAW record_;
    HICON icon_ = nullptr;       // in use: the loaded file's (owned) or the application icon (shared)
    util::OwnedIcon loadedIcon_;
    bool placed_ = false;
    bool tipSet_ = false;
    std::wstring balloonCallback_;
    TrayShell shell_;
    void* shellContext_ = nullptr;
};

}  // namespace vyn::app
