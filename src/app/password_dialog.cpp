/*
 * Runs a modal password dialog and compares what was typed with the expected text. askPassword
 * passes a DialogState as the dialog's creation parameter; the procedure fills the answer through
 * it and ends the dialog, and checkPassword then judges the button first and the text second.
 */
#include "app/password_dialog.h"

namespace vyn::app {

namespace {

// Points at askPassword's own variables, which outlive the dialog because DialogBoxParamW returns
// only once it has ended.
struct DialogState {
    const std::wstring* caption;
    PasswordAnswer* answer;
};

INT_PTR CALLBACK passwordProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        auto* state = reinterpret_cast<DialogState*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        SetWindowTextW(dialog, state->caption->c_str());
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        // The edit control's notifications arrive as WM_COMMAND too and must not close the dialog.
        if (id != IDOK && id != IDCANCEL) return FALSE;
        auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
        wchar_t buffer[260] = {};
        GetDlgItemTextW(dialog, kPasswordEditId, buffer, 260);
        if (state) state->answer->text = buffer;
        SecureZeroMemory(buffer, sizeof buffer);
        EndDialog(dialog, id);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

}  // namespace

PasswordAnswer askPassword(HINSTANCE instance, const std::wstring& caption) {
    PasswordAnswer answer;
    DialogState state{&caption, &answer};
    answer.button = DialogBoxParamW(instance, MAKEINTRESOURCEW(kPasswordDialogId), GetDesktopWindow(),
                                    passwordProcedure, reinterpret_cast<LPARAM>(&state));
    return answer;
}

bool checkPassword(HINSTANCE instance, const std::wstring& caption, const std::wstring& password) {
    PasswordAnswer answer = askPassword(instance, caption);
    // A dialog that could not be shown gives 0 or -1, so it is refused here just as Cancel is.
    if (answer.button != IDOK) return false;
    const bool matches = answer.text == password;
    // The typed text is not kept once it has been compared.
    if (!answer.text.empty()) SecureZeroMemory(&answer.text[0], answer.text.size() * sizeof(wchar_t));
    if (!matches) MessageBoxW(GetDesktopWindow(), L"Password is incorrect!", caption.c_str(), MB_OK);
    return matches;
}

}  // namespace vyn::app
