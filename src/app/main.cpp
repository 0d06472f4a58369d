// The process entry point of the runtime.
#include <windows.h>

#include "app/application.h"
#include "modules/module_registry.h"
#include "util/system_library.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    // Before anything is loaded: a library named without a folder comes from the system folder
    // only, never from the folder the package lies in or the current one.
    vyn::util::restrictLibrarySearch();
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
