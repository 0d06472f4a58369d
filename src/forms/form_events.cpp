/*
 * Turns form, application and menu events into the texts of their two calls, without sending
 * anything. Each function finds its event's description by name, writes the values as strings and
 * passes bridge::eventCalls two lists: the handler's arguments, then the record's values. The
 * lists are separate because some events give the handler and the record different content.
 */
#include "forms/form_events.h"

#include "bridge/text_rules.h"
#include "bridge/value_utils.h"
#include "modules/script_interface.h"

namespace vyn::forms {

namespace {

using api::event;

const std::wstring kTrue = L"true";
const std::wstring kFalse = L"false";

// Resize is the fallback, so a new SizeEvent value without its own case would be reported as
// FormResize.
constexpr const api::Event& sizeEvent(SizeEvent which) {
    return which == SizeEvent::Maximize   ? event(L"FormMaximize")
           : which == SizeEvent::Minimize ? event(L"FormMinimize")
           : which == SizeEvent::Restore  ? event(L"FormRestore")
                                          : event(L"FormResize");
}

}  // namespace

EventCalls sizeEventCalls(SizeEvent which, const std::wstring& formName, const FormSize& size) {
    // The order is part of what the movie receives: a form "main" with an 800 by 600 client area
    // in an 816 by 639 window gives "main", "800", "600", "816", "639".
    const std::vector<std::wstring> values = {formName, std::to_wstring(size.clientWidth),
                                              std::to_wstring(size.clientHeight), std::to_wstring(size.width),
                                              std::to_wstring(size.height)};
    return bridge::eventCalls(sizeEvent(which), values, values);
}

EventCalls repositionEventCalls(const std::wstring& formName, int x, int y) {
    // Coordinates keep their sign, so a window left of the primary screen gives a text such as
    // "-200".
    const std::vector<std::wstring> values = {formName, std::to_wstring(x), std::to_wstring(y)};
    static constexpr const api::Event& kReposition = event(L"FormReposition");
    return bridge::eventCalls(kReposition, values, values);
}

EventCalls formChangeFocusEventCalls(const std::wstring& formName, bool gained) {
    static constexpr const api::Event& kFocus = event(L"FormChangeFocus");
    const std::wstring& status = gained ? kTrue : kFalse;
    // The handler is told which form changed, while the record carries only the status.
    return bridge::eventCalls(kFocus, {formName, status}, {status});
}

EventCalls appChangeFocusEventCalls(bool active) {
    static constexpr const api::Event& kFocus = event(L"AppChangeFocus");
    const std::wstring& status = active ? kTrue : kFalse;
    return bridge::eventCalls(kFocus, {status}, {status});
}

EventCalls appExitEventCalls() {
    static constexpr const api::Event& kExit = event(L"AppExit");
    return bridge::eventCalls(kExit, {}, {});
}

EventCalls formCloseEventCalls() {
    static constexpr const api::Event& kClose = event(L"FormClose");
    return bridge::eventCalls(kClose, {}, {});
}

EventCalls appMinimizeEventCalls() {
    static constexpr const api::Event& kMinimize = event(L"AppMinimize");
    return bridge::eventCalls(kMinimize, {}, {});
}

EventCalls appRestoreEventCalls() {
    static constexpr const api::Event& kRestore = event(L"AppRestore");
    return bridge::eventCalls(kRestore, {}, {});
}

EventCalls splashClosedEventCalls() {
    static constexpr const api::Event& kSplash = event(L"SplashClosed");
    return bridge::eventCalls(kSplash, {}, {});
}

EventCalls edgeHitEventCalls(Edge edge) {
    static constexpr const api::Event* kEdges[] = {&event(L"LeftHit"), &event(L"TopHit"), &event(L"RightHit"),
                                                   &event(L"BottomHit")};
    // The index is chosen by name, so the table does not depend on the order of the enum. Bottom
    // is what remains after the other three.
    const size_t index = edge == Edge::Left ? 0 : edge == Edge::Top ? 1 : edge == Edge::Right ? 2 : 3;
    return bridge::eventCalls(*kEdges[index], {}, {});
}

EventCalls dragDropEventCalls(const std::vector<std::wstring>& paths) {
    static constexpr const api::Event& kDrop = event(L"DragDrop");
    // Windows file names cannot contain "|", so it separates the paths without doubt. For C:\a.txt
    // and C:\b.txt the handler gets C:\a.txt|C:\b.txt, and the record's array is made from
    // C:\\a.txt|C:\\b.txt.
    const std::wstring joined = bridge::joinText(paths, L"|");
    // The movie reads the record's list with backslash escapes, which halve the doubled ones.
    const std::wstring doubled = bridge::replacedAll(joined, L"\\", L"\\\\");
    return bridge::eventCalls(kDrop, {joined}, {bridge::arrayText(doubled, L"|")});
}

std::wstring menuEventKey(const std::wstring& itemName) {
    std::wstring key;
    key.reserve(itemName.size());
    for (const wchar_t c : itemName) {
        // Every "&" is dropped, a doubled one included, so the key is never longer than the name.
        if (c == L'&') continue;
        // Other characters pass unchanged: "Zoom (100%)" gives "Zoom__100%_". Different names can
        // share a key, as "A.B" and "A B" both give "A_B".
        const bool replaced = c == L'(' || c == L')' || c == L',' || c == L'"' || c == L'.' || c == L'{' ||
                              c == L'}' || c == L' ';
        key += replaced ? L'_' : c;
    }
    return key;
}

EventCalls menuEventCalls(MenuKind kind, const std::wstring& key) {
    // The enum's number is the index, so the entries must stay in the order Bar, Context, Tray.
    // The key completes the event name, and both value lists are empty.
    static constexpr const api::Event* kMenus[] = {&event(L"MenuClick_"), &event(L"ContextMenuClick_"),
                                                   &event(L"TrayMenuClick_")};
    return bridge::eventCalls(*kMenus[static_cast<int>(kind)], {}, {}, key);
}

}  // namespace vyn::forms
