// The process entry point of the runtime.
#include <windows.h>

#include "app/application.h"
#include "modules/module_registry.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    // The one registry and application of the process; nothing else reaches them as globals.
    vyn::ModuleRegistry registry;
    vyn::app::Application application(registry);
    if (!application.start(instance)) {
        // Nothing of a failed start stays behind: no window, no workspace.
        application.shutdown();
        return -1;
    }
    return application.run();
}
