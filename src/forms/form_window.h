// The form window: the top-level window of a form (class "VYNTARN3WINDOW"), with what belongs to
// it alone: its option bits, its look (alpha, shape, borders, caption, status bar), its place and
// size, and its size limits. It owns the window and destroys it when it goes away.
//
// Everything here runs on the user-interface thread.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "forms/form_events.h"
#include "util/win32_owners.h"

namespace vyn::forms {

// The class of every form window and of the application's hidden owner window.
inline constexpr wchar_t kFormWindowClass[] = L"VYNTARN3WINDOW";


class FormWindow {
public:
    FormWindow() = default;
    ~FormWindow() { destroy(); }
    FormWindow(const FormWindow&) = delete;
    FormWindow& operator=(const FormWindow&) = delete;

    // Creates the window; `form` reaches the window procedure as the creation parameter.
    bool create(DWORD exStyle, DWORD style, int x, int y, int width, int height, HWND owner, HINSTANCE instance,
                void* form);
    // Destroys the window (its last message clears the handle through `destroyed`).
    void destroy();
    // The window's last message: the handle is no longer valid.
    void destroyed() {
        window_ = nullptr;
        going_ = false;
    }
    // The window is being destroyed (from WM_DESTROY to its last message): the form behind it is
    // half gone, and messages that still arrive meanwhile get only the default handling.
    void destroying() { going_ = true; }
    bool going() const { return going_; }

    HWND handle() const { return window_; }
    explicit operator bool() const { return window_ != nullptr; }

    uint32_t styleFlags() const { return styleFlags_; }
    void setStyleFlags(uint32_t flags) { styleFlags_ = flags; }
    bool hasStyle(uint32_t flag) const { return (styleFlags_ & flag) != 0; }

    // ----- Alpha of an alpha-layered window -------------------------------------------------
    // Makes the window layered (once) and gives it one opacity, clamped to 0..255; false when
    // the system refuses.
    bool applyAlpha(int value);
    int appliedAlpha() const { return appliedAlpha_; }

    // ----- Shape ------------------------------------------------------------------------------
    // Loads the shape picture and sets its region as the window region; false when no bitmap
    // could be made of the bytes (the previous picture is gone either way).
    bool applyShape(const uint8_t* bytes, size_t size, int dx, int dy);
    // The picture of a shape file at an offset; the form paints the picture from then on.
    void setShapeFromFile(const std::wstring& path, int x, int y);
    void clearShape();
    HBITMAP shapeBitmap() const { return shapeBitmap_.get(); }

    // ----- Place and size ---------------------------------------------------------------------
    RECT rect() const;
    FormSize size() const;
    void moveTo(int x, int y, int width, int height);
    void shake(int times);

    // The limits a sizing respects once the movie set them (setSizeLimits).
    struct SizeLimits {
        bool set = false;
        int minWidth = 0;
        int minHeight = 0;
        int maxWidth = 0;
        int maxHeight = 0;
    };
    const SizeLimits& sizeLimits() const { return limits_; }
    void setSizeLimits(int maxWidth, int maxHeight, int minWidth, int minHeight);
    // The size corrected to the limits, when it is outside them. The correcting move sends a
    // WM_SIZE of its own, which must not correct again: limits that contradict each other (a
    // minimum above the maximum) would otherwise recurse without end. True when it moved.
    bool correctSizeToLimits();

    // ----- Frame and caption ------------------------------------------------------------------
    void setBorderStyle(const std::wstring& style);
    void setTitleBarHidden(bool hidden);
    void setStyleBit(LONG_PTR bit, bool on);
    std::wstring text() const;
    void setText(const std::wstring& text);

    // ----- Status bar -------------------------------------------------------------------------
    void showStatusBar();
    void hideStatusBar();
    void setStatusText(const std::wstring& text);
    bool statusBarShown() const { return statusBarShown_; }
    HWND statusBar() const { return statusBar_; }
    // The client area left to the player once the status bar has its share.
    RECT playerArea() const;

    // ----- Painting ---------------------------------------------------------------------------
    // Fills the client area with the fixed player size's background, and draws the shape picture
    // of a shaped, ready form.
    void paint(bool fixedPlayerBackground, uint32_t background, bool ready);

private:
    bool going_ = false;
    HWND window_ = nullptr;
    uint32_t styleFlags_ = 0;
    int appliedAlpha_ = 255;
    util::OwnedBitmap shapeBitmap_;
    SizeLimits limits_;
    bool correctingSize_ = false;
    bool statusBarShown_ = false;
    HWND statusBar_ = nullptr;  // a child: it goes with the window
};

// The window procedure of the form window class (in form_window_procedures.cpp).
LRESULT CALLBACK formWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Registers the form window class for the instance: redraw on both size changes, the form window
// procedure, the application icon of the instance, the arrow cursor, the window colour as
// background and a menu name that names no menu (windows of the class get no class menu). False
// when the system refuses the class (also when it is registered already).
bool registerFormWindowClass(HINSTANCE instance);

}  // namespace vyn::forms
