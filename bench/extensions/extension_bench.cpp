// Extension libraries, in process:
//
//   extension_bench.exe COMMANDS SECONDS
//
// 1. COMMANDS requests "greet" with one argument through the command executor (parsing the
//    request, decoding, module and method look-up, the reply's encoding) into vyn.Extensions.SampleC, the C-level sample
//    loaded from its library by the runtime's loader, against the same into a module built into
//    this program that does the same work. Printed: commands per second and the ratio of the
//    time per command (goal: at most 1.1).
// 2. The pulses per second that the command thread gives a module once start-up has finished,
//    over SECONDS, against a bare loop on another thread that waits on an event for 40 ms at a
//    time (the thread's period) during the same seconds. Printed: both rates and their ratio (goal: about 25/s, ratio 1).
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "app_modules/extension_system.h"
#include "bridge/command_executor.h"
#include "bridge/platform_services.h"
#include "bridge/win32/command_thread.h"
#include "modules/extension_loader.h"
#include "modules/module_registry.h"
#include "modules/simple_method.h"
#include "sdk/null_form.h"

namespace {

using namespace vyn;

double now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return double(counter.QuadPart) / double(frequency.QuadPart);
}

// The built-in counterpart of the sample's greet.
class BuiltInSample : public RuntimeModule {
public:
    BuiltInSample() : RuntimeModule(L"bench", L"1", L"vyn.Extensions.BuiltIn") {}
    bool registerMethods() override {
        addMethod(new SimpleMethod(L"greet", 1, [](FormInterface&, const SimpleMethod::Arguments& a) {
            return L"\"Hello, " + a[0] + L"!\"";
        }));
        return true;
    }
    void pulse() override { pulses.fetch_add(1, std::memory_order_relaxed); }
    std::atomic<long> pulses{0};
};

// The request a movie's call makes, as the player hands it over.
double commandSeconds(bridge::CommandExecutor& executor, const std::wstring& command, int count) {
    const std::wstring request = L"<invoke name=\"" + command +
                                 L"\" returntype=\"xml\"><arguments><string>0</string>"
                                 L"<string>&lt;{tarn}&gt;&quot;World&quot;</string></arguments></invoke>";
    std::wstring reply;
    const double start = now();
    for (int i = 0; i < count; ++i) reply = executor.handleRequest(request);
    const double elapsed = now() - start;
    if (reply.find(L"Hello, World!") == std::wstring::npos) {
        std::fprintf(stderr, "extension_bench: %ls answered %ls\n", command.c_str(), reply.c_str());
        std::exit(1);
    }
    return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
    const int commands = argc > 1 ? std::atoi(argv[1]) : 200000;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 3;
    if (commands <= 0 || seconds <= 0) {
        std::fprintf(stderr, "usage: extension_bench COMMANDS SECONDS\n");
        return 2;
    }

    ModuleRegistry registry;
    bridge::NullPlatformServices platform;
    NullForm form;
    form.name = L"main";
    registry.addForm(0, &form);
    BuiltInSample builtIn;
    builtIn.registerMethods();
    registry.registerModule(builtIn.name, &builtIn);
    modules::Win32ExtensionSystem system([](const std::wstring& line) { std::fprintf(stderr, "%ls", line.c_str()); });
    std::wstring path;
    for (const char* c = VYN_SAMPLE_EXTENSION_C_PATH; *c; ++c) path += wchar_t(*c == '/' ? '\\' : *c);
    if (path.size() > 1 && path[0] == L'\\') path = L"Z:" + path;  // a path of the build host
    if (!loadExtensionLibrary(registry, system, path)) return 1;

    bridge::CommandExecutor executor(registry, platform);
    // Warm both paths, then alternate so that neither gets the quieter moment of the machine.
    commandSeconds(executor, L"vyn.Extensions.SampleC.greet", 1000);
    commandSeconds(executor, L"vyn.Extensions.BuiltIn.greet", 1000);
    double cTime = 0, builtInTime = 0;
    for (int round = 0; round < 4; ++round) {
        cTime += commandSeconds(executor, L"vyn.Extensions.SampleC.greet", commands / 4);
        builtInTime += commandSeconds(executor, L"vyn.Extensions.BuiltIn.greet", commands / 4);
    }
    const int done = commands / 4 * 4;
    std::printf("command into the C-level sample:  %10.0f commands/s\n", done / cTime);
    std::printf("command into a built-in module:   %10.0f commands/s\n", done / builtInTime);
    std::printf("time per command, C-level / built-in: %.3fx (goal at most 1.1x)\n", cTime / builtInTime);

    // The pulse rate once start-up has finished, and at the same time, on a thread of its own, a
    // bare loop of 40 ms waits: both see the same load of the machine.
    registry.setStartupFinished(nullptr);
    if (!bridge::startCommandThread(registry)) return 1;
    Sleep(200);
    HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    long waits = 0;
    double waitRate = 0;
    const long first = builtIn.pulses.load();
    const double start = now();
    std::thread bare([&] {
        const double from = now();
        while (now() - from < seconds) {
            WaitForSingleObject(never, bridge::CommandThread::kPulseIntervalMs);
            ++waits;
        }
        waitRate = waits / (now() - from);
    });
    Sleep(DWORD(seconds) * 1000);
    const double pulseRate = (builtIn.pulses.load() - first) / (now() - start);
    bare.join();
    registry.stopCommandThread();
    CloseHandle(never);
    std::printf("pulses per second after start-up: %6.2f\n", pulseRate);
    std::printf("bare 40 ms waits per second:      %6.2f\n", waitRate);
    std::printf("pulse rate / bare wait rate:      %.3f\n", pulseRate / waitRate);

    registry.shutdownModules();
    return 0;
}
