// What a form asks of the application that owns it: the services that live per application
// rather than per form (the modal result, the list of forms, minimising, the tray, the menus).
// The application implements it; a form without a host (tests, tools) does without these.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace vyn::forms {

class Form;

class FormHost {
public:
    virtual ~FormHost() = default;

    // The result a modal form's movie leaves with the Application module.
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
};

}  // namespace vyn::forms
