// The Application and Timer modules inside a started application, with the stand-in player acting
// as the movies: a modal form shown by an extension's method, timers of closed forms, restoring
// the forms, and timers at shutdown.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "app_fixture.h"
#include "bridge/text_rules.h"
#include "modules/simple_method.h"
#include "payload/file_io.h"
#include "player/player_test_hooks.h"
#include "test_files.h"
#include "util/shell.h"

namespace vyn::app {
namespace {

using vyn::testing::formDefinition;
using vyn::testing::pumpUntil;

// An extension's module whose method shows a form modally, as extension libraries do (no
// Application method does): "showModal" with the form's name and the script that the form's
// movie runs while it is shown.
class ModalProbe : public RuntimeModule {
public:
    explicit ModalProbe(ModuleRegistry*& registry)
        : RuntimeModule(L"tests", L"1.0.0", L"vyn.Test"), registry_(registry) {}
    bool registerMethods() override {
        addMethod(new SimpleMethod(L"showModal", 2, [this](FormInterface&, const SimpleMethod::Arguments& a) {
            FormInterface* form = registry_->findFormByName(a[0]);
            if (!form) return std::wstring(L"no form");
            player::runMovieScript(static_cast<forms::Form*>(form)->playerWindow(), a[1].c_str());
            return L"modal result: " + form->showModal();
        }));
        return true;
    }
    void pulse() override {}

private:
    ModuleRegistry*& registry_;
};

class ApplicationModules : public vyn::testing::StartedApplication {
protected:
    bool startForms(std::vector<std::wstring> names) {
        payload::ProjectSettings settings;
        settings.applicationTitle = u"Modules";
        for (const std::wstring& name : names) settings.forms.push_back(formDefinition(name, 9));
        return startTraced(std::move(settings));
    }
    forms::Form& form(size_t index) { return *app_->forms().at(index); }

    // Runs a movie script in the form's player and waits until it has ended (true) or failed.
    bool runScript(forms::Form& target, const std::wstring& script) {
        const size_t ended = trace_.of(L"ScriptEnd").size(), failed = trace_.of(L"ScriptFail").size();
        if (player::runMovieScript(target.playerWindow(), script.c_str()) != S_OK) return false;
        pumpUntil([&] { return trace_.of(L"ScriptEnd").size() > ended || trace_.of(L"ScriptFail").size() > failed; },
                  15000);
        return trace_.of(L"ScriptEnd").size() > ended && trace_.of(L"ScriptFail").size() == failed;
    }

    // Trace lines of one operation that contain a text.
    size_t linesWith(const std::wstring& operation, const std::wstring& text) {
        size_t n = 0;
        for (const std::wstring& line : trace_.of(operation))
            if (line.find(text) != std::wstring::npos) ++n;
        return n;
    }

    ModuleRegistry* registryView_ = nullptr;
    ModalProbe probe_{registryView_};
};

// The modal form's movie leaves its result with exitWithModalResult, which hides the form and so
// ends showModal with that result.
TEST_F(ApplicationModules, ShowModalAnswersWhatTheModalFormsMovieLeft) {
    extensionModules_.push_back(&probe_);
    ASSERT_TRUE(startForms({L"main", L"dialog"}));
    registryView_ = registry_.get();
    form(1).hide();

    // The dialog's script travels as an argument of the main movie's call: its quotes as "@dq@",
    // and its backslashes doubled inside the quoted word of the calling script.
    const std::wstring dialogScript = L"call vyn.Application.exitWithModalResult 1 \"<{tarn}>\\\"picked\\\"\"";
    const std::wstring asArgument =
        bridge::replacedAll(bridge::replacedAll(dialogScript, L"\\", L"\\\\"), L"\"", L"@dq@");
    ASSERT_TRUE(runScript(form(0), L"call vyn.Test.showModal 0 \"<{tarn}>\\\"dialog\\\",\\\"" + asArgument +
                                       L"\\\"\"\nlog reply [${reply}]\n"));
    EXPECT_EQ(linesWith(L"ScriptLog", L"reply [modal result: picked]"), 1u);
    EXPECT_FALSE(IsWindowVisible(form(1).getWindow()));
    EXPECT_TRUE(IsWindowEnabled(form(0).getWindow()));
    EXPECT_EQ(app_->applicationModule()->modalResult(), L"picked");
}

// The timer of a form that was closed keeps counting; its ticks call no movie, neither the gone
// form's nor another's.
TEST_F(ApplicationModules, TimerOfAClosedFormCountsWithoutAMovieCall) {
    ASSERT_TRUE(startForms({L"main", L"second"}));
    ASSERT_TRUE(runScript(form(1),
                          L"call vyn.Application.Timer.start 1 \"<{tarn}>\\\"7\\\",\\\"10\\\",\\\"true\\\"\"\n"
                          L"wait-var vyn.__callFunction \"onAppTimer7!}}v{}!0\"\n"));
    const modules::AppTimer* timer = app_->timerModule()->timer(7);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->formId(), 1);

