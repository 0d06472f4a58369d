#include "forms/form_events.h"

#include "bridge/call_texts.h"
#include "bridge/protocol.h"
#include "bridge/text_rules.h"
#include "bridge/value_utils.h"

namespace vyn::forms {

namespace {

// "Name{}Application{}{}parameters": every form and application event is of the class
// "Application" and names no instance.
EventCall record(const std::wstring& eventName, const std::wstring& parameters) {
    const std::wstring& sep = bridge::kEventFieldSeparator;
    return {bridge::kDispatchEventFunction, eventName + sep + L"Application" + sep + sep + parameters, sep};
}

std::wstring parameter(const std::wstring& name, const std::wstring& value) {
    return name + bridge::kNameValueSeparator + value;
}

std::wstring statusTrue() { return parameter(L"status", L"true"); }

const wchar_t* sizeEventName(SizeEvent event) {
    switch (event) {
    case SizeEvent::Maximize:
        return L"FormMaximize";
    case SizeEvent::Minimize:
        return L"FormMinimize";
    case SizeEvent::Restore:
        return L"FormRestore";
    case SizeEvent::Resize:
        return L"FormResize";
    }
    return L"";
}

}  // namespace

EventCalls sizeEventCalls(SizeEvent event, const std::wstring& formName, const FormSize& size) {
    const std::wstring eventName = sizeEventName(event);
    const std::wstring cw = std::to_wstring(size.clientWidth);
    const std::wstring ch = std::to_wstring(size.clientHeight);
    const std::wstring w = std::to_wstring(size.width);
    const std::wstring h = std::to_wstring(size.height);
    const std::wstring& and_ = bridge::kParameterSeparator;
    return {{L"on" + eventName, formName + L"," + cw + L"," + ch + L"," + w + L"," + h, L","},
            record(eventName, parameter(L"formname", formName) + and_ + parameter(L"clientWidth", cw) + and_ +
                                  parameter(L"clientHeight", ch) + and_ + parameter(L"width", w) + and_ +
                                  parameter(L"height", h))};
}

EventCalls repositionEventCalls(const std::wstring& formName, int x, int y) {
    const std::wstring xs = std::to_wstring(x);
    const std::wstring ys = std::to_wstring(y);
    const std::wstring& and_ = bridge::kParameterSeparator;
    return {{L"onFormReposition", formName + L"," + xs + L"," + ys, L","},
            record(L"FormReposition",
                   parameter(L"formname", formName) + and_ + parameter(L"x", xs) + and_ + parameter(L"y", ys))};
}

EventCalls formChangeFocusEventCalls(const std::wstring& formName, bool gained) {
    const std::wstring value = gained ? L"true" : L"false";
    return {{L"onFormChangeFocus", formName + L"," + value, L","},
            record(L"FormChangeFocus", parameter(L"status", value))};
}

EventCalls appChangeFocusEventCalls(bool active) {
    const std::wstring value = active ? L"true" : L"false";
    return {{L"onAppChangeFocus", value, L""}, record(L"AppChangeFocus", parameter(L"status", value))};
}

EventCalls appExitEventCalls() { return {{L"onAppExit", L"true", L"@{}@"}, record(L"AppExit", statusTrue())}; }
EventCalls formCloseEventCalls() { return {{L"onFormClose", L"true", L"@{}@"}, record(L"FormClose", statusTrue())}; }
EventCalls appMinimizeEventCalls() { return {{L"onAppMinimize", L"true", L"@"}, record(L"AppMinimize", statusTrue())}; }
EventCalls appRestoreEventCalls() { return {{L"onAppRestore", L"true", L""}, record(L"AppRestore", statusTrue())}; }
EventCalls splashClosedEventCalls() {
    return {{L"onSplashClosed", L"", L":@:{}@:@{}"}, record(L"SplashClosed", statusTrue())};
}

EventCalls edgeHitEventCalls(Edge edge) {
    const wchar_t* name = edge == Edge::Left    ? L"LeftHit"
                          : edge == Edge::Top   ? L"TopHit"
                          : edge == Edge::Right ? L"RightHit"
                                                : L"BottomHit";
    return {{std::wstring(L"on") + name, L"0|1", L"|"}, record(name, statusTrue())};
}

EventCalls dragDropEventCalls(const std::vector<std::wstring>& paths) {
    std::wstring joined;
    for (size_t i = 0; i < paths.size(); ++i) {
        if (i) joined += L"|";
        joined += paths[i];
    }
    std::wstring doubled = joined;
    bridge::replaceAll(doubled, L"\\", L"\\\\");
    return {{L"onDragDrop", joined, L"@:@{}@"},
            record(L"DragDrop", L"files" + bridge::kNameValueSeparator + bridge::arrayText(doubled, L"|"))};
}

}  // namespace vyn::forms
