// Message-sequence checks for forms: one action on a form's windows, then the exact list of
// calls that reached the forms' movies, compared with the list the scenario expects.
//
// Every event reaches a movie that has not declared itself an ActionScript 3 movie as a setting
// of the call variable "vyn.__callFunction": the function name, "!}}v{}!" and the arguments
// joined by "!}}v{}!". The stand-in player records each setting as a trace line; a Call is one
// such line split back into player, function and joined arguments.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "forms/form.h"
#include "player/trace_text.h"

namespace vyn::testing {

// What separates the arguments of one call in the call variable.
inline const std::wstring kSep = L"!}}v{}!";

struct Call {
    std::wstring player;    // "P<n>": which form's movie got it
    std::wstring function;  // "onFormResize", "vyn.__dispatchEvent", ...
    std::wstring args;      // the arguments joined by "!}}v{}!"

    bool operator==(const Call& other) const {
        return player == other.player && function == other.function && args == other.args;
    }
};

inline std::string narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) out += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    return out;
}

inline void PrintTo(const Call& call, std::ostream* os) {
    *os << narrow(call.player) << " " << narrow(call.function) << "(" << narrow(call.args) << ")";
}

// Window and client size and position of a form window, as the size events report them.
struct Geometry {
    int clientWidth = 0, clientHeight = 0, width = 0, height = 0, left = 0, top = 0, right = 0, bottom = 0;
};

inline Geometry geometryOf(HWND window) {
    RECT client{}, frame{};
    GetClientRect(window, &client);
    GetWindowRect(window, &frame);
    Geometry g;
    g.clientWidth = client.right - client.left;
    g.clientHeight = client.bottom - client.top;
    g.width = frame.right - frame.left;
    g.height = frame.bottom - frame.top;
    g.left = frame.left;
    g.top = frame.top;
    g.right = frame.right;
    g.bottom = frame.bottom;
    return g;
}

inline std::wstring num(int value) { return std::to_wstring(value); }

// ----- Expected calls, written the way the movie receives them ----------------------------------

// One event: the handler call "on" + name with its joined arguments, then the record call.
inline std::vector<Call> event(const std::wstring& player, const std::wstring& name, const std::wstring& handlerArgs,
                               const std::wstring& parameters) {
    return {{player, L"on" + name, handlerArgs},
            {player, L"vyn.__dispatchEvent", name + L"!}}v{}!Application!}}v{}!!}}v{}!" + parameters}};
}

// FormMaximize, FormMinimize, FormRestore and FormResize: name, client size, window size.
inline std::vector<Call> sizeEvent(const std::wstring& player, const std::wstring& name, const std::wstring& form,
                                   const Geometry& g) {
    return event(player, name,
                 form + L"!}}v{}!" + num(g.clientWidth) + L"!}}v{}!" + num(g.clientHeight) + L"!}}v{}!" + num(g.width) +
                     L"!}}v{}!" + num(g.height),
                 L"formname<{z}>" + form + L"<{!z!}>clientWidth<{z}>" + num(g.clientWidth) +
                     L"<{!z!}>clientHeight<{z}>" + num(g.clientHeight) + L"<{!z!}>width<{z}>" + num(g.width) +
                     L"<{!z!}>height<{z}>" + num(g.height));
}

inline std::vector<Call> repositionEvent(const std::wstring& player, const std::wstring& form, int x, int y) {
    return event(player, L"FormReposition", form + L"!}}v{}!" + num(x) + L"!}}v{}!" + num(y),
                 L"formname<{z}>" + form + L"<{!z!}>x<{z}>" + num(x) + L"<{!z!}>y<{z}>" + num(y));
}

inline std::vector<Call> appMinimize(const std::wstring& player) {
    return event(player, L"AppMinimize", L"true", L"status<{z}>true");
}
inline std::vector<Call> appRestore(const std::wstring& player) {
    return event(player, L"AppRestore", L"true", L"status<{z}>true");
}
inline std::vector<Call> appExit(const std::wstring& player) {
    return event(player, L"AppExit", L"true", L"status<{z}>true");
}
inline std::vector<Call> formClose(const std::wstring& player) {
    return event(player, L"FormClose", L"true", L"status<{z}>true");
}
inline std::vector<Call> focusEvent(const std::wstring& player, const std::wstring& form, bool gained) {
    const std::wstring value = gained ? L"true" : L"false";
    return event(player, L"FormChangeFocus", form + L"!}}v{}!" + value, L"status<{z}>" + value);
}
inline std::vector<Call> appFocus(const std::wstring& player, bool active) {
    const std::wstring value = active ? L"true" : L"false";
    return event(player, L"AppChangeFocus", value, L"status<{z}>" + value);
}
inline std::vector<Call> edgeHit(const std::wstring& player, const std::wstring& edge) {
    return event(player, edge + L"Hit", L"0!}}v{}!1", L"status<{z}>true");
}

