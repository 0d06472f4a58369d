// The shell utilities: message boxes by kind code, folders, listing, tree deletion, conversions
// and the library holder.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "util/dynamic_library.h"
#include "test_files.h"
#include "util/shell.h"
#include "util/text_conversion.h"
#include "window_driver.h"

namespace vyn::util {
namespace {

using vyn::testing::DialogAnswerer;
using vyn::testing::pressButton;
using vyn::testing::windowText;

struct FlagCase {
    uint16_t kind;
    UINT flags;
};

TEST(ShowMessage, KindCodeSelectsIconAndButtons) {
    // The part from 0x100 up selects the buttons and the low part the icon: 0x402 is 0x400 (Retry
    // and Cancel) with 2 (stop). Low parts without an icon, such as 0x10 and 3, add no flag, and
    // the button codes 0x300 and 0 fall back to a plain OK box.
    const FlagCase cases[] = {
        {0x108, MB_ICONEXCLAMATION | MB_OK},
        {0x2001, MB_ICONQUESTION | MB_OKCANCEL},
        {0x300, MB_OK},
        {0x402, MB_ICONSTOP | MB_RETRYCANCEL},
        {0x1004, MB_ICONINFORMATION | MB_YESNOCANCEL},
        {0x810, MB_YESNO},
        {0x200, MB_OKCANCEL},
        {0x0003, MB_OK},
    };
    for (const FlagCase& c : cases) EXPECT_EQ(messageBoxFlags(c.kind), c.flags) << std::hex << "kind 0x" << c.kind;
}

TEST(ShowMessage, AnswersWithoutAButtonAreNone) {
    // Zero is what MessageBoxW returns when it fails, so a box that could not be shown also ends
    // up as kResultNone.
    EXPECT_EQ(messageResultCode(0, 0x100), kResultNone);
    EXPECT_EQ(messageResultCode(IDCLOSE, 0x100), kResultNone);
    EXPECT_EQ(messageResultCode(IDYES, 0x2000), kResultNone) << "the relabelled box has only two answers";
}

struct ButtonCase {
    uint16_t kind;
    int press;
    int result;
    const wchar_t* firstLabel;   // text of button 1 (OK), null: not checked
    const wchar_t* secondLabel;  // text of button 2 (Cancel)
};

// Shows a real box per case, presses one button from a helper thread and checks the result code
// and what the box showed.
TEST(ShowMessage, ResultPerButtonPressed) {
    // Kind 0x2001 is an OK/Cancel box with other labels: the buttons keep the ids IDOK and
    // IDCANCEL, so those are pressed, while the result must be kResultAbort or kResultIgnore. The
    // last row has to stay behind these two.
    const ButtonCase cases[] = {
        {0x108, IDOK, kResultOk, L"OK", nullptr},
        {0x200, IDOK, kResultOk, L"OK", L"Cancel"},
        {0x200, IDCANCEL, kResultCancel, nullptr, nullptr},
        {0x400, IDRETRY, kResultRetry, nullptr, nullptr},
        {0x400, IDCANCEL, kResultCancel, nullptr, nullptr},
        {0x800, IDYES, kResultYes, nullptr, nullptr},
        {0x800, IDNO, kResultNo, nullptr, nullptr},
        {0x1000, IDCANCEL, kResultCancel, nullptr, nullptr},
        {0x2001, IDOK, kResultAbort, L"&Abort", L"&Ignore"},
        {0x2001, IDCANCEL, kResultIgnore, L"&Abort", L"&Ignore"},
        // After a relabelled box the hook is gone: an ordinary box keeps its labels.
        {0x200, IDCANCEL, kResultCancel, L"OK", L"Cancel"},
    };
    int n = 0;
    for (const ButtonCase& c : cases) {
        // The helper finds the box by its caption, so a number per case keeps it from taking the
        // box of another case.
        const std::wstring caption = L"showMessage case " + std::to_wstring(++n);
        std::wstring first, second, text;
        // The answerer must exist before showMessage is called, because that call blocks this
        // thread until the box is answered. The lambda runs on the helper thread and writes the
        // local strings without a lock; they may be read only after join.
        DialogAnswerer answerer(caption, [&](HWND box) {
            if (HWND b = GetDlgItem(box, IDOK)) first = windowText(b);
            if (HWND b = GetDlgItem(box, IDCANCEL)) second = windowText(b);
            // The control with id 0xFFFF is the box's message text, compared with the text passed
            // in below.
            text = windowText(GetDlgItem(box, 0xFFFF));
            // The click is posted, not sent, so the helper returns at once and can watch for the
            // box to close. It comes last because the texts must be read while the box is open.
            pressButton(box, c.press);
        });
        const int result = showMessage(L"the text of " + caption, caption, c.kind);
        // If no box ever appeared, this waits until the helper's search times out, 20 seconds by
        // default.
        answerer.join();
        ASSERT_TRUE(answerer.found()) << caption;
        // A box left open is closed by the helper with IDCANCEL, and the result would then not
        // come from the button under test.
        EXPECT_FALSE(answerer.leftOpen()) << caption;
        EXPECT_EQ(result, c.result) << caption;
        EXPECT_EQ(text, L"the text of " + caption);
        if (c.firstLabel) {
            EXPECT_EQ(first, c.firstLabel) << caption;
        }
        if (c.secondLabel) {
            EXPECT_EQ(second, c.secondLabel) << caption;
        }
    }
}

TEST(ShowMessage, AnUnknownButtonCodeShowsOkOnly) {
    // The starting values are the opposite of what is expected, so the test fails if the lambda
    // never runs.
    bool cancelVisible = true, yesVisible = true, okVisible = false;
    DialogAnswerer answerer(L"kind 0x300", [&](HWND box) {
        HWND ok = GetDlgItem(box, IDOK);
        HWND cancel = GetDlgItem(box, IDCANCEL);
        HWND yes = GetDlgItem(box, IDYES);
        okVisible = ok && IsWindowVisible(ok);
        // A button counts as not visible both when the box has no such control and when it has a
        // hidden one.
        cancelVisible = cancel && IsWindowVisible(cancel);
        yesVisible = yes && IsWindowVisible(yes);
        pressButton(box, IDOK);
    });
    EXPECT_EQ(showMessage(L"only OK", L"kind 0x300", 0x300), kResultOk);
    answerer.join();
    EXPECT_TRUE(okVisible);
    EXPECT_FALSE(cancelVisible);
    EXPECT_FALSE(yesVisible);
}

// A private directory under the temporary directory, removed with everything in it.
class ScratchDirectory {
public:
    // GetTempPathW ends its result with a backslash, so the name follows directly. The spaces in
    // the name make the tests and the clean-up work with a path that needs care wherever it is
    // quoted.
    ScratchDirectory() {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        path_ = std::wstring(temp) + L"vyn shell test " + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(GetTickCount());
        CreateDirectoryW(path_.c_str(), nullptr);
    }
    ~ScratchDirectory() { deleteTree(path_); }
    const std::wstring& path() const { return path_; }
    void file(const std::wstring& name, const char* content = "x") const {
        vyn::testing::writeFile(path_ + L"\\" + name, content);
    }
    void directory(const std::wstring& name) const { CreateDirectoryW((path_ + L"\\" + name).c_str(), nullptr); }

private:
    std::wstring path_;
};

using vyn::testing::exists;

TEST(ListFiles, NamesOfFilesOnlyAppendedToTheList) {
    ScratchDirectory dir;
    dir.file(L"a.txt");
    dir.file(L"b.txt");
    dir.file(L"c.dat");
    // This directory matches *.txt as well, so only its kind can keep it out of the list.
    dir.directory(L"d.txt");

    std::vector<std::wstring> names = {L"kept"};
    ASSERT_TRUE(listFiles(dir.path() + L"\\*.txt", names));
    // The order in which files are found depends on the file system, so the new names are sorted.
    // The first element is left out of the sort to show that the names were added behind it.
    std::sort(names.begin() + 1, names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"kept", L"a.txt", L"b.txt"}));

