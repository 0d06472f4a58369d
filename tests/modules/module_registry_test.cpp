// Modules, their method tables, the registry's tables, its shutdown and the registration order of
// the built-in modules.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "fake_form.h"
#include "modules/module_registry.h"
#include "test_modules.h"

namespace vyn {
namespace {

using testing::FakeForm;
using testing::RecordingMethod;
using testing::TestModule;
using Log = std::vector<std::wstring>;

// addMethod takes ownership whether or not it keeps the object, so a caller must not use the
// pointer of a refused method afterwards. The count shows both ends: 0 to 1 when the second "go"
// is refused, 1 to 2 when the block ends and the module goes.
TEST(RuntimeModule, KeepsTheFirstMethodOfANameAndDestroysTheOther) {
    int destroyed = 0;
    {
        TestModule module(L"vyn.Test");
        auto* first = new RecordingMethod(L"go", L"first", &destroyed);
        module.addMethod(first);
        module.addMethod(new RecordingMethod(L"go", L"second", &destroyed));
        EXPECT_EQ(destroyed, 1);  // the refused object is not leaked
        EXPECT_EQ(module.findMethod(L"go"), first);
        EXPECT_EQ(module.findMethod(L"Go"), nullptr);  // names compare exactly
        EXPECT_EQ(module.methods.size(), 1u);
    }
    EXPECT_EQ(destroyed, 2);  // the module's destructor destroys its methods
}

TEST(RuntimeModule, ClearMethodsEmptiesTheTable) {
    int destroyed = 0;
    // Declared after the counter, so it is destroyed first and its methods never write to a
    // counter that is gone.
    TestModule module(L"vyn.Test");
    module.addMethod(new RecordingMethod(L"a", L"", &destroyed));
    module.addMethod(new RecordingMethod(L"b", L"", &destroyed));
    module.clearMethods();
    EXPECT_EQ(destroyed, 2);
    EXPECT_TRUE(module.methods.empty());
    EXPECT_EQ(module.findMethod(L"a"), nullptr);
}

TEST(RuntimeModule, AnInvocationReplacesTheResultOfThePreviousOne) {
    RecordingMethod method(L"echo", L"*");
    FakeForm form;
    // Bound as a reference on purpose: a copy would still hold "one" at the last check. A caller
    // that needs an answer beyond the next invoke of the same method has to copy it.
    const std::wstring& first = method.invoke(form, {L"one"});
    EXPECT_EQ(first, L"one");
    method.invoke(form, {L"two", L"three"});
    EXPECT_EQ(first, L"two|three");  // the same text object, now holding the newer result
}

TEST(RuntimeModule, FieldsKeepTheirContractOrderAndDefaults) {
    TestModule module(L"vyn.Test");
    EXPECT_EQ(module.author, L"tests");
    EXPECT_EQ(module.version, L"1.0.0");
    EXPECT_EQ(module.flag, 1);
    EXPECT_EQ(module.registry, nullptr);
    // The members have different types, so their addresses are compared as plain byte pointers.
    // Five strict comparisons between neighbours fix the order of all six fields, and moving any
    // of them fails here.
    const char* author = reinterpret_cast<const char*>(&module.author);
    const char* version = reinterpret_cast<const char*>(&module.version);
    const char* name = reinterpret_cast<const char*>(&module.name);
    const char* methods = reinterpret_cast<const char*>(&module.methods);
    const char* registry = reinterpret_cast<const char*>(&module.registry);
    const char* flag = reinterpret_cast<const char*>(&module.flag);
    EXPECT_LT(author, version);
    EXPECT_LT(version, name);
    EXPECT_LT(name, methods);
    EXPECT_LT(methods, registry);
    EXPECT_LT(registry, flag);
}

TEST(ModuleRegistry, FirstRegistrationOfANameWins) {
    ModuleRegistry registry;
    // Both modules carry the same name, so only their addresses tell which one the registry kept.
    TestModule extension(L"vyn.Application"), builtIn(L"vyn.Application");
    registry.registerModule(L"vyn.Application", &extension);
    registry.registerModule(L"vyn.Application", &builtIn);
    registry.registerModule(L"vyn.Null", nullptr);
    EXPECT_EQ(registry.findModule(L"vyn.Application"), &extension);
    EXPECT_EQ(registry.findModule(L"vyn.application"), nullptr);
    EXPECT_EQ(registry.findModule(L"vyn.Null"), nullptr);
    EXPECT_EQ(registry.modules().size(), 1u);
}

TEST(ModuleRegistry, RemoveModuleDropsEveryEntryOfThatModule) {
    ModuleRegistry registry;
    TestModule a(L"vyn.A"), b(L"vyn.B");
    registry.registerModule(L"vyn.A", &a);
    // One module sits under two names. Removal goes by the module's address rather than by its
    // name, so the alias must vanish with it; an entry left behind would point to a module its
    // owner may destroy next.
    registry.registerModule(L"vyn.Alias", &a);
    registry.registerModule(L"vyn.B", &b);
    registry.removeModule(&a);
    EXPECT_EQ(registry.findModule(L"vyn.A"), nullptr);
    EXPECT_EQ(registry.findModule(L"vyn.Alias"), nullptr);
    EXPECT_EQ(registry.findModule(L"vyn.B"), &b);
}

TEST(ModuleRegistry, FormTableFindsByIdAndByName) {
    ModuleRegistry registry;
    FakeForm main(0, L"main"), first(1, L"twin"), second(2, L"twin"), other(1, L"other");
    // The forms go in with ids falling from 2 to 0, so "twin" cannot resolve to the first one
    // added: second is added before first, yet the lookup must give first because 1 is below 2.
    registry.addForm(2, &second);
    registry.addForm(1, &first);
    registry.addForm(0, &main);
    registry.addForm(1, &other);  // the id is present: unchanged
    EXPECT_EQ(registry.findForm(1), &first);
    EXPECT_EQ(registry.findForm(7), nullptr);
    EXPECT_EQ(registry.findFormByName(L"twin"), &first);  // the lower id
    EXPECT_EQ(registry.findFormByName(L"Twin"), nullptr);
    // Its id was taken, so this form never entered the table and its name cannot be found either.
    EXPECT_EQ(registry.findFormByName(L"other"), nullptr);

    // The answer tells whether an entry was there, so the repeat gives false. With id 1 gone,
    // "twin" falls to the form with id 2.
    EXPECT_TRUE(registry.removeForm(1));
    EXPECT_FALSE(registry.removeForm(1));
    EXPECT_EQ(registry.findForm(1), nullptr);
    EXPECT_EQ(registry.findFormByName(L"twin"), &second);
}

// A library holder that logs its release.
class LoggingLibrary : public ExtensionLibraryHolder {
public:
    LoggingLibrary(std::wstring label, std::vector<RuntimeModule*> modules, Log& log)
        : label_(std::move(label)), modules_(std::move(modules)), log_(log) {}
    // Destroying the holder is the release, so this line in the log marks the moment a real
    // library would be let go.
    ~LoggingLibrary() override { log_.push_back(L"release " + label_); }
    const std::vector<RuntimeModule*>& instances() const override { return modules_; }

private:
    std::wstring label_;
    // Plain pointers: the holder does not own the modules, which the tests keep as locals that
    // outlive it.
    std::vector<RuntimeModule*> modules_;
    // A reference, so the log has to be declared before whatever owns this holder.
    Log& log_;
};

// A command thread stand-in that logs its stops; `ends` false: one that is stuck in a pulse.
// `whileWaiting` runs inside the stop, as a message the waiting thread handles would.
class LoggingThread : public CommandThreadControl {
public:
    explicit LoggingThread(Log& log, bool ends = true, std::function<void()> whileWaiting = {})
        : log_(log), ends_(ends), whileWaiting_(std::move(whileWaiting)) {}
    // The log line comes before the callback, so a shutdown nested in the wait finds this stop
    // already begun. The result is true only when the thread has really ended.
    bool stop() override {
        log_.push_back(L"stop thread");
        if (whileWaiting_) whileWaiting_();
        return ends_;
    }

private:
    Log& log_;
    bool ends_;
    std::function<void()> whileWaiting_;
};

TEST(ModuleRegistry, FormTableStaysWholeWhileAnotherThreadReadsIt) {
    // A timer thread looks forms up while the user-interface thread adds and removes them: every
    // lookup sees either the form or nothing, never a table caught in the middle of a change.
    ModuleRegistry registry;
    // Filled before the reader starts and not changed afterwards, so both threads may read it
    // without a lock and only the registry's table is contested.
    std::vector<std::unique_ptr<FakeForm>> forms;
    for (int id = 0; id < 64; ++id) forms.push_back(std::make_unique<FakeForm>(id, L"form" + std::to_wstring(id)));
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::thread reader([&] {
        while (!done.load()) {
            for (int id = 0; id < 64; ++id) {
                // Null is a valid answer, since the form may be removed at that moment; only a
                // wrong pointer counts as an error.
                FormInterface* found = registry.findForm(id);
                if (found && found != forms[id].get()) ++wrong;
            }
            for (const auto& [id, form] : registry.forms())
                if (form != forms[id].get()) ++wrong;
            for (int32_t id : registry.formIds())
                if (id < 0 || id >= 64) ++wrong;
        }
    });
    // Even rounds add the even ids, odd rounds the odd ones, and each round then removes the
    // multiples of three. Id 6 is thus added and removed again in every even round, and id 3 in
    // every odd one, so the table keeps changing; id 2 stays after round 0 and its later adds
    // change nothing.
    for (int round = 0; round < 20000; ++round) {
        for (int id = round % 2; id < 64; id += 2) registry.addForm(id, forms[id].get());
        for (int id = 0; id < 64; id += 3) registry.removeForm(id);
    }
    // Has to come before the join, because the reader loops until it sees the flag.
    done.store(true);
    reader.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(ModuleRegistry, ShutdownStopsTheThreadThenClearsAndReleasesLibrariesInLoadOrder) {
    Log log;
    TestModule zip(L"vyn.Extensions.Zip", {{L"pack", L""}}, &log), ftp(L"vyn.Extensions.Ftp", {}, &log),
        mail(L"vyn.Extensions.Mail", {}, &log), builtIn(L"vyn.Application", {{L"exit", L""}}, &log);
    // Registering writes lines of its own, so the log is emptied below and then holds nothing but
    // what the shutdown does.
    zip.registerMethods();
    builtIn.registerMethods();
    log.clear();

    // Held by pointer so that the test can destroy the registry at the end while the modules and
    // the log still exist.
    auto registry = std::make_unique<ModuleRegistry>();
    registry->addExtensionLibrary(
        std::make_unique<LoggingLibrary>(L"first", std::vector<RuntimeModule*>{&zip, &ftp}, log));
    registry->addExtensionLibrary(std::make_unique<LoggingLibrary>(L"second", std::vector<RuntimeModule*>{&mail}, log));
    registry->addExtensionLibrary(nullptr);
    for (RuntimeModule* module : {static_cast<RuntimeModule*>(&zip), static_cast<RuntimeModule*>(&ftp),
                                  static_cast<RuntimeModule*>(&mail), static_cast<RuntimeModule*>(&builtIn)})
        registry->registerModule(module->name, module);
    FakeForm form;
    registry->addForm(0, &form);
    registry->setCommandThread(std::make_unique<LoggingThread>(log));
    EXPECT_EQ(registry->extensionLibraryCount(), 2u);

    registry->shutdownModules();
    // Each library is finished before the next: its modules are cleared while it is still held,
    // then it is released. The built-in module belongs to no library, so no clear line appears for
    // it.
    EXPECT_EQ(log, (Log{L"stop thread", L"clear vyn.Extensions.Zip", L"clear vyn.Extensions.Ftp", L"release first",
                        L"clear vyn.Extensions.Mail", L"release second"}));
    EXPECT_TRUE(zip.methods.empty());
    EXPECT_FALSE(builtIn.methods.empty());  // built-in modules keep their methods until process exit
    EXPECT_TRUE(registry->modules().empty());
    EXPECT_TRUE(registry->forms().empty());
    EXPECT_EQ(registry->extensionLibraryCount(), 0u);
    EXPECT_FALSE(registry->hasCommandThread());

    // Emptied again so that anything the repeated shutdowns did would show; with the tables and
    // the thread gone they have nothing to do.
    log.clear();
    registry->shutdownModules();
    registry.reset();  // destruction runs the shutdown once more
    EXPECT_TRUE(log.empty());
}

TEST(ModuleRegistry, NoLibraryIsReleasedWhileAThreadMayStillBeInAPulseWhoeverStoppedIt) {
    // The thread may still be inside a library's pulse: releasing the library would pull its code
    // away under it. The table is emptied all the same, so that no command reaches the modules.
    // Every way the application reaches the stop: the shutdown alone, a stop of its own first
    // (the main window's end), a new thread replacing the stuck one, and a shutdown run from a
    // message handled while an outer stop still waits for a thread that then ends.
    struct Case {
        const char* path;
        bool leftRunning;  // false: the outer stop's thread ended in the end
        // Each function calls shutdownModules itself, so the checks after it are the same for all
        // cases.
        std::function<void(ModuleRegistry&, Log&)> stop;
    };
    const Case cases[] = {
        {"shutdown alone", true,
         [](ModuleRegistry& r, Log& log) {
             r.setCommandThread(std::make_unique<LoggingThread>(log, false));
             r.shutdownModules();
         }},
        {"a stop first, its answer ignored", true,
         [](ModuleRegistry& r, Log& log) {
             r.setCommandThread(std::make_unique<LoggingThread>(log, false));
             // This stop already takes the thread out of the registry, so the shutdown that
             // follows finds none to ask. It must still know that the earlier stop failed.
             r.stopCommandThread();
             r.shutdownModules();
         }},
        {"replaced by a thread that stops", true,
         [](ModuleRegistry& r, Log& log) {
             r.setCommandThread(std::make_unique<LoggingThread>(log, false));
             // Setting the second thread stops the first, which does not end. The second one later
             // stops properly, but that must not cancel the memory of the first.
             r.setCommandThread(std::make_unique<LoggingThread>(log, true));
             r.shutdownModules();
         }},
        {"a shutdown while an outer stop waits", false,
         [](ModuleRegistry& r, Log& log) {
             // The callback runs the shutdown from within the thread's own stop, before the
             // outcome is known, so the library has to be kept. The outer stop then returns true,
             // which is why this case expects no thread left running.
             r.setCommandThread(std::make_unique<LoggingThread>(log, true, [&r] { r.shutdownModules(); }));
             r.stopCommandThread();
             r.shutdownModules();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Log log;
        TestModule zip(L"vyn.Extensions.Zip", {{L"pack", L""}}, &log);
        zip.registerMethods();
        log.clear();
        // Declared after the log and the module, so its destructor, which runs the shutdown again,
        // still finds both alive.
        ModuleRegistry registry;
        registry.addExtensionLibrary(
            std::make_unique<LoggingLibrary>(L"first", std::vector<RuntimeModule*>{&zip}, log));
        registry.registerModule(zip.name, &zip);
        registry.setStartupFinished(nullptr);

        c.stop(registry, log);
        // Checked line by line because the number of stops differs: the replacement case logs two,
        // the others one.
        for (const std::wstring& line : log) EXPECT_EQ(line, L"stop thread") << "neither cleared nor released";
        EXPECT_FALSE(zip.methods.empty());
        EXPECT_TRUE(registry.modules().empty());
        // Zero here together with no release line means the holder left the registry without being
        // destroyed.
        EXPECT_EQ(registry.extensionLibraryCount(), 0u);
        EXPECT_FALSE(registry.hasCommandThread());

        // A library let go later stays loaded too while the thread may come back.
        TestModule late(L"vyn.Extensions.Late", {}, &log);
        registry.releaseExtensionLibrary(
            std::make_unique<LoggingLibrary>(L"late", std::vector<RuntimeModule*>{&late}, log));
        EXPECT_EQ(std::count(log.begin(), log.end(), L"release late"), c.leftRunning ? 0 : 1);
    }

    // The answer of a stop says so for as long as the registry lives.
    Log log;
    ModuleRegistry registry;
    registry.setCommandThread(std::make_unique<LoggingThread>(log, false));
    EXPECT_FALSE(registry.stopCommandThread());
    // The thread is no longer held, so this answer comes from what the registry remembers of the
    // first stop.
    EXPECT_FALSE(registry.stopCommandThread()) << "the thread left running may still come back";
    EXPECT_EQ(log, (Log{L"stop thread"})) << "asked once";
}

TEST(ModuleRegistry, APulsePassEndsWhenTheThreadIsAskedToStop) {
    ModuleRegistry registry;
    TestModule a(L"vyn.A"), b(L"vyn.B"), c(L"vyn.C");
    for (TestModule* module : {&a, &b, &c}) registry.registerModule(module->name, module);
    int asked = 0;
    // The question is put before each module: the first call counts 1 and lets a pulse, the second
    // counts 2 and ends the pass before b.
    registry.pulseModules([&asked] { return ++asked < 2; });
    EXPECT_EQ(a.pulses.load(), 1);
    EXPECT_EQ(b.pulses.load(), 0);
    EXPECT_EQ(c.pulses.load(), 0);
}

TEST(ModuleRegistry, ANewCommandThreadReplacesAndStopsTheOldOne) {
    Log log;
    ModuleRegistry registry;
    registry.stopCommandThread();  // nothing runs: harmless
    registry.setCommandThread(std::make_unique<LoggingThread>(log));
    registry.setCommandThread(std::make_unique<LoggingThread>(log));
    // One line only: the old thread was stopped, the new one was not.
    EXPECT_EQ(log, (Log{L"stop thread"}));
    registry.stopCommandThread();
    registry.stopCommandThread();
    EXPECT_EQ(log, (Log{L"stop thread", L"stop thread"}));
}

TEST(ModuleRegistry, StartupFinishedEnablesPulsesAndKeepsTheDisplayService) {
    ModuleRegistry registry;
    // Any address will do, as the test only checks that the same pointer comes back.
    int service = 0;
    EXPECT_FALSE(registry.startupFinished());
    EXPECT_EQ(registry.displayModeService(), nullptr);
    registry.setStartupFinished(&service);
    EXPECT_TRUE(registry.startupFinished());
    EXPECT_EQ(registry.displayModeService(), &service);

    TestModule a(L"vyn.A"), b(L"vyn.B");
    registry.registerModule(L"vyn.A", &a);
    registry.registerModule(L"vyn.B", &b);
    registry.pulseModules();
    registry.pulseModules();
    EXPECT_EQ(a.pulses.load(), 2);
    EXPECT_EQ(b.pulses.load(), 2);
}

TEST(RegisterBuiltInModules, RegistersTheModulesOfTheApplicationMode) {
    struct Case {
        int32_t mode;
        Log registered;
    };
    const Case cases[] = {
        {payload::kApplicationModeNormal, {L"vyn.Application", L"vyn.Application.Library", L"vyn.Application.Timer"}},
        {payload::kApplicationModeScreensaver,
         {L"vyn.Application", L"vyn.Application.Library", L"vyn.Application.Screensaver", L"vyn.Application.Timer"}},
        {payload::kApplicationModeKiosk,
         {L"vyn.Application", L"vyn.Application.Kiosk", L"vyn.Application.Library", L"vyn.Application.Timer"}},
        {7, {L"vyn.Application", L"vyn.Application.Library", L"vyn.Application.Timer"}},
    };
    for (const Case& c : cases) {
        Log log;
        TestModule application(L"vyn.Application", {}, &log), kiosk(L"vyn.Application.Kiosk", {}, &log),
            library(L"vyn.Application.Library", {}, &log), screensaver(L"vyn.Application.Screensaver", {}, &log),
            timer(L"vyn.Application.Timer", {}, &log);
        ModuleRegistry registry;
        // All five modules are offered in every mode, so one that is absent afterwards was left
        // out because of the mode. The position in the list tells which module is which.
        EXPECT_TRUE(registerBuiltInModules(registry, c.mode, {&application, &kiosk, &library, &screensaver, &timer}));
        Log expectedLog;
        for (const auto& name : c.registered) expectedLog.push_back(L"register " + name);
        EXPECT_EQ(log, expectedLog) << "mode " << c.mode;
        Log names;
        for (const auto& entry : registry.modules()) names.push_back(entry.first);
        EXPECT_EQ(names, c.registered) << "mode " << c.mode;  // these happen to be in key order too
        EXPECT_EQ(registry.findModule(L"vyn.Application.Kiosk") != nullptr, c.mode == payload::kApplicationModeKiosk);
    }
}

TEST(RegisterBuiltInModules, StopsAtTheFirstRefusal) {
    Log log;
    TestModule application(L"vyn.Application", {}, &log), kiosk(L"vyn.Application.Kiosk", {}, &log),
        library(L"vyn.Application.Library", {}, &log), timer(L"vyn.Application.Timer", {}, &log);
    // The refusing module is still asked, hence its line in the log, but it does not enter the
    // table. What was registered before it stays, and the ones after it are not asked.
    kiosk.refuse = true;
    ModuleRegistry registry;
    EXPECT_FALSE(registerBuiltInModules(registry, payload::kApplicationModeKiosk,
                                        {&application, &kiosk, &library, nullptr, &timer}));
    EXPECT_EQ(log, (Log{L"register vyn.Application", L"register vyn.Application.Kiosk"}));
    EXPECT_NE(registry.findModule(L"vyn.Application"), nullptr);
    EXPECT_EQ(registry.findModule(L"vyn.Application.Kiosk"), nullptr);
    EXPECT_EQ(registry.findModule(L"vyn.Application.Library"), nullptr);
}

TEST(RegisterBuiltInModules, AnExtensionOfTheSameNameKeepsItsPlace) {
    TestModule extension(L"vyn.Application"), builtIn(L"vyn.Application"), library(L"vyn.Application.Library");
    ModuleRegistry registry;
    registry.registerModule(extension.name, &extension);
    // Modules not yet built into the runtime are left null and skipped.
    EXPECT_TRUE(registerBuiltInModules(registry, payload::kApplicationModeNormal,
                                       {&builtIn, nullptr, &library, nullptr, nullptr}));
    // A name already taken is not a refusal: the call succeeds, the earlier module stays and the
    // library module is still registered.
    EXPECT_EQ(registry.findModule(L"vyn.Application"), &extension);
    EXPECT_EQ(registry.findModule(L"vyn.Application.Library"), &library);
}

}  // namespace
}  // namespace vyn