    form(1).close();
    const size_t calls = linesWith(L"SetVariable", L"onAppTimer7");
    const uint32_t count = timer->count();
    pumpUntil([&] { return timer->count() >= count + 5; }, 5000);
    EXPECT_GE(timer->count(), count + 5);
    EXPECT_EQ(linesWith(L"SetVariable", L"onAppTimer7"), calls);
    EXPECT_EQ(linesWith(L"CallFunction", L"onAppTimer7"), 0u);
}

// Every open form is restored and a closed one stays hidden; the main form's movie hears of the
// restore as it hears of the main form's own restore, not once more.
TEST_F(ApplicationModules, RestoreAllLeavesClosedFormsHidden) {
    ASSERT_TRUE(startForms({L"main", L"open", L"closed"}));
    form(2).close();
    EXPECT_EQ(app_->formNames(), (std::vector<std::wstring>{L"main", L"open"}));

    ShowWindow(form(0).getWindow(), SW_MINIMIZE);
    size_t before = linesWith(L"SetVariable", L"AppRestore");
    form(0).restore();
    const size_t byTheMainForm = linesWith(L"SetVariable", L"AppRestore") - before;
    EXPECT_GE(byTheMainForm, 2u) << "a handler call and a record call";

    ShowWindow(form(0).getWindow(), SW_MINIMIZE);
    ShowWindow(form(1).getWindow(), SW_MINIMIZE);
    before = linesWith(L"SetVariable", L"AppRestore");
    app_->restoreAll();
    EXPECT_FALSE(IsIconic(form(0).getWindow()));
    EXPECT_FALSE(IsIconic(form(1).getWindow()));
    EXPECT_TRUE(IsWindowVisible(form(1).getWindow()));
    EXPECT_FALSE(IsWindowVisible(form(2).getWindow()));
    EXPECT_EQ(linesWith(L"SetVariable", L"AppRestore") - before, byTheMainForm);
}

// A movie as a real player runs it: its handler runs inside the runtime's call into the movie and
// calls back into the runtime before that call returns. The stand-in runs its scripts later, from
// its message loop; here the call is made from the trace observer, which the stand-in calls while
// it carries out the runtime's call. It calls once, at the first trace line with the trigger.
class ReentrantMovie {
public:
    ReentrantMovie(vyn::testing::TraceLog& log, HWND caller, std::wstring trigger, std::wstring request)
        : log_(log), caller_(caller), trigger_(std::move(trigger)), request_(std::move(request)) {}

    static void observe(const wchar_t* line, void* self) {
        auto* movie = static_cast<ReentrantMovie*>(self);
        vyn::testing::TraceLog::observe(line, &movie->log_);
        if (!movie->replies.empty() || movie->calling_ || std::wstring(line).find(movie->trigger_) == std::wstring::npos)
            return;
        movie->calling_ = true;
        wchar_t reply[256] = {};
        DWORD length = 255;
        const HRESULT hr = player::movieExternalCall(movie->caller_, movie->request_.c_str(), reply, &length);
        movie->replies.push_back(SUCCEEDED(hr) ? std::wstring(reply) : L"call failed");
        movie->calling_ = false;
    }

