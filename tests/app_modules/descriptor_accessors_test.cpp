// The descriptor against the modules as start-up registers them: a movie reads a property of a
// class by calling the serving module's "get" + name method and writes it through "set" + name,
// so each property a class declares readable or writable must find that method there, in every
// application mode.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>

#include "app_modules/application_module.h"
#include "app_modules/kiosk_module.h"
#include "app_modules/timer_module.h"
#include "bridge/descriptor_classes.h"
#include "fake_application.h"
#include "modules/builtin_modules.h"
#include "modules/module_registry.h"
#include "payload/embedded_files.h"
#include "util/workspace.h"

namespace vyn::testing {
namespace {

// Every built-in module, made and registered as start-up does it for one application mode.
struct RegisteredModules {
    explicit RegisteredModules(int32_t mode) {
        EXPECT_TRUE(workspace.create());
        ok = registerBuiltInModules(registry, mode, {&application, &kiosk, &library, &screensaver, &timer});
    }
    ~RegisteredModules() {
        registry.shutdownModules();
        lockingLibrary.release();
        workspace.clean();
    }

    Log log;
    FakeApplication app{log};
    util::Workspace workspace;
    modules::LockingLibrary lockingLibrary;
    payload::EmbeddedFiles files;
    modules::ApplicationModule application{app};
    modules::KioskModule kiosk{lockingLibrary, workspace, GetModuleHandleW(nullptr)};
    LibraryModule library{files};
    ScreensaverModule screensaver;
    modules::TimerModule timer{app};
    ModuleRegistry registry;  // last, so that it lets go of the modules first
    bool ok = false;
};

std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

TEST(DescriptorAccessors, EachDeclaredAccessorIsAMethodOfTheRegisteredModule) {
    std::set<std::wstring> walked;  // classes found served in some mode
    std::set<std::string> missing;
    for (const int32_t mode : {0, 1, 2}) {  // normal, screensaver, kiosk
        RegisteredModules built(mode);
        ASSERT_TRUE(built.ok) << "mode " << mode;
        for (const bridge::DescriptorClass& entry : bridge::kDescriptorClasses) {
            std::wstring path = entry.name;
            if (!path.empty() && path[0] == L'@') path.erase(0, 1);
            RuntimeModule* module = built.registry.findModule(L"vyn." + path);
            if (module == nullptr) continue;
            walked.insert(path);
            for (const bridge::DescriptorProperty& property : entry.properties) {
                for (const bool write : {false, true}) {
                    if (write ? !bridge::writtenThroughSetter(property) : !bridge::readThroughGetter(property)) continue;
                    const std::wstring accessor = (write ? L"set" : L"get") + std::wstring(property.name);
                    if (module->findMethod(accessor) == nullptr)
                        missing.insert(narrow(module->name + L"." + accessor) + " (mode " + std::to_string(mode) + ")");
                }
            }
        }
    }
    EXPECT_EQ(missing, std::set<std::string>{});
    // The walk reached the class of every built-in module, so an empty result means something.
    for (const api::Module& module : api::kModules)
        EXPECT_EQ(walked.count(module.classPath), 1u) << narrow(module.name) << " was never found registered";
}

}  // namespace
}  // namespace vyn::testing
