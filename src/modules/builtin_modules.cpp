#include "modules/builtin_modules.h"

#include "modules/simple_method.h"
#include "payload/embedded_files.h"

namespace vyn {
namespace {

using Arguments = SimpleMethod::Arguments;

payload::Text text(const std::wstring& wide) { return payload::fromWide(wide); }

constexpr const api::Module& kLibraryList = api::module(L"vyn.Application.Library");
constexpr const api::Module& kScreensaverList = api::module(L"vyn.Application.Screensaver");

}  // namespace

LibraryModule::LibraryModule(const payload::EmbeddedFiles& files)
    : RuntimeModule(kBuiltInAuthor, L"1.0.0", kLibraryList.name), files_(files) {}

bool LibraryModule::registerMethods() {
    const payload::EmbeddedFiles& files = files_;
    return addListedMethods(
        *this, kLibraryList,
        {
            {L"extractToFile",
             acting([&files](FormInterface&, const Arguments& a) { files.extractFile(text(a[0]), text(a[1])); })},
            {L"extractToVar",
             [&files](FormInterface&, const Arguments& a) {
                 return L"\"" + payload::toWide(files.readFileAsText(text(a[0]))) + L"\"";
             }},
            {L"extractAllToDir",
             acting([&files](FormInterface&, const Arguments& a) { files.extractAllTo(text(a[0])); })},
            {L"extractAllToExecPath",
             acting([&files](FormInterface&, const Arguments&) { files.extractAllToCurrentDirectory(); })},
            {L"extractToExecPath", acting([&files](FormInterface&, const Arguments& a) {
                 files.extractToCurrentDirectory(text(a[0]), text(a[1]));
             })},
        });
}

ScreensaverModule::ScreensaverModule() : RuntimeModule(kBuiltInAuthor, L"1.0.0", kScreensaverList.name) {}

bool ScreensaverModule::registerMethods() {
    return addListedMethods(
        *this, kScreensaverList,
        {
            {L"mouseMoveExits",
             acting([](FormInterface& form, const Arguments& a) { form.setExitOnMouseMove(a[0] == L"true"); })},
            {L"keyPressExits",
             acting([](FormInterface& form, const Arguments& a) { form.setExitOnKey(a[0] == L"true"); })},
        });
}

}  // namespace vyn
