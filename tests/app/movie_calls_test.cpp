// The runtime's calls into a form's movie, as the stand-in player records them: before the
// movie declares itself an ActionScript 3 movie everything goes through the call variable,
// afterwards handler calls and function calls arrive as invokes, and event records through the
// event callback too when the movie asked for them.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "app_fixture.h"
#include "bridge/movie_delivery.h"
#include "player/player_test_hooks.h"

namespace vyn::app {
namespace {

using vyn::testing::formDefinition;
using vyn::testing::pumpUntil;

class MovieCalls : public vyn::testing::StartedApplication {
protected:
    // The trace lines of one operation that contain a text, from the n-th line of the trace on.
    std::vector<std::wstring> linesWith(const std::wstring& operation, const std::wstring& text) {
        std::vector<std::wstring> found;
        for (const std::wstring& line : trace_.of(operation))
            if (line.find(text) != std::wstring::npos) found.push_back(line);
        return found;
    }
};

TEST_F(MovieCalls, TransportFollowsTheReadyDeclaration) {
    payload::ProjectSettings settings;
    settings.applicationTitle = u"Calls";
    settings.forms.push_back(formDefinition(L"main", 9));
    ASSERT_TRUE(startTraced(std::move(settings)));
    ASSERT_EQ(app_->forms().size(), 1u);
    forms::Form& form = *app_->forms()[0];

    // Before the declaration: a handler call and a function call both set the call variable.
    bridge::deliverToMovie(form, L"onEarly", L"a|b", L"|");
    bridge::callMovieFunction(form, L"earlyFn", L"x|y", L"|");
    EXPECT_EQ(linesWith(L"SetVariable", L"vyn.__callFunction\tonEarly!}}v{}!a!}}v{}!b").size(), 1u);
    EXPECT_EQ(linesWith(L"SetVariable", L"vyn.__callFunction\tearlyFn!}}v{}!x!}}v{}!y").size(), 1u);
    EXPECT_TRUE(trace_.of(L"CallFunction").empty());

    // The movie declares itself through the real notification path, without asking for the
    // records.
    size_t scripts = 0;
    const auto declare = [&](const wchar_t* argumentText) {
        const std::wstring script =
            L"callback VYNAS3EVENTCALLBACK\ncall vyn.flash9ready 0 \"" + std::wstring(argumentText) + L"\"\n";
        ASSERT_EQ(player::runMovieScript(form.playerWindow(), script.c_str()), S_OK);
        const size_t ended = ++scripts;
        ASSERT_TRUE(pumpUntil(
            [&] { return trace_.of(L"ScriptEnd").size() + trace_.of(L"ScriptFail").size() >= ended; }, 10000));
        ASSERT_TRUE(trace_.of(L"ScriptFail").empty());
    };
    declare(L"<{tarn}>");
    ASSERT_TRUE(form.flash9Ready);
    ASSERT_FALSE(form.recordsThroughCallback);

    // After it: the handler call is an invoke of the event callback, the record the call
    // variable alone, and a function call an invoke of that function with one string each.
    bridge::deliverToMovie(form, L"onLate", L"c|d", L"|");
    bridge::deliverToMovie(form, L"vyn.__dispatchEvent", L"Late|e", L"|");
    bridge::callMovieFunction(form, L"lateFn", L"u|v", L"|");
    std::vector<std::wstring> callback = linesWith(L"CallFunction", L"VYNAS3EVENTCALLBACK");
    ASSERT_EQ(callback.size(), 1u);
    EXPECT_NE(callback[0].find(L"<string>onLate!}}v{}!c!}}v{}!d</string>"), std::wstring::npos) << callback[0];
    EXPECT_EQ(linesWith(L"SetVariable", L"vyn.__callFunction\tvyn.__dispatchEvent!}}v{}!Late!}}v{}!e").size(), 1u);
    const std::vector<std::wstring> function = linesWith(L"CallFunction", L"lateFn");
    ASSERT_EQ(function.size(), 1u);
    EXPECT_NE(function[0].find(L"<string>u</string><string>v</string>"), std::wstring::npos) << function[0];

    // A movie that asks for the records (as the ActionScript 3 library does) gets each also
    // through its event callback.
    declare(L"<{tarn}>\\\"eventRecords\\\"");
    ASSERT_TRUE(form.recordsThroughCallback);
    bridge::deliverToMovie(form, L"vyn.__dispatchEvent", L"Asked|f", L"|");
    callback = linesWith(L"CallFunction", L"VYNAS3EVENTCALLBACK");
    ASSERT_EQ(callback.size(), 2u);
    EXPECT_NE(callback[1].find(L"<string>vyn.__dispatchEvent!}}v{}!Asked!}}v{}!f</string>"), std::wstring::npos)
        << callback[1];
    EXPECT_EQ(linesWith(L"SetVariable", L"vyn.__callFunction\tvyn.__dispatchEvent!}}v{}!Asked!}}v{}!f").size(), 1u);
    EXPECT_TRUE(linesWith(L"SetVariable", L"onLate").empty());
    EXPECT_TRUE(linesWith(L"SetVariable", L"lateFn").empty());
}

}  // namespace
}  // namespace vyn::app
