// A form's player: the player window made through the kit, the control's input window inside it
// (which the form subclasses to see the mouse and keys), and the calls into the movie.
//
// An ordinary form's player is a child of the form window with an inner input window; a
// transparent form's player is a layered pop-up owned by the form window, and its input window is
// the player window itself. Everything here runs on the user-interface thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "forms/form_events.h"

namespace vyn {
class FormInterface;
}
namespace vyn::player {
struct Kit;
}

namespace vyn::forms {

class Form;

class FormPlayer {
public:
    // The kit that makes the player; the form is the context of its load-resource handler and
    // what the subclassed input window leads back to.
    FormPlayer(player::Kit* kit, Form& form);
    // Detaches the player and removes the load-resource handler.
    ~FormPlayer();
    FormPlayer(const FormPlayer&) = delete;
    FormPlayer& operator=(const FormPlayer&) = delete;

    // Makes the player window (see player::createPlayerWindow); false when the kit refuses.
    bool create(DWORD exStyle, DWORD style, int x, int y, int width, int height, HWND parent, HINSTANCE instance);
    // Finds the input window and subclasses it, so that its messages reach the form first.
    void attachInput();
    // Takes the player away (a closed child form): its input window leaves the form as it goes.
    void destroy();
    // Puts the input window's procedure back, then destroys the player window.
    void detach();
    // The subclassed input window went away on its own (destroyed with its owner or parent).
    void inputWindowDestroyed();

    HWND window() const { return player_; }
    HWND inputWindow() const { return input_; }
    // The control's inner window of an ordinary player; null for a transparent player.
    HWND innerWindow() const;
    bool created() const { return created_; }
    bool transparent() const { return transparent_; }
    // The procedure the input window had before the form subclassed it.
    WNDPROC previousProcedure() const { return previousProcedure_; }
    LRESULT passOn(HWND window, UINT message, WPARAM wParam, LPARAM lParam) const;

    // The size of a player that does not follow the window (fixed player size), and the colour
    // the form window shows around it.
    void setFixedSize(int width, int height, uint32_t background);
    uint32_t fixedBackground() const { return fixedBackground_; }
    // Lays the player out in the form window's client area: centred at its fixed size, or over the
    // whole area.
    void layOut(const RECT& area, bool fixedSize);
    // A transparent form's pop-up player covers the form window's rectangle on the screen.
    void cover(const RECT& screenRect);

    // ----- Calls into the player ----------------------------------------------------------------
    bool sendInvokeText(const std::wstring& invokeText);
    bool setCallVariable(const std::wstring& functionName, const std::wstring& joinedArguments);
    void setFlashVars(const std::wstring& vars);
    void gotoFrame(long frame);
    void gotoLabel(const std::wstring& label);
    bool setBase(const std::wstring& url);
    void setBGColor(const std::wstring& colour);
    bool setVariable(const std::wstring& name, const std::wstring& value);
    std::wstring getVariable(const std::wstring& name);
    bool setScaleMode(int mode);
    bool setAlignMode(int mode);
    bool loadMovie(int layer, const std::wstring& url);
    void stop();
    // Lets the right button and the context-menu key reach the control (and so its own menu), or
    // keeps them away; asks the kit only when the answer changes.
    void letControlMenuShow(bool allowed);
    // The kit's alpha of a transparent player.
    void putAlpha(int alpha);
    int alpha() const;

private:
    player::Kit* kit_;
    Form& form_;
    DWORD resourceHandlerCookie_ = 0;
    HWND player_ = nullptr;
    HWND input_ = nullptr;
    WNDPROC previousProcedure_ = nullptr;
    bool transparent_ = false;
    bool created_ = false;
    bool controlMenu_ = false;  // the kit's context-menu setting of the input window
    int fixedWidth_ = 0;
    int fixedHeight_ = 0;
    uint32_t fixedBackground_ = 0;
};

// The window procedure that a form installs on its player's input window (in
// form_window_procedures.cpp); what it does not consume goes on to the procedure it replaced.
LRESULT CALLBACK playerWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace vyn::forms
