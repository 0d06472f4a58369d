// The texts of the form and application events: for each event the handler call and the event
// record call that a form delivers into its movie, one after the other, as the scripting
// interface's list of events describes them.
#pragma once

#include <string>
#include <vector>

#include "bridge/event_calls.h"

namespace vyn::forms {

using bridge::EventCall;
using bridge::EventCalls;

// The sizes the size events carry: client width and height, window width and height.
struct FormSize {
    int clientWidth = 0;
    int clientHeight = 0;
    int width = 0;
    int height = 0;
};

enum class SizeEvent { Maximize, Minimize, Restore, Resize };
enum class Edge { Left, Top, Right, Bottom };

// The three kinds of menus whose items raise menu events, with the numbers the records keep.
enum class MenuKind { Bar = 0, Context = 1, Tray = 2 };

EventCalls sizeEventCalls(SizeEvent event, const std::wstring& formName, const FormSize& size);
EventCalls repositionEventCalls(const std::wstring& formName, int x, int y);
EventCalls formChangeFocusEventCalls(const std::wstring& formName, bool gained);
EventCalls appChangeFocusEventCalls(bool active);
EventCalls appExitEventCalls();
EventCalls formCloseEventCalls();
EventCalls appMinimizeEventCalls();
EventCalls appRestoreEventCalls();
EventCalls edgeHitEventCalls(Edge edge);
// The splash window has closed (raised on the main form).
EventCalls splashClosedEventCalls();
// Files dropped on a form: the paths joined by "|" for the handler, an array of them (with their
// backslashes doubled) in the record.
EventCalls dragDropEventCalls(const std::vector<std::wstring>& paths);

// The key of a menu item in its event's name, its handler, and the variable or frame label its
// mode reaches: the item's name without "&", with each of ( ) , " . { } and space written "_"
// ("&Save As..." gives "Save_As___").
std::wstring menuEventKey(const std::wstring& itemName);
// The record call and the handler call of a chosen menu item; the record comes first, and whether
// the handler call follows is the menu's mode's to say.
EventCalls menuEventCalls(MenuKind kind, const std::wstring& key);

}  // namespace vyn::forms
