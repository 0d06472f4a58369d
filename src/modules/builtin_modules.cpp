#include "modules/builtin_modules.h"

#include "modules/simple_method.h"
#include "payload/embedded_files.h"

namespace vyn {
namespace {

using Arguments = SimpleMethod::Arguments;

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
