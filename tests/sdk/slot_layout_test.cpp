// The positions of the virtual operations that extension libraries call by slot. With the Itanium
// C++ ABI, which g++ and mingw-w64 use on every target here, a pointer to a virtual member function
// holds 1 + the byte offset of its entry in the table of virtual functions, and the virtual
// destructor takes the first two entries; slot n (n >= 1) is therefore entry n + 1.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "fake_form.h"
#include "sdk/form_interface.h"
#include "sdk/runtime_module.h"

namespace vyn {
namespace {

// Gives the slot of a virtual operation from the bits of its member pointer alone, so no object is
// needed and nothing is called. For FormInterface::getWindow on a 64-bit target the entry is 3,
// the byte offset 24 and the first word 25, so (25 - 1) / 8 - 1 gives 2. With 4-byte pointers the
// word is 13 and the result is again 2.
template <typename MemberPointer>
long slotOf(MemberPointer member) {
    // The copy below fills exactly two words. A target whose member pointers have another size
    // stops the build here instead of yielding meaningless slots.
    static_assert(sizeof(MemberPointer) == 2 * sizeof(ptrdiff_t), "Itanium member pointer layout expected");
    ptrdiff_t words[2];
    // A member pointer cannot be cast to an integer, so its bytes are copied out. Only the first
    // word is used; the second holds the object pointer adjustment.
    std::memcpy(words, &member, sizeof words);
    // For a non-virtual function the word is its address, whose low bit is clear. No slot from 1
    // upwards can be confused with -1.
    if ((words[0] & 1) == 0) return -1;  // not virtual
    return static_cast<long>((words[0] - 1) / static_cast<ptrdiff_t>(sizeof(void*))) - 1;
}

// The operation's name must not be overloaded, or the template cannot deduce the pointer type.
// EXPECT rather than ASSERT lets one run list every operation that moved.
#define SLOT(Class, operation, expected) EXPECT_EQ(slotOf(&Class::operation), expected) << #operation

// An operation inserted in the middle shifts all later ones: one placed before gotoFrame would
// make gotoFrame report 14 instead of 13. Only positions are compared here, so a changed parameter
// list or result type passes.
TEST(SlotLayout, FormInterfaceKeepsTheOrderExtensionsCallBy) {
    SLOT(FormInterface, getId, 1);
    SLOT(FormInterface, getWindow, 2);
    SLOT(FormInterface, getInstance, 3);
    SLOT(FormInterface, getPlayerWindow, 4);
    SLOT(FormInterface, isTopmost, 5);
    SLOT(FormInterface, getDefinedTitle, 6);
    SLOT(FormInterface, setShapeFromFileAt, 7);
    SLOT(FormInterface, callMovieFunction, 8);
    SLOT(FormInterface, callMovieFunction2, 9);
    SLOT(FormInterface, setSizeLimits, 10);
    SLOT(FormInterface, disableFileDrop, 11);
    SLOT(FormInterface, enableFileDrop, 12);
    SLOT(FormInterface, gotoFrame, 13);
    SLOT(FormInterface, gotoLabel, 14);
    SLOT(FormInterface, hide, 15);
    SLOT(FormInterface, clearShape, 16);
    SLOT(FormInterface, setTitleBarHidden, 17);
    SLOT(FormInterface, maximize, 18);
    SLOT(FormInterface, minimize, 19);
    SLOT(FormInterface, restore, 20);
    SLOT(FormInterface, focus, 21);
    SLOT(FormInterface, setStatusText, 22);
    SLOT(FormInterface, shake, 23);
    SLOT(FormInterface, show, 24);
    // The reserved operations hold their places in the table. Dropping this one would move
    // setShapeFromFile from 27 to 26, along with everything after it.
    SLOT(FormInterface, reserved25, 25);
    SLOT(FormInterface, reserved26, 26);
    SLOT(FormInterface, setShapeFromFile, 27);
    SLOT(FormInterface, showModal, 28);
    SLOT(FormInterface, showStatusBar, 29);
    SLOT(FormInterface, beginWindowDrag, 30);
    SLOT(FormInterface, endWindowDrag, 31);
    SLOT(FormInterface, hideStatusBar, 32);
    SLOT(FormInterface, getAlpha, 33);
    SLOT(FormInterface, setAlpha, 34);
    SLOT(FormInterface, setBaseURL, 35);
    SLOT(FormInterface, setBGColor, 36);
    SLOT(FormInterface, getHeight, 37);
    SLOT(FormInterface, setHeight, 38);
    SLOT(FormInterface, reserved39, 39);
    SLOT(FormInterface, setTitle, 40);
    SLOT(FormInterface, setTitle2, 41);
    SLOT(FormInterface, getTitle, 42);
    SLOT(FormInterface, isVisible, 43);
    SLOT(FormInterface, setVisible, 44);
    SLOT(FormInterface, getWidth, 45);
    SLOT(FormInterface, setWidth, 46);
    SLOT(FormInterface, getWindowState, 47);
    SLOT(FormInterface, getX, 48);
    SLOT(FormInterface, setX, 49);
    SLOT(FormInterface, getY, 50);
    SLOT(FormInterface, setY, 51);
    SLOT(FormInterface, setMaximizeButton, 52);
    SLOT(FormInterface, setMinimizeButton, 53);
    SLOT(FormInterface, setSystemMenu, 54);
    SLOT(FormInterface, close, 55);
    SLOT(FormInterface, setBorderStyle, 56);
    SLOT(FormInterface, reserved57, 57);
    SLOT(FormInterface, setMouseMode, 58);
    SLOT(FormInterface, reserved59, 59);
    SLOT(FormInterface, reserved60, 60);
    SLOT(FormInterface, setVariable, 61);
    SLOT(FormInterface, setScaleMode, 62);
    SLOT(FormInterface, setAlignMode, 63);
    SLOT(FormInterface, getVariable, 64);
    SLOT(FormInterface, loadMovie, 65);
    SLOT(FormInterface, setBase, 66);
    SLOT(FormInterface, setVariableChecked, 67);
    SLOT(FormInterface, enableExitHandler, 68);
    SLOT(FormInterface, addMenuSeparator, 69);
    SLOT(FormInterface, addMenu, 70);
    SLOT(FormInterface, addMenuItem, 71);
    SLOT(FormInterface, setMenuItemChecked, 72);
    SLOT(FormInterface, setMenuItemEnabled, 73);
    SLOT(FormInterface, setMenuItemVisible, 74);
    SLOT(FormInterface, removeMenu, 75);
    SLOT(FormInterface, removeMenuItem, 76);
    SLOT(FormInterface, setMainMenuMode, 77);
    SLOT(FormInterface, hideTrayIcon, 78);
    SLOT(FormInterface, addTrayMenuSeparator, 79);
    SLOT(FormInterface, addTrayMenuItem, 80);
    SLOT(FormInterface, setTrayMenuItemChecked, 81);
    SLOT(FormInterface, setTrayMenuItemEnabled, 82);
    SLOT(FormInterface, setTrayMenuItemVisible, 83);
    SLOT(FormInterface, removeTrayMenuItem, 84);
    SLOT(FormInterface, setTrayIcon, 85);
    SLOT(FormInterface, showTrayBalloon, 86);
    SLOT(FormInterface, showTrayIcon, 87);
    SLOT(FormInterface, setTrayMenuMode, 88);
    SLOT(FormInterface, setTrayTooltip, 89);
    SLOT(FormInterface, disableContextMenu, 90);
    SLOT(FormInterface, enableContextMenu, 91);
    SLOT(FormInterface, addContextMenuSeparator, 92);
    SLOT(FormInterface, addContextMenuItem, 93);
    SLOT(FormInterface, setContextMenuItemChecked, 94);
    SLOT(FormInterface, setContextMenuItemEnabled, 95);
    SLOT(FormInterface, setContextMenuItemVisible, 96);
    SLOT(FormInterface, removeContextMenuItem, 97);
    SLOT(FormInterface, setContextMenuMode, 98);
    SLOT(FormInterface, getApplicationMenuTextA, 99);
    SLOT(FormInterface, setApplicationMenuTextA, 100);
    SLOT(FormInterface, getApplicationMenuTextB, 101);
    SLOT(FormInterface, setApplicationMenuTextB, 102);
    SLOT(FormInterface, setExitOnMouseMove, 103);
    SLOT(FormInterface, setExitOnKey, 104);
    SLOT(FormInterface, sendInvokeText, 105);
    // An operation appended after this one moves no earlier slot and so passes unnoticed until it
    // gets a row of its own.
    SLOT(FormInterface, setCallVariable, 106);
}

// The same arithmetic applies to both classes because their virtual destructors also come first.
// Without those two leading entries, registerMethods would sit at entry 0 and report -1 instead of
// 1.
TEST(SlotLayout, ModulesAndMethodsKeepTheirOrder) {
    SLOT(RuntimeModule, registerMethods, 1);
    SLOT(RuntimeModule, clearMethods, 2);
    SLOT(RuntimeModule, pulse, 3);
    SLOT(ModuleMethod, invoke, 1);
    SLOT(ModuleMethod, name, 2);
    // Making this method virtual would give it an entry and could push the operations declared
    // after it out of place.
    EXPECT_EQ(slotOf(&RuntimeModule::addMethod), -1);  // not part of the table
}

// A library built against the header has the field offsets compiled in, so moving a field breaks
// it just as moving an operation does.
TEST(SlotLayout, FormFieldsFollowTheTablePointerInOrder) {
    // The offsets of the second and third flags below, one and two bytes past the first, depend on
    // this size.
    static_assert(sizeof(bool) == 1, "boolean arguments and fields are one byte");
    testing::FakeForm form;
    // Offsets are measured from the FormInterface part, whatever its place inside FakeForm.
    FormInterface& base = form;
    // Subtracts addresses in a live object, since offsetof is only conditionally supported for a
    // class with virtual functions.
    auto offset = [&base](const void* field) {
        return static_cast<const char*>(field) - reinterpret_cast<const char*>(&base);
    };
    // The first field directly follows the table pointer, at offset 8 with 8-byte pointers and 4
    // with 4-byte ones.
    EXPECT_EQ(offset(&base.flash9Ready), static_cast<ptrdiff_t>(sizeof(void*)));
    EXPECT_EQ(offset(&base.transparent), static_cast<ptrdiff_t>(sizeof(void*) + 1));
    // Added later, in the padding before the name, so that no earlier field moves.
    EXPECT_EQ(offset(&base.recordsThroughCallback), static_cast<ptrdiff_t>(sizeof(void*) + 2));
    // The name stays at 16 or 8. With 4-byte pointers the three flags occupy bytes 4 to 6, which
    // leaves a single byte before it.
    EXPECT_EQ(offset(&base.name), static_cast<ptrdiff_t>(2 * sizeof(void*)));
    // Only the order is checked, so the distance between these two fields may differ between
    // builds.
    EXPECT_LT(offset(&base.name), offset(&base.mainMenuMode));
    // This checks the starting value rather than a position: nothing has set the mode on this new
    // form.
    EXPECT_EQ(base.mainMenuMode, L"function");
}

#undef SLOT

}  // namespace
}  // namespace vyn
