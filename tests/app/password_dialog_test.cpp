// The start-up password prompt, answered from a helper thread the way a user would.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <thread>

#include "app/password_dialog.h"
#include "window_driver.h"

namespace vyn::app {
namespace {

using vyn::testing::DialogAnswerer;
using vyn::testing::pressButton;
using vyn::testing::windowText;

HINSTANCE self() { return GetModuleHandleW(nullptr); }

// Called for the dialog's child windows, with the address of the caller's string in found. It
// writes only on an exact match, so the string stays empty if the label is missing or worded
// differently; TRUE keeps the enumeration going.
BOOL CALLBACK findLabel(HWND child, LPARAM found) {
    const std::wstring text = windowText(child);
    if (text == L"Password:") *reinterpret_cast<std::wstring*>(found) = text;
    return TRUE;
}

// Types a text into the password field and presses a button.
std::function<void(HWND)> typeAndPress(std::wstring text, int button, std::wstring* sawLabel = nullptr,
                                       LONG_PTR* sawEditStyle = nullptr) {
    // The returned function runs later on the answerer's thread, so it owns its text, while the
    // two optional pointers must stay valid until that thread is joined. Style and label are read
    // before the press, because the press ends the dialog.
    return [text = std::move(text), button, sawLabel, sawEditStyle](HWND dialog) {
        HWND edit = GetDlgItem(dialog, kPasswordEditId);
        if (sawEditStyle) *sawEditStyle = GetWindowLongPtrW(edit, GWL_STYLE);
        if (sawLabel) EnumChildWindows(dialog, findLabel, reinterpret_cast<LPARAM>(sawLabel));
        SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        pressButton(dialog, button);
    };
}

TEST(PasswordDialog, OkAndCancelBothReadTheMaskedField) {
    std::wstring label;
    LONG_PTR editStyle = 0;
    {
        // The answerer has to be waiting before askPassword is called, since that call returns
        // only once somebody has closed the dialog.
        DialogAnswerer answerer(L"Sample title", typeAndPress(L"s3cret", IDOK, &label, &editStyle));
        const PasswordAnswer answer = askPassword(self(), L"Sample title");
        answerer.join();
        ASSERT_TRUE(answerer.found()) << "the caption is the application title";
        EXPECT_EQ(answer.button, IDOK);
        EXPECT_EQ(answer.text, L"s3cret");
        EXPECT_EQ(label, L"Password:");
        EXPECT_TRUE(editStyle & ES_PASSWORD) << "typed characters are masked";
    }
    {
        DialogAnswerer answerer(L"Sample title", typeAndPress(L"typed", IDCANCEL));
        const PasswordAnswer answer = askPassword(self(), L"Sample title");
        answerer.join();
        EXPECT_EQ(answer.button, IDCANCEL);
        // Cancelling still delivers the text, so a caller has to decide by the button.
        EXPECT_EQ(answer.text, L"typed");
    }
}

TEST(PasswordDialog, TheFieldKeepsAtMost259Characters) {
    // An edit control's typing limit does not hold back WM_SETTEXT, so the cut from 300 to 259
    // characters cannot come from that limit alone.
    DialogAnswerer answerer(L"Long", typeAndPress(std::wstring(300, L'x'), IDOK));
    const PasswordAnswer answer = askPassword(self(), L"Long");
    answerer.join();
    EXPECT_EQ(answer.text, std::wstring(259, L'x'));
}

// One call of checkPassword: the expected password, the answer given, and what must come of it.
struct CheckCase {
    const char* what;
    const wchar_t* password;
    const wchar_t* typed;
    int button;
    bool accepted;
    bool complaint;  // "Password is incorrect!" is shown
};

TEST(PasswordDialog, OneAttemptComparedExactly) {
    const CheckCase cases[] = {
        {"right", L"Open Sesame", L"Open Sesame", IDOK, true, false},
        {"wrong case", L"Open Sesame", L"open sesame", IDOK, false, true},
        {"longer", L"Open Sesame", L"Open Sesame ", IDOK, false, true},
        {"cancelled with the right text", L"Open Sesame", L"Open Sesame", IDCANCEL, false, false},
        {"empty password, empty field", L"", L"", IDOK, true, false},
        {"empty field for a password", L"pw", L"", IDOK, false, true},
    };
    for (const CheckCase& c : cases) {
        const std::string what = c.what;
        // A title per case keeps an answerer from taking up a window of another case.
        const std::wstring title = L"Check " + std::wstring(what.begin(), what.end());
        std::wstring complaint;
        DialogAnswerer prompt(title, typeAndPress(c.typed, c.button));
        // The complaint has the same caption; it comes only after the prompt has gone.
        std::unique_ptr<DialogAnswerer> box;
        const bool accepted = [&] {
            std::thread watcher([&] {
                // The second answerer may start only when the prompt has been answered; with the
                // same caption to look for, it could otherwise catch the prompt itself.
                prompt.join();
                box = std::make_unique<DialogAnswerer>(
                    title,
                    [&](HWND message) {
                        complaint = windowText(GetDlgItem(message, 0xFFFF));
                        pressButton(message, IDOK);
                    },
                    c.complaint ? 20000 : 1500);
            });
            // Blocks through the prompt and the complaint, so both must be answered from other
            // threads. Joining the watcher afterwards makes sure that box is set before it is
            // used.
            const bool result = checkPassword(self(), title, c.password);
            watcher.join();
            return result;
        }();
        // Must precede the checks: until then the answerer may still be writing complaint or
        // looking for a window.
        box->join();
        EXPECT_EQ(accepted, c.accepted) << c.what;
        if (c.complaint) {
            EXPECT_EQ(complaint, L"Password is incorrect!") << c.what;
        } else {
            EXPECT_FALSE(box->found()) << c.what << ": no message expected";
        }
    }
}

}  // namespace
}  // namespace vyn::app
