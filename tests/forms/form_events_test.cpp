// The texts of the form and application events: each event is a handler call and a record call.
#include <gtest/gtest.h>

#include "forms/form_events.h"

namespace vyn::forms {
namespace {

// What one event must produce. The record's function and delimiter have no field here because
// expectCalls checks them against the same two constants for each case.
struct Expected {
    const wchar_t* handler;
    const wchar_t* handlerArguments;
    const wchar_t* delimiter;
    const wchar_t* record;
};

// Compares both calls of one event, field by field. The checks are EXPECT and not ASSERT, so a
// case that is wrong in several fields reports all of them in one run.
void expectCalls(const EventCalls& calls, const Expected& e) {
    EXPECT_EQ(calls.handler.function, e.handler);
    EXPECT_EQ(calls.handler.argumentText, e.handlerArguments);
    EXPECT_EQ(calls.handler.delimiter, e.delimiter);
    EXPECT_EQ(calls.record.function, L"vyn.__dispatchEvent");
    EXPECT_EQ(calls.record.argumentText, e.record);
    EXPECT_EQ(calls.record.delimiter, L"{}");
}

TEST(FormEvents, EveryEventHasItsHandlerCallAndRecord) {
    // Client size 800 by 600 inside an outer size of 808 by 634. All four numbers differ, so
    // swapping two of them in the argument text or in the record fails the test.
    const FormSize size{800, 600, 808, 634};
    const struct {
        // The calls are built while the table is initialised, so a row pairs the result of one
        // builder with its literal texts and the loop below merely compares them.
        EventCalls calls;
        Expected expected;
    } cases[] = {
        {sizeEventCalls(SizeEvent::Maximize, L"main", size),
         {L"onFormMaximize", L"main,800,600,808,634", L",",
          L"FormMaximize{}Application{}{}formname<{z}>main<{!z!}>clientWidth<{z}>800<{!z!}>clientHeight<{z}>600"
          L"<{!z!}>width<{z}>808<{!z!}>height<{z}>634"}},
        {sizeEventCalls(SizeEvent::Minimize, L"second", {0, 0, 160, 24}),
         {L"onFormMinimize", L"second,0,0,160,24", L",",
          L"FormMinimize{}Application{}{}formname<{z}>second<{!z!}>clientWidth<{z}>0<{!z!}>clientHeight<{z}>0"
          L"<{!z!}>width<{z}>160<{!z!}>height<{z}>24"}},
        {sizeEventCalls(SizeEvent::Restore, L"main", size),
         {L"onFormRestore", L"main,800,600,808,634", L",",
          L"FormRestore{}Application{}{}formname<{z}>main<{!z!}>clientWidth<{z}>800<{!z!}>clientHeight<{z}>600"
          L"<{!z!}>width<{z}>808<{!z!}>height<{z}>634"}},
        {sizeEventCalls(SizeEvent::Resize, L"main", size),
         {L"onFormResize", L"main,800,600,808,634", L",",
          L"FormResize{}Application{}{}formname<{z}>main<{!z!}>clientWidth<{z}>800<{!z!}>clientHeight<{z}>600"
          L"<{!z!}>width<{z}>808<{!z!}>height<{z}>634"}},
        {repositionEventCalls(L"main", -4, 20),
         {L"onFormReposition", L"main,-4,20", L",",
          L"FormReposition{}Application{}{}formname<{z}>main<{!z!}>x<{z}>-4<{!z!}>y<{z}>20"}},
        {formChangeFocusEventCalls(L"main", true),
         {L"onFormChangeFocus", L"main,true", L",", L"FormChangeFocus{}Application{}{}status<{z}>true"}},
        {formChangeFocusEventCalls(L"main", false),
         {L"onFormChangeFocus", L"main,false", L",", L"FormChangeFocus{}Application{}{}status<{z}>false"}},
        {appChangeFocusEventCalls(false),
         {L"onAppChangeFocus", L"false", L"", L"AppChangeFocus{}Application{}{}status<{z}>false"}},
        {appExitEventCalls(), {L"onAppExit", L"true", L"@{}@", L"AppExit{}Application{}{}status<{z}>true"}},
        {formCloseEventCalls(), {L"onFormClose", L"true", L"@{}@", L"FormClose{}Application{}{}status<{z}>true"}},
        {appMinimizeEventCalls(), {L"onAppMinimize", L"true", L"@", L"AppMinimize{}Application{}{}status<{z}>true"}},
        {appRestoreEventCalls(), {L"onAppRestore", L"true", L"", L"AppRestore{}Application{}{}status<{z}>true"}},
        {splashClosedEventCalls(),
         {L"onSplashClosed", L"", L":@:{}@:@{}", L"SplashClosed{}Application{}{}status<{z}>true"}},
        {edgeHitEventCalls(Edge::Left), {L"onLeftHit", L"0|1", L"|", L"LeftHit{}Application{}{}status<{z}>true"}},
        {edgeHitEventCalls(Edge::Top), {L"onTopHit", L"0|1", L"|", L"TopHit{}Application{}{}status<{z}>true"}},
        {edgeHitEventCalls(Edge::Right), {L"onRightHit", L"0|1", L"|", L"RightHit{}Application{}{}status<{z}>true"}},
        {edgeHitEventCalls(Edge::Bottom), {L"onBottomHit", L"0|1", L"|", L"BottomHit{}Application{}{}status<{z}>true"}},
    };
    for (const auto& c : cases) {
        // expectCalls reports failures at its own lines, which are the same for each case. The
        // record text in the trace tells which row failed.
        SCOPED_TRACE(c.expected.record);
        expectCalls(c.calls, c.expected);
    }
}

// The two calls carry the same paths in different forms. The handler gets them joined by a bar
// with their single backslashes, while the record gets a quoted, comma-separated array in which a
// backslash is written twice. In this source every backslash is escaped once more, so four in the
// record's literal are two in the text.
TEST(FormEvents, DroppedFilesArriveAsOneArgumentAndAnArrayWithDoubledBackslashes) {
    expectCalls(dragDropEventCalls({L"C:\\a.txt", L"D:\\b c.png"}),
                {L"onDragDrop", L"C:\\a.txt|D:\\b c.png", L"@:@{}@",
                 L"DragDrop{}Application{}{}files<{z}>[\"C:\\\\a.txt\",\"D:\\\\b c.png\"]"});
    // A single file has no bar in the handler's text, but the record still holds an array, here of
    // one element.
    expectCalls(dragDropEventCalls({L"C:\\only.txt"}), {L"onDragDrop", L"C:\\only.txt", L"@:@{}@",
                                                        L"DragDrop{}Application{}{}files<{z}>[\"C:\\\\only.txt\"]"});
}

// Ampersands vanish and each listed character becomes one underscore, with no merging of
// neighbours. In "&Save As..." the space gives one underscore and the three dots give three, hence
// Save_As___. In the bracketed name the run of closing bracket, space, brace and quote gives four
// in a row.
TEST(FormEvents, AMenuItemsKeyDropsAmpersandsAndWritesPunctuationAsUnderscores) {
    const struct {
        const wchar_t* name;
        const wchar_t* key;
    } cases[] = {
        {L"&Save As...", L"Save_As___"},
        {L"Copy", L"Copy"},
        {L"A&&B", L"AB"},
        {L"(x, y) {\"z\"}", L"_x__y____z__"},
        {L"Tab\there/and-here", L"Tab\there/and-here"},  // only the listed characters change
        {L"", L""},
        {L"---", L"---"},
    };
    // The name is printed through PrintToString because it is a wide string and the failure
    // message is a narrow stream.
    for (const auto& c : cases) EXPECT_EQ(menuEventKey(c.name), c.key) << ::testing::PrintToString(c.name);
}

// The record comes first; the handler call is the same for every kind, with the key in its name.
TEST(FormEvents, MenuEventsNameTheirKindInTheRecordsNameAndClass) {
    // The rows share one key and differ in kind, so any difference between the record texts comes
    // from the kind alone: it changes the prefix before the key and the word after "Menu.".
    const struct {
        MenuKind kind;
        Expected expected;
    } cases[] = {
        {MenuKind::Bar, {L"onMenuClick_Save_As___", L"true", L"", L"MenuClick_Save_As___{}Menu.Main{}{}status<{z}>true"}},
        {MenuKind::Context,
         {L"onContextMenuClick_Save_As___", L"true", L"", L"ContextMenuClick_Save_As___{}Menu.Context{}{}status<{z}>true"}},
        {MenuKind::Tray,
         {L"onTrayMenuClick_Save_As___", L"true", L"", L"TrayMenuClick_Save_As___{}Menu.Tray{}{}status<{z}>true"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.record);
        // The key is passed in already converted, as menuEventKey would return it for "&Save
        // As...". The conversion itself is tested separately above.
        const EventCalls calls = menuEventCalls(c.kind, L"Save_As___");
        expectCalls(calls, c.expected);
        // The order is checked here and not in expectCalls, which looks at the texts and would
        // accept the two calls in either order.
        EXPECT_EQ(calls.order, api::EventOrder::RecordThenHandler);
    }
}

}  // namespace
}  // namespace vyn::forms
