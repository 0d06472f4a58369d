// Menus built through the form interface, as extensions build them: a form's menu bar, the
// application's context menu over the players and the tray icon's menu; what each shows when it
// opens, and what reaches the movies when an item is chosen.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "menu_driver.h"
#include "message_sequence.h"
#include "screenshot.h"

namespace vyn::testing {
namespace {

using Items = std::vector<std::wstring>;

// A chosen item's record call, and its handler call when the mode is "function".
std::vector<Call> menuEvent(const std::wstring& player, const std::wstring& prefix, const std::wstring& menuClass,
                            const std::wstring& key, bool handler) {
    std::vector<Call> calls = {
        {player, L"vyn.__dispatchEvent", prefix + key + kSep + menuClass + kSep + kSep + L"status<{z}>true"}};
    if (handler) calls.push_back({player, L"on" + prefix + key, L"true"});
    return calls;
}

class Menus : public FormMessages {
protected:
    // The id of the form's menu-bar item of that name (the last one of the name), among the ids
    // a menu command can carry (16 bits); -1 when there is none.
    static constexpr int kCommandIds = 0x10000;
    int barItemId(forms::Form& f, const std::wstring& name) {
        int found = -1;
        for (int id = 0; id < kCommandIds; ++id)
            if (const forms::MenuItem* item = f.menus().item(id))
                if (item->itemName == name) found = id;
        return found;
    }
    int applicationItemId(forms::MenuKind kind, const std::wstring& name) {
        int found = -1;
        for (int id = 0; id < kCommandIds; ++id)
            if (const forms::MenuItem* item = app_->menus().item(kind, id))
                if (item->itemName == name) found = id;
        return found;
    }

    // What the bar's menu at this position shows once the bar is about to open.
    Items opened(forms::Form& f, int position) {
        HWND window = f.getWindow();
        SendMessageW(window, WM_INITMENU, reinterpret_cast<WPARAM>(GetMenu(window)), 0);
        return shownItems(GetSubMenu(GetMenu(window), position));
    }

    void choose(forms::Form& f, int id) { SendMessageW(f.getWindow(), WM_COMMAND, MAKEWPARAM(id, 0), 0); }

    // Trace lines of an operation of one player since a mark, without the player's name.
    std::vector<std::wstring> operationsSince(size_t mark, const std::wstring& playerName,
                                              const std::wstring& operation) {
        std::vector<std::wstring> found;
        const std::vector<std::wstring> lines = trace_.lines();
        for (size_t i = mark; i < lines.size(); ++i) {
            const std::vector<std::wstring> f = traceFields(lines[i]);
            if (f.size() >= 2 && f[0] == playerName && f[1] == operation && !(f.size() > 2 && f[2] == L"vyn.__callFunction"))
                found.push_back(lines[i].substr(lines[i].find(L'\t') + 1));
        }
        return found;
    }

