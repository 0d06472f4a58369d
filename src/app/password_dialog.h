// The start-up password prompt (the password dialog resource): one masked edit control and OK/Cancel.
#pragma once

#include <windows.h>

#include <string>

#include "resources/resource_ids.h"

namespace vyn::app {

inline constexpr int kPasswordDialogId = VYN_DIALOG_PASSWORD;
inline constexpr int kPasswordEditId = VYN_CONTROL_PASSWORD_EDIT;

struct PasswordAnswer {
    INT_PTR button = 0;  // IDOK, IDCANCEL, or what DialogBoxParamW gave when it could not show
    std::wstring text;   // what the edit control held when a button was pressed
};

// Shows the dialog modally, owned by the desktop window, with the caption given; both buttons read
// the edit control (at most 259 characters) and close the dialog with their id.
PasswordAnswer askPassword(HINSTANCE instance, const std::wstring& caption);

// The whole start-up check: asks once; true only for OK with exactly the password. A wrong text
// shows "Password is incorrect!" (caption as given, OK only) before answering false.
bool checkPassword(HINSTANCE instance, const std::wstring& caption, const std::wstring& password);

}  // namespace vyn::app
