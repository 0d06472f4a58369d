// Where the runtime takes code from: its own libraries find what they import beside them or in
// the system folder, never in the current folder; system libraries come from the system folder
// only; a system function is looked up once, whichever thread asks.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "test_files.h"
#include "util/shell.h"
#include "util/system_library.h"
#include "util/text_conversion.h"

namespace vyn::util {
namespace {

std::wstring wide(const char* text) { return std::wstring(text, text + strlen(text)); }

std::wstring moduleFile(HMODULE module) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(module, path, MAX_PATH);
    return path;
}

// A library of ours (search_user.pe) in a folder of its own, and the library it imports
// (search_dependency.pe) in the current folder.
class LibrarySearch : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = tempDirectory() + L"vyn-library-search-" + std::to_wstring(GetCurrentProcessId());
        own_ = root_ + L"\\own";
        current_ = root_ + L"\\current";
        for (const std::wstring& folder : {root_, own_, current_}) CreateDirectoryW(folder.c_str(), nullptr);
        ASSERT_TRUE(CopyFileW(wide(VYN_SEARCH_USER_FILE).c_str(), (own_ + L"\\search_user.pe").c_str(), FALSE));
        ASSERT_TRUE(CopyFileW(wide(VYN_SEARCH_DEPENDENCY_FILE).c_str(), (current_ + L"\\search_dependency.pe").c_str(),
                              FALSE));
        previous_ = currentDirectory();
        ASSERT_TRUE(SetCurrentDirectoryW(current_.c_str()));
    }
    void TearDown() override {
        SetCurrentDirectoryW(previous_.c_str());
        deleteTree(root_);
    }

    std::wstring root_, own_, current_, previous_;
};

TEST_F(LibrarySearch, OurLibraryFindsItsImportsBesideItNeverInTheCurrentFolder) {
    const std::wstring user = own_ + L"\\search_user.pe";
    HMODULE alone = loadLibraryFromItsFolder(user);
    const std::wstring taken = alone ? moduleFile(GetModuleHandleW(L"search_dependency.pe")) : L"";
    if (alone) FreeLibrary(alone);
    EXPECT_EQ(alone, nullptr) << "what it imports was taken from " << toMultibyte(taken).value_or("?");

    ASSERT_TRUE(CopyFileW((current_ + L"\\search_dependency.pe").c_str(), (own_ + L"\\search_dependency.pe").c_str(),
                          FALSE));
    HMODULE beside = loadLibraryFromItsFolder(user);
    ASSERT_NE(beside, nullptr) << "error " << GetLastError();
    using UserFunction = int (*)();
    const auto call = reinterpret_cast<UserFunction>(reinterpret_cast<void*>(GetProcAddress(beside, "vynSearchUser")));
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call(), 8);
    EXPECT_EQ(_wcsicmp(moduleFile(GetModuleHandleW(L"search_dependency.pe")).c_str(),
                       (own_ + L"\\search_dependency.pe").c_str()),
              0);
    FreeLibrary(beside);
}

TEST_F(LibrarySearch, SystemLibrariesComeFromTheSystemFolderOnly) {
    const std::wstring system = systemFolderFile(L"");
    HMODULE version = loadSystemLibrary(L"version.dll");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(_wcsnicmp(moduleFile(version).c_str(), system.c_str(), system.size()), 0)
        << toMultibyte(moduleFile(version)).value_or("?");
    FreeLibrary(version);

    // Lies in the current folder, not in the system's.
    EXPECT_EQ(loadSystemLibrary(L"search_dependency.pe"), nullptr);
    // A name with a folder in it is no system library's name.
    for (const std::wstring& name : {current_ + L"\\search_dependency.pe", std::wstring(L"..\\current\\x.dll"),
                                     std::wstring(L"sub/x.dll"), std::wstring(L"")})
        EXPECT_EQ(loadSystemLibrary(name.c_str()), nullptr) << toMultibyte(name).value_or("?");
}

TEST(SystemFunctionObject, IsLookedUpOnceAndEveryThreadFindsTheSameFunction) {
    static const SystemFunction<decltype(&GetFileVersionInfoSizeW)> sizeOf{L"version.dll", "GetFileVersionInfoSizeW"};
    std::vector<void*> found(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < found.size(); ++i)
        threads.emplace_back([&found, i] { found[i] = reinterpret_cast<void*>(sizeOf.get()); });
    for (std::thread& t : threads) t.join();
    ASSERT_NE(found[0], nullptr);
    for (void* address : found) EXPECT_EQ(address, found[0]);
    DWORD handle = 0;
    EXPECT_GT(sizeOf(L"kernel32.dll", &handle), 0u) << "the function found is the real one";

    static const SystemFunction<decltype(&GetFileVersionInfoSizeW)> missing{L"version.dll", "NoSuchExport"};
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.get(), nullptr);
}

}  // namespace
}  // namespace vyn::util