    static std::wstring screenshotPath(const wchar_t* name) { return std::wstring(VYN_SCREENSHOT_DIR) + L"/" + name; }
};

int windowHeight(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r.bottom - r.top;
}

// The bar is made by the first menu and grows the window by its height; new items show greyed;
// a separator before any item of its menu is left out; hiding an item and showing it again puts
// it back in its place; a removed item never comes back; opening twice shows the same.
TEST_F(Menus, TheMenuBarShowsItsRecordsInOrderEachTimeItOpens) {
    ASSERT_NO_FATAL_FAILURE(startForms({scenarioForm(L"main", 40, 30)}));
    forms::Form& f = form(0);
    HWND window = f.getWindow();
    const int height = windowHeight(window);
    ASSERT_EQ(GetMenu(window), nullptr);

    f.addMenu(L"File");
    ASSERT_NE(GetMenu(window), nullptr);
    EXPECT_EQ(windowHeight(window), height + GetSystemMetrics(SM_CYMENU));
    f.addMenuSeparator(L"File");  // before any item: never shown
    f.addMenuItem(L"File", L"&Open");
    f.addMenuItem(L"File", L"&Save As...");
    f.addMenuSeparator(L"File");
    f.addMenuItem(L"File", L"E&xit");
    f.addMenu(L"Edit");
    EXPECT_EQ(windowHeight(window), height + GetSystemMetrics(SM_CYMENU)) << "one bar for every menu";
    f.addMenuSeparator(L"Edit");  // the first of its own menu, after items of another
    f.addMenuItem(L"Edit", L"Copy");
    f.addMenuItem(L"Nowhere", L"Lost");  // a menu that is not there takes no item

    EXPECT_EQ(opened(f, 0), (Items{L"&Open (grey)", L"&Save As... (grey)", L"---", L"E&xit (grey)"}));
    EXPECT_EQ(opened(f, 1), (Items{L"Copy (grey)"}));

    f.setMenuItemEnabled(L"File", L"&Open", true);
    f.setMenuItemChecked(L"File", L"E&xit", true);
    f.setMenuItemVisible(L"File", L"&Save As...", false);
    EXPECT_EQ(opened(f, 0), (Items{L"&Open", L"---", L"E&xit (grey) (checked)"}));
    EXPECT_EQ(opened(f, 0), (Items{L"&Open", L"---", L"E&xit (grey) (checked)"})) << "opened once more";

    f.setMenuItemVisible(L"File", L"&Save As...", true);
    f.setMenuItemChecked(L"File", L"E&xit", false);
    EXPECT_EQ(opened(f, 0), (Items{L"&Open", L"&Save As... (grey)", L"---", L"E&xit (grey)"}));

    f.removeMenuItem(L"File", L"E&xit");
    f.setMenuItemVisible(L"File", L"E&xit", true);
    EXPECT_EQ(opened(f, 0), (Items{L"&Open", L"&Save As... (grey)", L"---"})) << "a trailing separator stays";
    // A change through a menu that is not there changes nothing.
    f.setMenuItemEnabled(L"Nowhere", L"&Save As...", true);
    EXPECT_EQ(opened(f, 0), (Items{L"&Open", L"&Save As... (grey)", L"---"}));
}

// Of two items of one name in two menus, only the one added last answers to the name.
TEST_F(Menus, AnItemNameFindsTheItemAddedLast) {
    ASSERT_NO_FATAL_FAILURE(startForms({scenarioForm(L"main", 40, 30)}));
    forms::Form& f = form(0);
    f.addMenu(L"File");
    f.addMenu(L"Recent");
    f.addMenuItem(L"File", L"Open");
    f.addMenuItem(L"Recent", L"Open");
    f.setMenuItemEnabled(L"File", L"Open", true);  // the menu named plays no part
    f.setMenuItemChecked(L"File", L"Open", true);
    EXPECT_EQ(opened(f, 0), (Items{L"Open (grey)"}));
    EXPECT_EQ(opened(f, 1), (Items{L"Open (checked)"}));
    f.removeMenuItem(L"Recent", L"Open");
    EXPECT_EQ(opened(f, 0), (Items{L"Open (grey)"}));
    EXPECT_EQ(opened(f, 1), Items{});
}

// The bar goes with its last menu and the window shrinks back; a change on a form without a bar
// makes an empty one. A menu made again under a removed one's name shows only its own items.
TEST_F(Menus, TheBarComesWithTheFirstNeedAndGoesWithTheLastMenu) {
    ASSERT_NO_FATAL_FAILURE(startForms({scenarioForm(L"main", 40, 30), scenarioForm(L"second", 420, 60)}));
    forms::Form& f = form(0);
    HWND window = f.getWindow();
    const int height = windowHeight(window);
    const int bar = GetSystemMetrics(SM_CYMENU);

    f.addMenu(L"File");
    f.addMenu(L"Edit");
    f.addMenuItem(L"Edit", L"Copy");
    f.removeMenu(L"Edit");
    EXPECT_EQ(GetMenuItemCount(GetMenu(window)), 1);
    f.addMenu(L"Edit");
    f.addMenuItem(L"Edit", L"Paste");
    EXPECT_EQ(opened(f, 1), (Items{L"Paste (grey)"}));
    f.removeMenu(L"Edit");
    f.removeMenu(L"File");
    EXPECT_EQ(GetMenu(window), nullptr);
    EXPECT_EQ(windowHeight(window), height);

    HWND other = form(1).getWindow();
    const int otherHeight = windowHeight(other);
    form(1).setMenuItemEnabled(L"File", L"Open", true);
    ASSERT_NE(GetMenu(other), nullptr);
    EXPECT_EQ(GetMenuItemCount(GetMenu(other)), 0);
    EXPECT_EQ(windowHeight(other), otherHeight + bar);
}

// A chosen menu-bar item: the record call first, then what the mode says: the handler call, the
// variable "menu_" + key, or the frame label; any other mode only the record.
TEST_F(Menus, AChosenBarItemReachesTheMovieAsItsModeSays) {
    ASSERT_NO_FATAL_FAILURE(startForms({scenarioForm(L"main", 40, 30)}));
    forms::Form& f = form(0);
    const std::wstring p = player(0);
    f.addMenu(L"File");
    f.addMenuItem(L"File", L"&Save As...");
    const int id = barItemId(f, L"&Save As...");
    ASSERT_GE(id, 0);

    const struct {
        const wchar_t* mode;
        bool handler;
        std::vector<std::wstring> settings;  // SetVariable lines other than the call variable
        std::vector<std::wstring> labels;
    } cases[] = {
        {L"function", true, {}, {}},
        {L"variable", false, {L"SetVariable\tmenu_Save_As___\ttrue"}, {}},
        {L"frame", false, {}, {L"TGotoLabel\t/\tSave_As___"}},
        {L"Function", false, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(narrow(c.mode));
        f.setMainMenuMode(c.mode);
        const size_t mark = trace_.lines().size();
        const std::vector<Call> calls = during([&] { choose(f, id); });
        EXPECT_SEQUENCE(calls, menuEvent(p, L"MenuClick_", L"Menu.Main", L"Save_As___", c.handler), "chosen");
        EXPECT_EQ(operationsSince(mark, p, L"SetVariable"), c.settings);
        EXPECT_EQ(operationsSince(mark, p, L"TGotoLabel"), c.labels);
    }
}

// The context menu opens over any form's player, is owned by the main form's window, and the
// item chosen in it reaches the main form's movie; meanwhile the control never sees the right
// button, so its own menu does not follow. Without anything to show, or switched off, the
// application opens no menu and the control's own menu comes instead.
TEST_F(Menus, TheContextMenuOverAChildReachesTheMainFormAndKeepsTheControlsMenuAway) {
    ASSERT_NO_FATAL_FAILURE(startForms({scenarioForm(L"main", 40, 30), scenarioForm(L"second", 420, 60)}));
    forms::Form& child = form(1);
    HWND input = child.getPlayerWindow();
    auto rightClick = [&] {
        SendMessageW(input, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(12, 14));
        SendMessageW(input, WM_RBUTTONUP, 0, MAKELPARAM(12, 14));
    };
    auto controlMenus = [&](size_t mark) { return countSince(mark, player(1), L"ContextMenuShown"); };

    // Nothing to show: no menu of the application, the control's own instead.
    size_t mark = trace_.lines().size();
    EXPECT_FALSE(whileMenuOpen(rightClick, [] {}));
    EXPECT_EQ(controlMenus(mark), 1u);

    child.addContextMenuSeparator();
    child.addContextMenuItem(L"Copy");
    child.addContextMenuItem(L"Paste");
    child.setContextMenuItemEnabled(L"Paste", false);
    child.setContextMenuMode(L"variable");  // the child's modes play no part: the main form's do
    form(0).setContextMenuMode(L"variable");

    Items shown;
    bool menuWindowSeen = false;
    mark = trace_.lines().size();
    const std::vector<Call> calls = during([&] {
        EXPECT_TRUE(whileMenuOpen(rightClick, [&] {
            menuWindowSeen = openMenuWindow() != nullptr;
            shown = shownItems(app_->menus().popup(forms::MenuKind::Context));
            chooseWithKeys(1);
        }));
    });
    EXPECT_TRUE(menuWindowSeen);
    EXPECT_EQ(shown, (Items{L"Copy", L"Paste (grey)"}));
    EXPECT_EQ(controlMenus(mark), 0u) << "the control's own menu after the application's";
    EXPECT_SEQUENCE(calls, menuEvent(player(0), L"ContextMenuClick_", L"Menu.Context", L"Copy", false), "chosen");
    EXPECT_EQ(operationsSince(mark, player(0), L"SetVariable"), (std::vector<std::wstring>{L"SetVariable\tmenu_Copy\ttrue"}));
    EXPECT_EQ(operationsSince(mark, player(1), L"SetVariable"), std::vector<std::wstring>{});

    // Switched off: the control's own menu again.
    child.disableContextMenu();
    mark = trace_.lines().size();
    EXPECT_FALSE(whileMenuOpen(rightClick, [] {}));
    EXPECT_EQ(controlMenus(mark), 1u);
    child.enableContextMenu();
    mark = trace_.lines().size();
    EXPECT_TRUE(whileMenuOpen(rightClick, [] { EndMenu(); }));
    EXPECT_EQ(controlMenus(mark), 0u);
}

// The tray menu opens from the icon's right button, shows new items enabled, and raises its
// events in the main form's movie; a picture of it open is kept.
TEST_F(Menus, TheTrayMenuOpensFromTheIconAndRaisesItsEventsInTheMainForm) {
    ASSERT_NO_FATAL_FAILURE(startForms({scenarioForm(L"main", 40, 30)}));
    forms::Form& main = form(0);
    main.addTrayMenuItem(L"Show (window)");
    main.addTrayMenuSeparator();
    main.addTrayMenuItem(L"Quit");
    main.addTrayMenuItem(L"Hidden");
    main.setTrayMenuItemVisible(L"Hidden", false);
    main.setTrayMenuItemChecked(L"Show (window)", true);

    SetCursorPos(300, 300);
    Items shown;
    bool pictured = false;
    const std::vector<Call> calls = during([&] {
        EXPECT_TRUE(whileMenuOpen(
            [&] { SendMessageW(main.getWindow(), WM_USER + 1, 1, WM_RBUTTONDOWN); },
            [&] {
                shown = shownItems(app_->menus().popup(forms::MenuKind::Tray));
                pictured = saveScreenshot(screenshotPath(L"tray-menu.bmp"));
                chooseWithKeys(2);
            }));
    });
    EXPECT_EQ(shown, (Items{L"Show (window) (checked)", L"---", L"Quit"}));
    EXPECT_TRUE(pictured);
    EXPECT_SEQUENCE(calls, menuEvent(player(0), L"TrayMenuClick_", L"Menu.Tray", L"Quit", true), "chosen");

    // Other notifications, and those of another icon, open nothing.
    for (LPARAM mouse : {LPARAM(WM_LBUTTONDOWN), LPARAM(WM_RBUTTONUP), LPARAM(WM_MOUSEMOVE)})
        EXPECT_FALSE(whileMenuOpen([&] { SendMessageW(main.getWindow(), WM_USER + 1, 1, mouse); }, [] {}));
    EXPECT_FALSE(whileMenuOpen([&] { SendMessageW(main.getWindow(), WM_USER + 1, 2, WM_RBUTTONDOWN); }, [] {}));
}

// Ids of a child form's items come from its own counter, the tray's from the main form's: equal
// ids meet. A child's item raises only its own event, in the child; the tray item with the same
// id raises only the tray's, in the main form.
TEST_F(Menus, EqualIdsInAChildsBarAndTheTrayMenuStayApart) {
    ASSERT_NO_FATAL_FAILURE(startForms({scenarioForm(L"main", 40, 30), scenarioForm(L"second", 420, 60)}));
    form(0).addTrayMenuItem(L"Quit");
    form(1).addMenu(L"Tools");
    form(1).addMenuItem(L"Tools", L"Run");
    const int id = barItemId(form(1), L"Run");
    ASSERT_EQ(applicationItemId(forms::MenuKind::Tray, L"Quit"), id);

    EXPECT_SEQUENCE(during([&] { choose(form(1), id); }),
                    menuEvent(player(1), L"MenuClick_", L"Menu.Main", L"Run", true), "the child's item");
    EXPECT_SEQUENCE(during([&] { choose(form(0), id); }),
                    menuEvent(player(0), L"TrayMenuClick_", L"Menu.Tray", L"Quit", true), "the tray item");
}

// A menu command carries its item's id in 16 bits. A tray menu rebuilt on every change adds and
// removes items again and again: past 65,536 additions the ids of removed items serve the new
// ones, so that the newest item is reached by its command, and nothing else with it. With every
// id in use a further item is refused rather than given an id a command cannot carry.
TEST_F(Menus, ItemIdsStayWithinTheSixteenBitsOfACommand) {
    ASSERT_NO_FATAL_FAILURE(startForms({scenarioForm(L"main", 40, 30)}));
    forms::Form& main = form(0);
    for (int i = 0; i < 70000; ++i) {
        main.addTrayMenuItem(L"Entry " + std::to_wstring(i));
        main.removeTrayMenuItem(L"Entry " + std::to_wstring(i));
    }
    main.addTrayMenuItem(L"Quit");
    const int quit = applicationItemId(forms::MenuKind::Tray, L"Quit");
    ASSERT_GE(quit, 0) << "its id is beyond what a command carries";
    EXPECT_SEQUENCE(during([&] { choose(main, quit); }),
                    menuEvent(player(0), L"TrayMenuClick_", L"Menu.Tray", L"Quit", true), "the newest item alone");

    main.removeTrayMenuItem(L"Quit");
    for (int i = 0; i < kCommandIds; ++i) main.addTrayMenuItem(L"Item " + std::to_wstring(i));
    main.addTrayMenuItem(L"Over");
    main.addMenu(L"File");
    main.addMenuItem(L"File", L"Open");  // the bar's items share the main form's ids
    EXPECT_EQ(applicationItemId(forms::MenuKind::Tray, L"Over"), -1);
    EXPECT_EQ(barItemId(main, L"Open"), -1);
    const int last = applicationItemId(forms::MenuKind::Tray, L"Item 65535");
    ASSERT_GE(last, 0);
    EXPECT_SEQUENCE(during([&] { choose(main, last); }),
                    menuEvent(player(0), L"TrayMenuClick_", L"Menu.Tray", L"Item_65535", true), "the last item taken");
}

// Counts the WM_COMMAND messages a control sends to its parent, naming itself.
struct ControlNotifications {
    static LRESULT CALLBACK hook(int code, WPARAM wParam, LPARAM lParam) {
        const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && message->message == WM_COMMAND && message->lParam != 0) ++count();
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static int& count() {
        static int seen = 0;
        return seen;
    }
};

// A child control of a form (an extension's button) tells its parent of a click with WM_COMMAND
// too, with its own id and code 0, and itself in lParam: that is no menu command, whichever item
// has the same id. The menu's own command still is.
TEST_F(Menus, AControlsNotificationIsNoMenuCommand) {
    ASSERT_NO_FATAL_FAILURE(startForms({scenarioForm(L"main", 40, 30)}));
    forms::Form& main = form(0);
    main.addMenu(L"File");
    main.addMenuItem(L"File", L"Open");
    main.addTrayMenuItem(L"Quit");
    const int open = barItemId(main, L"Open");
    const int quit = applicationItemId(forms::MenuKind::Tray, L"Quit");
    ASSERT_GE(open, 0);
    ASSERT_GE(quit, 0);
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, &ControlNotifications::hook, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    for (int id : {open, quit}) {
        SCOPED_TRACE(id);
        HWND button = CreateWindowExW(0, L"BUTTON", L"Extension", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 4, 4, 90, 24,
                                      main.getWindow(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                      GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(button, nullptr);
        ControlNotifications::count() = 0;
        const std::vector<Call> calls = during([&] { SendMessageW(button, BM_CLICK, 0, 0); });
        EXPECT_EQ(ControlNotifications::count(), 1) << "the click reached the form";
        for (const Call& call : calls)
            EXPECT_EQ((call.function + L" " + call.args).find(L"MenuClick_"), std::wstring::npos) << narrow(call.args);
        DestroyWindow(button);
    }
    UnhookWindowsHookEx(hook);
    EXPECT_SEQUENCE(during([&] { choose(main, open); }),
                    menuEvent(player(0), L"MenuClick_", L"Menu.Main", L"Open", true), "the menu's command");
}

// The main form's bar and its tray items share one counter, so they never meet. A picture of the
// form with its menu open is kept.
TEST_F(Menus, AFormWithItsMenuOpen) {
    ASSERT_NO_FATAL_FAILURE(startForms({scenarioForm(L"main", 40, 30)}));
    forms::Form& f = form(0);
    f.addMenu(L"File");
    f.addMenuItem(L"File", L"&New");
    f.addTrayMenuItem(L"Quit");
    f.addMenuItem(L"File", L"&Open...");
    f.addMenuSeparator(L"File");
    f.addMenuItem(L"File", L"E&xit");
    f.addMenu(L"Help");
    for (const wchar_t* item : {L"&New", L"&Open...", L"E&xit"}) f.setMenuItemEnabled(L"File", item, true);
    f.setMenuItemChecked(L"File", L"&New", true);
    EXPECT_NE(barItemId(f, L"&Open..."), applicationItemId(forms::MenuKind::Tray, L"Quit"));

    RECT item{};
    ASSERT_TRUE(GetMenuItemRect(f.getWindow(), GetMenu(f.getWindow()), 0, &item));
    Items shown;
    bool pictured = false;
    const std::vector<Call> calls = during([&] {
        EXPECT_TRUE(whileMenuOpen(
            [&] {
                SendMessageW(f.getWindow(), WM_NCLBUTTONDOWN, HTMENU,
                             MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2));
            },
            [&] {
                shown = shownItems(GetSubMenu(GetMenu(f.getWindow()), 0));
                pictured = saveScreenshot(screenshotPath(L"form-menu.bmp"));
                chooseWithKeys(2);
            }));
    });
    EXPECT_EQ(shown, (Items{L"&New (checked)", L"&Open...", L"---", L"E&xit"}));
    EXPECT_TRUE(pictured);
    EXPECT_SEQUENCE(withoutFocusEvents(calls), menuEvent(player(0), L"MenuClick_", L"Menu.Main", L"Open___", true),
                    "chosen with the keys");
}

}  // namespace
}  // namespace vyn::testing
