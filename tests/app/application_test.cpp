// The application object in process: forms created from a record and at run time, movie
// loading as the stand-in player records it, closing, fades, the services and shutdown.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app_fixture.h"
#include "test_modules.h"
#include "player/trace_text.h"
#include "forms/form_layout.h"
#include "forms/window_form_map.h"
#include "payload/file_io.h"
#include "test_files.h"
#include "window_driver.h"
#include "util/shell.h"

namespace vyn::app {
namespace {

using vyn::testing::formDefinition;
using vyn::testing::pumpUntil;
using vyn::testing::StartedApplication;
using vyn::testing::tinyMovie;

using vyn::testing::exists;

std::vector<uint8_t> fileBytes(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    payload::readWholeFile(payload::fromWide(path), bytes);
    return bytes;
}

// One field of a trace line, with the trace's escapes undone.
std::wstring field(const std::wstring& line, size_t index) {
    const std::vector<std::wstring> fields = player::splitTraceLine(line);
    return index < fields.size() ? fields[index] : std::wstring();
}

size_t indexOf(const std::vector<std::wstring>& lines, const std::wstring& operation) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (field(lines[i], 1) == operation) return i;
    return lines.size();
}

class ApplicationTest : public StartedApplication {};

TEST_F(ApplicationTest, NewerMoviesLoadFromMemoryOlderOnesThroughTheBridgeCopy) {
    payload::ProjectSettings settings;
    settings.applicationTitle = u"Movies";
    settings.globalVariables[u"a"].setText(u"1");
    settings.globalVariables[u"b"].setText(u"x&y");
    settings.forms.push_back(formDefinition(L"main", 9));
    settings.forms.push_back(formDefinition(L"older", 6));
    settings.forms.back().backgroundColour = 0x00112233;
    settings.forms.back().scaleToWindow = true;
    ASSERT_TRUE(startTraced(std::move(settings)));
    ASSERT_EQ(app_->forms().size(), 2u);
    const std::wstring workspace = app_->workspacePath();

    // The version-9 main form: no file at all in the workspace.
    EXPECT_FALSE(exists(workspace + L"\\~swd1.dat"));
    EXPECT_FALSE(exists(workspace + L"\\~swd1.swf"));

    // The version-6 child (id 1): its movie raised to version 8, the bridge copy with its id.
    const std::vector<uint8_t> movie = fileBytes(workspace + L"\\~swd2.dat");
    std::vector<uint8_t> expected = tinyMovie(6);
    expected[3] = 8;
    EXPECT_EQ(movie, expected);
    const std::vector<uint8_t> bridge = fileBytes(workspace + L"\\~swd2.swf");
    const std::string bridgeText(bridge.begin(), bridge.end());
    EXPECT_EQ(bridgeText.compare(0, 3, "FWS"), 0);
    EXPECT_NE(bridgeText.find("000001"), std::string::npos);
    EXPECT_EQ(bridgeText.find("!}id}!"), std::string::npos);

    const std::vector<std::wstring> lines = trace_.lines();
    std::vector<std::wstring> main, older;
    for (const std::wstring& line : lines) (field(line, 0) == field(lines.front(), 0) ? main : older).push_back(line);
    ASSERT_FALSE(older.empty());

    // Order of the main form's configuration: context menu, start-up variables, base, the movie.
    const size_t contextMenu = indexOf(main, L"ContextMenu");
    const size_t flashVars = indexOf(main, L"FlashVars");
    const size_t base = indexOf(main, L"Base");
    const size_t load = indexOf(main, L"LoadMovieFromMemory");
    const size_t scale = indexOf(main, L"Scale");
    ASSERT_LT(scale, main.size());
    EXPECT_LT(contextMenu, flashVars);
    EXPECT_LT(flashVars, base);
    EXPECT_LT(base, load);
    EXPECT_LT(load, scale);
    EXPECT_EQ(field(main[contextMenu], 2), L"on");
    EXPECT_EQ(field(main[flashVars], 2), L"a=1&b=x&y");
    EXPECT_EQ(_wcsicmp(field(main[base], 2).c_str(), util::currentDirectory().c_str()), 0);
    EXPECT_EQ(field(main[load], 2), std::to_wstring(tinyMovie(9).size()));
    EXPECT_EQ(field(main[scale], 2), L"NoScale");
    EXPECT_EQ(indexOf(main, L"BackgroundColor"), main.size()) << "a movie from memory gets no colour";

    // The older movie: by path, scaled to the window, colour with red and blue exchanged.
    const size_t moviePath = indexOf(older, L"Movie");
    ASSERT_LT(moviePath, older.size());
    EXPECT_EQ(_wcsicmp(field(older[moviePath], 2).c_str(), (workspace + L"\\~swd2.swf").c_str()), 0);
    EXPECT_EQ(field(older[indexOf(older, L"Scale")], 2), L"ExactFit");
    EXPECT_EQ(field(older[indexOf(older, L"BackgroundColor")], 2), L"0x332211");
    EXPECT_LT(indexOf(older, L"FlashVars"), moviePath);
}

TEST_F(ApplicationTest, OwnersFollowTheTaskbarSetting) {
    payload::ProjectSettings settings;
    settings.forms.push_back(formDefinition(L"main", 9));
    settings.forms.push_back(formDefinition(L"child", 9));
    ASSERT_TRUE(start(settings));
    HWND main = app_->forms()[0]->getWindow();
    HWND child = app_->forms()[1]->getWindow();
    HWND hidden = app_->hiddenOwnerWindow();
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(GetWindow(main, GW_OWNER), hidden);
    EXPECT_EQ(GetWindow(child, GW_OWNER), main);
    EXPECT_FALSE(IsWindowVisible(hidden));
    EXPECT_TRUE(GetWindowLongPtrW(hidden, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    EXPECT_EQ(vyn::testing::windowText(hidden), L"");
    app_->shutdown();
    EXPECT_FALSE(IsWindow(hidden));

    settings.showInTaskbar = true;
    ASSERT_TRUE(start(settings));
    EXPECT_EQ(app_->hiddenOwnerWindow(), nullptr);
    EXPECT_EQ(GetWindow(app_->forms()[0]->getWindow(), GW_OWNER), nullptr);
    EXPECT_EQ(GetWindow(app_->forms()[1]->getWindow(), GW_OWNER), app_->forms()[0]->getWindow());
}

TEST_F(ApplicationTest, FormsAtRunTime) {
    payload::ProjectSettings settings;
    settings.forms.push_back(formDefinition(L"main", 9));
    ASSERT_TRUE(start(std::move(settings)));
    const std::wstring dir = util::tempDirectory() + L"vyn-run-time-forms-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(dir.c_str(), nullptr);
    const std::vector<uint8_t> movie = tinyMovie(7);
    ASSERT_TRUE(payload::writeWholeFile(payload::fromWide(dir + L"\\palette.swf"), movie.data(), movie.size()));

    EXPECT_FALSE(app_->createForm(L"main", dir + L"\\palette.swf", 0, 0, 100, 100, L"tool")) << "the name is taken";
    EXPECT_FALSE(app_->createForm(L"ghost", dir + L"\\missing.swf", 0, 0, 100, 100, L"tool"));
    EXPECT_EQ(app_->forms().size(), 1u);
    EXPECT_EQ(registry_->findFormByName(L"ghost"), nullptr);

    ASSERT_TRUE(app_->createForm(L"palette", dir + L"\\palette.swf", 50, 60, 200, 150, L"tool"));
    ASSERT_TRUE(app_->createForm(L"capital", dir + L"\\palette.swf", 70, 80, 200, 150, L"Tool"));
    ASSERT_EQ(app_->forms().size(), 3u);
    forms::Form* palette = app_->forms()[1].get();
    forms::Form* capital = app_->forms()[2].get();
    EXPECT_EQ(palette->getId(), 2) << "the attempt with an unreadable movie used id 1";
    EXPECT_EQ(registry_->findFormByName(L"palette"), palette);
    EXPECT_EQ(GetWindow(palette->getWindow(), GW_OWNER), app_->mainForm()->getWindow());

    const LONG_PTR style = GetWindowLongPtrW(palette->getWindow(), GWL_STYLE);
    EXPECT_TRUE(style & WS_VISIBLE);
    EXPECT_EQ(style & WS_CAPTION, WS_CAPTION) << "run-time forms are not pop-ups";
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_TRUE(style & WS_MAXIMIZEBOX);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(GetWindowLongPtrW(palette->getWindow(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    EXPECT_FALSE(GetWindowLongPtrW(capital->getWindow(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW)
        << "\"Tool\" is no style name";
    RECT client;
    GetClientRect(palette->getWindow(), &client);
    EXPECT_EQ(client.right, 200);
    EXPECT_EQ(client.bottom, 150);
    RECT outer;
    GetWindowRect(palette->getWindow(), &outer);
    EXPECT_EQ(outer.left, 50);
    EXPECT_EQ(outer.top, 60);

    // Version 7 from a file goes through the bridge copy too, under the form's own number.
    EXPECT_TRUE(exists(app_->workspacePath() + L"\\~swd3.dat"));
    EXPECT_TRUE(exists(app_->workspacePath() + L"\\~swd3.swf"));
    util::deleteTree(dir);
}

TEST_F(ApplicationTest, TransparentFormsDrawInALayeredPlayerAboveAnInvisibleFormWindow) {
    payload::ProjectSettings settings;
    settings.globalVariables[u"lang"].setText(u"en");
    payload::FormDefinition glass = formDefinition(L"glass", 9);
    glass.formKind = 3;
    glass.opacity = 300;  // clamped for the kit
    glass.fadeIn = 1;
    settings.forms.push_back(glass);
    ASSERT_TRUE(startTraced(std::move(settings)));
    forms::Form* form = app_->mainForm();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->transparent);
    HWND window = form->getWindow();
    HWND player = form->playerWindow();
    // Asked for: visible and a system menu; the system gives every overlapped window a caption.
    EXPECT_EQ(
        static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)) & ~static_cast<DWORD>(WS_CLIPSIBLINGS | WS_CAPTION),
        0x10080000u);
    EXPECT_TRUE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYERED);
    BYTE alpha = 255;
    DWORD flags = 0;
    GetLayeredWindowAttributes(window, nullptr, &alpha, &flags);
    EXPECT_EQ(alpha, 0) << "the form window is never seen";
    EXPECT_EQ(form->getPlayerWindow(), player) << "a transparent player takes its input itself";
    EXPECT_EQ(GetWindow(player, GW_OWNER), window);
    EXPECT_TRUE(GetWindowLongPtrW(player, GWL_EXSTYLE) & WS_EX_LAYERED);
    EXPECT_TRUE(GetWindowLongPtrW(player, GWL_STYLE) & WS_POPUP);
    RECT formRect, playerRect;
    GetWindowRect(window, &formRect);
    GetWindowRect(player, &playerRect);
    EXPECT_TRUE(EqualRect(&formRect, &playerRect));

    // The fade-in goes through the kit's alpha up to the clamped opacity.
    // The kit records a value set from another thread when it redraws, a moment later.
    auto lastRecorded = [&] {
        const std::vector<std::wstring> alphas = trace_.of(L"Alpha");
        return alphas.empty() ? std::wstring() : field(alphas.back(), 2);
    };
    ASSERT_TRUE(pumpUntil([&] { return form->getAlpha() == 255 && lastRecorded() == L"255"; }, 15000))
        << "alpha now " << form->getAlpha();
    const std::vector<std::wstring> alphas = trace_.of(L"Alpha");
    ASSERT_GE(alphas.size(), 3u);
    EXPECT_EQ(field(alphas[0], 2), L"255") << "the opacity first, then 0 for the fade";
    EXPECT_EQ(field(alphas[1], 2), L"0");
    EXPECT_EQ(field(alphas.back(), 2), L"255");

    // A run-time form of style "transparent" is one too, and gets no start-up variables.
    const std::wstring dir = util::tempDirectory() + L"vyn-glass-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(dir.c_str(), nullptr);
    const std::vector<uint8_t> movie = tinyMovie(10);
    ASSERT_TRUE(payload::writeWholeFile(payload::fromWide(dir + L"\\glass.swf"), movie.data(), movie.size()));
    const size_t flashVarsBefore = trace_.of(L"FlashVars").size();
    ASSERT_TRUE(app_->createForm(L"pane", dir + L"\\glass.swf", 10, 10, 100, 80, L"transparent"));
    EXPECT_TRUE(app_->forms().back()->transparent);
    EXPECT_EQ(trace_.of(L"FlashVars").size(), flashVarsBefore);
    EXPECT_EQ(flashVarsBefore, 1u);
    util::deleteTree(dir);
}

TEST_F(ApplicationTest, ClosingAChildFormAndDismissingIt) {
    payload::ProjectSettings settings;
    settings.forms.push_back(formDefinition(L"main", 9));
    settings.forms.push_back(formDefinition(L"dismissed", 9));
    settings.forms.push_back(formDefinition(L"closed", 9));
    ASSERT_TRUE(start(std::move(settings)));
    forms::Form* dismissed = app_->forms()[1].get();
    forms::Form* closed = app_->forms()[2].get();
    HWND closedPlayer = closed->playerWindow();
    HWND closedInput = closed->getPlayerWindow();
    ASSERT_TRUE(IsWindow(closedPlayer));
    EXPECT_EQ(forms::formOfPlayerWindow(closedInput), closed);

    dismissed->dismiss();
    EXPECT_FALSE(IsWindowVisible(dismissed->getWindow()));
    EXPECT_EQ(registry_->findForm(1), dismissed) << "a dismissed child stays in the table";
    EXPECT_TRUE(IsWindow(dismissed->playerWindow()));

    closed->close();
    EXPECT_FALSE(IsWindowVisible(closed->getWindow()));
    EXPECT_FALSE(IsWindow(closedPlayer));
    EXPECT_EQ(registry_->findForm(2), nullptr);
    EXPECT_EQ(forms::formOfPlayerWindow(closedInput), nullptr);
    EXPECT_EQ(app_->forms().size(), 3u) << "the object stays until the application ends";
    EXPECT_FALSE(app_->mainForm()->mainFormIsClosed());

    // The close message (not from the user) dismisses: the main form then ends the application.
    SendMessageW(app_->mainForm()->getWindow(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(app_->mainForm()->mainFormIsClosed());
    EXPECT_FALSE(IsWindowVisible(app_->mainForm()->getWindow()));
}

TEST_F(ApplicationTest, ServicesActOnTheMainForm) {
    payload::ProjectSettings settings;
    settings.applicationTitle = u"First title";
    settings.forms.push_back(formDefinition(L"main", 9));
    ASSERT_TRUE(start(std::move(settings)));
    HWND main = app_->mainForm()->getWindow();
    EXPECT_EQ(app_->title(), L"First title");

    app_->setTitle(L"Second title");
    EXPECT_EQ(app_->title(), L"Second title");
    wchar_t caption[64];
    GetWindowTextW(main, caption, 64);
    EXPECT_STREQ(caption, L"Second title");

    app_->bringToFront();
    EXPECT_TRUE(GetWindowLongPtrW(main, GWL_EXSTYLE) & WS_EX_TOPMOST);
    // Wine 8 keeps WS_EX_TOPMOST on a shown window after SetWindowPos(HWND_NOTOPMOST), so the way
    // back (sendToBack) cannot be observed here; its call only has to leave the window in place.
    RECT before, after;
    GetWindowRect(main, &before);
    app_->sendToBack();
    GetWindowRect(main, &after);
    EXPECT_TRUE(EqualRect(&before, &after));

    EXPECT_EQ(Application::moduleFileName(), L"app_win_tests.exe");
    const std::wstring path = Application::modulePath();
    EXPECT_EQ(path.substr(path.size() - 18), L"\\app_win_tests.exe");
    EXPECT_EQ(app_->applicationModeNow(), 0);

    app_->exitWithCode(7);
    EXPECT_TRUE(app_->mainForm()->mainFormIsClosed());
    PostMessageW(main, WM_NULL, 0, 0);
    EXPECT_EQ(app_->run(), 7);
    EXPECT_EQ(app_->mainForm(), nullptr) << "run ends with shutdown";
    EXPECT_FALSE(IsWindow(main));
}

TEST_F(ApplicationTest, ExitEndsTheLoopWithZero) {
    payload::ProjectSettings settings;
    settings.forms.push_back(formDefinition(L"main", 9));
    ASSERT_TRUE(start(std::move(settings)));
    app_->exit();
    PostMessageW(app_->mainForm()->getWindow(), WM_NULL, 0, 0);
    EXPECT_EQ(app_->run(), 0);
}

TEST_F(ApplicationTest, ModesAndAKioskMainFormFillsTheScreen) {
    payload::ProjectSettings settings;
    settings.applicationMode = 2;
    settings.forms.push_back(formDefinition(L"main", 9));
    settings.forms.push_back(formDefinition(L"child", 9));
    ASSERT_TRUE(start(std::move(settings)));
    EXPECT_EQ(app_->applicationModeNow(), 2);
    EXPECT_TRUE(app_->kioskMode());
    HWND main = app_->mainForm()->getWindow();
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(main, GWL_STYLE)) & (WS_POPUP | WS_CAPTION), WS_POPUP);
    RECT r;
    GetWindowRect(main, &r);
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.top, 30);
    EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYSCREEN));
    GetClientRect(app_->forms()[1]->getWindow(), &r);
    EXPECT_EQ(r.right, 320) << "only the main form goes full screen";
    // The Kiosk module with its library, written into the workspace and loaded from there.
    const std::wstring library = app_->workspacePath() + L"\\dwlGina2.dll";
    EXPECT_NE(registry_->findModule(L"vyn.Application.Kiosk"), nullptr);
    EXPECT_TRUE(exists(library));
    EXPECT_EQ(app_->kioskLibrary(), GetModuleHandleW(library.c_str()));
    EXPECT_NE(app_->kioskLibrary(), nullptr);
    app_->shutdown();
    EXPECT_EQ(app_->kioskLibrary(), nullptr);
    EXPECT_EQ(GetModuleHandleW(library.c_str()), nullptr) << "released at shutdown";

    // In the other modes the library is neither written nor loaded.
    for (const int32_t mode : {1, 0, 5}) {
        SCOPED_TRACE(mode);
        payload::ProjectSettings settings;
        settings.applicationMode = mode;
        settings.forms.push_back(formDefinition(L"main", 9));
        ASSERT_TRUE(start(std::move(settings)));
        EXPECT_EQ(app_->applicationModeNow(), mode == 1 ? 1 : 0) << "unknown modes act as an ordinary application";
        EXPECT_EQ(registry_->findModule(L"vyn.Application.Kiosk"), nullptr);
        EXPECT_FALSE(exists(app_->workspacePath() + L"\\dwlGina2.dll"));
        EXPECT_EQ(app_->kioskLibrary(), nullptr);
        app_->shutdown();
    }
}

TEST_F(ApplicationTest, APayloadWithoutFormsIsRefusedBeforeAnythingIsMade) {
    // Without a main form nothing would ever end the message loop.
    EXPECT_FALSE(start(payload::ProjectSettings()));
    EXPECT_EQ(app_->startFailure(), StartFailure::Forms);
    EXPECT_EQ(app_->kit(), nullptr);
    EXPECT_TRUE(app_->workspacePath().empty());
    EXPECT_EQ(app_->hiddenOwnerWindow(), nullptr);
    EXPECT_EQ(app_->mainForm(), nullptr);
}

// Another thread's module sends the main form what ends the application: the message is handled
// inside the loop's wait for a posted one, where the loop never looked.
TEST_F(ApplicationTest, TheLoopEndsWhenAMessageSentFromAnotherThreadClosesTheMainForm) {
    payload::ProjectSettings settings;
    settings.forms.push_back(formDefinition(L"main", 9));
    ASSERT_TRUE(start(std::move(settings)));
    HWND main = app_->mainForm()->getWindow();
    MSG stale;
    while (PeekMessageW(&stale, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&stale);

    std::atomic<bool> wokenByTheTest{false};
    std::thread other([main, &wokenByTheTest] {
        Sleep(300);
        SendMessageW(main, WM_CLOSE, 0, 0);
        // A loop that went on waiting is woken here, late, so that the test ends either way.
        Sleep(5000);
        wokenByTheTest = true;
        PostMessageW(main, WM_NULL, 0, 0);
    });
    const DWORD before = GetTickCount();
    const int code = app_->run();
    const DWORD took = GetTickCount() - before;
    const bool late = wokenByTheTest.load();
    other.join();
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(late) << "the loop noticed the closed main form only at the next posted message, after "
                       << took << " ms";
    EXPECT_FALSE(IsWindow(main));
}

TEST_F(ApplicationTest, FadesStepOnTheFormWindowsTimer) {
    payload::ProjectSettings settings;
    payload::FormDefinition main = formDefinition(L"main", 9);
    main.formKind = 1;
    main.opacity = 180;
    main.fadeIn = 1;
    main.fadeOut = 1;
    settings.forms.push_back(main);
    payload::FormDefinition plain = formDefinition(L"plain", 9);
    plain.fadeIn = plain.fadeOut = 1;  // an ordinary form does not fade
    settings.forms.push_back(plain);
    ASSERT_TRUE(start(std::move(settings)));
    forms::Form* form = app_->mainForm();
    EXPECT_FALSE(app_->forms()[1]->fadeInEnabled());
    EXPECT_FALSE(app_->forms()[1]->fadeOutEnabled());

    HWND window = form->getWindow();
    auto alpha = [window] {
        BYTE value = 0;
        DWORD flags = 0;
        GetLayeredWindowAttributes(window, nullptr, &value, &flags);
        return static_cast<int>(value);
    };
    ASSERT_TRUE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYERED);
    ASSERT_TRUE(pumpUntil([&] { return alpha() == 180 && form->currentAlpha() == 180; }, 15000))
        << "the fade-in ends at the form's opacity; alpha now " << alpha();

    form->close();
    EXPECT_FALSE(form->mainFormIsClosed()) << "the fade-out finishes the close";
    ASSERT_TRUE(pumpUntil([&] { return form->mainFormIsClosed(); }, 15000));
    EXPECT_TRUE(pumpUntil([&] { return !IsWindowVisible(window); }, 5000));
    EXPECT_EQ(form->currentAlpha(), 180) << "set back for the hidden window";
    EXPECT_EQ(alpha(), 180);
}

TEST_F(ApplicationTest, ClosingAndDestroyingFormsInTheMiddleOfFadesIsSafe) {
    // Every effect of a fade happens on the window's own thread, so no close, hide or destruction
    // can pull a window away under it. Many runs, each cut off at another point of the fades.
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        payload::ProjectSettings settings;
        payload::FormDefinition main = formDefinition(L"main", 9);
        main.formKind = payload::kFormKindAlphaLayered;
        main.opacity = 255;
        main.fadeIn = main.fadeOut = 1;
        settings.forms.push_back(main);
        payload::FormDefinition glass = formDefinition(L"glass", 9);
        glass.formKind = payload::kFormKindTransparent;
        glass.opacity = 200;
        glass.fadeIn = glass.fadeOut = 1;
        settings.forms.push_back(glass);
        ASSERT_TRUE(start(std::move(settings)));
        forms::Form* form = app_->mainForm();
        forms::Form* child = app_->forms()[1].get();
        HWND window = form->getWindow();

        // Somewhere inside the fade-in (2.55 s from 0 to 255), at another alpha in each run. The cut
        // waits for the alpha, not for a time: where the machine is slow (an emulated i686 build),
        // start-up and each round of messages take a good part of the fade themselves.
        const int32_t cutAt = 5 + run * 37 % 150;
        pumpUntil([&] { return form->currentAlpha() >= cutAt; }, 5000);
        EXPECT_LT(form->currentAlpha(), 255);
        if (run % 2) child->close();  // a child form has no fade-out: it goes at once

        form->close();
        EXPECT_FALSE(form->mainFormIsClosed()) << "the fade-out finishes the close";
        const DWORD fadeOutFor = static_cast<DWORD>(run * 53 % 120);
        pumpUntil([] { return false; }, fadeOutFor);

        // The application ends in the middle of the fade-out: the windows go with their timers.
        app_->shutdown();
        EXPECT_FALSE(IsWindow(window));
        EXPECT_TRUE(app_->forms().empty());
        TearDown();
    }
}