    std::vector<std::wstring> replies;

private:
    vyn::testing::TraceLog& log_;
    HWND caller_;
    std::wstring trigger_;
    std::wstring request_;
    bool calling_ = false;
};

// The XML request of a movie's createForm call from form 0 for a form named `name`.
std::wstring createFormRequest(const std::wstring& name, const std::wstring& movie) {
    // As the player sends it: the quotes and the markers XML-escaped, backslashes as they are.
    return L"<invoke name=\"vyn.Application.createForm\" returntype=\"xml\"><arguments><string>0</string>"
           L"<string>&lt;{tarn}&gt;&quot;" + name + L"&quot;,&quot;tool&quot;,&quot;" + movie +
           L"&quot;,&quot;10&quot;,&quot;10&quot;,&quot;120&quot;,&quot;90&quot;</string></arguments></invoke>";
}

class ReentrantMovies : public ApplicationModules {
protected:
    void SetUp() override {
        movie_ = util::tempDirectory() + L"vyn-reentrant-" + std::to_wstring(GetCurrentProcessId()) + L".swf";
        const std::vector<uint8_t> bytes = vyn::testing::tinyMovie(9);
        ASSERT_TRUE(payload::writeWholeFile(payload::fromWide(movie_), bytes.data(), bytes.size()));
    }
    void TearDown() override {
        ApplicationModules::TearDown();
        DeleteFileW(movie_.c_str());
    }
    // The player number ("P<n>") of each form in creation order, from the trace.
    std::vector<std::wstring> players() {
        std::vector<std::wstring> found;
        for (const std::wstring& line : trace_.of(L"Create")) found.push_back(line.substr(0, line.find(L'\t')));
        return found;
    }
    std::wstring movie_;
};

TEST_F(ReentrantMovies, AFormCreatedByAHandlerOfRestoreAllJoinsWithoutUpsettingThePass) {
    ASSERT_TRUE(startForms({L"main", L"second"}));
    ShowWindow(form(0).getWindow(), SW_MINIMIZE);
    ShowWindow(form(1).getWindow(), SW_MINIMIZE);
    // The main form's movie creates a form from its restore handler, each time it runs.
    ReentrantMovie movie(trace_, form(0).playerWindow(), players().at(0) + L"\tSetVariable\tvyn.__callFunction\tonFormRestore",
                         createFormRequest(L"late", movie_));
    player::setTraceObserver(app_->kit(), &ReentrantMovie::observe, &movie);

    app_->restoreAll();
    player::setTraceObserver(app_->kit(), &vyn::testing::TraceLog::observe, &trace_);
    ASSERT_EQ(movie.replies.size(), 1u) << "the handler ran inside the pass";
    EXPECT_NE(movie.replies[0].find(L"true"), std::wstring::npos) << ::testing::PrintToString(movie.replies[0]);
    ASSERT_EQ(app_->forms().size(), 3u);
    EXPECT_EQ(app_->forms()[2]->name, L"late");
    EXPECT_FALSE(IsIconic(form(0).getWindow()));
    EXPECT_FALSE(IsIconic(form(1).getWindow()));
}

TEST_F(ReentrantMovies, AMoviesCallWhileTheFormsAreDestroyedIsRefused) {
    ASSERT_TRUE(startForms({L"main", L"second"}));
    // While the main form's player goes, the second form's movie asks for a new form, as a focus
    // handler does when the focus moves on.
    ReentrantMovie movie(trace_, form(1).playerWindow(), players().at(0) + L"\tDestroy",
                         createFormRequest(L"late", movie_));
    player::setTraceObserver(app_->kit(), &ReentrantMovie::observe, &movie);
    const size_t created = trace_.of(L"Create").size();

    app_->shutdown();
    ASSERT_EQ(movie.replies.size(), 1u) << "the handler ran, inside the shutdown";
    EXPECT_EQ(movie.replies[0], L"") << "refused: no reply";
    EXPECT_EQ(trace_.of(L"Create").size(), created) << "no player was made while the application ended";
    EXPECT_TRUE(app_->forms().empty());
    EXPECT_TRUE(registry_->forms().empty());
}

// Shutdown stops every timer before the forms go, with ticks arriving all the while.
TEST_F(ApplicationModules, ShutdownStopsTheTimersFirst) {
    ASSERT_TRUE(startForms({L"main", L"second"}));
    for (int id = 1; id <= 3; ++id) app_->timerModule()->start(id % 2, id, 1, true);
    pumpUntil([&] { return app_->timerModule()->timer(3)->count() >= 3; }, 5000);
    Sleep(20);  // ticks now wait for this thread
    app_->shutdown();
    EXPECT_EQ(app_->timerModule()->timerCount(), 0u);
    EXPECT_TRUE(app_->forms().empty());
    // A tick that was waiting for this thread is let go, and gets nowhere.
    EXPECT_TRUE(pumpUntil([] { return modules::TimerModule::ticksWaiting() == 0; }, 2000));
}

}  // namespace
}  // namespace vyn::app
