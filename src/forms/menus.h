// Menus: a form's menu bar, and the application's two pop-up menus (the tray icon's menu and the
// context menu shown over the players). All three keep their items as records and build the Win32
// menu from the records each time it opens, so that a hidden item leaves no gap and comes back in
// its old place, and a menu never starts with a separator.
//
// Everything here runs on the user-interface thread.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "forms/form_events.h"
#include "util/win32_owners.h"

namespace vyn::forms {

// The name every separator is stored under.
inline constexpr wchar_t kMenuSeparatorName[] = L"---";

// The record behind one item.
struct MenuItem {
    std::wstring itemName;  // the caption, and the key of the item's event
    MenuKind menuKind = MenuKind::Bar;
    bool itemVisible = true;
    // Given to EnableMenuItem as it is: 0 enabled, MF_GRAYED greyed. A new menu-bar item starts
    // greyed, a new tray or context item enabled.
    UINT enableValue = MF_GRAYED;
    // Given to CheckMenuItem as it is: MF_CHECKED, or MF_UNCHECKED; the first value, 1, shows
    // unchecked as well.
    UINT checkValue = 1;
    // The pop-up the item is shown in; none once that pop-up has been taken off the bar.
    HMENU parentMenu = nullptr;
    int itemId = 0;
    bool isSeparator = false;
};

// The command ids that one counter hands out (a form's; the main form's also numbers the tray and
// context items). A chosen item reaches its window as WM_COMMAND, which carries the id in 16
// bits, so every id is below 65,536: new ids count up from 0 while they can, then the ids of
// items that are gone for good are taken again, the one freed longest ago first, so that a
// command still on its way finds nothing rather than the item that took its id. When all are in
// use, no item is added.
class MenuItemIds {
public:
    static constexpr int kCount = 0x10000;

    // An id, or -1 when every id is in use.
    int take();
    // The item of this id is gone for good: its id may be taken again.
    void release(int id);

private:
    int next_ = 0;
    std::deque<int> freed_;
};

// The records of one menu, by id in creation order, and by name: an item added under a name
// already taken becomes the one that name finds.
class MenuRecords {
public:
    MenuItem& add(int id, const std::wstring& name, MenuKind kind, HMENU parent, bool separator);
    MenuItem* byName(const std::wstring& name);
    const MenuItem* byId(int id) const;
    // Removes the item the name finds for good: out of its pop-up and out of the records, so
    // that its id can serve another item. Its id, or -1 when the name finds none.
    int removeByName(const std::wstring& name);

    // Builds the pop-ups from the records: empties every pop-up a record is shown in, then
    // appends the records that are visible and not removed in creation order, a separator only
    // after an item of its own pop-up, and gives each its check mark and its greying.
    void build() const;
    // True when building would show at least one item.
    bool showsAnItem() const;
    // The pop-up has been destroyed: its items are shown nowhere from now on, and go. Their ids.
    std::vector<int> forgetMenu(HMENU popup);

private:
    void erase(std::map<int, MenuItem>::iterator item);

    std::map<std::wstring, int> idsByName_;
    std::map<int, MenuItem> items_;
};

// The menus of one form: its menu bar, made when an operation first needs it and attached to the
// form window (which destroys it with itself), the records of the bar's items, the form's counter
// of item ids (the main form's also numbers the tray and context items), and the modes that say
// how a chosen item reaches the movie.
class FormMenus {
public:
    void addMenu(HWND window, const std::wstring& menu);
    void addMenuItem(HWND window, const std::wstring& menu, const std::wstring& item);
    void addMenuSeparator(HWND window, const std::wstring& menu);
    void setItemChecked(HWND window, const std::wstring& menu, const std::wstring& item, bool checked);
    void setItemEnabled(HWND window, const std::wstring& menu, const std::wstring& item, bool enabled);
    void setItemVisible(HWND window, const std::wstring& menu, const std::wstring& item, bool visible);
    void removeItem(HWND window, const std::wstring& menu, const std::wstring& item);
    void removeMenu(HWND window, const std::wstring& menu);
    // Builds the bar's pop-ups from the records, before the bar opens.
    void rebuild(HWND window);

    // The form's ids; the main form's also number the application's tray and context items.
    MenuItemIds& itemIds() { return ids_; }
    const MenuItem* item(int id) const { return items_.byId(id); }
    HMENU bar() const { return bar_; }
    // The form window is gone, and its bar with it.
    void windowDestroyed() { bar_ = nullptr; }

    std::wstring contextMenuMode = L"function";
    std::wstring trayMenuMode = L"function";

private:
    HMENU barOf(HWND window);
    // The bar's pop-up that holds the menu, when the menu is known and its caption is on the bar.
    HMENU popupOf(HMENU bar, const std::wstring& menu) const;
    // The record a change by menu and item name applies to (the bar made first if need be).
    MenuItem* namedItem(HWND window, const std::wstring& menu, const std::wstring& item);

    // An id for a new item; -1, with a line in the debug output, when none is left.
    int takeItemId(const std::wstring& item);
    void releaseAll(const std::vector<int>& ids);

    HMENU bar_ = nullptr;
    std::map<std::wstring, int> menuIndexes_;
    int nextMenuIndex_ = 0;
    MenuItemIds ids_;
    MenuRecords items_;
};

// The application's tray menu and context menu: each a menu holding one pop-up that shows the
// items, their records, whether the context menu is on, and the two texts offered to extensions.
class ApplicationMenus {
public:
    // Where the ids of new items come from and go back to (the main form's); with no source, or
    // no id left in it, nothing is added.
    void setIdSource(std::function<MenuItemIds*()> ids) { ids_ = std::move(ids); }

    // Makes the two menus; destroy takes them away again.
    void create();
    void destroy();

    void addItem(MenuKind kind, const std::wstring& item);
    void addSeparator(MenuKind kind);
    void setItemChecked(MenuKind kind, const std::wstring& item, bool checked);
    void setItemEnabled(MenuKind kind, const std::wstring& item, bool enabled);
    void setItemVisible(MenuKind kind, const std::wstring& item, bool visible);
    void removeItem(MenuKind kind, const std::wstring& item);

    bool contextMenuEnabled() const { return contextMenuEnabled_; }
    void setContextMenuEnabled(bool enabled) { contextMenuEnabled_ = enabled; }

    const MenuItem* item(MenuKind kind, int id) const { return records(kind).byId(id); }
    HMENU popup(MenuKind kind) const { return kind == MenuKind::Tray ? trayPopup_ : contextPopup_; }
    // True when showing the menu would show at least one item.
    bool showsAnItem(MenuKind kind) const { return records(kind).showsAnItem(); }
    // Builds the pop-up and tracks it at the screen point with the owner in the foreground; the
    // chosen command reaches the owner as WM_COMMAND.
    void show(MenuKind kind, HWND owner, int x, int y);

    std::wstring textA = L"function";
    std::wstring textB = L"function";

private:
    MenuRecords& records(MenuKind kind) { return kind == MenuKind::Tray ? tray_ : context_; }
    const MenuRecords& records(MenuKind kind) const { return kind == MenuKind::Tray ? tray_ : context_; }
    int takeId(const std::wstring& item);
    void releaseIds(const std::vector<int>& ids);

    std::function<MenuItemIds*()> ids_;
    util::OwnedMenu trayMenu_;
    util::OwnedMenu contextMenu_;
    HMENU trayPopup_ = nullptr;  // held by trayMenu_
    HMENU contextPopup_ = nullptr;
    MenuRecords tray_;
    MenuRecords context_;
    bool contextMenuEnabled_ = true;
};

}  // namespace vyn::forms