// A module whose pulse, once armed, sends a message to a window of the user-interface thread, as
// an extension module's pulse does to act on a form.
class SendingModule : public vyn::testing::TestModule {
public:
    SendingModule() : TestModule(L"vyn.Extensions.Sender"), sending_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~SendingModule() override { CloseHandle(sending_); }
    void pulse() override {
        HWND target = target_.load();
        if (!target) return;
        SetEvent(sending_);
        SendMessageW(target, WM_NULL, 0, 0);
        returned_.store(true);
        target_.store(nullptr);
    }
    void sendTo(HWND window) { target_.store(window); }
    bool waitUntilSending(DWORD ms) const { return WaitForSingleObject(sending_, ms) == WAIT_OBJECT_0; }
    bool sendReturned() const { return returned_.load(); }

private:
    HANDLE sending_;
    std::atomic<HWND> target_{nullptr};
    std::atomic<bool> returned_{false};
};

TEST_F(ApplicationTest, TheMainFormsDestructionHandlesWhatAPulseSendsToIt) {
    // The main form's destruction stops the command thread. A pulse that is sending to the main
    // form meanwhile waits for the user-interface thread, which waits for the pulse: the stop must
    // handle the sent message, not wait out its time-out and leave the thread behind.
    SendingModule sender;
    extensionModules_.push_back(&sender);
    payload::ProjectSettings settings;
    settings.forms.push_back(formDefinition(L"main", 9));
    ASSERT_TRUE(start(std::move(settings)));
    sender.sendTo(app_->mainForm()->getWindow());
    // This thread handles no message until the shutdown: the pulse is stuck in its send.
    ASSERT_TRUE(sender.waitUntilSending(5000));
    Sleep(50);

    const DWORD before = GetTickCount();
    app_->shutdown();
    EXPECT_LT(GetTickCount() - before, 5000u) << "the shutdown waited out the command thread's time-out";
    EXPECT_TRUE(sender.sendReturned());
}

TEST_F(ApplicationTest, ShutdownRemovesEverythingAndIsSafeTwice) {
    payload::ProjectSettings settings;
    settings.forms.push_back(formDefinition(L"main", 9));
    settings.forms.push_back(formDefinition(L"child", 6));
    ASSERT_TRUE(start(std::move(settings)));
    HWND main = app_->forms()[0]->getWindow();
    HWND child = app_->forms()[1]->getWindow();
    HWND childPlayer = app_->forms()[1]->playerWindow();
    const std::wstring workspace = app_->workspacePath();
    ASSERT_TRUE(exists(workspace + L"\\~swd2.swf"));

    app_->shutdown();
    EXPECT_FALSE(IsWindow(main));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(IsWindow(childPlayer));
    EXPECT_TRUE(forms::windowFormMap().empty());
    EXPECT_TRUE(registry_->forms().empty());
    EXPECT_FALSE(exists(workspace));
    app_->shutdown();
    EXPECT_TRUE(app_->forms().empty());
}

}  // namespace
}  // namespace vyn::app
