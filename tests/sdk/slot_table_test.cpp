// The form interface as a binary contract: a library built apart from the runtime, against the
// public header alone, calls every operation by its position in the table of virtual functions.
// The form here records which operation ran with which arguments and answers with a value of its
// own, so a shifted slot, a wrong argument order or a result lost on the way shows in one row.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <new>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "sdk/form_interface.h"
#include "probe_library.h"

namespace vyn::testing {
namespace {

struct Call {
    int slot;
    std::wstring text;
};

// What happened to recording forms after their last operation.
struct Lifetime {
    int destructorRuns = 0;
    int frees = 0;
    void* freed = nullptr;
};
Lifetime lifetime;

// Distinctive handle values; on x86_64 they use the upper half, which a truncated result loses.
template <typename Handle>
Handle fakeHandle(unsigned slot) {
    const std::uintptr_t base = sizeof(void*) == 8 ? static_cast<std::uintptr_t>(0x7EAD00000000ull) : 0x7EAD0000u;
    return reinterpret_cast<Handle>(base + slot * 0x10);
}

// Longer than the in-place buffer of std::wstring, so that a text result travels in heap memory.
std::wstring textAnswer(int slot) {
    return L"answer of slot " + std::to_wstring(slot) + L", long enough to live on the heap: \u00e4\u00f6\u00fc \u20ac " +
           std::wstring(300, L'x');
}

std::wstring argText(const std::wstring& text) { return text; }
std::wstring argText(int number) { return std::to_wstring(number); }
std::wstring argText(bool flag) { return flag ? L"true" : L"false"; }

// Writes down one call: the slot, and the operation's name with its arguments as text.
class CallRecorder {
public:
    CallRecorder(std::vector<Call>& calls, int slot, const wchar_t* name) : calls_(calls), slot_(slot), name_(name) {}
    template <typename... Args>
    void operator()(const Args&... args) {
        std::wstring text = name_ + L"(";
        const std::wstring pieces[] = {argText(args)..., L""};
        for (size_t i = 0; i + 1 < sizeof pieces / sizeof pieces[0]; ++i) text += (i ? L", " : L"") + pieces[i];
        calls_.push_back({slot_, text + L")"});
    }

private:
    std::vector<Call>& calls_;
    int slot_;
    std::wstring name_;
};

// Every operation records its call and answers with a value of its own that depends on the slot,
// so that a shifted slot, a wrong argument order or a result lost on the way shows in one row.
class RecordingForm : public FormInterface {
public:
    ~RecordingForm() override { ++lifetime.destructorRuns; }
    static void operator delete(void* memory) {
        ++lifetime.frees;
        lifetime.freed = memory;
        ::operator delete(memory);
    }

