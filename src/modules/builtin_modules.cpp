#include "modules/builtin_modules.h"

#include <functional>

#include "payload/embedded_files.h"

namespace vyn {
namespace {

using Arguments = std::vector<std::wstring>;

// A method given by its name, the number of arguments it needs and what it does; with fewer
// arguments it returns the empty text and does nothing.
class SimpleMethod : public ModuleMethod {
public:
    using Body = std::function<std::wstring(FormInterface&, const Arguments&)>;
    SimpleMethod(const wchar_t* name, size_t needs, Body body) : name_(name), needs_(needs), body_(std::move(body)) {}

    const std::wstring& invoke(FormInterface& form, const Arguments& arguments) override {
        if (arguments.size() < needs_) return setResult(std::wstring());
        return setResult(body_(form, arguments));
    }
    std::wstring name() const override { return name_; }

private:
    std::wstring name_;
    size_t needs_;
    Body body_;
};

payload::Text text(const std::wstring& wide) { return payload::fromWide(wide); }

}  // namespace

LibraryModule::LibraryModule(const payload::EmbeddedFiles& files)
    : RuntimeModule(kBuiltInAuthor, L"1.0.0", L"vyn.Application.Library"), files_(files) {}

bool LibraryModule::registerMethods() {
    const payload::EmbeddedFiles& files = files_;
    addMethod(new SimpleMethod(L"extractToFile", 2, [&files](FormInterface&, const Arguments& a) {
        files.extractFile(text(a[0]), text(a[1]));
        return std::wstring();
    }));
    addMethod(new SimpleMethod(L"extractToVar", 1, [&files](FormInterface&, const Arguments& a) {
        return L"\"" + payload::toWide(files.readFileAsText(text(a[0]))) + L"\"";
    }));
    addMethod(new SimpleMethod(L"extractAllToDir", 1, [&files](FormInterface&, const Arguments& a) {
        files.extractAllTo(text(a[0]));
        return std::wstring();
    }));
    addMethod(new SimpleMethod(L"extractAllToExecPath", 0, [&files](FormInterface&, const Arguments&) {
        files.extractAllToCurrentDirectory();
        return std::wstring();
    }));
    addMethod(new SimpleMethod(L"extractToExecPath", 2, [&files](FormInterface&, const Arguments& a) {
        files.extractToCurrentDirectory(text(a[0]), text(a[1]));
        return std::wstring();
    }));
    return true;
}

ScreensaverModule::ScreensaverModule() : RuntimeModule(kBuiltInAuthor, L"1.0.0", L"vyn.Application.Screensaver") {}

bool ScreensaverModule::registerMethods() {
    addMethod(new SimpleMethod(L"mouseMoveExits", 1, [](FormInterface& form, const Arguments& a) {
        form.setExitOnMouseMove(a[0] == L"true");
        return std::wstring();
    }));
    addMethod(new SimpleMethod(L"keyPressExits", 1, [](FormInterface& form, const Arguments& a) {
        form.setExitOnKey(a[0] == L"true");
        return std::wstring();
    }));
    return true;
}

}  // namespace vyn
