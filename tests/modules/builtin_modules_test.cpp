// The Library and Screensaver modules, called as a movie's commands would call them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fake_form.h"
#include "modules/builtin_modules.h"
#include "modules/module_registry.h"
#include "payload/embedded_files.h"

using namespace vyn;

namespace {

namespace fs = std::filesystem;

// Stands in for a form and records what a module sets on it. Both switches start as true, so a
// test sees a change only when false arrives; the counter goes up on every call, even one that
// sets the value already there.
class SwitchForm : public vyn::testing::FakeForm {
public:
    using FakeForm::FakeForm;
    void setExitOnMouseMove(bool exits) override {
        mouseMoveExits = exits;
        ++switched;
    }
    void setExitOnKey(bool exits) override {
        keyExits = exits;
        ++switched;
    }
    bool mouseMoveExits = true;
    bool keyExits = true;
    int switched = 0;
};

payload::EmbeddedFiles sampleFiles() {
    payload::EmbeddedFiles files;
    auto put = [&](const char16_t* name, const std::string& content) {
        payload::FileEntry e;
        e.bytes = payload::Blob::fromPlain(payload::BlobKind::File, reinterpret_cast<const uint8_t*>(content.data()),
                                           content.size());
        files.put(name, e);
    };
    put(u"readme.txt", "abc");
    // The length is given because a plain literal would stop at the zero byte: with 7 the string
    // holds "be", the zero and "fore", without it only "be".
    put(u"zero.bin", std::string("be\0fore", 7));
    return files;
}

std::wstring call(RuntimeModule& module, FormInterface& form, const std::wstring& method,
                  std::vector<std::wstring> args) {
    ModuleMethod* m = module.findMethod(method);
    EXPECT_NE(m, nullptr) << "no method " << std::string(method.begin(), method.end());
    return m ? m->invoke(form, args) : L"<none>";
}

}  // namespace

TEST(LibraryModule, ExtractToVarQuotesTheTextOrNothing) {
    const auto files = sampleFiles();
    LibraryModule library(files);
    ASSERT_TRUE(library.registerMethods());
    EXPECT_EQ(library.name, L"vyn.Application.Library");
    EXPECT_EQ(library.version, L"1.0.0");
    vyn::testing::FakeForm form;
    struct Case {
        std::vector<std::wstring> args;
        std::wstring result;
    };
    // Two kinds of nothing are told apart here: an unknown name gives a pair of quotes, a call
    // without arguments an empty string.
    const Case cases[] = {
        {{L"readme.txt"}, L"\"abc\""},
        {{L"Readme.txt"}, L"\"\""},  // names are case-sensitive
        {{L"zero.bin"}, L"\"be\""},  // the text ends at the first zero byte
        {{}, L""},
    };
    for (const auto& c : cases) EXPECT_EQ(call(library, form, L"extractToVar", c.args), c.result);
}

