// The tray icon of a started application: what it hands the shell (seen through a recorder put in
// front of the shell, which passes every record on to the real one), minimising into the tray and
// back, tips and balloons, the balloon's click, the shell's restart, and the icon's removal at
// the end while its window is still there to name it.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "icon_maker.h"
#include "message_sequence.h"
#include "payload/file_io.h"
#include "window_driver.h"

namespace vyn::testing {
namespace {

struct ShellCall {
    DWORD message;
    NOTIFYICONDATAW record;
    bool ownerAlive;  // the owner window still existed when the shell was called
    BOOL answer;
};

// Stands in front of the shell: notes every call, passes it on, and refuses adds on request.
struct TrayRecorder {
    std::vector<ShellCall> calls;
    bool refuseAdds = false;

    static BOOL shell(DWORD message, NOTIFYICONDATAW* record, void* self) {
        auto* recorder = static_cast<TrayRecorder*>(self);
        BOOL answer = FALSE;
        if (!(recorder->refuseAdds && message == NIM_ADD)) answer = Shell_NotifyIconW(message, record);
        recorder->calls.push_back({message, *record, IsWindow(record->hWnd) != FALSE, answer});
        return answer;
    }
    std::vector<DWORD> messages() const {
        std::vector<DWORD> all;
        for (const ShellCall& call : calls) all.push_back(call.message);
        return all;
    }
};

std::vector<Call> appMinimizeOnly(const std::vector<Call>& calls) {
    std::vector<Call> kept;
    for (const Call& c : calls)
        if (c.function == L"onAppMinimize" || c.args.rfind(L"AppMinimize!", 0) == 0) kept.push_back(c);
    return kept;
}

class Tray : public FormMessages {
protected:
    void SetUp() override {
        beforeStart_ = [this](app::Application& app) { app.setTrayShell(&TrayRecorder::shell, &recorder_); };
    }

    // Starts without the trace's detour, so that the start-up step for the tray sees the forms.
    bool startPlain(payload::ProjectSettings settings) {
        settings.applicationTitle = u"Tray";
        return start(std::move(settings));
    }

    // The application icon (the executable's icon 107), shared.
    static HICON applicationIcon() { return LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(107)); }
    static int iconWidth(HICON icon) {
        ICONINFO info{};
        if (!GetIconInfo(icon, &info)) return 0;
        BITMAP bitmap{};
        GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
        if (info.hbmColor) DeleteObject(info.hbmColor);
        if (info.hbmMask) DeleteObject(info.hbmMask);
        return bitmap.bmWidth;
    }
    static std::wstring workspaceFile(const std::wstring& workspace) { return workspace + L"\\vyni.i"; }

