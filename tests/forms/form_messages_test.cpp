// What the form window and the player input window do with the window messages a user causes
// (title-bar buttons, keys, mouse, focus, moving and sizing), as the exact sequence of event
// calls that reaches the movies for each action.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "message_sequence.h"

namespace vyn::testing {
namespace {

// Windows uses the low four bits of a system command itself, so 0xF030 arrives here as 0xF032. An
// exact comparison with SC_MAXIMIZE misses it, while the default processing still maximises the
// window.
constexpr WPARAM kMaximizeWithLowBits = SC_MAXIMIZE | 2;
// lParam of a key press with Alt held (context code, bit 29) and the F4 scan code.
constexpr LPARAM kAltF4Bits = (1 << 29) | (0x3E << 16) | 1;

TEST_F(FormMessages, MaximiseRaisesFormMaximizeFromEachSource) {
    // A fatal failure inside a helper returns from the helper alone. The wrapper ends the test
    // too, so form(0) is not used when the forms did not start.
    ASSERT_NO_FATAL_FAILURE(startForms({scenarioForm(L"main", 40, 30)}));
    HWND window = form(0).getWindow();
    const std::wstring p = player(0);

    // The events from moving and sizing are common to the three sources. The two flags say where a
    // further FormMaximize appears: before them, after them, or, for the command with low bits,
    // nowhere.
    struct Case {
        const char* name;
        std::function<void()> act;
        bool maximizeBeforeSizing;  // raised by WM_SYSCOMMAND, before the window changes
        bool maximizeAfterSizing;   // raised by the operation, after ShowWindow returned
    };
    const Case cases[] = {
        {"operation", [&] { form(0).maximize(); }, false, true},
        {"title bar", [&] { SendMessageW(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0); }, true, false},
        // Windows sends some title-bar commands with low bits set; only WM_SIZE reports those.
        {"command with low bits", [&] { SendMessageW(window, WM_SYSCOMMAND, kMaximizeWithLowBits, 0); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case left the window maximised. Restoring happens outside during(), so its
        // events are not part of the recorded calls.
        ShowWindow(window, SW_RESTORE);
        settle();
        ASSERT_FALSE(IsZoomed(window));
        // The event raised at the command still carries the old size, so the geometry has to be
        // read before the action as well as after it.
        const Geometry before = geometryOf(window);
        const std::vector<Call> calls = during(c.act);
        const Geometry after = geometryOf(window);
        EXPECT_TRUE(IsZoomed(window));
        // The move is reported before the size: edge hits, then the new position, then
        // FormMaximize and FormResize. The title bar therefore yields FormMaximize twice, first
        // with the old geometry and then with the new one.
        EXPECT_SEQUENCE(
            calls,
            seq({c.maximizeBeforeSizing ? sizeEvent(p, L"FormMaximize", L"main", before) : std::vector<Call>{},
                 edgeHits(p, after), repositionEvent(p, L"main", after.left, after.top),
                 sizeEvent(p, L"FormMaximize", L"main", after), sizeEvent(p, L"FormResize", L"main", after),
                 c.maximizeAfterSizing ? sizeEvent(p, L"FormMaximize", L"main", after) : std::vector<Call>{}}),
            c.name);
    }
}

TEST_F(FormMessages, RestoreFromMaximisedRaisesFormRestoreThenAppRestoreOnTheMainForm) {
    ASSERT_NO_FATAL_FAILURE(startForms({scenarioForm(L"main", 40, 30)}));
    HWND window = form(0).getWindow();
    const std::wstring p = player(0);

    // Same scheme as for maximising, but each extra event is a pair, because on the main form
    // AppRestore follows every FormRestore.
    struct Case {
        const char* name;
        std::function<void()> act;
        bool restoreBeforeSizing;  // raised by WM_SYSCOMMAND, while the window is still maximised
        bool restoreAfterSizing;   // raised by the operation
    };
    const Case cases[] = {
        {"operation", [&] { form(0).restore(); }, false, true},
        {"title bar", [&] { SendMessageW(window, WM_SYSCOMMAND, SC_RESTORE, 0); }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The window must start maximised in each round, or the restore would change nothing and
        // cause no sizing messages.
        ShowWindow(window, SW_MAXIMIZE);
        settle();
        ASSERT_TRUE(IsZoomed(window));
        const Geometry before = geometryOf(window);
        const std::vector<Call> calls = during(c.act);
        const Geometry after = geometryOf(window);
        EXPECT_FALSE(IsZoomed(window));
        // A braced empty list cannot be an operand of the conditional operator, so the empty
        // sequence needs a named object.
        const std::vector<Call> none;
        // Each source gives two pairs of FormRestore and AppRestore. The sizing message raises one
        // of them, ahead of FormResize; the other comes first for the title bar and last for the
        // operation.
        EXPECT_SEQUENCE(
            calls,
            seq({c.restoreBeforeSizing ? seq({sizeEvent(p, L"FormRestore", L"main", before), appRestore(p)}) : none,
                 edgeHits(p, after), repositionEvent(p, L"main", after.left, after.top),
                 sizeEvent(p, L"FormRestore", L"main", after), appRestore(p),
                 sizeEvent(p, L"FormResize", L"main", after),
                 c.restoreAfterSizing ? seq({sizeEvent(p, L"FormRestore", L"main", after), appRestore(p)}) : none}),
            c.name);
    }
}

// The minimise button of a child form minimises that form only, and the application reports
// itself minimised through the main form.
TEST_F(FormMessages, ChildMinimiseButtonRaisesAppMinimizeOnTheMainForm) {
    // Two forms are needed to tell which player gets which event: the form's own events are
    // expected on player 1 and the application's on player 0.
    ASSERT_NO_FATAL_FAILURE(startForms({scenarioForm(L"main", 40, 30), scenarioForm(L"second", 420, 60)}));
    HWND child = form(1).getWindow();
    const std::vector<Call> calls = during([&] { SendMessageW(child, WM_SYSCOMMAND, SC_MINIMIZE, 0); });
    // Windows chooses where a minimised window is placed, so the expected position and size are
    // read back and not computed.
    const Geometry small = geometryOf(child);
    EXPECT_TRUE(IsIconic(child));
    EXPECT_FALSE(IsIconic(form(0).getWindow()));
    const std::wstring p2 = player(1);
    // When minimising, FormResize comes before FormMinimize, the reverse of maximising. Minimising
    // also moves the activation, so focus events are filtered out before the comparison.
    EXPECT_SEQUENCE(withoutFocusEvents(calls),
                    seq({edgeHits(p2, small), repositionEvent(p2, L"second", small.left, small.top),
                         sizeEvent(p2, L"FormResize", L"second", small),
                         sizeEvent(p2, L"FormMinimize", L"second", small), appMinimize(player(0))}),
                    "minimise button of the child form");
}

// The main form's minimise button reports the application minimised once, right after the
// form's own event.
TEST_F(FormMessages, MainMinimiseButtonRaisesAppMinimizeOnce) {
    ASSERT_NO_FATAL_FAILURE(startForms({scenarioForm(L"main", 40, 30)}));
    HWND window = form(0).getWindow();
    // The same command as for the child, now sent to the main form. Here all events, including
    // AppMinimize, arrive at one player, and a second AppMinimize would make the sequence too
    // long.
    const std::vector<Call> calls = during([&] { SendMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0); });
    const Geometry small = geometryOf(window);
    EXPECT_TRUE(IsIconic(window));
    const std::wstring p = player(0);
    EXPECT_SEQUENCE(withoutFocusEvents(calls),
                    seq({edgeHits(p, small), repositionEvent(p, L"main", small.left, small.top),
                         sizeEvent(p, L"FormResize", L"main", small), sizeEvent(p, L"FormMinimize", L"main", small),
                         appMinimize(p)}),
                    "minimise button of the main form");
}

// Minimising and restoring move the activation; the focus events that brings are not compared.
TEST_F(FormMessages, MinimiseAndRestoreAddTheAppEventsOnlyForTheMainForm) {
    ASSERT_NO_FATAL_FAILURE(startForms({scenarioForm(L"main", 40, 30), scenarioForm(L"second", 420, 60)}));
    // Both forms exist in both rounds, so the only difference is which one is acted on. The first
    // round ends with its form restored, which leaves the second round a normal starting state.
    for (size_t index : {size_t{0}, size_t{1}}) {
        forms::Form& f = form(index);
        const std::wstring p = player(index);
        const std::wstring name = index == 0 ? L"main" : L"second";
        const bool isMain = index == 0;
        SCOPED_TRACE(narrow(name));

        const std::vector<Call> minimised = during([&] { f.minimize(); });
        const Geometry small = geometryOf(f.getWindow());
        EXPECT_TRUE(IsIconic(f.getWindow()));
        // The child's sequence ends with FormMinimize. Unlike its minimise button, minimize() on
        // the child raises no AppMinimize on its own player, and the exact comparison would also
        // show one on the main player.
        EXPECT_SEQUENCE(withoutFocusEvents(minimised),
                        seq({edgeHits(p, small), repositionEvent(p, name, small.left, small.top),
                             sizeEvent(p, L"FormResize", name, small), sizeEvent(p, L"FormMinimize", name, small),
                             isMain ? appMinimize(p) : std::vector<Call>{}}),
                        "minimize() of " + narrow(name));

        const std::vector<Call> restored = during([&] { f.restore(); });
        const Geometry normal = geometryOf(f.getWindow());
        EXPECT_FALSE(IsIconic(f.getWindow()));
        // Used twice below, once after each FormRestore. For the child it is empty, so both places
        // vanish from the expected sequence.
        const std::vector<Call> appRestored = isMain ? appRestore(p) : std::vector<Call>{};
        // FormRestore appears on both sides of FormResize: first from the sizing message, then
        // from the operation itself once the window has changed.
        EXPECT_SEQUENCE(
            withoutFocusEvents(restored),
            seq({edgeHits(p, normal), repositionEvent(p, name, normal.left, normal.top),
                 sizeEvent(p, L"FormRestore", name, normal), appRestored, sizeEvent(p, L"FormResize", name, normal),
                 sizeEvent(p, L"FormRestore", name, normal), appRestored}),
            "restore() of " + narrow(name));
    }
}

// A WM_SIZE that finds the window outside its limits corrects the window and raises no
// FormResize for itself; the WM_SIZE of the correction reports the corrected size.
TEST_F(FormMessages, SizeOutsideTheLimitsIsCorrectedWithoutAResizeEvent) {
    ASSERT_NO_FATAL_FAILURE(startForms({scenarioForm(L"main", 40, 30)}));
    forms::Form& f = form(0);
    HWND window = f.getWindow();
    const std::wstring p = player(0);

    // The limits are texts, in the order that setSizeLimits takes them: maximum first, then
    // minimum. Width and height are the outer size expected after the correction.
    struct Case {
        const char* name;
        const wchar_t *maxWidth, *maxHeight, *minWidth, *minHeight;
        int width, height;
    };
    // The order of the rows matters. The first leaves the window at 500 by 400, which is what puts
    // it above the second row's maximum of 200 by 150.
    const Case cases[] = {
        {"below the minimum", L"1000", L"900", L"500", L"400", 500, 400},
        {"above the maximum", L"200", L"150", L"100", L"100", 200, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.setSizeLimits(c.maxWidth, c.maxHeight, c.minWidth, c.minHeight);
        const Geometry before = geometryOf(window);
        // The message repeats the current client size, so nothing has been resized when it
        // arrives. The window is out of bounds because the limits were changed around it.
        const std::vector<Call> calls = during(
            [&] { SendMessageW(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(before.clientWidth, before.clientHeight)); });
        const Geometry after = geometryOf(window);
        EXPECT_EQ(after.width, c.width);
        EXPECT_EQ(after.height, c.height);
        // The correction changes the size and keeps the top left corner, which is why the sequence
        // below has edge hits but no FormReposition.
        EXPECT_EQ(after.left, before.left);
        EXPECT_EQ(after.top, before.top);
        // The first FormRestore and AppRestore belong to the message that was sent and carry the
        // old size. The correction then causes a second sizing message, which brings the edge
        // hits, the same pair with the new size, and the one FormResize.
        EXPECT_SEQUENCE(calls,
                        seq({sizeEvent(p, L"FormRestore", L"main", before), appRestore(p), edgeHits(p, after),
                             sizeEvent(p, L"FormRestore", L"main", after), appRestore(p),
                             sizeEvent(p, L"FormResize", L"main", after)}),
                        c.name);
    }

    // A program that sizes the window below the minimum never gets a FormResize below it.
    f.setSizeLimits(L"1000", L"900", L"500", L"400");
    // The window is 200 by 150 from the last case, already below the limits just set, and 100 by
    // 100 is requested. Neither size may survive the call.
    const std::vector<Call> calls =
        during([&] { SetWindowPos(window, nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE); });
    const Geometry after = geometryOf(window);
    EXPECT_GE(after.width, 500);
    EXPECT_GE(after.height, 400);
    for (const Call& call : calls)
        EXPECT_FALSE(call.function == L"onFormResize" && call.args.find(L"!}}v{}!100!}}v{}!100") != std::wstring::npos)
            << describe(calls);
}

TEST_F(FormMessages, TouchingTheLeftWorkAreaEdgeRaisesLeftHitAtEveryMove) {
    ASSERT_NO_FATAL_FAILURE(startForms({scenarioForm(L"main", 40, 30)}));
    HWND window = form(0).getWindow();
    const std::wstring p = player(0);
    // Edges are taken from the work area and not from fixed numbers, so the positions suit
    // whatever desktop the test runs on.
    const RECT area = workArea();
    // The second position is reached while the window already touches the edge. It must raise the
    // hit again, which shows that the event depends on the position and not on arriving there.
    for (int top : {area.top + 200, area.top + 220}) {
        const std::vector<Call> calls = during(
            [&] { SetWindowPos(window, nullptr, area.left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE); });
        EXPECT_SEQUENCE(calls, seq({edgeHit(p, L"Left"), repositionEvent(p, L"main", area.left, top)}),
                        "moved to the left edge at top " + std::to_string(top));
    }
    // Away from every edge: the move alone.
    const std::vector<Call> away = during([&] {
        // SWP_NOSIZE makes Windows ignore the two zero sizes. The window is only moved, so no
        // sizing events can mix with the expected FormReposition.
        SetWindowPos(window, nullptr, area.left + 50, area.top + 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    });
    EXPECT_SEQUENCE(away, repositionEvent(p, L"main", area.left + 50, area.top + 200), "moved off the edge");
}

// ----- Closing: the close button, the close message, Escape and Alt+F4 ------------------------

enum class Outcome {
    Stays,        // visible, still in the form table
    MainClosed,   // the main form is closed: hidden, the application ends
    ChildHidden,  // dismissed child: hidden, movie running, still in the form table
    ChildClosed,  // closed child: hidden, movie stopped, player gone, out of the form table
};

// The event calls a case must raise, in order. None means an empty sequence, so an unexpected
// event fails the case.
enum class Events { None, AppExit, AppExitThenFormClose, FormClose };

// Key messages go to the window with the focus, which may be the form or its player, so the key
// cases use both. The close button and the close message are sent to the form window.
enum class Target { FormWindow, PlayerInputWindow };

// One row of the table below: first the form and its settings, then the message to send, then what
// must follow from it.
struct CloseCase {
    const char* name;
    // Also the index into the definitions and the key for looking up the form and its player, so
    // it has to match the order in which the forms are started.
    size_t form;  // 0 main, 1 child
    bool escapeCloses;
    bool altF4Closes;
    bool exitHandler;
    Target target;
    UINT message;  // WM_CLOSE, WM_SYSCOMMAND (SC_CLOSE), WM_KEYDOWN (Escape), WM_SYSKEYDOWN (F4)
    Events events;
    bool focusEventsCompared;  // false when the form's window goes away and takes the activation
    Outcome outcome;
};

// GoogleTest finds this overload through the type's namespace and prints the case name in its
// output. Without it a failing parameter would be shown as raw bytes.
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

// FormMessages supplies the running forms and the WithParamInterface base supplies the row, so the
// cases share all helpers of the plain tests.
class Closing : public FormMessages, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(Closing, RaisesItsEventsAndClosesOrNot) {
    const CloseCase& c = GetParam();
    // Both forms are started whichever is tested. The child cases need the main form to show that
    // closing a child leaves it open.
    std::vector<payload::FormDefinition> definitions = {scenarioForm(L"main", 40, 30),
                                                        scenarioForm(L"second", 420, 60)};
    // The key settings are part of the definition and so must be set before the forms are started.
    // The exit handler, by contrast, is switched on later on the running form.
    definitions[c.form].escapeKeyEnabled = c.escapeCloses;
    definitions[c.form].altF4Closes = c.altF4Closes;
    ASSERT_NO_FATAL_FAILURE(startForms(std::move(definitions)));
    forms::Form& f = form(c.form);
    if (c.exitHandler) f.enableExitHandler();
    const std::wstring p = player(c.form);
    HWND target = c.target == Target::FormWindow ? f.getWindow() : f.getPlayerWindow();
    ASSERT_NE(target, nullptr);

    // Marks the end of the trace before the action, so the Stop and Destroy counts below leave out
    // anything logged while starting up.
    const size_t mark = trace_.lines().size();
    const std::vector<Call> calls = during([&] {
        switch (c.message) {
        case WM_SYSCOMMAND:
            SendMessageW(target, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        case WM_KEYDOWN:
            // The parameter describes a first key press: repeat count 1 in the low word and the
            // scan code of Escape, 1, above it.
            SendMessageW(target, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
            break;
        case WM_SYSKEYDOWN:
            // Alt turns F4 into a system key, so it arrives as WM_SYSKEYDOWN with the context bit
            // set and not as WM_KEYDOWN.
            SendMessageW(target, WM_SYSKEYDOWN, VK_F4, kAltF4Bits);
            break;
        default:
            SendMessageW(target, WM_CLOSE, 0, 0);
            break;
        }
    });

    std::vector<Call> expected;
    // Events go to the player of the form under test, so the enum value and p are enough to build
    // the whole expected sequence.
    switch (c.events) {
    case Events::None:
        break;
    case Events::AppExit:
        expected = appExit(p);
        break;
    case Events::AppExitThenFormClose:
        expected = seq({appExit(p), formClose(p)});
        break;
    case Events::FormClose:
        expected = formClose(p);
        break;
    }
    // Where the window goes away the activation moves on, and the focus events this brings are
    // dropped. In the other cases they are compared, so a stray focus change fails the test.
    EXPECT_SEQUENCE(c.focusEventsCompared ? calls : withoutFocusEvents(calls), expected, c.name);

    const bool visible = IsWindowVisible(f.getWindow()) != FALSE;
    // Forms are looked up by their number, and a null result means the form has left the table.
    // Visibility cannot show this, because a dismissed child is hidden but still listed.
    const bool listed = registry_->findForm(static_cast<int32_t>(c.form)) != nullptr;
    const size_t stops = countSince(mark, p, L"Stop");
    const size_t destroys = countSince(mark, p, L"Destroy");
    switch (c.outcome) {
    case Outcome::Stays:
        EXPECT_TRUE(visible);
        EXPECT_TRUE(listed);
        EXPECT_FALSE(form(0).mainFormIsClosed());
        EXPECT_EQ(destroys, 0u);
        // A child form with the exit handler stops its movie and leaves the rest to it.
        EXPECT_EQ(stops, c.form == 1 && c.events == Events::FormClose ? 1u : 0u);
        break;
    case Outcome::MainClosed:
        EXPECT_FALSE(visible);
        EXPECT_TRUE(form(0).mainFormIsClosed());
        break;
    // The events and the visibility are the same as for ChildClosed. What sets this outcome apart
    // is that the form stays listed and its player gets neither Stop nor Destroy.
    case Outcome::ChildHidden:
        EXPECT_FALSE(visible);
        EXPECT_TRUE(listed);
        EXPECT_EQ(stops, 0u);
        EXPECT_EQ(destroys, 0u);
        EXPECT_FALSE(form(0).mainFormIsClosed());
        break;
    // Exactly one Stop and one Destroy: a second one would mean that the player was shut down
    // twice.
    case Outcome::ChildClosed:
        EXPECT_FALSE(visible);
        EXPECT_FALSE(listed);
        EXPECT_EQ(stops, 1u);
        EXPECT_EQ(destroys, 1u);
        EXPECT_FALSE(form(0).mainFormIsClosed());
        break;
    }
}

// Short names keep the three switches of each row in narrow columns: Escape closes, Alt+F4 closes,
// exit handler.
constexpr bool kOn = true, kOff = false;
// clang-format off
INSTANTIATE_TEST_SUITE_P(Forms, Closing, ::testing::Values(
    // The close button (system command, then the close message from the default processing).
    CloseCase{"MainCloseButtonWithExitHandler",     0, kOff, kOff, kOn,  Target::FormWindow, WM_SYSCOMMAND, Events::AppExitThenFormClose, true,  Outcome::Stays},
    CloseCase{"MainCloseButtonWithoutExitHandler",  0, kOff, kOff, kOff, Target::FormWindow, WM_SYSCOMMAND, Events::None,                 false, Outcome::MainClosed},
    CloseCase{"MainCloseMessageWithExitHandler",    0, kOff, kOff, kOn,  Target::FormWindow, WM_CLOSE,      Events::None,                 false, Outcome::MainClosed},
    CloseCase{"ChildCloseButtonWithExitHandler",    1, kOff, kOff, kOn,  Target::FormWindow, WM_SYSCOMMAND, Events::FormClose,            true,  Outcome::Stays},
    CloseCase{"ChildCloseButtonWithoutExitHandler", 1, kOff, kOff, kOff, Target::FormWindow, WM_SYSCOMMAND, Events::None,                 false, Outcome::ChildHidden},
    // Escape, in either window; the exit handler does not stop it.
    CloseCase{"MainEscapeOverThePlayer",            0, kOn,  kOff, kOn,  Target::PlayerInputWindow, WM_KEYDOWN, Events::None, false, Outcome::MainClosed},
    CloseCase{"MainEscapeOnTheFormWindow",          0, kOn,  kOff, kOff, Target::FormWindow,        WM_KEYDOWN, Events::None, false, Outcome::MainClosed},
    CloseCase{"MainEscapeSwitchedOff",              0, kOff, kOff, kOff, Target::PlayerInputWindow, WM_KEYDOWN, Events::None, true,  Outcome::Stays},
    CloseCase{"ChildEscapeOverThePlayer",           1, kOn,  kOff, kOff, Target::PlayerInputWindow, WM_KEYDOWN, Events::None, false, Outcome::ChildHidden},
    // Alt+F4 in its three cases, in either window; the key is consumed in all of them.
    CloseCase{"MainAltF4WithExitHandler",           0, kOff, kOn,  kOn,  Target::PlayerInputWindow, WM_SYSKEYDOWN, Events::AppExit, true,  Outcome::Stays},
    CloseCase{"MainAltF4WithExitHandlerOnForm",     0, kOff, kOn,  kOn,  Target::FormWindow,        WM_SYSKEYDOWN, Events::AppExit, true,  Outcome::Stays},
    CloseCase{"MainAltF4Closes",                    0, kOff, kOn,  kOff, Target::PlayerInputWindow, WM_SYSKEYDOWN, Events::None,    false, Outcome::MainClosed},
    CloseCase{"MainAltF4DoesNothing",               0, kOff, kOff, kOff, Target::PlayerInputWindow, WM_SYSKEYDOWN, Events::None,    true,  Outcome::Stays},
    CloseCase{"MainAltF4DoesNothingOnForm",         0, kOff, kOff, kOff, Target::FormWindow,        WM_SYSKEYDOWN, Events::None,    true,  Outcome::Stays},
    CloseCase{"ChildAltF4Closes",                   1, kOff, kOn,  kOff, Target::PlayerInputWindow, WM_SYSKEYDOWN, Events::None,    false, Outcome::ChildClosed}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });
// clang-format on

// The close button's request is used up by the close message it causes: a close message the
// program sends afterwards closes the form.
TEST_F(FormMessages, CloseRequestLastsForOneCloseMessage) {
    ASSERT_NO_FATAL_FAILURE(startForms({scenarioForm(L"main", 40, 30)}));
    forms::Form& f = form(0);
    // Without the exit handler the first request would already close the form, and there would be
    // nothing left to test with the second message.
    f.enableExitHandler();
    HWND window = f.getWindow();
    const std::wstring p = player(0);
    // First half: the button raises both events and the handler keeps the form open.
    EXPECT_SEQUENCE(during([&] { SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); }), seq({appExit(p), formClose(p)}),
                    "close button");
    EXPECT_FALSE(f.mainFormIsClosed());
    // Second half: the same window gets a bare WM_CLOSE. The earlier request is spent and the
    // handler does not hold this message back, so the form closes with no event apart from the
    // focus changes that hiding it causes.
    EXPECT_SEQUENCE(withoutFocusEvents(during([&] { SendMessageW(window, WM_CLOSE, 0, 0); })), {}, "close message");
    EXPECT_TRUE(f.mainFormIsClosed());
    EXPECT_FALSE(IsWindowVisible(window));
}

// ----- Focus --------------------------------------------------------------------------------

TEST_F(FormMessages, FocusChangesRaiseLostOnOneFormAndGainedOnTheOther) {
    ASSERT_NO_FATAL_FAILURE(startForms({scenarioForm(L"main", 40, 30), scenarioForm(L"second", 420, 60)}));
    HWND mainWindow = form(0).getWindow();
    HWND mainPlayer = form(0).getPlayerWindow();
    const std::wstring p1 = player(0), p2 = player(1);

    // Sets a known starting point outside the recording. The assertion matters because every
    // expectation below depends on where the focus was before.
    SetFocus(mainWindow);
    settle();
    ASSERT_EQ(GetFocus(), mainWindow);

    // Windows tells the window losing the focus before the one gaining it, so the loss on the
    // first form comes ahead of the gain on the second.
    EXPECT_SEQUENCE(during([&] { SetFocus(form(1).getWindow()); }),
                    seq({focusEvent(p1, L"main", false), focusEvent(p2, L"second", true)}), "main -> second");
    // Comes back through the form's own operation and not through SetFocus. The events must be the
    // same with the forms exchanged.
    EXPECT_SEQUENCE(during([&] { form(0).focus(); }),
                    seq({focusEvent(p2, L"second", false), focusEvent(p1, L"main", true)}), "second -> main");
    // Inside one form: the focus going to its own player is no loss; coming back is a gain.
    EXPECT_SEQUENCE(during([&] { SetFocus(mainPlayer); }), {}, "main form window -> its player");
    // The step above expects no events, which a failed focus change would also produce. This
    // proves that the focus did move.
    ASSERT_EQ(GetFocus(), mainPlayer);
    // The two directions differ: entering the player is silent, but returning to the form window
    // raises a gain with no loss before it.
    EXPECT_SEQUENCE(during([&] { SetFocus(mainWindow); }), focusEvent(p1, L"main", true),
                    "main player -> its form window");
    // From the player to the other form: the player window procedure reports the loss.
    SetFocus(mainPlayer);
    // Whatever the move into the player causes is handled before the next recording starts.
    settle();
    EXPECT_SEQUENCE(during([&] { SetFocus(form(1).getWindow()); }),
                    seq({focusEvent(p1, L"main", false), focusEvent(p2, L"second", true)}), "main player -> second");
}

TEST_F(FormMessages, ActivateAppReportsTrueOnlyForOne) {
    ASSERT_NO_FATAL_FAILURE(startForms({scenarioForm(L"main", 40, 30)}));
    HWND window = form(0).getWindow();
    const std::wstring p = player(0);
    // The value 2 is the telling case: it is nonzero, yet it must report false, so the parameter
    // is compared with 1 and not tested for being nonzero.
    const struct {
        WPARAM wParam;
        bool active;
    } cases[] = {{1, true}, {0, false}, {2, false}};
    for (const auto& c : cases)
        EXPECT_SEQUENCE(during([&] { SendMessageW(window, WM_ACTIVATEAPP, c.wParam, 0); }), appFocus(p, c.active),
                        "WM_ACTIVATEAPP wParam " + std::to_string(c.wParam));
}

// A window of another thread counts as another application: activating it sends every top-level
// window of this thread WM_ACTIVATEAPP.
class ForeignWindow {
public:
    // The event must exist before the thread starts, since the thread signals it. Waiting for it
    // means that window_ is set when the constructor returns. After ten seconds the wait gives up,
    // so callers must check window() for null.
    ForeignWindow() {
        ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        thread_ = CreateThread(nullptr, 0, &ForeignWindow::run, this, 0, &threadId_);
        WaitForSingleObject(ready_, 10000);
    }
    // WM_QUIT ends the thread's message loop, and the thread then destroys its own window. The
    // handles are closed after the wait, because the thread uses the event and the object while it
    // runs.
    ~ForeignWindow() {
        PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        WaitForSingleObject(thread_, 10000);
        CloseHandle(thread_);
        CloseHandle(ready_);
    }
    HWND window() const { return window_; }

private:
    // CreateThread takes a plain function, so this is static and gets the object through its
    // parameter.
    static DWORD WINAPI run(void* self) {
        auto* me = static_cast<ForeignWindow*>(self);
        // STATIC is a window class that Windows provides, so none has to be registered. The window
        // belongs to the thread that creates it, which is the reason for creating it here and not
        // in the constructor.
        me->window_ = CreateWindowExW(0, L"STATIC", L"other application", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 700, 500,
                                      200, 100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        // Signalled after window_ is assigned, and also when creation failed. The constructor then
        // returns at once with a null window and does not sit out its timeout.
        SetEvent(me->ready_);
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
        // Windows lets only the creating thread destroy a window, so this cannot move to the
        // destructor.
        DestroyWindow(me->window_);
        return 0;
    }
    HANDLE ready_ = nullptr;
    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;
    HWND window_ = nullptr;
};

// Selects the calls of one player and keeps their order, so that one form's sequence can be
// compared when the order between forms is not fixed.
std::vector<Call> ofPlayer(const std::vector<Call>& calls, const std::wstring& player) {
    std::vector<Call> mine;
    for (const Call& c : calls)
        if (c.player == player) mine.push_back(c);
    return mine;
}

// An event is a handler call and a record call, and this keeps both. The first is known by its
// function name, the second by its arguments: rfind with position 0 looks at the start alone, so
// it tests for a prefix.
std::vector<Call> appFocusOnly(const std::vector<Call>& calls) {
    std::vector<Call> kept;
    for (const Call& c : calls)
        if (c.function == L"onAppChangeFocus" || c.args.rfind(L"AppChangeFocus!", 0) == 0) kept.push_back(c);
    return kept;
}

TEST_F(FormMessages, SwitchingApplicationsRaisesAppChangeFocusInEveryForm) {
    ASSERT_NO_FATAL_FAILURE(startForms({scenarioForm(L"main", 40, 30), scenarioForm(L"second", 420, 60)}));
    // Declared after the forms have started, so it is destroyed at the end of the test body,
    // before the fixture is torn down.
    ForeignWindow other;  // a new window takes the activation; give it back first
    ASSERT_NE(other.window(), nullptr);
    settle();
    SetForegroundWindow(form(0).getWindow());
    settle();
    // Windows may refuse to change the foreground window. If it did, switching away below would
    // not be a real change and the missing events would be misleading.
    ASSERT_EQ(GetForegroundWindow(), form(0).getWindow());

    // Both switches are recorded before anything is compared, so the checks below can take the
    // forms one at a time for each direction.
    const std::vector<Call> away = during([&] { SetForegroundWindow(other.window()); });
    const std::vector<Call> back = during([&] { SetForegroundWindow(form(0).getWindow()); });
    // Which form hears first is the system's order; each form hears it exactly once.
    for (size_t i : {size_t{0}, size_t{1}}) {
        // Two filters are needed: the switch also moves the focus, which raises other events, and
        // the forms' calls may be interleaved. The exact comparison then rejects a second notice
        // to the same form.
        EXPECT_SEQUENCE(ofPlayer(appFocusOnly(away), player(i)), appFocus(player(i), false), "to another application");
        EXPECT_SEQUENCE(ofPlayer(appFocusOnly(back), player(i)), appFocus(player(i), true), "back to this application");
    }
}

// ----- Mouse --------------------------------------------------------------------------------

TEST_F(FormMessages, LeftButtonInDragModeMovesTheFormByTheMouseDelta) {
    payload::FormDefinition definition = scenarioForm(L"main", 40, 30);
    // Mode 2 makes the left button drag the form. It is part of the definition, so it is set
    // before the form starts.
    definition.leftButtonMode = 2;
    ASSERT_NO_FATAL_FAILURE(startForms({definition}));
    HWND window = form(0).getWindow();
    // The mouse messages are sent to the player window, but the window that has to move is the
    // form around it.
    HWND input = form(0).getPlayerWindow();
    const std::wstring p = player(0);
    const Geometry start = geometryOf(window);

    // The press at (10, 10) gives the drag its reference point. By itself it must not move the
    // window or raise an event.
    EXPECT_SEQUENCE(during([&] { SendMessageW(input, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10)); }), {},
                    "button down");
    EXPECT_EQ(geometryOf(window).left, start.left);
    const std::vector<Call> dragged =
        during([&] { SendMessageW(input, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(30, 25)); });
    const Geometry moved = geometryOf(window);
    // The mouse goes from (10, 10) to (30, 25), a difference of (20, 15). The expected position is
    // worked out from the start geometry and not from the moved window, so a wrong distance fails
    // here as well.
    EXPECT_SEQUENCE(dragged, seq({edgeHits(p, moved), repositionEvent(p, L"main", start.left + 20, start.top + 15)}),
                    "mouse moved by (20, 15)");
    EXPECT_EQ(moved.left, start.left + 20);
    EXPECT_EQ(moved.top, start.top + 15);
    // Dragging must leave the size alone; the sequence above likewise contains no sizing event.
    EXPECT_EQ(moved.width, start.width);
    EXPECT_EQ(moved.height, start.height);
    EXPECT_SEQUENCE(during([&] { SendMessageW(input, WM_LBUTTONUP, 0, MAKELPARAM(30, 25)); }), {}, "button up");
    // The drag ended with the release: moving on does not move the window.
    EXPECT_SEQUENCE(during([&] { SendMessageW(input, WM_MOUSEMOVE, 0, MAKELPARAM(60, 60)); }), {},
                    "move after release");
    // Compared with the dragged position and not the starting one: the release keeps the window
    // where it was dropped, and the later move to (60, 60) adds nothing.
    EXPECT_EQ(geometryOf(window).left, moved.left);
    EXPECT_EQ(geometryOf(window).top, moved.top);
}

}  // namespace
}  // namespace vyn::testing
