// What a form asks of the application that owns it: the services that live per application rather
// than per form (the script bridge, the modal result, the list of forms, minimising, the tray, the
// menus). The application implements it; a form always has a host, the null host when it is made
// without an application (tools and tests), which answers every request with "nothing".
//
// Every call comes from the form's window procedures or operations, on the user-interface thread.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace vyn::forms {

class Form;

class FormHost {
public:
    virtual ~FormHost() = default;

    // The movie of the form made a call (the player's XML request text); the result is the reply
    // text to hand back to the player ("<string>...</string>"), or empty for none.
    virtual std::wstring flashCall(Form& form, const std::wstring& request) = 0;
    // The main form's window is being destroyed: the module work of the application ends with it.
    virtual void mainWindowDestroyed() = 0;
    // The main form has been closed (by the user, a command, its keys or the end of its
    // fade-out), from whatever message: the application ends.
    virtual void mainFormClosed() {}
    // A child form was closed: it leaves the table of forms that commands can reach.
    virtual void formClosed(Form& form) = 0;
    // A key or the mouse ended a screen saver shown in one of the forms: the main form closes.
    virtual void closeMainForm() = 0;

    // The result a modal form's movie leaves with the Application module, which keeps it:
    // showModal clears it before the form is shown and reads it once the form has been hidden.
    virtual void clearModalResult() = 0;
    virtual std::wstring modalResult() = 0;
    // The windows of every form of the application, in form-list order.
    virtual std::vector<HWND> formWindows() = 0;

    // The form's own minimise command (its minimise box or system menu).
    virtual void minimizeRequested(int formId) = 0;
    // The tray icon's notification, delivered to the main form's window.
    virtual void trayMessage(Form& form, WPARAM wParam, LPARAM lParam) = 0;
    // The movie function that a click on the balloon tip calls (empty: none).
    virtual std::wstring balloonCallback() = 0;

    // The right button was released over a player, at this screen point.
    virtual void showContextMenu(int screenX, int screenY) = 0;
    // A menu item with this id was chosen in the form's window (menu bar, tray or context menu).
    virtual void menuItemChosen(Form& form, int itemId) = 0;
    // The form's own menu bar is about to open.
    virtual void menuBarOpening(Form& form, HMENU menu) = 0;
    // The form window has been painted.
    virtual void formPainted(Form& form) {}
};

// The host of a form without an application.
class NullFormHost : public FormHost {
public:
    static NullFormHost& instance();

    std::wstring flashCall(Form&, const std::wstring&) override { return {}; }
    void mainWindowDestroyed() override {}
    void formClosed(Form&) override {}
    void closeMainForm() override {}
    void clearModalResult() override {}
    std::wstring modalResult() override { return {}; }
    std::vector<HWND> formWindows() override { return {}; }
    void minimizeRequested(int) override {}
    void trayMessage(Form&, WPARAM, LPARAM) override {}
    std::wstring balloonCallback() override { return {}; }
    void showContextMenu(int, int) override {}
    void menuItemChosen(Form&, int) override {}
    void menuBarOpening(Form&, HMENU) override {}
};

}  // namespace vyn::forms
