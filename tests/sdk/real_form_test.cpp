// A running form reached the way an extension reaches it: the library calls operations by their
// position in the table, and each change shows both through the matching getter (also called by
// position) and on the window itself.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "app_fixture.h"
#include "probe_library.h"

namespace vyn::testing {
namespace {

class ExtensionOnRealForm : public StartedApplication {
protected:
    // Calls slot `slot` with the given texts and returns its result; fails the test on refusal.
    std::wstring call(FormInterface& form, int slot, const std::vector<std::wstring>& texts = {}) {
        std::wstring result;
        EXPECT_TRUE(probe_.call(form, slot, texts, {}, &result)) << "slot " << slot;
        return result;
    }
    ProbeLibrary probe_;
};

TEST_F(ExtensionOnRealForm, OperationsByPositionActOnTheWindow) {
    ASSERT_TRUE(probe_.loaded());
    payload::ProjectSettings settings;
    settings.applicationTitle = u"Extension";
    settings.forms.push_back(formDefinition(L"main", 9));
    ASSERT_TRUE(start(std::move(settings)));
    ASSERT_EQ(app_->forms().size(), 1u);
    forms::Form& form = *app_->forms()[0];
    HWND window = form.getWindow();
    ASSERT_TRUE(IsWindow(window));

    EXPECT_EQ(call(form, 1), L"0");
    EXPECT_EQ(call(form, 2), handleText(window));

    const std::wstring title = L"Set by an extension \u00e9\u20ac";
    call(form, 40, {title});
    EXPECT_EQ(call(form, 42), title);
    wchar_t caption[256] = {};
    GetWindowTextW(window, caption, 256);
    EXPECT_EQ(std::wstring(caption), title);

    RECT before = {};
    GetWindowRect(window, &before);
    call(form, 49, {L"123"});
    EXPECT_EQ(call(form, 48), L"123");
    call(form, 46, {L"456"});
    EXPECT_EQ(call(form, 45), L"456");
    RECT after = {};
    GetWindowRect(window, &after);
    EXPECT_EQ(after.left, 123);
    EXPECT_EQ(after.right - after.left, 456);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);

    ASSERT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(call(form, 43), L"true");
    call(form, 44, {L"false"});
    EXPECT_EQ(call(form, 43), L"false");
    EXPECT_FALSE(IsWindowVisible(window));
}

// Menus and the tray icon, built the way an extension builds them: by position.
TEST_F(ExtensionOnRealForm, MenusAndTheTrayIconByPosition) {
    ASSERT_TRUE(probe_.loaded());
    payload::ProjectSettings settings;
    settings.applicationTitle = u"Extension";
    settings.forms.push_back(formDefinition(L"main", 9));
    ASSERT_TRUE(start(std::move(settings)));
    forms::Form& form = *app_->forms()[0];
    HWND window = form.getWindow();

    call(form, 70, {L"File"});
    call(form, 71, {L"File", L"Open"});
    call(form, 71, {L"File", L"Close"});
    ASSERT_TRUE(probe_.call(form, 73, {L"File", L"Open"}, {1}));  // enabled
    ASSERT_TRUE(probe_.call(form, 72, {L"File", L"Close"}, {1}));  // checked
    HMENU bar = GetMenu(window);
    ASSERT_NE(bar, nullptr);
    SendMessageW(window, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
    HMENU file = GetSubMenu(bar, 0);
    ASSERT_EQ(GetMenuItemCount(file), 2);
    EXPECT_EQ(GetMenuState(file, 0, MF_BYPOSITION) & (MF_GRAYED | MF_CHECKED), 0u);
    EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION) & (MF_GRAYED | MF_CHECKED), UINT(MF_GRAYED | MF_CHECKED));

    call(form, 80, {L"Quit"});
    call(form, 93, {L"Copy"});
    EXPECT_TRUE(app_->menus().showsAnItem(forms::MenuKind::Tray));
    EXPECT_TRUE(app_->menus().showsAnItem(forms::MenuKind::Context));
    call(form, 87);
    EXPECT_TRUE(app_->tray().placed());
    call(form, 89, {L"From an extension"});
    EXPECT_EQ(std::wstring(app_->tray().record().szTip), L"From an extension");
    call(form, 78);
    EXPECT_FALSE(app_->tray().placed());

    EXPECT_EQ(call(form, 99), L"function");
    call(form, 100, {L"set by an extension"});
    EXPECT_EQ(call(form, 99), L"set by an extension");
    EXPECT_EQ(call(form, 101), L"function");
}

}  // namespace
}  // namespace vyn::testing