    std::vector<Call> calls;

#define VYN_FORM_OPERATION(slot, result, name, parameters, arguments) \
    result name parameters override {                                  \
        CallRecorder(calls, slot, L"" #name) arguments;                 \
        return answer<result>(slot);                                   \
    }
#include "sdk/form_operations.h"

private:
    template <typename Result>
    Result answer(int slot) {
        if constexpr (std::is_void_v<Result>) return;
        else if constexpr (std::is_same_v<Result, int>) return (slot % 2 ? -101 : 101) * slot;
        else if constexpr (std::is_same_v<Result, bool>) return slot % 2 == 1;
        else if constexpr (std::is_same_v<Result, const wchar_t*>) return definedTitle_.c_str();
        else if constexpr (std::is_pointer_v<Result>) return fakeHandle<Result>(slot);
        else return textAnswer(slot);
    }

    std::wstring definedTitle_ = L"defined title 6";
};

// One operation called by position: the arguments handed to the library (texts, and integers
// and booleans as numbers, each in parameter order), the operation that must have run with
// them, and the result the library must have received.
struct SlotCase {
    int slot;
    std::vector<std::wstring> texts;
    std::vector<int> numbers;
    std::wstring record;
    std::wstring result;
};

const std::wstring kLongArgument = L"argument long enough to live on the heap " + std::wstring(100, L'y');

const std::vector<SlotCase> kSlotCases = {
    {1, {}, {}, L"getId()", L"-101"},
    {2, {}, {}, L"getWindow()", handleText(fakeHandle<HWND>(2))},
    {3, {}, {}, L"getInstance()", handleText(fakeHandle<HINSTANCE>(3))},
    {4, {}, {}, L"getPlayerWindow()", handleText(fakeHandle<HWND>(4))},
    {5, {}, {}, L"isTopmost()", L"true"},
    {6, {}, {}, L"getDefinedTitle()", L"defined title 6"},
    {7, {L"C:\\shapes\\slot 7.bmp"}, {70, -71}, L"setShapeFromFileAt(C:\\shapes\\slot 7.bmp, 70, -71)", L""},
    {8, {L"fn8", L"a|b|" + kLongArgument, L"|"}, {}, L"callMovieFunction(fn8, a|b|" + kLongArgument + L", |)", L""},
    {9, {L"fn9", L"c@d", L"@"}, {}, L"callMovieFunction2(fn9, c@d, @)", L""},
    {10, {L"1010", L"1011", L"1012", L"1013"}, {}, L"setSizeLimits(1010, 1011, 1012, 1013)", L""},
    {11, {}, {}, L"disableFileDrop()", L""},
    {12, {}, {}, L"enableFileDrop()", L""},
    {13, {L"frame 13"}, {}, L"gotoFrame(frame 13)", L""},
    {14, {L"label 14"}, {}, L"gotoLabel(label 14)", L""},
    {15, {}, {}, L"hide()", L""},
    {16, {}, {}, L"clearShape()", L""},
    {17, {L"hidden 17"}, {}, L"setTitleBarHidden(hidden 17)", L""},
    {18, {}, {}, L"maximize()", L""},
    {19, {}, {}, L"minimize()", L""},
    {20, {}, {}, L"restore()", L""},
    {21, {}, {}, L"focus()", L""},
    {22, {L"status 22"}, {}, L"setStatusText(status 22)", L""},
    {23, {L"23"}, {}, L"shake(23)", L""},
    {24, {}, {}, L"show()", L""},
    {25, {L"text 25"}, {}, L"reserved25(text 25)", L""},
    {26, {L"text 26"}, {}, L"reserved26(text 26)", L""},
    {27, {L"C:\\shapes\\slot 27.bmp"}, {}, L"setShapeFromFile(C:\\shapes\\slot 27.bmp)", L""},
    {28, {}, {}, L"showModal()", textAnswer(28)},
    {29, {}, {}, L"showStatusBar()", L""},
    {30, {}, {}, L"beginWindowDrag()", L""},
    {31, {}, {}, L"endWindowDrag()", L""},
    {32, {}, {}, L"hideStatusBar()", L""},
    {33, {}, {}, L"getAlpha()", L"-3333"},
    {34, {L"34"}, {}, L"setAlpha(34)", L""},
    {35, {L"http://base/35/"}, {}, L"setBaseURL(http://base/35/)", L""},
    {36, {L"#353535"}, {}, L"setBGColor(#353535)", L""},
    {37, {}, {}, L"getHeight()", L"-3737"},
    {38, {L"38"}, {}, L"setHeight(38)", L""},
    {39, {}, {}, L"reserved39()", L"true"},
    {40, {L"slot 40 \u00e9\u20ac"}, {}, L"setTitle(slot 40 \u00e9\u20ac)", L""},
    {41, {L"slot 41"}, {}, L"setTitle2(slot 41)", L""},
    {42, {}, {}, L"getTitle()", textAnswer(42)},
    {43, {}, {}, L"isVisible()", L"true"},
    {44, {L"false"}, {}, L"setVisible(false)", L""},
    {45, {}, {}, L"getWidth()", L"-4545"},
    {46, {L"46"}, {}, L"setWidth(46)", L""},
    {47, {}, {}, L"getWindowState()", textAnswer(47)},
    {48, {}, {}, L"getX()", L"4848"},
    {49, {L"-49"}, {}, L"setX(-49)", L""},
    {50, {}, {}, L"getY()", L"5050"},
    {51, {L"51"}, {}, L"setY(51)", L""},
    {52, {}, {1}, L"setMaximizeButton(true)", L""},
    {53, {}, {0}, L"setMinimizeButton(false)", L""},
    {54, {}, {1}, L"setSystemMenu(true)", L""},
    {55, {}, {}, L"close()", L""},
    {56, {L"sizeabletool"}, {}, L"setBorderStyle(sizeabletool)", L""},
    {57, {L"text 57"}, {}, L"reserved57(text 57)", L""},
    {58, {L"drag"}, {}, L"setMouseMode(drag)", L""},
    {59, {L"send"}, {}, L"reserved59(send)", L""},
    {60, {L"ignore"}, {}, L"reserved60(ignore)", L""},
    {61, {L"var61", L"value 61"}, {}, L"setVariable(var61, value 61)", L""},
    {62, {}, {62}, L"setScaleMode(62)", L"false"},
    {63, {}, {-63}, L"setAlignMode(-63)", L"true"},
    {64, {L"var64"}, {}, L"getVariable(var64)", textAnswer(64)},
    {65, {L"http://movies/65.swf"}, {65}, L"loadMovie(65, http://movies/65.swf)", L"true"},
    {66, {L"http://base/66/"}, {}, L"setBase(http://base/66/)", L"false"},
    {67, {L"var67", kLongArgument}, {}, L"setVariableChecked(var67, " + kLongArgument + L")", L"true"},
    {68, {}, {}, L"enableExitHandler()", L""},
    {69, {L"menu 69"}, {}, L"addMenuSeparator(menu 69)", L""},
    {70, {L"menu 70"}, {}, L"addMenu(menu 70)", L""},
    {71, {L"menu 71", L"item 71"}, {}, L"addMenuItem(menu 71, item 71)", L""},
    {72, {L"menu 72", L"item 72"}, {1}, L"setMenuItemChecked(menu 72, item 72, true)", L""},
    {73, {L"menu 73", L"item 73"}, {0}, L"setMenuItemEnabled(menu 73, item 73, false)", L""},
    {74, {L"menu 74", L"item 74"}, {1}, L"setMenuItemVisible(menu 74, item 74, true)", L""},
    {75, {L"menu 75"}, {}, L"removeMenu(menu 75)", L""},
    {76, {L"menu 76", L"item 76"}, {}, L"removeMenuItem(menu 76, item 76)", L""},
    {77, {L"mode 77"}, {}, L"setMainMenuMode(mode 77)", L""},
    {78, {}, {}, L"hideTrayIcon()", L""},
    {79, {}, {}, L"addTrayMenuSeparator()", L""},
    {80, {L"tray item 80"}, {}, L"addTrayMenuItem(tray item 80)", L""},
    {81, {L"tray item 81"}, {0}, L"setTrayMenuItemChecked(tray item 81, false)", L""},
    {82, {L"tray item 82"}, {1}, L"setTrayMenuItemEnabled(tray item 82, true)", L""},
    {83, {L"tray item 83"}, {0}, L"setTrayMenuItemVisible(tray item 83, false)", L""},
    {84, {L"tray item 84"}, {}, L"removeTrayMenuItem(tray item 84)", L""},
    {85, {L"C:\\icons\\85.ico"}, {}, L"setTrayIcon(C:\\icons\\85.ico)", L""},
    {86,
     {L"balloon 86", L"text 86", L"warning", L"onBalloon86"},
     {8600},
     L"showTrayBalloon(balloon 86, text 86, warning, 8600, onBalloon86)",
     L""},
    {87, {}, {}, L"showTrayIcon()", L""},
    {88, {L"mode 88"}, {}, L"setTrayMenuMode(mode 88)", L""},
    {89, {L"tip 89"}, {}, L"setTrayTooltip(tip 89)", L""},
    {90, {}, {}, L"disableContextMenu()", L""},
    {91, {}, {}, L"enableContextMenu()", L""},
    {92, {}, {}, L"addContextMenuSeparator()", L""},
    {93, {L"context item 93"}, {}, L"addContextMenuItem(context item 93)", L""},
    {94, {L"context item 94"}, {1}, L"setContextMenuItemChecked(context item 94, true)", L""},
    {95, {L"context item 95"}, {0}, L"setContextMenuItemEnabled(context item 95, false)", L""},
    {96, {L"context item 96"}, {1}, L"setContextMenuItemVisible(context item 96, true)", L""},
    {97, {L"context item 97"}, {}, L"removeContextMenuItem(context item 97)", L""},
    {98, {L"mode 98"}, {}, L"setContextMenuMode(mode 98)", L""},
    {99, {}, {}, L"getApplicationMenuTextA()", textAnswer(99)},
    {100, {L"text 100"}, {}, L"setApplicationMenuTextA(text 100)", L""},
    {101, {}, {}, L"getApplicationMenuTextB()", textAnswer(101)},
    {102, {L"text 102"}, {}, L"setApplicationMenuTextB(text 102)", L""},
    {103, {}, {1}, L"setExitOnMouseMove(true)", L""},
    {104, {}, {0}, L"setExitOnKey(false)", L""},
    {105, {L"<invoke name=\"f105\"/>"}, {}, L"sendInvokeText(<invoke name=\"f105\"/>)", L"true"},
    {106, {L"fn106", L"a!}}v{}!b"}, {}, L"setCallVariable(fn106, a!}}v{}!b)", L"false"},
};

class ExtensionSlots : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(probe_.loaded()) << "vyn_extension_probe.dll beside the test program"; }
    ProbeLibrary probe_;
};

TEST_F(ExtensionSlots, EveryOperationRunsWhenCalledByItsPosition) {
    // The table itself covers the whole interface, each slot once and in order.
    for (size_t i = 0; i < kSlotCases.size(); ++i) ASSERT_EQ(kSlotCases[i].slot, static_cast<int>(i) + 1);
    ASSERT_EQ(kSlotCases.back().slot, 106);

    RecordingForm form;
    for (const SlotCase& c : kSlotCases) {
        SCOPED_TRACE("slot " + std::to_string(c.slot));
        form.calls.clear();
        std::wstring result;
        ASSERT_TRUE(probe_.call(form, c.slot, c.texts, c.numbers, &result));
        ASSERT_EQ(form.calls.size(), 1u);
        EXPECT_EQ(form.calls[0].slot, c.slot);
        EXPECT_EQ(form.calls[0].text, c.record);
        EXPECT_EQ(result, c.result);
    }
}

TEST_F(ExtensionSlots, BooleanArgumentsArriveWithBothValues) {
    // A boolean is one byte: the opposite values of the rows above must arrive just as well.
    RecordingForm form;
    const struct {
        int slot;
        std::vector<std::wstring> texts;
        int flag;
        std::wstring record;
    } flipped[] = {
        {53, {}, 1, L"setMinimizeButton(true)"},
        {52, {}, 0, L"setMaximizeButton(false)"},
        {73, {L"m", L"i"}, 1, L"setMenuItemEnabled(m, i, true)"},
        {94, {L"c"}, 0, L"setContextMenuItemChecked(c, false)"},
        {104, {}, 1, L"setExitOnKey(true)"},
    };
    for (const auto& c : flipped) {
        SCOPED_TRACE("slot " + std::to_string(c.slot));
        form.calls.clear();
        ASSERT_TRUE(probe_.call(form, c.slot, c.texts, {c.flag}));
        ASSERT_EQ(form.calls.size(), 1u);
        EXPECT_EQ(form.calls[0].text, c.record);
    }
}

TEST_F(ExtensionSlots, DestructorEntriesDestroyInPlaceAndDelete) {
    // Entry 0 ends the object's life and leaves its memory alone.
    alignas(RecordingForm) unsigned char storage[sizeof(RecordingForm)];
    lifetime = {};
    probe_.destroyInPlace(new (storage) RecordingForm);
    EXPECT_EQ(lifetime.destructorRuns, 1);
    EXPECT_EQ(lifetime.frees, 0);

    // Entry 1 ends it and hands the memory to the class's operator delete.
    lifetime = {};
    RecordingForm* form = new RecordingForm;
    form->calls.push_back({0, L"owned text that must be released " + std::wstring(64, L'z')});
    probe_.deleteForm(form);
    EXPECT_EQ(lifetime.destructorRuns, 1);
    EXPECT_EQ(lifetime.frees, 1);
    EXPECT_EQ(lifetime.freed, static_cast<void*>(form));
}

}  // namespace
}  // namespace vyn::testing