TEST(LibraryModule, ExtractionsWriteWhereTheyAreTold) {
    const auto files = sampleFiles();
    LibraryModule library(files);
    ASSERT_TRUE(library.registerMethods());
    vyn::testing::FakeForm form;
    const fs::path dir = fs::path(::testing::TempDir()) / "vyn-library";
    // Clears what an earlier run may have left, since the checks below rely on files being absent
    // at first.
    fs::remove_all(dir);
    fs::create_directories(dir / "exec");
    const std::wstring target = (dir / "out.txt").wstring();

    // The result is empty whether or not a file was written, so only the look at the disk tells
    // the outcome.
    EXPECT_EQ(call(library, form, L"extractToFile", {L"readme.txt"}), L"");  // one argument: nothing
    EXPECT_FALSE(fs::exists(dir / "out.txt"));
    EXPECT_EQ(call(library, form, L"extractToFile", {L"readme.txt", target}), L"");
    {
        // The enclosing block closes the stream before the folder is removed; Windows refuses to
        // delete a file that is open this way.
        std::ifstream in(dir / "out.txt", std::ios::binary);
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(content, "abc");
    }
    EXPECT_EQ(call(library, form, L"extractToFile", {L"readme.txt", (dir / "missing" / "x.txt").wstring()}), L"");
    EXPECT_FALSE(fs::exists(dir / "missing"));

    call(library, form, L"extractAllToDir", {(dir / "all").wstring()});  // a folder that is not there
    EXPECT_FALSE(fs::exists(dir / "all"));
    fs::create_directories(dir / "all");
    call(library, form, L"extractAllToDir", {(dir / "all").wstring()});
    EXPECT_TRUE(fs::exists(dir / "all" / "readme.txt"));
    EXPECT_TRUE(fs::exists(dir / "all" / "zero.bin"));

    // The current folder belongs to the whole process. It is put back before the clean-up, as
    // Windows does not remove a folder that is in use as the current one.
    const fs::path previous = fs::current_path();
    fs::current_path(dir / "exec");
    call(library, form, L"extractToExecPath", {L"readme.txt", L"renamed.txt"});
    call(library, form, L"extractToExecPath", {L"readme.txt"});
    // Writes readme.txt a second time, over the copy from the call before, so three names are
    // expected and not four.
    call(library, form, L"extractAllToExecPath", {});
    fs::current_path(previous);
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir / "exec")) names.push_back(e.path().filename().string());
    // A directory iterator gives its entries in no fixed order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"readme.txt", "renamed.txt", "zero.bin"}));
    fs::remove_all(dir);
}

TEST(ScreensaverModule, SwitchesBelongToTheCallingForm) {
    ScreensaverModule saver;
    ASSERT_TRUE(saver.registerMethods());
    SwitchForm first(0, L"main"), second(1, L"other");
    struct Case {
        const wchar_t* method;
        const wchar_t* value;
        bool SwitchForm::*field;
        bool expected;
    };
    // The rows share one form, so their order matters: mouseMoveExits goes from true to false,
    // back to true, then to false again for "TRUE". Only the lower-case "true" switches on; "1"
    // switches off.
    const Case cases[] = {
        {L"mouseMoveExits", L"false", &SwitchForm::mouseMoveExits, false},
        {L"mouseMoveExits", L"true", &SwitchForm::mouseMoveExits, true},
        {L"mouseMoveExits", L"TRUE", &SwitchForm::mouseMoveExits, false},
        {L"keyPressExits", L"1", &SwitchForm::keyExits, false},
        {L"keyPressExits", L"true", &SwitchForm::keyExits, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(call(saver, first, c.method, {c.value}), L"");
        // On failure the length tells the method: 14 for mouseMoveExits, 13 for keyPressExits.
        EXPECT_EQ(first.*(c.field), c.expected) << std::wstring(c.method).size() << " with " << c.value[0];
    }
    EXPECT_EQ(second.switched, 0) << "the other form keeps its switches";
    // The count is compared, not the switches, so a call that set the same value again would be
    // noticed too.
    const int before = first.switched;
    call(saver, first, L"mouseMoveExits", {});
    EXPECT_EQ(first.switched, before) << "without an argument nothing changes";
}

TEST(BuiltInModules, ScreensaverOnlyInScreensaverMode) {
    const auto files = sampleFiles();
    // Each mode gets a new registry and new modules, so nothing registered in one pass can satisfy
    // the lookups of the next.
    for (int mode : {0, 1, 2, 7}) {
        LibraryModule library(files);
        ScreensaverModule saver;
        ModuleRegistry registry;
        BuiltInModules modules;
        modules.library = &library;
        modules.screensaver = &saver;
        ASSERT_TRUE(registerBuiltInModules(registry, mode, modules));
        EXPECT_NE(registry.findModule(L"vyn.Application.Library"), nullptr) << "mode " << mode;
        // Comparing the two truths checks both directions: found in mode 1, not found in 0, 2 and
        // 7.
        EXPECT_EQ(registry.findModule(L"vyn.Application.Screensaver") != nullptr, mode == 1) << "mode " << mode;
    }
}
