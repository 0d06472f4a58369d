// The sample extension against the C++ contract: the module vyn.Extensions.Sample.
//
// Built with nothing but the SDK's headers, as an extension author builds one. A library of this
// kind must be built with the runtime's own compiler and C++ standard library (mingw-w64 g++ with
// libstdc++); sample_extension.c is the same module through the C-level interface, which any
// compiler can build.
//
// The movie calls it like any module:
//     vyn.Extensions.Sample.greet("World")             -> "Hello, World!"
//     vyn.Extensions.Sample.setCaption("New title")    the calling form's caption
//     vyn.Extensions.Sample.caption()                  -> the calling form's caption
//     vyn.Extensions.Sample.callBack("onSample", "a,b") calls the movie function onSample("a", "b")
//     vyn.Extensions.Sample.pulses()                   -> how often the module was pulsed so far
//     vyn.Extensions.Sample.addMenuItem("File", "Open") a menu and an item on the form's menu bar
#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "extension_exports.h"
#include "runtime_module.h"

namespace {

using Arguments = std::vector<std::wstring>;

// Texts reach the movie in double quotes; the runtime escapes any quote inside.
std::wstring quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

// A method given by its name, the number of arguments it needs and what it does. With fewer
// arguments it does nothing and answers the empty text, as every method of the runtime does.
class Method : public vyn::ModuleMethod {
public:
    using Body = std::function<std::wstring(vyn::FormInterface&, const Arguments&)>;
    Method(std::wstring name, size_t needs, Body body) : name_(std::move(name)), needs_(needs), body_(std::move(body)) {}

    const std::wstring& invoke(vyn::FormInterface& form, const Arguments& arguments) override {
        return setResult(arguments.size() < needs_ ? std::wstring() : body_(form, arguments));
    }
    std::wstring name() const override { return name_; }

private:
    std::wstring name_;
    size_t needs_;
    Body body_;
};

class SampleModule : public vyn::RuntimeModule {
public:
    SampleModule() : RuntimeModule(L"vyn sample", L"1.0.0", L"vyn.Extensions.Sample") {}

    bool registerMethods() override {
        addMethod(new Method(L"greet", 1, [](vyn::FormInterface&, const Arguments& a) {
            return quoted(L"Hello, " + a[0] + L"!");
        }));
        addMethod(new Method(L"setCaption", 1, [](vyn::FormInterface& form, const Arguments& a) {
            form.setTitle(a[0]);
            return std::wstring();
        }));
        addMethod(new Method(L"caption", 0, [](vyn::FormInterface& form, const Arguments&) {
            return quoted(form.getTitle());
        }));
        // The arguments after the function's name travel as one text split at commas.
        addMethod(new Method(L"callBack", 1, [](vyn::FormInterface& form, const Arguments& a) {
            form.callMovieFunction(a[0], a.size() > 1 ? a[1] : std::wstring(), L",");
            return std::wstring(L"true");
        }));
        addMethod(new Method(L"pulses", 0, [this](vyn::FormInterface&, const Arguments&) {
            return std::to_wstring(pulses_.load(std::memory_order_relaxed));
        }));
        addMethod(new Method(L"addMenuItem", 2, [](vyn::FormInterface& form, const Arguments& a) {
            form.addMenu(a[0]);
            form.addMenuItem(a[0], a[1]);
            return std::wstring();
        }));
        return true;
    }

    // On the command thread, beside the methods on the user-interface thread: the count is the
    // only state the two share, and it is atomic. A pulse never touches a form.
    void pulse() override { pulses_.fetch_add(1, std::memory_order_relaxed); }

private:
    std::atomic<long> pulses_{0};
};

SampleModule& sampleModule() {
    static SampleModule module;
    return module;
}

}  // namespace

VYN_EXTENSION_EXPORT int32_t VYN_EXTENSION_CALL GetNumPlugins() { return 1; }

VYN_EXTENSION_EXPORT vyn::RuntimeModule* VYN_EXTENSION_CALL GetPluginInstance(int32_t index) {
    return index == 0 ? &sampleModule() : nullptr;
}
