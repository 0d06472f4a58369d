// The process entry point of the runtime.
#include <windows.h>
#include <commctrl.h>

#include "app/application.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    InitCommonControls();
    vyn::app::Application& application = vyn::app::Application::instance();
    if (!application.start(instance)) {
        // Nothing of a failed start stays behind: no window, no workspace.
        application.shutdown();
        return -1;
    }
    return application.run();
}
