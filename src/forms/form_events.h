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

}  // namespace vyn::forms