    std::vector<std::wstring> onlyDirectories;
    EXPECT_TRUE(listFiles(dir.path() + L"\\d.*", onlyDirectories)) << "a search that starts succeeds";
    EXPECT_TRUE(onlyDirectories.empty());

    std::vector<std::wstring> unchanged = {L"kept"};
    // Here the folder itself is missing, so the search cannot start: that is a failure, unlike a
    // search that finds only directories, and the list stays as it was.
    EXPECT_FALSE(listFiles(dir.path() + L"\\missing\\*.*", unchanged));
    EXPECT_EQ(unchanged, (std::vector<std::wstring>{L"kept"}));
}

TEST(DeleteTree, RemovesNestedDirectoriesAndFiles) {
    ScratchDirectory dir;
    const std::wstring tree = dir.path() + L"\\tree with space";
    CreateDirectoryW(tree.c_str(), nullptr);
    CreateDirectoryW((tree + L"\\inner").c_str(), nullptr);
    vyn::testing::writeFile(tree + L"\\inner\\deep.bin", "data");
    vyn::testing::writeFile(tree + L"\\top.txt", "data");
    // The sibling lies beside the tree, so a deletion that reaches up to the parent folder would
    // be noticed.
    dir.file(L"sibling.txt");

    deleteTree(tree);
    EXPECT_FALSE(exists(tree));
    EXPECT_TRUE(exists(dir.path() + L"\\sibling.txt")) << "only the named tree goes";

    deleteTree(dir.path() + L"\\never there");  // no dialog, no effect
    deleteTree(L"");
    EXPECT_TRUE(exists(dir.path() + L"\\sibling.txt"));
}

