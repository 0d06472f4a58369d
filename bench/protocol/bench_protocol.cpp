// Throughput of the script bridge on the user-interface thread: one command is one player request
// parsed, executed by a module method and encoded, as a form's flash-call handling runs it.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bridge/command_executor.h"
#include "bridge/platform_services.h"
#include "bridge/protocol.h"
#include "sdk/null_form.h"
#include "modules/module_registry.h"

namespace {

using namespace vyn;
using namespace vyn::bridge;

// A platform whose debug output goes nowhere, as when no debugger listens.
// The null platform, with the debug output kept from being optimised away.
class QuietPlatform : public NullPlatformServices {
public:
    void debugOutput(const std::wstring& text) override { benchmark::DoNotOptimize(text.data()); }
    std::wstring modulePath() override { return L"C:\\Program Files\\Vyn\\app.exe"; }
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
using IdleForm = NullForm;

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
