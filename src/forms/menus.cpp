#include "forms/menus.h"

#include <string>

namespace vyn::forms {

namespace {

// A menu holding one pop-up with an empty caption: the pop-up is what is shown.
HMENU menuWithPopup(util::OwnedMenu& owner) {
    owner.reset(CreateMenu());
    HMENU popup = CreatePopupMenu();
    if (!owner || !popup ||
        !AppendMenuW(owner.get(), MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup), L"")) {
        if (popup) DestroyMenu(popup);
        owner.reset();
        return nullptr;
    }
    return popup;
}

void redraw(HWND window) {
    if (window) DrawMenuBar(window);
}

// The form window made taller or shorter by the height of a menu bar, keeping its place and width.
void growBy(HWND window, int height) {
    RECT r = {};
    if (!GetWindowRect(window, &r)) return;
    SetWindowPos(window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top + height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

// ----- MenuItemIds -------------------------------------------------------------------------------

int MenuItemIds::take() {
    if (next_ < kCount) return next_++;
    if (freed_.empty()) return -1;
    const int id = freed_.front();
    freed_.pop_front();
    return id;
}

void MenuItemIds::release(int id) {
    if (id >= 0 && id < next_) freed_.push_back(id);
}

// ----- MenuRecords -------------------------------------------------------------------------------

MenuItem& MenuRecords::add(int id, const std::wstring& name, MenuKind kind, HMENU parent, bool separator) {
    idsByName_[name] = id;
    MenuItem& item = items_[id];
    item = MenuItem();
    item.itemName = name;
    item.menuKind = kind;
    item.parentMenu = parent;
    item.itemId = id;
    item.isSeparator = separator;
    return item;
}

MenuItem* MenuRecords::byName(const std::wstring& name) {
    auto id = idsByName_.find(name);
    if (id == idsByName_.end()) return nullptr;
    auto item = items_.find(id->second);
    return item == items_.end() ? nullptr : &item->second;
}

const MenuItem* MenuRecords::byId(int id) const {
    auto item = items_.find(id);
    return item == items_.end() ? nullptr : &item->second;
}

void MenuRecords::erase(std::map<int, MenuItem>::iterator item) {
    auto name = idsByName_.find(item->second.itemName);
    if (name != idsByName_.end() && name->second == item->first) idsByName_.erase(name);
    items_.erase(item);
}

int MenuRecords::removeByName(const std::wstring& name) {
    auto id = idsByName_.find(name);
    if (id == idsByName_.end()) return -1;
    auto item = items_.find(id->second);
    if (item == items_.end()) return -1;
    const int removed = item->first;
    // Out of the pop-up now: building shows the records only, and this one is about to go.
    if (item->second.parentMenu) DeleteMenu(item->second.parentMenu, static_cast<UINT>(removed), MF_BYCOMMAND);
    erase(item);
    return removed;
}

void MenuRecords::build() const {
    // The pop-ups hold nothing but the records' items: emptied whole, they lose them all.
    std::set<HMENU> popups;
    for (const auto& entry : items_)
        if (entry.second.parentMenu) popups.insert(entry.second.parentMenu);
    for (HMENU popup : popups)
        while (DeleteMenu(popup, 0, MF_BYPOSITION)) {
        }

    std::set<HMENU> begun;  // pop-ups that show an item already
    for (const auto& [id, item] : items_) {
        if (!item.itemVisible || !item.parentMenu) continue;
        const auto uid = static_cast<UINT_PTR>(static_cast<UINT>(id));
        if (item.isSeparator) {
            if (begun.count(item.parentMenu)) AppendMenuW(item.parentMenu, MF_SEPARATOR, uid, item.itemName.c_str());
        } else {
            AppendMenuW(item.parentMenu, MF_STRING, uid, item.itemName.c_str());
            begun.insert(item.parentMenu);
        }
        // A separator left out has no item: these then find none and change nothing.
        CheckMenuItem(item.parentMenu, static_cast<UINT>(id), item.checkValue);
        EnableMenuItem(item.parentMenu, static_cast<UINT>(id), item.enableValue);
    }
}

bool MenuRecords::showsAnItem() const {
    for (const auto& entry : items_) {
        const MenuItem& item = entry.second;
        if (item.itemVisible && item.parentMenu && !item.isSeparator) return true;
    }
    return false;
}

std::vector<int> MenuRecords::forgetMenu(HMENU popup) {
    std::vector<int> gone;
    if (!popup) return gone;
    for (auto item = items_.begin(); item != items_.end();) {
        if (item->second.parentMenu == popup) {
            gone.push_back(item->first);
            erase(item++);
        } else {
            ++item;
        }
    }
    return gone;
}

// ----- FormMenus ---------------------------------------------------------------------------------

HMENU FormMenus::barOf(HWND window) {
    if (bar_ || !window) return bar_;
    HMENU bar = CreateMenu();
    if (!bar) return nullptr;
    if (!SetMenu(window, bar)) {
        DestroyMenu(bar);
        return nullptr;
    }
    bar_ = bar;
    growBy(window, GetSystemMetrics(SM_CYMENU));
    return bar_;
}

namespace {

// The first position of the bar, among those that hold a pop-up, whose caption is the name; -1
// when none is.
int positionOf(HMENU bar, const std::wstring& name) {
    if (!bar) return -1;
    for (int position = 0; GetSubMenu(bar, position); ++position) {
        wchar_t caption[512] = {};
        GetMenuStringW(bar, static_cast<UINT>(position), caption, 512, MF_BYPOSITION);
        if (name == caption) return position;
    }
    return -1;
}

}  // namespace

HMENU FormMenus::popupOf(HMENU bar, const std::wstring& menu) const {
    if (!menuIndexes_.count(menu)) return nullptr;
    const int position = positionOf(bar, menu);
    return position < 0 ? nullptr : GetSubMenu(bar, position);
}

MenuItem* FormMenus::namedItem(HWND window, const std::wstring& menu, const std::wstring& item) {
    // The menu must be there, but the item is found by its name alone: of two items of one name
    // in two menus, the one added last is the one changed.
    return popupOf(barOf(window), menu) ? items_.byName(item) : nullptr;
}

void FormMenus::addMenu(HWND window, const std::wstring& menu) {
    if (HMENU bar = barOf(window)) {
        menuIndexes_[menu] = nextMenuIndex_;
        HMENU popup = CreatePopupMenu();
        if (popup && !InsertMenuW(bar, static_cast<UINT>(-1), MF_BYPOSITION | MF_POPUP | MF_STRING,
                                  reinterpret_cast<UINT_PTR>(popup), menu.c_str()))
            DestroyMenu(popup);
        ++nextMenuIndex_;
    }
    redraw(window);
}

namespace {

void noIdLeft(const std::wstring& item) {
    const std::wstring line = L"vyn: menu item \"" + item + L"\" not added: all " +
                              std::to_wstring(MenuItemIds::kCount) + L" menu command ids are in use\n";
    OutputDebugStringW(line.c_str());
}

}  // namespace

int FormMenus::takeItemId(const std::wstring& item) {
    const int id = ids_.take();
    if (id < 0) noIdLeft(item);
    return id;
}

void FormMenus::releaseAll(const std::vector<int>& ids) {
    for (int id : ids) ids_.release(id);
}

void FormMenus::addMenuItem(HWND window, const std::wstring& menu, const std::wstring& item) {
    if (HMENU popup = popupOf(barOf(window), menu)) {
        const int id = takeItemId(item);
        if (id >= 0) {
            items_.add(id, item, MenuKind::Bar, popup, false);
            AppendMenuW(popup, MF_STRING, static_cast<UINT_PTR>(static_cast<UINT>(id)), item.c_str());
        }
    }
    redraw(window);
}

void FormMenus::addMenuSeparator(HWND window, const std::wstring& menu) {
    // Only a bar that is there already: a separator alone makes none. It shows from the next
    // opening of the bar on.
    if (HMENU popup = popupOf(window ? GetMenu(window) : nullptr, menu)) {
        const int id = takeItemId(kMenuSeparatorName);
        if (id >= 0) items_.add(id, kMenuSeparatorName, MenuKind::Bar, popup, true);
    }
    redraw(window);
}

void FormMenus::setItemChecked(HWND window, const std::wstring& menu, const std::wstring& item, bool checked) {
    if (MenuItem* record = namedItem(window, menu, item)) record->checkValue = checked ? MF_CHECKED : MF_UNCHECKED;
    redraw(window);
}

void FormMenus::setItemEnabled(HWND window, const std::wstring& menu, const std::wstring& item, bool enabled) {
    if (MenuItem* record = namedItem(window, menu, item)) record->enableValue = enabled ? MF_ENABLED : MF_GRAYED;
    redraw(window);
}

void FormMenus::setItemVisible(HWND window, const std::wstring& menu, const std::wstring& item, bool visible) {
    if (MenuItem* record = namedItem(window, menu, item)) record->itemVisible = visible;
    redraw(window);
}

void FormMenus::removeItem(HWND window, const std::wstring& menu, const std::wstring& item) {
    // A removed item never shows again: its record goes, and its id serves a later item.
    if (namedItem(window, menu, item)) ids_.release(items_.removeByName(item));
    redraw(window);
}

void FormMenus::removeMenu(HWND window, const std::wstring& menu) {
    HMENU bar = barOf(window);
    auto known = menuIndexes_.find(menu);
    if (bar && known != menuIndexes_.end()) {
        const int position = positionOf(bar, menu);
        if (position >= 0) {
            // Deleting the position destroys its pop-up: its items show nowhere from now on, and
            // their ids serve later items.
            releaseAll(items_.forgetMenu(GetSubMenu(bar, position)));
            DeleteMenu(bar, static_cast<UINT>(position), MF_BYPOSITION);
        }
        menuIndexes_.erase(known);
        if (menuIndexes_.empty()) {
            for (int p = 0; HMENU popup = GetSubMenu(bar, p); ++p) releaseAll(items_.forgetMenu(popup));
            // Taken off the window before it is destroyed, so that the window never holds a
            // destroyed menu.
            SetMenu(window, nullptr);
            growBy(window, -GetSystemMetrics(SM_CYMENU));
            DestroyMenu(bar);
            bar_ = nullptr;
        }
    }
    redraw(window);
}

void FormMenus::rebuild(HWND window) {
    items_.build();
    redraw(window);
}

// ----- ApplicationMenus --------------------------------------------------------------------------

void ApplicationMenus::create() {
    destroy();
    trayPopup_ = menuWithPopup(trayMenu_);
    contextPopup_ = menuWithPopup(contextMenu_);
}

void ApplicationMenus::destroy() {
    releaseIds(tray_.forgetMenu(trayPopup_));
    releaseIds(context_.forgetMenu(contextPopup_));
    trayPopup_ = contextPopup_ = nullptr;
    trayMenu_.reset();
    contextMenu_.reset();
}

int ApplicationMenus::takeId(const std::wstring& item) {
    MenuItemIds* ids = ids_ ? ids_() : nullptr;
    if (!ids) return -1;
    const int id = ids->take();
    if (id < 0) noIdLeft(item);
    return id;
}

void ApplicationMenus::releaseIds(const std::vector<int>& released) {
    MenuItemIds* ids = ids_ ? ids_() : nullptr;
    if (!ids) return;
    for (int id : released) ids->release(id);
}

void ApplicationMenus::addItem(MenuKind kind, const std::wstring& item) {
    const int id = takeId(item);
    if (id < 0) return;
    records(kind).add(id, item, kind, popup(kind), false).enableValue = MF_ENABLED;
}

void ApplicationMenus::addSeparator(MenuKind kind) {
    const int id = takeId(kMenuSeparatorName);
    if (id < 0) return;
    records(kind).add(id, kMenuSeparatorName, kind, popup(kind), true);
}

void ApplicationMenus::setItemChecked(MenuKind kind, const std::wstring& item, bool checked) {
    if (MenuItem* record = records(kind).byName(item)) record->checkValue = checked ? MF_CHECKED : MF_UNCHECKED;
}

void ApplicationMenus::setItemEnabled(MenuKind kind, const std::wstring& item, bool enabled) {
    if (MenuItem* record = records(kind).byName(item)) record->enableValue = enabled ? MF_ENABLED : MF_GRAYED;
}

void ApplicationMenus::setItemVisible(MenuKind kind, const std::wstring& item, bool visible) {
    if (MenuItem* record = records(kind).byName(item)) record->itemVisible = visible;
}

void ApplicationMenus::removeItem(MenuKind kind, const std::wstring& item) {
    const int id = records(kind).removeByName(item);
    if (id >= 0) releaseIds({id});
}

void ApplicationMenus::show(MenuKind kind, HWND owner, int x, int y) {
    HMENU menu = popup(kind);
    if (!menu || !owner) return;
    while (DeleteMenu(menu, 0, MF_BYPOSITION)) {
    }
    records(kind).build();
    // The owner in the foreground, and a message posted to it after the menu, so that the menu
    // closes when the user clicks elsewhere.
    SetForegroundWindow(owner);
    TrackPopupMenu(menu, TPM_BOTTOMALIGN | TPM_RIGHTBUTTON, x, y, 0, owner, nullptr);
    PostMessageW(owner, WM_USER, 0, 0);
}

}  // namespace vyn::forms
