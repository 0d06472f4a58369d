// The transport of calls into a movie: the variable for older movies and for every event record,
// the event callback (for the records too, when the movie asked) or an invoke of the function for
// a movie that declared itself ActionScript 3.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/movie_delivery.h"
#include "fake_form.h"

namespace vyn::bridge {
namespace {

using vyn::testing::FakeForm;
using Texts = std::vector<std::wstring>;

// The exit event as a producer raises it: the handler call, then the record call.
void raiseAppExit(FormInterface& form) {
    deliverToMovie(form, L"onAppExit", L"true", L"@");
    deliverToMovie(form, L"vyn.__dispatchEvent", L"AppExit{}Application{}{}status<{z}>true", L"{}");
}

TEST(DeliverToMovie, AnOlderMovieGetsBothCallsThroughTheVariable) {
    FakeForm form;
    raiseAppExit(form);
    EXPECT_EQ(form.sent,
              (Texts{L"variable:onAppExit|true",
                     L"variable:vyn.__dispatchEvent|AppExit!}}v{}!Application!}}v{}!!}}v{}!status<{z}>true"}));
}

const std::wstring kExitHandlerInvoke =
    L"invoke:<invoke name=\"VYNAS3EVENTCALLBACK\"><arguments><string>onAppExit!}}v{}!true</string></arguments>"
    L"</invoke>";
const std::wstring kExitRecordVariable =
    L"variable:vyn.__dispatchEvent|AppExit!}}v{}!Application!}}v{}!!}}v{}!status<{z}>true";

// A Flash 9 movie that did not ask for the records (one made for the protocol before the
// ActionScript 3 library) may know only handler names in its callback: it gets the handler there
// and the record as the call variable alone.
TEST(DeliverToMovie, AnActionScript3MovieGetsTheHandlerThroughItsEventCallback) {
    FakeForm form;
    form.flash9Ready = true;
    raiseAppExit(form);
    EXPECT_EQ(form.sent, (Texts{kExitHandlerInvoke, kExitRecordVariable}));
}

TEST(DeliverToMovie, AMovieThatAskedGetsTheRecordThroughItsEventCallbackToo) {
    FakeForm form;
    form.flash9Ready = true;
    form.recordsThroughCallback = true;
    raiseAppExit(form);
    EXPECT_EQ(form.sent,
              (Texts{kExitHandlerInvoke, kExitRecordVariable,
                     L"invoke:<invoke name=\"VYNAS3EVENTCALLBACK\"><arguments><string>vyn.__dispatchEvent!}}v{}!AppExit"
                     L"!}}v{}!Application!}}v{}!!}}v{}!status&lt;{z}&gt;true</string></arguments></invoke>"}));

    // The request counts only with the declaration: an older movie gets the variable alone.
    FakeForm older;
    older.recordsThroughCallback = true;
    raiseAppExit(older);
    EXPECT_EQ(older.sent, (Texts{L"variable:onAppExit|true", kExitRecordVariable}));
}

TEST(DeliverToMovie, SplitsAtTheDelimiterAndJoinsTheArguments) {
    struct Case {
        std::wstring arguments, delimiter, joined;
    };
    const Case cases[] = {
        {L"main,true", L",", L"main!}}v{}!true"},
        {L"", L",", L""},
        {L"a,b", L"", L"a,b"},  // no delimiter: one argument
        {L"C:\\a@:@{}@C:\\b", L"@:@{}@", L"C:\\a!}}v{}!C:\\b"},
        {L"x@~~@}{~@~@}{~", L"@~~@}{~@~@}{~", L"x!}}v{}!"},
    };
    for (const Case& c : cases) {
        FakeForm form;
        deliverToMovie(form, L"onTest", c.arguments, c.delimiter);
        EXPECT_EQ(form.sent, (Texts{L"variable:onTest|" + c.joined})) << c.arguments;
    }
}

TEST(DeliverToMovie, ReturnsWhatTheSenderReports) {
    FakeForm form;
    form.senderResult = false;
    EXPECT_FALSE(deliverToMovie(form, L"onX", L"", L","));
    form.flash9Ready = true;
    form.recordsThroughCallback = true;
    EXPECT_FALSE(deliverToMovie(form, L"onX", L"", L","));
    EXPECT_FALSE(deliverToMovie(form, L"vyn.__dispatchEvent", L"X{}Application{}{}", L"{}"));
    form.senderResult = true;
    EXPECT_TRUE(deliverToMovie(form, L"onX", L"", L","));
    EXPECT_TRUE(deliverToMovie(form, L"vyn.__dispatchEvent", L"X{}Application{}{}", L"{}"));
}

TEST(CallMovieFunction, InvokesTheFunctionItselfForAnActionScript3Movie) {
    FakeForm ready;
    ready.flash9Ready = true;
    callMovieFunction(ready, L"showList", L"a|b", L"|");
    callMovieFunction(ready, L"balloonClicked", L"", L"");
    EXPECT_EQ(ready.sent,
              (Texts{L"invoke:<invoke name=\"showList\" returntype=\"xml\"><arguments><string>a</string>"
                     L"<string>b</string></arguments></invoke>",
                     L"invoke:<invoke name=\"balloonClicked\" returntype=\"xml\"><arguments><string></string>"
                     L"</arguments></invoke>"}));

    FakeForm older;
    callMovieFunction(older, L"showList", L"a|b", L"|");
    EXPECT_EQ(older.sent, (Texts{L"variable:showList|a!}}v{}!b"}));
}

}  // namespace
}  // namespace vyn::bridge
