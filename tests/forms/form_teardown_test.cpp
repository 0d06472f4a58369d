// A form whose window is being destroyed. The main form's destruction waits for the command
// thread and meanwhile handles what other threads send to its window; such messages meet a form
// that is half gone and must not start the form's own behaviour or reach the application.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "app_fixture.h"
#include "forms/form.h"
#include "forms/form_window.h"

namespace vyn::forms {
namespace {

// A host that, when the main window goes, sends that window what another thread's module might
// send it, and records every request of the form that reaches it.
class SendingHost : public NullFormHost {
public:
    void mainWindowDestroyed() override {
        HWND window = form->getWindow();
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(7, 0), 0);
        SendMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        SendMessageW(window, WM_SYSKEYDOWN, VK_F4, 0);
        SendMessageW(window, WM_CLOSE, 0, 0);
        closedMeanwhile = form->mainFormIsClosed();
        destroyedSeen = true;
    }
    void menuItemChosen(Form&, int itemId) override { requests.push_back(L"menu " + std::to_wstring(itemId)); }
    void minimizeRequested(int formId) override { requests.push_back(L"minimize " + std::to_wstring(formId)); }
    void closeMainForm() override { requests.push_back(L"close main form"); }

    Form* form = nullptr;
    bool destroyedSeen = false;
    bool closedMeanwhile = false;
    std::vector<std::wstring> requests;
};

TEST(FormTeardown, MessagesSentWhileTheMainWindowIsDestroyedGetOnlyTheDefaultHandling) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    registerFormWindowClass(instance);
    SendingHost host;
    {
        FormServices services;
        services.host = &host;  // no kit: the form gets its window and no player
        Form form(0, nullptr, instance, services);
        host.form = &form;
        payload::FormDefinition definition = vyn::testing::formDefinition(L"main", 9);
        definition.altF4Closes = true;
        form.bootstrap(instance, definition, L"");
        ASSERT_TRUE(IsWindow(form.getWindow()));

        // The same messages before the destruction do reach the host.
        SendMessageW(form.getWindow(), WM_COMMAND, MAKEWPARAM(3, 0), 0);
        ASSERT_EQ(host.requests, std::vector<std::wstring>{L"menu 3"});
        host.requests.clear();
    }
    EXPECT_TRUE(host.destroyedSeen);
    EXPECT_TRUE(host.requests.empty()) << "first request: " << ::testing::PrintToString(host.requests);
    EXPECT_FALSE(host.closedMeanwhile) << "the half-destroyed form ran its close";
}

}  // namespace
}  // namespace vyn::forms
