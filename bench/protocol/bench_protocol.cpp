// Throughput of the script bridge on the user-interface thread: one command is one player request
// parsed, executed by a module method and encoded, as a form's flash-call handling runs it.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bridge/command_executor.h"
#include "bridge/platform_services.h"
#include "bridge/protocol.h"
#include "sdk/form_interface.h"
#include "modules/module_registry.h"

namespace {

using namespace vyn;
using namespace vyn::bridge;

// A platform whose debug output goes nowhere, as when no debugger listens.
class QuietPlatform : public PlatformServices {
public:
    int showMessage(const std::wstring&, const std::wstring&, uint16_t) override { return 16; }
    void debugOutput(const std::wstring& text) override { benchmark::DoNotOptimize(text.data()); }
    std::wstring moduleFileName() override { return L"C:\\Program Files\\Vyn\\app.exe"; }
    int screenWidth() override { return 1024; }
    int screenHeight() override { return 768; }
    std::wstring specialFolderPath(int) override { return L"C:\\users\\user\\Documents"; }
    std::wstring tempDirectory() override { return L"C:\\windows\\temp\\"; }
};

// The cheapest useful method: answers its first argument as a quoted text.
class EchoMethod : public ModuleMethod {
public:
    const std::wstring& invoke(FormInterface&, const std::vector<std::wstring>& arguments) override {
        return setResult(arguments.empty() ? std::wstring() : L"\"" + arguments[0] + L"\"");
    }
    std::wstring name() const override { return L"echo"; }
};

class BenchModule : public RuntimeModule {
public:
    BenchModule() : RuntimeModule(L"bench", L"1.0.0", L"vyn.Bench") {}
    bool registerMethods() override {
        addMethod(new EchoMethod);
        return true;
    }
    void pulse() override {}
};

// Only the fields matter to the bridge; no operation is called.
class IdleForm : public FormInterface {
public:
#define NOTHING(signature) \
    signature override {}
#define ANSWER(signature, value) \
    signature override { return value; }
    ANSWER(int getId(), 0)
    ANSWER(HWND getWindow(), nullptr)
    ANSWER(HINSTANCE getInstance(), nullptr)
    ANSWER(HWND getPlayerWindow(), nullptr)
    ANSWER(bool isTopmost(), false)
    ANSWER(const wchar_t* getDefinedTitle(), L"")
    NOTHING(void setShapeFromFileAt(const std::wstring&, int, int))
    NOTHING(void callMovieFunction(const std::wstring&, const std::wstring&, const std::wstring&))
    NOTHING(void callMovieFunction2(const std::wstring&, const std::wstring&, const std::wstring&))
    NOTHING(void setSizeLimits(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&))
    NOTHING(void disableFileDrop())
    NOTHING(void enableFileDrop())
    NOTHING(void gotoFrame(const std::wstring&))
    NOTHING(void gotoLabel(const std::wstring&))
    NOTHING(void hide())
    NOTHING(void clearShape())
    NOTHING(void setTitleBarHidden(const std::wstring&))
    NOTHING(void maximize())
    NOTHING(void minimize())
    NOTHING(void restore())
    NOTHING(void focus())
    NOTHING(void setStatusText(const std::wstring&))
    NOTHING(void shake(const std::wstring&))
    NOTHING(void show())
    NOTHING(void reserved25(const std::wstring&))
    NOTHING(void reserved26(const std::wstring&))
    NOTHING(void setShapeFromFile(const std::wstring&))
    ANSWER(std::wstring showModal(), {})
    NOTHING(void showStatusBar())
    NOTHING(void beginWindowDrag())
    NOTHING(void endWindowDrag())
    NOTHING(void hideStatusBar())
    ANSWER(int getAlpha(), 255)
    NOTHING(void setAlpha(const std::wstring&))
    NOTHING(void setBaseURL(const std::wstring&))
    NOTHING(void setBGColor(const std::wstring&))
    ANSWER(int getHeight(), 0)
    NOTHING(void setHeight(const std::wstring&))
    ANSWER(bool reserved39(), false)
    NOTHING(void setTitle(const std::wstring&))
    NOTHING(void setTitle2(const std::wstring&))
    ANSWER(std::wstring getTitle(), {})
    ANSWER(bool isVisible(), true)
    NOTHING(void setVisible(const std::wstring&))
    ANSWER(int getWidth(), 0)
    NOTHING(void setWidth(const std::wstring&))
    ANSWER(std::wstring getWindowState(), L"nor")
    ANSWER(int getX(), 0)
    NOTHING(void setX(const std::wstring&))
    ANSWER(int getY(), 0)
    NOTHING(void setY(const std::wstring&))
    NOTHING(void setMaximizeButton(bool))
    NOTHING(void setMinimizeButton(bool))
    NOTHING(void setSystemMenu(bool))
    NOTHING(void close())
    NOTHING(void setBorderStyle(const std::wstring&))
    NOTHING(void reserved57(const std::wstring&))
    NOTHING(void setMouseMode(const std::wstring&))
    NOTHING(void reserved59(const std::wstring&))
    NOTHING(void reserved60(const std::wstring&))
    NOTHING(void setVariable(const std::wstring&, const std::wstring&))
    ANSWER(bool setScaleMode(int), true)
    ANSWER(bool setAlignMode(int), true)
    ANSWER(std::wstring getVariable(const std::wstring&), {})
    ANSWER(bool loadMovie(int, const std::wstring&), true)
    ANSWER(bool setBase(const std::wstring&), true)
    ANSWER(bool setVariableChecked(const std::wstring&, const std::wstring&), true)
    NOTHING(void enableExitHandler())
    NOTHING(void addMenuSeparator(const std::wstring&))
    NOTHING(void addMenu(const std::wstring&))
    NOTHING(void addMenuItem(const std::wstring&, const std::wstring&))
    NOTHING(void setMenuItemChecked(const std::wstring&, const std::wstring&, bool))
    NOTHING(void setMenuItemEnabled(const std::wstring&, const std::wstring&, bool))
    NOTHING(void setMenuItemVisible(const std::wstring&, const std::wstring&, bool))
    NOTHING(void removeMenu(const std::wstring&))
    NOTHING(void removeMenuItem(const std::wstring&, const std::wstring&))
    NOTHING(void setMainMenuMode(const std::wstring&))
    NOTHING(void hideTrayIcon())
    NOTHING(void addTrayMenuSeparator())
    NOTHING(void addTrayMenuItem(const std::wstring&))
    NOTHING(void setTrayMenuItemChecked(const std::wstring&, bool))
    NOTHING(void setTrayMenuItemEnabled(const std::wstring&, bool))
    NOTHING(void setTrayMenuItemVisible(const std::wstring&, bool))
    NOTHING(void removeTrayMenuItem(const std::wstring&))
    NOTHING(void setTrayIcon(const std::wstring&))
    NOTHING(void showTrayBalloon(const std::wstring&, const std::wstring&, const std::wstring&, int,
                                 const std::wstring&))
    NOTHING(void showTrayIcon())
    NOTHING(void setTrayMenuMode(const std::wstring&))
    NOTHING(void setTrayTooltip(const std::wstring&))
    NOTHING(void disableContextMenu())
    NOTHING(void enableContextMenu())
    NOTHING(void addContextMenuSeparator())
    NOTHING(void addContextMenuItem(const std::wstring&))
    NOTHING(void setContextMenuItemChecked(const std::wstring&, bool))
    NOTHING(void setContextMenuItemEnabled(const std::wstring&, bool))
    NOTHING(void setContextMenuItemVisible(const std::wstring&, bool))
    NOTHING(void removeContextMenuItem(const std::wstring&))
    NOTHING(void setContextMenuMode(const std::wstring&))
    ANSWER(std::wstring getApplicationMenuTextA(), {})
    NOTHING(void setApplicationMenuTextA(const std::wstring&))
    ANSWER(std::wstring getApplicationMenuTextB(), {})
    NOTHING(void setApplicationMenuTextB(const std::wstring&))
    NOTHING(void setExitOnMouseMove(bool))
    NOTHING(void setExitOnKey(bool))
    ANSWER(bool sendInvokeText(const std::wstring&), true)
    ANSWER(bool setCallVariable(const std::wstring&, const std::wstring&), true)
#undef NOTHING
#undef ANSWER
};

struct Fixture {
    Fixture() {
        module.registerMethods();
        registry.registerModule(module.name, &module);
        form.name = L"main";
        registry.addForm(0, &form);
    }
    QuietPlatform platform;
    ModuleRegistry registry;
    BenchModule module;
    IdleForm form;
    CommandExecutor executor{registry, platform};
};

const std::wstring kEchoRequest =
    L"<invoke name=\"vyn.Bench.echo\" returntype=\"xml\"><arguments><string>000000</string>"
    L"<string>&lt;{tarn}&gt;&quot;C:\\data\\report@co@ final.txt&quot;,&quot;true&quot;</string>"
    L"</arguments></invoke>";

void BM_CommandThroughBridge(benchmark::State& state) {
    Fixture fixture;
    for (auto _ : state) benchmark::DoNotOptimize(fixture.executor.handleRequest(kEchoRequest));
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("commands");
}
BENCHMARK(BM_CommandThroughBridge);

// The largest reply of the protocol, once per movie start.
void BM_InitialiseDescriptor(benchmark::State& state) {
    Fixture fixture;
    const std::wstring request =
        L"<invoke name=\"vyn.initialise\" returntype=\"xml\"><arguments><string>000000</string>"
        L"<string></string></arguments></invoke>";
    for (auto _ : state) benchmark::DoNotOptimize(fixture.executor.handleRequest(request));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InitialiseDescriptor);

// The parts of one command on their own, to show where its time goes.
void BM_ParseRequest(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(parseRequest(kEchoRequest));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseRequest);

void BM_SplitArguments(benchmark::State& state) {
    const std::wstring argumentText = parseRequest(kEchoRequest).argumentText;
    for (auto _ : state) benchmark::DoNotOptimize(splitArguments(argumentText));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SplitArguments);

void BM_EncodeResult(benchmark::State& state) {
    const std::wstring result = L"\"C:\\data\\report, final.txt\"";
    for (auto _ : state) benchmark::DoNotOptimize(encodeResult(result, true));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncodeResult);

}  // namespace

BENCHMARK_MAIN();
