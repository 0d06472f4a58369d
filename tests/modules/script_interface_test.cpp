// The list of the built-in modules' methods and of the events: its own rules, and the modules
// without windows built from it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "fake_form.h"
#include "listed_methods.h"
#include "modules/builtin_modules.h"
#include "modules/script_interface.h"
#include "modules/simple_method.h"
#include "payload/embedded_files.h"

namespace vyn {
namespace {

using testing::narrowText;

TEST(ScriptInterfaceList, MethodRowsAreWellFormed) {
    std::set<std::wstring> modules;
    for (const api::Module& module : api::kModules) {
        EXPECT_TRUE(modules.insert(module.name).second) << "module twice: " << narrowText(module.name);
        EXPECT_EQ(std::wstring(module.name), L"vyn." + std::wstring(module.classPath));
        std::set<std::wstring> names;
        for (const api::Method& method : module.methods) {
            const std::string where = narrowText(module.name) + "." + narrowText(method.name);
            EXPECT_TRUE(names.insert(method.name).second) << "method twice: " << where;
            EXPECT_NE(std::wstring(method.text), L"") << where;
            // A method that never answers has nothing to say about its answer, and the opposite.
            EXPECT_EQ(method.result == api::ResultKind::None, method.resultText == nullptr) << where;
            bool optionalSeen = false;
            for (const api::Argument& argument : method.arguments) {
                EXPECT_FALSE(optionalSeen && !argument.optional)
                    << where << ": a needed argument after an optional one could never be left out";
                optionalSeen = optionalSeen || argument.optional;
                EXPECT_TRUE(argument.optional || argument.whenOmitted == nullptr) << where;
            }
        }
    }
}

TEST(ScriptInterfaceList, EventRowsAreWellFormed) {
    std::set<std::wstring> types;
    for (const api::Event& event : api::kEvents) {
        const std::string where = narrowText(event.type);
        EXPECT_TRUE(types.insert(event.type).second) << "event twice: " << where;
        const std::wstring handler = event.handler;
        EXPECT_EQ(handler.rfind(L"on", 0), 0u) << where;
        if (!event.numbered) {
            EXPECT_EQ(handler, L"on" + std::wstring(event.type)) << where;
        }
        std::set<std::wstring> fields;
        for (const api::RecordField& field : event.recordFields) fields.insert(field.name);
        for (const api::HandlerArgument& argument : event.handlerArguments) {
            if (argument.field != nullptr) {
                EXPECT_EQ(fields.count(argument.field), 1u) << where << ": " << narrowText(argument.field);
            }
        }
        // The delimiter must not be able to split a single argument: the empty delimiter keeps the
        // whole text as one, which only works for one argument.
        if (std::wstring(event.delimiter).empty()) {
            EXPECT_EQ(event.handlerArguments.size(), 1u) << where;
        }
    }
}

// A module's table is made from its rows; a body without a row, or a row without a body, makes
// the module refuse registration with an empty table.
TEST(ScriptInterfaceList, AModuleWhoseBodiesDifferFromItsRowsRefuses) {
    class Probe : public RuntimeModule {
    public:
        Probe() : RuntimeModule(L"tests", L"1.0.0", L"vyn.Application.Screensaver") {}
        bool registerMethods() override { return false; }
        void pulse() override {}
    };
    const SimpleMethod::Body nothing = [](FormInterface&, const SimpleMethod::Arguments&) { return std::wstring(); };
    const api::Module& list = api::module(L"vyn.Application.Screensaver");

    Probe missing;
    EXPECT_FALSE(addListedMethods(missing, list, {{L"mouseMoveExits", nothing}}));
    EXPECT_TRUE(missing.methods.empty());

    Probe misspelt;
    EXPECT_FALSE(addListedMethods(misspelt, list, {{L"mouseMoveExits", nothing}, {L"keyPressExit", nothing}}));
    EXPECT_TRUE(misspelt.methods.empty());

    Probe extra;
    EXPECT_FALSE(
        addListedMethods(extra, list, {{L"mouseMoveExits", nothing}, {L"keyPressExits", nothing}, {L"more", nothing}}));
    EXPECT_TRUE(extra.methods.empty());

    Probe whole;
    EXPECT_TRUE(addListedMethods(whole, list, {{L"keyPressExits", nothing}, {L"mouseMoveExits", nothing}}));
    EXPECT_EQ(whole.methods.size(), 2u);
}

TEST(ScriptInterfaceList, TheModulesWithoutWindowsServeTheirRows) {
    testing::FakeForm form;
    payload::EmbeddedFiles files;
    LibraryModule library(files);
    ASSERT_TRUE(library.registerMethods());
    testing::expectModuleFollowsItsList(library, form);
    ScreensaverModule saver;
    ASSERT_TRUE(saver.registerMethods());
    testing::expectModuleFollowsItsList(saver, form);
}

}  // namespace
}  // namespace vyn