    TrayRecorder recorder_;
};

// The record handed to the shell is the second layout's; the start-up step adds the icon with the
// application icon or with the project's picture (which goes through the workspace and is gone
// again), and shows or hides no form. At the end the icon is removed once, while its window is
// still there.
TEST_F(Tray, AddedAtStartAndRemovedAtTheEndWhileItsWindowIsThere) {
    const std::vector<uint8_t> picture = iconFile({{24, false, [](int x, int y) { return quadrants(24, x, y); }}});
    // A picture that decodes but is no icon file (a PNG without the icon header) gives the
    // application icon as well, not an empty place in the tray.
    const std::vector<uint8_t> notAnIcon = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0};
    struct Case {
        const char* name;
        const std::vector<uint8_t>* picture;
        int width;
    };
    for (const Case& c : {Case{"the application icon", nullptr, GetSystemMetrics(SM_CXICON)},
                          Case{"the project's picture at its own size", &picture, 24},
                          Case{"a picture that is no icon", &notAnIcon, GetSystemMetrics(SM_CXICON)}}) {
        SCOPED_TRACE(c.name);
        recorder_ = TrayRecorder();
        payload::ProjectSettings settings;
        settings.trayIconAtStart = true;
        if (c.picture) {
            ASSERT_TRUE(payload::CompressedBlob::fromPlain(payload::BlobKind::Tray, c.picture->data(),
                                                           c.picture->size(), settings.trayIcon));
        }
        payload::FormDefinition hidden = scenarioForm(L"hidden", 420, 60);
        hidden.visibleAtStart = false;
        settings.forms = {scenarioForm(L"main", 40, 30), hidden};
        ASSERT_TRUE(startPlain(std::move(settings)));
        HWND main = app_->forms()[0]->getWindow();

        ASSERT_EQ(recorder_.messages(), std::vector<DWORD>{NIM_ADD});
        const NOTIFYICONDATAW& added = recorder_.calls[0].record;
        EXPECT_EQ(added.cbSize, sizeof(void*) == 8 ? 952u : 936u);
        EXPECT_EQ(added.hWnd, main);
        EXPECT_EQ(added.uID, 1u);
        EXPECT_EQ(added.uFlags, UINT(NIF_MESSAGE | NIF_ICON));
        EXPECT_EQ(added.uCallbackMessage, UINT(WM_USER + 1));
        ASSERT_NE(added.hIcon, nullptr);
        EXPECT_EQ(iconWidth(added.hIcon), c.width);
        if (c.picture != &picture) {
            EXPECT_EQ(added.hIcon, applicationIcon());
        }
        EXPECT_TRUE(recorder_.calls[0].answer) << "the shell took the icon";
        EXPECT_EQ(GetFileAttributesW(workspaceFile(app_->workspacePath()).c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_TRUE(IsWindowVisible(main));
        EXPECT_FALSE(IsWindowVisible(app_->forms()[1]->getWindow()));

        app_->shutdown();
        ASSERT_EQ(recorder_.messages(), (std::vector<DWORD>{NIM_ADD, NIM_DELETE}));
        EXPECT_EQ(recorder_.calls[1].record.hWnd, main);
        EXPECT_EQ(recorder_.calls[1].record.uID, 1u);
        EXPECT_TRUE(recorder_.calls[1].ownerAlive);
        EXPECT_FALSE(IsWindow(main));
        app_.reset();
    }
}

// The main form's window going on its own takes the icon with it.
TEST_F(Tray, RemovedWhenTheMainWindowGoes) {
    payload::ProjectSettings settings;
    settings.trayIconAtStart = true;
    settings.forms = {scenarioForm(L"main", 40, 30)};
    ASSERT_TRUE(startPlain(std::move(settings)));
    HWND main = app_->forms()[0]->getWindow();
    DestroyWindow(main);
    ASSERT_EQ(recorder_.messages(), (std::vector<DWORD>{NIM_ADD, NIM_DELETE}));
    EXPECT_TRUE(recorder_.calls[1].ownerAlive);
    app_->shutdown();
    EXPECT_EQ(recorder_.calls.size(), 2u) << "removed once";
}

// With minimizeToTray, minimising any form hides the main form in the tray: the application icon
// is added the first time and modified afterwards, the main form is hidden (also from its own
// minimise button, which then leaves it hidden), AppMinimize reaches it once; a double-click on
// the icon and vyn.Application.restore bring it back, and the icon stays.
TEST_F(Tray, MinimisingIntoTheTrayAndBack) {
    ASSERT_NO_FATAL_FAILURE(startForms({scenarioForm(L"main", 40, 30), scenarioForm(L"second", 420, 60)}));
    HWND main = form(0).getWindow();
    app_->setMinimizeToTray(true);

    const std::vector<Call> minimised = during([&] { app_->minimize(1); });
    ASSERT_EQ(recorder_.messages(), std::vector<DWORD>{NIM_ADD});
    EXPECT_EQ(recorder_.calls[0].record.hIcon, applicationIcon());
    EXPECT_EQ(recorder_.calls[0].record.hWnd, main);
    EXPECT_FALSE(IsWindowVisible(main));
    EXPECT_TRUE(IsIconic(main));
    EXPECT_SEQUENCE(appMinimizeOnly(minimised), appMinimize(player(0)), "minimised into the tray");

    // Back with a double-click on the icon.
    SendMessageW(main, WM_USER + 1, 1, WM_LBUTTONDBLCLK);
    settle();
    EXPECT_TRUE(IsWindowVisible(main));
    EXPECT_FALSE(IsIconic(main));

    // The minimise button: hidden, and it stays hidden.
    const std::vector<Call> again = during([&] { SendMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0); });
    EXPECT_EQ(recorder_.messages(), (std::vector<DWORD>{NIM_ADD, NIM_MODIFY}));
    EXPECT_FALSE(IsWindowVisible(main));
    EXPECT_SEQUENCE(appMinimizeOnly(again), appMinimize(player(0)), "the minimise button");

    // Back through vyn.Application.restore.
    app_->restoreAll();
    settle();
    EXPECT_TRUE(IsWindowVisible(main));
    EXPECT_FALSE(IsIconic(main));
    EXPECT_EQ(recorder_.messages(), (std::vector<DWORD>{NIM_ADD, NIM_MODIFY})) << "the icon stays";

    // An icon taken away in between is added again, not modified in vain.
    form(0).hideTrayIcon();
    app_->minimize(0);
    EXPECT_EQ(recorder_.messages(), (std::vector<DWORD>{NIM_ADD, NIM_MODIFY, NIM_DELETE, NIM_ADD}));
    EXPECT_FALSE(IsWindowVisible(main));
    app_->restoreAll();
}

// A shell that refuses the icon: the error box, the form stays as it was, and the movie still
// hears AppMinimize.
TEST_F(Tray, ARefusedIconShowsTheErrorAndLeavesTheForm) {
    ASSERT_NO_FATAL_FAILURE(startForms({scenarioForm(L"main", 40, 30)}));
    HWND main = form(0).getWindow();
    app_->setMinimizeToTray(true);
    recorder_.refuseAdds = true;
    std::wstring text;
    DialogAnswerer answer(L"ERROR", [&](HWND box) {
        text = windowText(GetDlgItem(box, 0xFFFF));
        pressButton(box, IDOK);
    });
    const std::vector<Call> calls = during([&] { app_->minimize(0); });
    answer.join();
    EXPECT_TRUE(answer.found());
    EXPECT_FALSE(answer.leftOpen());
    EXPECT_EQ(text, L"Unable to Set Tray Icon");
    EXPECT_TRUE(IsWindowVisible(main));
    EXPECT_FALSE(IsIconic(main));
    EXPECT_SEQUENCE(appMinimizeOnly(calls), appMinimize(player(0)), "refused");
}

// The tip is cut to 127 characters and carried along from then on; a balloon's kind is matched
// exactly and its texts are cut; an icon file that gives no icon keeps the icon in use, a new
// icon shows with the icon flag whatever came before.
TEST_F(Tray, TipsBalloonsAndIconFiles) {
    ASSERT_NO_FATAL_FAILURE(startForms({scenarioForm(L"main", 40, 30)}));
    forms::Form& f = form(0);
    f.showTrayIcon();
    ASSERT_EQ(recorder_.messages(), std::vector<DWORD>{NIM_ADD});
    const HICON first = recorder_.calls.back().record.hIcon;

    f.setTrayTooltip(std::wstring(120, L'a') + std::wstring(80, L'b'));
    EXPECT_EQ(recorder_.calls.back().message, DWORD(NIM_MODIFY));
    EXPECT_EQ(recorder_.calls.back().record.uFlags, UINT(NIF_MESSAGE | NIF_ICON | NIF_TIP));
    EXPECT_EQ(std::wstring(recorder_.calls.back().record.szTip), std::wstring(120, L'a') + std::wstring(7, L'b'));

    const struct {
        const wchar_t* kind;
        DWORD flags;
    } kinds[] = {{L"info", NIIF_INFO}, {L"Info", NIIF_NONE}, {L"warning", NIIF_WARNING}, {L"error", NIIF_ERROR},
                 {L"", NIIF_NONE}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(narrow(k.kind));
        f.showTrayBalloon(std::wstring(70, L't'), std::wstring(300, L'x'), k.kind, 4000, L"onBalloon");
        const NOTIFYICONDATAW& r = recorder_.calls.back().record;
        EXPECT_EQ(recorder_.calls.back().message, DWORD(NIM_MODIFY));
        EXPECT_EQ(r.uFlags, UINT(NIF_INFO));
        EXPECT_EQ(r.dwInfoFlags, k.flags);
        EXPECT_EQ(r.uTimeout, 4000u);
        EXPECT_EQ(std::wstring(r.szInfoTitle), std::wstring(63, L't'));
        EXPECT_EQ(std::wstring(r.szInfo), std::wstring(255, L'x'));
    }

    const size_t before = recorder_.calls.size();
    f.setTrayIcon(L"C:\\no such folder\\none.ico");
    EXPECT_EQ(recorder_.calls.size(), before) << "nothing to show";

    const std::wstring file = app_->workspacePath() + L"\\other.ico";
    const std::vector<uint8_t> picture = iconFile({{20, false, [](int x, int y) { return quadrants(20, x, y); }}});
    ASSERT_TRUE(payload::writeWholeFile(payload::fromWide(file), picture.data(), picture.size()));
    f.setTrayIcon(file);
    const NOTIFYICONDATAW& changed = recorder_.calls.back().record;
    EXPECT_EQ(recorder_.calls.back().message, DWORD(NIM_MODIFY));
    EXPECT_EQ(changed.uFlags, UINT(NIF_MESSAGE | NIF_ICON)) << "not the balloon's flags of the change before";
    EXPECT_NE(changed.hIcon, first);
    EXPECT_EQ(iconWidth(changed.hIcon), 20);

    // Hidden and shown again: the tip goes along with the add.
    f.hideTrayIcon();
    f.showTrayIcon();
    EXPECT_EQ(recorder_.calls.back().message, DWORD(NIM_ADD));
    EXPECT_EQ(recorder_.calls.back().record.uFlags, UINT(NIF_MESSAGE | NIF_ICON | NIF_TIP));
    EXPECT_EQ(recorder_.calls.back().record.hIcon, changed.hIcon);
}

// A click on the balloon (which Wine's tray never reports, so the test sends it) calls the
// function named with the balloon, in the movie of whichever form the notification reaches.
TEST_F(Tray, TheBalloonsClickCallsItsFunctionOnAnyForm) {
    ASSERT_NO_FATAL_FAILURE(startForms({scenarioForm(L"main", 40, 30), scenarioForm(L"second", 420, 60)}));
    form(0).showTrayIcon();
    form(1).showTrayBalloon(L"Title", L"Text", L"info", 3000, L"balloonClicked");
    for (size_t index : {size_t{0}, size_t{1}}) {
        SCOPED_TRACE(index);
        EXPECT_SEQUENCE(during([&] { SendMessageW(form(index).getWindow(), WM_USER + 1, 1, WM_USER + 5); }),
                        (std::vector<Call>{{player(index), L"balloonClicked", L""}}), "balloon clicked");
    }
}

// The shell's restart ("TaskbarCreated", to every top-level window) puts the icon back as it was,
// tip included; an icon that was taken away stays away.
TEST_F(Tray, TheIconComesBackAfterTheShellRestarts) {
    ASSERT_NO_FATAL_FAILURE(startForms({scenarioForm(L"main", 40, 30), scenarioForm(L"second", 420, 60)}));
    const UINT restarted = RegisterWindowMessageW(L"TaskbarCreated");
    ASSERT_NE(restarted, 0u);
    form(0).showTrayIcon();
    form(0).setTrayTooltip(L"tip");
    const size_t before = recorder_.calls.size();
    SendMessageW(form(1).getWindow(), restarted, 0, 0);
    EXPECT_EQ(recorder_.calls.size(), before) << "only the main form's window answers";
    SendMessageW(form(0).getWindow(), restarted, 0, 0);
    ASSERT_EQ(recorder_.calls.size(), before + 1);
    EXPECT_EQ(recorder_.calls.back().message, DWORD(NIM_ADD));
    EXPECT_EQ(recorder_.calls.back().record.uFlags, UINT(NIF_MESSAGE | NIF_ICON | NIF_TIP));
    EXPECT_EQ(std::wstring(recorder_.calls.back().record.szTip), L"tip");

    form(0).hideTrayIcon();
    const size_t removed = recorder_.calls.size();
    SendMessageW(form(0).getWindow(), restarted, 0, 0);
    EXPECT_EQ(recorder_.calls.size(), removed);
}

}  // namespace
}  // namespace vyn::testing
