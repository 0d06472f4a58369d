// A test extension against the C++ contract, configured by the environment of the process that
// loads it, so that one library plays every part the tests need. VYN_TEST_EXTENSION holds
// "key=value" pairs separated by ";":
//   name=...    the module names, "," between them (default vyn.Extensions.Test); one instance each
//   count=N     what GetNumPlugins answers (default: the number of names)
//   refuse=I    the instance whose registerMethods refuses (default none)
//   null=I      the index for which GetPluginInstance answers null (default none)
// Every module has the methods
//   who         the file name the library was loaded from ("0.vyd", ...), quoted
//   echo        its arguments joined by "|", quoted
//   pulses      how often the module was pulsed so far
//   firstPulse  when the first pulse came, in microseconds since the process was created (-1: none)
//   getCMDParams "replaced", quoted (a method of the built-in vyn.Application, for a module that
//               takes that name)
// and the export vynTestPulses answers the pulses of all modules together.
#include <windows.h>

#include <atomic>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "extension_exports.h"
#include "runtime_module.h"

namespace {

using Arguments = std::vector<std::wstring>;

HMODULE selfModule() {
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&selfModule), &self);
    return self;
}

std::wstring ownFileName() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(selfModule(), path, MAX_PATH);
    std::wstring text(path, length);
    return text.substr(text.find_last_of(L"\\/") + 1);
}

// The clock of the runtime's start-up trace (VYN_STARTUP_TRACE), in microseconds.
long long microsecondsSinceProcessCreation() {
    FILETIME created, exited, kernel, user, now;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    GetSystemTimePreciseAsFileTime(&now);
    auto value = [](const FILETIME& t) { return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return static_cast<long long>((value(now) - value(created)) / 10);
}

struct Configuration {
    std::vector<std::wstring> names{L"vyn.Extensions.Test"};
    int count = -100;  // the number of names unless given
    int refuse = -1;
    int null = -1;
};

Configuration readConfiguration() {
    Configuration c;
    wchar_t buffer[2048] = {};
    const DWORD length = GetEnvironmentVariableW(L"VYN_TEST_EXTENSION", buffer, 2048);
    const std::wstring text(buffer, length < 2048 ? length : 0);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L';', start);
        if (end == std::wstring::npos) end = text.size();
        const std::wstring pair = text.substr(start, end - start);
        const size_t equals = pair.find(L'=');
        if (equals != std::wstring::npos) {
            const std::wstring key = pair.substr(0, equals), value = pair.substr(equals + 1);
            if (key == L"name") {
                c.names.clear();
                for (size_t from = 0;;) {
                    const size_t comma = value.find(L',', from);
                    c.names.push_back(value.substr(from, comma - from));
                    if (comma == std::wstring::npos) break;
                    from = comma + 1;
                }
            } else if (key == L"count") c.count = std::wcstol(value.c_str(), nullptr, 10);
            else if (key == L"refuse") c.refuse = std::wcstol(value.c_str(), nullptr, 10);
            else if (key == L"null") c.null = std::wcstol(value.c_str(), nullptr, 10);
        }
        start = end + 1;
    }
    if (c.count == -100) c.count = static_cast<int>(c.names.size());
    return c;
}

std::atomic<long> allPulses{0};

class TestModule;

class Method : public vyn::ModuleMethod {
public:
    using Body = std::wstring (*)(TestModule&, const Arguments&);
    Method(std::wstring name, TestModule& module, Body body) : name_(std::move(name)), module_(module), body_(body) {}
    const std::wstring& invoke(vyn::FormInterface&, const Arguments& arguments) override {
        return setResult(body_(module_, arguments));
    }
    std::wstring name() const override { return name_; }

private:
    std::wstring name_;
    TestModule& module_;
    Body body_;
};

class TestModule : public vyn::RuntimeModule {
public:
    TestModule(std::wstring name, bool refuses) : RuntimeModule(L"tests", L"1.0.0", std::move(name)), refuses_(refuses) {}

    bool registerMethods() override {
        addMethod(new Method(L"who", *this, [](TestModule&, const Arguments&) { return L"\"" + ownFileName() + L"\""; }));
        addMethod(new Method(L"echo", *this, [](TestModule&, const Arguments& a) {
            std::wstring joined;
            for (size_t i = 0; i < a.size(); ++i) joined += (i ? L"|" : L"") + a[i];
            return L"\"" + joined + L"\"";
        }));
        addMethod(new Method(L"pulses", *this, [](TestModule& m, const Arguments&) { return std::to_wstring(m.pulses.load()); }));
        addMethod(new Method(L"firstPulse", *this, [](TestModule& m, const Arguments&) {
            return std::to_wstring(static_cast<long long>(m.firstPulseMicroseconds.load()));
        }));
        addMethod(new Method(L"getCMDParams", *this, [](TestModule&, const Arguments&) { return std::wstring(L"\"replaced\""); }));
        return !refuses_;
    }

    void pulse() override {
        if (pulses.fetch_add(1) == 0) firstPulseMicroseconds.store(microsecondsSinceProcessCreation());
        allPulses.fetch_add(1);
    }

    std::atomic<long> pulses{0};
    std::atomic<long long> firstPulseMicroseconds{-1};

private:
    bool refuses_;
};

// The configuration is read when the runtime first asks, and kept for the library's life.
struct Instances {
    Configuration configuration = readConfiguration();
    std::vector<std::unique_ptr<TestModule>> modules;
    Instances() {
        for (size_t i = 0; i < configuration.names.size(); ++i)
            modules.push_back(std::make_unique<TestModule>(configuration.names[i], static_cast<int>(i) == configuration.refuse));
    }
};

Instances& instances() {
    static Instances all;
    return all;
}

}  // namespace

VYN_EXTENSION_EXPORT int32_t VYN_EXTENSION_CALL GetNumPlugins() { return instances().configuration.count; }

VYN_EXTENSION_EXPORT vyn::RuntimeModule* VYN_EXTENSION_CALL GetPluginInstance(int32_t index) {
    Instances& all = instances();
    if (index == all.configuration.null || index < 0 || static_cast<size_t>(index) >= all.modules.size()) return nullptr;
    return all.modules[static_cast<size_t>(index)].get();
}

extern "C" __declspec(dllexport) long vynTestPulses() { return allPulses.load(); }