TEST(Folders, TemporaryCurrentAndSpecialFolders) {
    const std::wstring temp = tempDirectory();
    ASSERT_FALSE(temp.empty());
    // Callers append a name directly to this path, as the fixture of the private directory tests
    // does. The special folders below come without the backslash, so there the caller has to add
    // it.
    EXPECT_EQ(temp.back(), L'\\');

    wchar_t current[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, current);
    EXPECT_EQ(currentDirectory(), current);

    wchar_t windows[MAX_PATH];
    GetWindowsDirectoryW(windows, MAX_PATH);
    EXPECT_EQ(_wcsicmp(specialFolderPath(CSIDL_WINDOWS).c_str(), windows), 0);
    const std::wstring appData = specialFolderPath(CSIDL_APPDATA);
    ASSERT_FALSE(appData.empty());
    EXPECT_NE(appData.back(), L'\\');
    EXPECT_EQ(specialFolderPath(0x7E), L"") << "an id that names no folder";
}

TEST(TextConversion, RoundTripAndUnrepresentableCharacters) {
    EXPECT_EQ(toMultibyte(L"plain text"), std::optional<std::string>("plain text"));
    EXPECT_EQ(fromMultibyte("plain text"), std::optional<std::wstring>(L"plain text"));
    // Empty text converts to an empty value; only a failed conversion gives nullopt, so callers
    // must test the optional and not the string.
    EXPECT_EQ(toMultibyte(L""), std::optional<std::string>(""));
    // The program runs in the "C" locale, which has no form for this character.
    EXPECT_EQ(toMultibyte(L"\u4E2D"), std::nullopt);
}

TEST(DynamicLibrary, LoadsLooksUpAndFrees) {
    DynamicLibrary library;
    EXPECT_TRUE(library.unloadLibrary()) << "nothing loaded counts as success";
    EXPECT_FALSE(library.loadLibrary(L"no-such-library-here.dll"));
    EXPECT_EQ(library.module(), nullptr);

    ASSERT_TRUE(library.loadLibrary(L"version.dll"));
    EXPECT_NE(library.librarySymbol("GetFileVersionInfoSizeW"), nullptr);
    EXPECT_EQ(library.librarySymbol("NoSuchExport"), nullptr);
    EXPECT_TRUE(library.unloadLibrary());
    EXPECT_EQ(library.module(), nullptr);
    // After unloading, a lookup must answer null and not search through the old module handle.
    EXPECT_EQ(library.librarySymbol("GetFileVersionInfoSizeW"), nullptr);
}

TEST(DynamicLibrary, ABorrowedModuleIsNeverFreed) {
    // GetModuleHandleW adds no reference, so a holder that freed this module would give back a
    // reference it never took.
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    {
        DynamicLibrary borrowed = DynamicLibrary::borrow(kernel);
        EXPECT_TRUE(borrowed.borrowed());
        EXPECT_NE(borrowed.librarySymbol("GetTickCount"), nullptr);
        EXPECT_TRUE(borrowed.unloadLibrary());
    }
    { DynamicLibrary borrowed = DynamicLibrary::borrow(kernel); }  // destroyed while holding it
    EXPECT_EQ(GetModuleHandleW(L"kernel32.dll"), kernel);
    EXPECT_NE(GetProcAddress(kernel, "GetTickCount"), nullptr);
}

// Libraries the runtime needs only now and then are looked up when first needed, always in the
// system folder: a file of the same name beside the program or in the current folder is never
// loaded in its place.
TEST(SystemFunction, FindsFunctionsOfSystemLibrariesAndNothingElse) {
    // decltype uses only the function's type, so this test does not itself import version.dll
    // through the call.
    const auto sizeOf = systemFunction<decltype(&GetFileVersionInfoSizeW)>(L"version.dll", "GetFileVersionInfoSizeW");
    ASSERT_NE(sizeOf, nullptr);
    DWORD handle = 0;
    EXPECT_GT(sizeOf(L"kernel32.dll", &handle), 0u) << "the function found is the real one";

    HMODULE module = nullptr;
    // The address of the function found leads back to the module that contains it, whichever file
    // that came from. The reference count stays unchanged, so there is nothing to free afterwards.
    ASSERT_TRUE(
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(reinterpret_cast<void*>(sizeOf)), &module));
    wchar_t file[MAX_PATH] = {}, folder[MAX_PATH] = {};
    GetModuleFileNameW(module, file, MAX_PATH);
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    // Only as many characters as the system folder's path has are compared, ignoring case: for
    // C:\Windows\system32 the first 19 of the module's path.
    EXPECT_EQ(_wcsnicmp(file, folder, length), 0) << "loaded from " << toMultibyte(file).value_or("?");

    EXPECT_EQ(systemFunction(L"version.dll", "NoSuchExport"), nullptr);
    EXPECT_EQ(systemFunction(L"no-such-library-here.dll", "Anything"), nullptr);
}

}  // namespace
}  // namespace vyn::util