inline RECT workArea() {
    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

// The edge events of one position change of a window at g (left, right, top, bottom in that
// order), for positions the environment decides, such as a maximised or minimised window.
inline std::vector<Call> edgeHits(const std::wstring& player, const Geometry& g) {
    const RECT area = workArea();
    std::vector<Call> calls;
    auto add = [&](const std::vector<Call>& more) { calls.insert(calls.end(), more.begin(), more.end()); };
    if (g.left <= area.left) add(edgeHit(player, L"Left"));
    if (g.right >= area.right) add(edgeHit(player, L"Right"));
    if (g.top <= area.top) add(edgeHit(player, L"Top"));
    if (g.bottom >= area.bottom) add(edgeHit(player, L"Bottom"));
    return calls;
}

// Concatenates expected pieces in order.
inline std::vector<Call> seq(std::initializer_list<std::vector<Call>> parts) {
    std::vector<Call> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Drops the focus events (FormChangeFocus, AppChangeFocus) from a sequence: hiding, minimising
// and restoring move the activation to whatever window the system picks, which the scenario does
// not decide.
inline std::vector<Call> withoutFocusEvents(const std::vector<Call>& calls) {
    std::vector<Call> kept;
    for (size_t i = 0; i < calls.size(); ++i) {
        const Call& c = calls[i];
        const bool handler = c.function == L"onFormChangeFocus" || c.function == L"onAppChangeFocus";
        const bool record = c.function == L"vyn.__dispatchEvent" &&
                            (c.args.rfind(L"FormChangeFocus!", 0) == 0 || c.args.rfind(L"AppChangeFocus!", 0) == 0);
        if (!handler && !record) kept.push_back(c);
    }
    return kept;
}

inline std::string describe(const std::vector<Call>& calls) {
    std::string text;
    for (size_t i = 0; i < calls.size(); ++i) {
        std::ostringstream line;
        PrintTo(calls[i], &line);
        text += "  " + std::to_string(i) + ": " + line.str() + "\n";
    }
    return text.empty() ? "  (none)\n" : text;
}

// Compares a whole sequence and prints both tables when they differ.
inline ::testing::AssertionResult sameSequence(const std::vector<Call>& actual, const std::vector<Call>& expected,
                                               const std::string& scenario) {
    if (actual == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << scenario << "\nexpected:\n"
                                         << describe(expected) << "actual:\n"
                                         << describe(actual);
}

#define EXPECT_SEQUENCE(actual, expected, scenario) \
    EXPECT_TRUE(::vyn::testing::sameSequence(actual, expected, scenario))

inline std::vector<std::wstring> traceFields(const std::wstring& line) { return player::splitTraceLine(line); }

// Forms started from definitions, and the calls their movies receive during one action.
class FormMessages : public StartedApplication {
protected:
    // Starts the application with these forms, waits until all are ready and the main form is
    // the active window, and learns which player belongs to which form.
    void startForms(std::vector<payload::FormDefinition> definitions) {
        // The tests speak for the mouse with messages of their own. The real pointer stays where
        // an earlier program on this display left it; over a form, the system's own mouse moves
        // (sent when a window moves under the pointer, or captures it) would mix with the test's.
        SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
        payload::ProjectSettings settings;
        settings.applicationTitle = u"Messages";
        const size_t count = definitions.size();
        settings.forms = std::move(definitions);
        ASSERT_TRUE(startTraced(std::move(settings))) << "start-up failed at: " << startFailure();
        ASSERT_EQ(app_->forms().size(), count);
        ASSERT_TRUE(pumpUntil(
            [&] {
                for (const auto& form : app_->forms())
                    if (!form->isReady()) return false;
                return true;
            },
            10000));
        for (const std::wstring& line : trace_.lines()) {
            const std::vector<std::wstring> fields = traceFields(line);
            if (fields.size() >= 2 && fields[1] == L"Create") players_.push_back(fields[0]);
        }
        ASSERT_EQ(players_.size(), count) << "one player per form";
        SetForegroundWindow(form(0).getWindow());
        settle();
    }

    forms::Form& form(size_t index) { return *app_->forms()[index]; }
    const std::wstring& player(size_t index) { return players_[index]; }

    static void settle(DWORD ms = 300) {
        pumpUntil([] { return false; }, ms);
    }

    // The calls that reach the movies while the action runs and the messages it causes are
    // handled.
    std::vector<Call> during(const std::function<void()>& action) {
        settle(100);
        const size_t mark = trace_.lines().size();
        action();
        settle();
        return callsSince(mark);
    }

    std::vector<Call> callsSince(size_t mark) {
        const std::vector<std::wstring> lines = trace_.lines();
        std::vector<Call> calls;
        for (size_t i = mark; i < lines.size(); ++i) {
            const std::vector<std::wstring> f = traceFields(lines[i]);
            if (f.size() != 4 || f[1] != L"SetVariable" || f[2] != L"vyn.__callFunction") continue;
            const size_t sep = f[3].find(kSep);
            Call call{f[0], f[3].substr(0, sep), sep == std::wstring::npos ? L"" : f[3].substr(sep + kSep.size())};
            calls.push_back(call);
        }
        return calls;
    }

    // Trace lines of one operation for one player since a mark (Stop, Destroy, ...).
    size_t countSince(size_t mark, const std::wstring& playerName, const std::wstring& operation) {
        const std::vector<std::wstring> lines = trace_.lines();
        size_t n = 0;
        for (size_t i = mark; i < lines.size(); ++i) {
            const std::vector<std::wstring> f = traceFields(lines[i]);
            if (f.size() >= 2 && f[0] == playerName && f[1] == operation) ++n;
        }
        return n;
    }

    std::vector<std::wstring> players_;
};

// A form definition as the scenarios use it: a standard window with both title-bar buttons.
inline payload::FormDefinition scenarioForm(const std::wstring& name, int x, int y) {
    payload::FormDefinition d = formDefinition(name, 9);
    d.x = x;
    d.y = y;
    d.maximizeBox = true;
    d.minimizeBox = true;
    d.systemMenu = true;
    d.escapeKeyEnabled = false;
    d.altF4Closes = false;
    return d;
}

}  // namespace vyn::testing
