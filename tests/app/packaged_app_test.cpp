// Packaged applications made with vynpack, started as processes and watched from outside: exit
// codes, the password prompt, the forms' windows, the workspace and its files.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "e2e_paths.h"
#include "payload/file_io.h"
#include "process_driver.h"
#include "scripted_movie.h"
#include "test_files.h"
#include "util/shell.h"
#include "window_driver.h"

namespace vyn::testing {
namespace {

// The limit for a window or an exit to come. The waiting loops poll and stop as soon as they have
// their answer, so only a failing test spends the full 30 seconds.
constexpr DWORD kWaitMs = 30000;
// Exit codes are unsigned in Windows, so the -1 of a failed start is seen from outside as
// 0xFFFFFFFF.
constexpr DWORD kExitFailed = static_cast<DWORD>(-1);

// Cuts each wide character to a char, which is right for ASCII only; it serves for messages and
// for paths put into JSON.
std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// A minimal SWF of a version.
std::string movie(uint8_t version) {
    // The length 11 has to be given because the literal holds zero bytes: without it the string
    // would end after its first byte. The version becomes the byte at index 3, which the forms
    // test looks at again in the workspace.
    return std::string("FWS") + char(version) + std::string("\x0f\0\0\0\0\0\x0c\x01\0\0\0", 11);
}

// Starts real processes against a directory tree of its own. The suite shares root_, which holds
// the movies and project files, while a test gets dir_ for its package and trace and temp_ as the
// temporary directory of the processes it launches. Since only those processes use temp_,
// workspaces() can count exactly what they left there.
class PackagedApp : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id in the name keeps two runs of the test program at the same time out of
        // each other's files. The name is appended without a separator, so the temporary directory
        // has to end in a backslash.
        root_ = util::tempDirectory() + L"vyn-packaged-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(root_.c_str(), nullptr);
        writeFile(root_ + L"\\v6.swf", movie(6));
        writeFile(root_ + L"\\v9.swf", movie(9));
    }
    static void TearDownTestSuite() { util::deleteTree(root_); }

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test's name becomes the directory name, widened character by character, which works
        // because C++ test names are plain ASCII here.
        dir_ = root_ + L"\\" + std::wstring(info->name(), info->name() + strlen(info->name()));
        CreateDirectoryW(dir_.c_str(), nullptr);
        temp_ = dir_ + L"\\temp";
        CreateDirectoryW(temp_.c_str(), nullptr);
    }

    // Writes a project file next to the test movies and packs it; the package's path.
    std::wstring pack(const std::string& name, const std::string& json, bool companion = false,
                      const std::wstring& output = L"") {
        // The project lies in root_ so that a movie can be named as plain "v6.swf" or "v9.swf".
        // Two calls with the same name in one suite would overwrite each other's project file.
        const std::wstring project = root_ + L"\\" + std::wstring(name.begin(), name.end()) + L".json";
        // EXPECT is used in this method because the ASSERT macros return without a value and
        // cannot stand in a function that returns one. A failed pack therefore still hands back
        // its target path, and the caller's launch is the next thing to fail.
        EXPECT_TRUE(writeFile(project, json));
        const std::wstring target =
            output.empty() ? dir_ + L"\\" + std::wstring(name.begin(), name.end()) + L".exe" : output;
        std::wstring command = L"\"" + hostPath(VYN_PACK_PATH) + L"\" build \"" + project + L"\" ";
        // A companion is built without a runtime image, as it is only the payload file that a bare
        // runtime picks up. The finished command reads: "vynpack" build "project.json" --runtime
        // "runtime" -o "target", with the paths quoted because they may contain spaces.
        command += companion ? L"--companion" : L"--runtime \"" + hostPath(VYN_RUNTIME_PATH) + L"\"";
        command += L" -o \"" + target + L"\"";
        Process packer;
        EXPECT_TRUE(packer.start(command, root_));
        EXPECT_EQ(packer.waitForExit(60000), std::optional<DWORD>(0)) << narrow(command);
        return target;
    }

    // Starts a package with the test's private temporary directory and player trace.
    bool launch(Process& process, const std::wstring& exe, const std::wstring& directory = L"") {
        // Both TMP and TEMP are set because Windows looks at TMP first and falls back to TEMP. The
        // current directory defaults to dir_, which matters for the tests about the companion
        // file.
        return process.start(L"\"" + exe + L"\"", directory.empty() ? dir_ : directory,
                             {{L"TMP", temp_}, {L"TEMP", temp_}, {L"VYN_PLAYER_TRACE", dir_ + L"\\trace.txt"}});
    }

    std::vector<std::wstring> workspaces() const {
        std::vector<std::wstring> found;
        WIN32_FIND_DATAW entry;
        // The pattern matches the workspace directories directly under temp_. When nothing
        // matches, FindFirstFileW gives INVALID_HANDLE_VALUE and the result is the empty list,
        // which is what the tests expect after an orderly end.
        HANDLE find = FindFirstFileW((temp_ + L"\\wrd*.~lk").c_str(), &entry);
        if (find == INVALID_HANDLE_VALUE) return found;
        // The first entry came with FindFirstFileW itself, so it is stored before the next one is
        // asked for.
        do found.push_back(temp_ + L"\\" + entry.cFileName);
        while (FindNextFileW(find, &entry));
        FindClose(find);
        return found;
    }

    // Waits for the process to end while watching for any visible window of it.
    std::optional<DWORD> exitWithoutWindow(Process& process, bool& sawWindow) {
        sawWindow = false;
        const DWORD start = GetTickCount();
        // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
        // it gives 32 ms. The windows are sampled about every 10 ms, so a window that lives for
        // less than that can go unseen.
        while (process.running() && GetTickCount() - start < kWaitMs) {
            if (!topLevelWindows(process.id(), nullptr, true).empty()) sawWindow = true;
            Sleep(10);
        }
        // The waiting has been done by the loop, so this call only fetches the exit code.
        return process.waitForExit(0);
    }

    // Closes the application through its main form and returns its exit code.
    std::optional<DWORD> closeMainForm(Process& process, HWND main) {
        // Posting returns at once, whereas sending would hold the test until the other process had
        // handled the message. The time limit then lies in waitForExit alone.
        PostMessageW(main, WM_CLOSE, 0, 0);
        return process.waitForExit(kWaitMs);
    }

    static std::wstring root_;
    std::wstring dir_;
    std::wstring temp_;
};

std::wstring PackagedApp::root_;

TEST_F(PackagedApp, TheRuntimeImageCarriesNoMarker) {
    std::vector<uint8_t> image;
    ASSERT_TRUE(payload::readWholeFile(payload::fromWide(hostPath(VYN_RUNTIME_PATH)), image));
    const uint8_t marker[] = {0x14, 0x09, 0x13, 0x49, 0x49, 0x13, 0x09, 0x14};
    // std::search gives image.end() when the eight bytes occur nowhere. An empty or cut-off image
    // would pass that too, which is why the size is checked as well.
    EXPECT_EQ(std::search(image.begin(), image.end(), marker, marker + 8), image.end());
    // The player control that travels inside the image must not carry it either.
    EXPECT_GT(image.size(), 100000u);
}

TEST_F(PackagedApp, WithoutPayloadOrCompanionStartUpFailsSilently) {
    Process app;
    // The bare runtime runs with dir_ as its current directory, where this test has put nothing
    // but the temp folder, so there is no companion file to find.
    ASSERT_TRUE(launch(app, hostPath(VYN_RUNTIME_PATH)));
    // Starts as true, so the check below can only pass if exitWithoutWindow has really written its
    // result.
    bool sawWindow = true;
    EXPECT_EQ(exitWithoutWindow(app, sawWindow), std::optional<DWORD>(kExitFailed));
    EXPECT_FALSE(sawWindow);
    EXPECT_TRUE(workspaces().empty());
}

TEST_F(PackagedApp, APackageWithoutFormsEndsAtOnceWithMinusOne) {
    // Nothing could ever close such an application: it would stay as a process without a window.
    const std::wstring exe = pack("formless", R"({"applicationTitle": "Formless", "forms": []})");
    Process app;
    ASSERT_TRUE(launch(app, exe));
    bool sawWindow = true;
    EXPECT_EQ(exitWithoutWindow(app, sawWindow), std::optional<DWORD>(kExitFailed));
    EXPECT_FALSE(sawWindow);
    EXPECT_TRUE(workspaces().empty());
}

TEST_F(PackagedApp, TheCompanionFileInTheCurrentDirectoryIsFound) {
    // The returned path is not needed: the runtime is started by itself and has to find the
    // companion by its fixed name in dir_, the current directory that launch() sets.
    pack("companion", R"({"applicationTitle": "Companion", "showInTaskbar": true,
        "forms": [{"name": "main", "title": "From the companion", "width": 200, "height": 120,
                   "visibleAtStart": true, "movie": "v9.swf"}]})",
         true, dir_ + L"\\~~~~,~t3.exe");
    Process app;
    ASSERT_TRUE(launch(app, hostPath(VYN_RUNTIME_PATH)));
    HWND main = waitForWindow(app.id(), L"VYNTARN3WINDOW", L"From the companion", kWaitMs, app.handle());
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(GetWindow(main, GW_OWNER), nullptr) << "shown in the taskbar: no hidden owner";
    EXPECT_EQ(workspaces().size(), 1u);
    EXPECT_EQ(closeMainForm(app, main), std::optional<DWORD>(0));
    EXPECT_TRUE(workspaces().empty());
}

// One run of the prompt: what is typed, which button ends it, and whether the main form or the
// complaint must follow. Cancelling gives neither, even with the right text.
struct PasswordCase {
    const char* what;
    // The text is spliced into the project's JSON in front of "forms", so an entry that is not
    // empty has to bring its own trailing comma.
    const char* passwordKey;  // the project's password entry (may be empty)
    const wchar_t* typed;
    int button;
    bool starts;
    bool complaint;
};

TEST_F(PackagedApp, PasswordPromptOneAttempt) {
    // Has to outlive the table below, whose entries keep pointers into this string.
    const std::string withPassword = R"("password": "Open Sesame", )";
    const PasswordCase cases[] = {
        {"right", withPassword.c_str(), L"Open Sesame", IDOK, true, false},
        {"wrong", withPassword.c_str(), L"open sesame", IDOK, false, true},
        {"cancelled", withPassword.c_str(), L"Open Sesame", IDCANCEL, false, false},
        {"empty", "", L"", IDOK, true, false},
    };
    for (const PasswordCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring exe =
            pack(std::string("locked-") + c.what,
                 std::string(R"({"applicationTitle": "Locked app", "passwordRequired": true, )") + c.passwordKey +
                     R"("forms": [{"name": "main", "title": "Unlocked", "width": 200,
                                              "height": 100, "visibleAtStart": true, "movie": "v9.swf"}]})");
        Process app;
        ASSERT_TRUE(launch(app, exe));
        // The prompt is a standard dialog, class #32770, captioned with the application title.
        // While it waits for an answer the process is held at this point, so the checks for forms
        // and workspaces below do not race with the start-up.
        HWND prompt = waitForWindow(app.id(), L"#32770", L"Locked app", kWaitMs, app.handle());
        ASSERT_NE(prompt, nullptr);
        EXPECT_EQ(GetWindow(prompt, GW_OWNER), nullptr) << "owned by the desktop";
        EXPECT_TRUE(topLevelWindows(app.id(), L"VYNTARN3WINDOW", true).empty()) << "no form before the password";
        EXPECT_TRUE(workspaces().empty()) << "no workspace before the password";
        // SendMessageW returns only after the field has taken the text, and the system carries
        // WM_SETTEXT's string over to the other process. The text is thus in place before the
        // button is pressed.
        SendMessageW(GetDlgItem(prompt, 1000), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.typed));
        pressButton(prompt, c.button);

        if (c.complaint) {
            HWND box = nullptr;
            // The complaint has the same class and caption as the prompt, so a search may still
            // return the prompt while it is closing. The loop asks again in short steps until it
            // gets a different, living window, and gives up early if the process has ended.
            for (DWORD start = GetTickCount(); !box && GetTickCount() - start < kWaitMs && app.running(); Sleep(20)) {
                HWND candidate = waitForWindow(app.id(), L"#32770", L"Locked app", 100, app.handle());
                if (candidate && candidate != prompt && IsWindow(candidate)) box = candidate;
            }
            ASSERT_NE(box, nullptr);
            // 0xFFFF is the control id under which a message box keeps its text.
            EXPECT_EQ(windowText(GetDlgItem(box, 0xFFFF)), L"Password is incorrect!");
            HWND cancel = GetDlgItem(box, IDCANCEL);
            EXPECT_FALSE(cancel && IsWindowVisible(cancel)) << "only an OK button";
            pressButton(box, IDOK);
        }
        if (c.starts) {
            HWND main = waitForWindow(app.id(), L"VYNTARN3WINDOW", L"Unlocked", kWaitMs, app.handle());
            ASSERT_NE(main, nullptr);
            EXPECT_EQ(closeMainForm(app, main), std::optional<DWORD>(0));
        } else {
            bool sawForm = false;
            const DWORD start = GetTickCount();
            // Looks for the form class only, unlike exitWithoutWindow: the prompt or the message
            // box may still be visible for a moment and would be counted there.
            while (app.running() && GetTickCount() - start < kWaitMs) {
                if (!topLevelWindows(app.id(), L"VYNTARN3WINDOW", true).empty()) sawForm = true;
                Sleep(10);
            }
            EXPECT_EQ(app.waitForExit(0), std::optional<DWORD>(kExitFailed));
            EXPECT_FALSE(sawForm);
        }
        EXPECT_TRUE(workspaces().empty());
    }
}

// Position in the z-order of top-level windows, 0 at the top.
int zIndex(HWND window) {
    int index = 0;
    // Walks down from the topmost window, so a smaller index means nearer to the top, and
    // EXPECT_LT on two indices reads as "is above". A window that is not in the list gives -1.
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT), ++index)
        if (w == window) return index;
    return -1;
}

// The factor is the float 0.01f widened to double, slightly less than 0.01, and the cast cuts off
// the fraction. For a screen width of 1920 and 50 percent the product is about 959.99998, so the
// result is 959 and not 960. Computing it as screen * value / 100 would be one pixel off from what
// the test expects of the form.
int percent(int screen, int value) { return static_cast<int>(screen * static_cast<double>(0.01f) * value); }

TEST_F(PackagedApp, FormsAsTheirDefinitionsAskSeenFromOutside) {
    const std::wstring exe = pack("three-forms", R"({"applicationTitle": "Three forms", "forms": [
        {"name": "main", "title": "Main form", "x": 100, "y": 50, "width": 300, "height": 200,
         "minimizeBox": true, "maximizeBox": true, "systemMenu": true, "popupStyle": false,
         "visibleAtStart": true, "movie": "v6.swf", "backgroundColour": 1122867},
        {"name": "tools", "title": "Tool form", "centered": true, "sizeUnit": 1, "width": 50, "height": 40,
         "borderStyle": 2, "alwaysOnTop": true, "popupStyle": false, "visibleAtStart": true, "movie": "v9.swf"},
        {"name": "bare", "title": "Bare form", "x": 500, "y": 400, "width": 120, "height": 90,
         "borderStyle": 5, "visibleAtStart": true, "movie": "v9.swf"}]})");
    Process app;
    ASSERT_TRUE(launch(app, exe));
    // All three forms are waited for before anything is measured, because the styles, owners and
    // z-order below are compared between them.
    HWND main = waitForWindow(app.id(), L"VYNTARN3WINDOW", L"Main form", kWaitMs, app.handle());
    HWND tools = waitForWindow(app.id(), L"VYNTARN3WINDOW", L"Tool form", kWaitMs, app.handle());
    HWND bare = waitForWindow(app.id(), L"VYNTARN3WINDOW", L"Bare form", kWaitMs, app.handle());
    ASSERT_TRUE(main && tools && bare);

    const DWORD clipSiblings = WS_CLIPSIBLINGS;  // the system adds it to top-level windows
    // Visible and clip-children make 0x12000000; caption 0xC00000, system menu 0x80000, minimize
    // box 0x20000 and maximize box 0x10000 make 0xCB0000. The popup bit is missing because the
    // form sets popupStyle to false.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(main, GWL_STYLE)) & ~clipSiblings, 0x12CB0000u);
    // The bare form leaves popupStyle out and gets the popup bit, 0x80000000, besides visible,
    // clip-children and the system menu bit; there is no caption or border bit.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(bare, GWL_STYLE)) & ~clipSiblings, 0x92080000u);
    EXPECT_TRUE(GetWindowLongPtrW(tools, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    EXPECT_TRUE(GetWindowLongPtrW(tools, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_FALSE(GetWindowLongPtrW(main, GWL_EXSTYLE) & WS_EX_TOPMOST);

    // Client areas have the asked size; the outer corner sits at the asked position.
    RECT r;
    GetWindowRect(main, &r);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 50);
    // A client rectangle starts at 0,0, so its right and bottom are the width and height.
    GetClientRect(main, &r);
    EXPECT_EQ(r.right, 300);
    EXPECT_EQ(r.bottom, 200);
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // With sizeUnit 1 the form's 50 and 40 are percentages of the screen, not pixels.
    const int toolWidth = percent(sw, 50), toolHeight = percent(sh, 40);
    GetClientRect(tools, &r);
    EXPECT_EQ(r.right, toolWidth);
    EXPECT_EQ(r.bottom, toolHeight);
    GetWindowRect(tools, &r);
    // Centring uses the client size, while the rectangle is the outer one, so the frame is left
    // out of the sum. On a 1920 by 1080 screen the client area is 959 by 431 and the corner lies
    // at 960 - 479 = 481 and 540 - 215 = 325.
    EXPECT_EQ(r.left, sw / 2 - toolWidth / 2);
    EXPECT_EQ(r.top, sh / 2 - toolHeight / 2);
    GetWindowRect(bare, &r);
    EXPECT_EQ(r.left, 500);
    EXPECT_EQ(r.right - r.left, 120) << "no frame to add";

    // Owners: a hidden tool window owns the main form, the main form owns the others.
    HWND hidden = GetWindow(main, GW_OWNER);
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(className(hidden), L"VYNTARN3WINDOW");
    EXPECT_FALSE(IsWindowVisible(hidden));
    EXPECT_TRUE(GetWindowLongPtrW(hidden, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    EXPECT_EQ(GetWindow(tools, GW_OWNER), main);
    EXPECT_EQ(GetWindow(bare, GW_OWNER), main);
    EXPECT_LT(zIndex(tools), zIndex(main)) << "the topmost form is above the main form";
    EXPECT_LT(zIndex(bare), zIndex(main)) << "owned windows are above their owner";

    // The version-6 main movie went through the workspace; the version-9 forms left no file.
    const std::vector<std::wstring> found = workspaces();
    ASSERT_EQ(found.size(), 1u);
    std::vector<uint8_t> dat, swf;
    ASSERT_TRUE(payload::readWholeFile(payload::fromWide(found[0] + L"\\~swd1.dat"), dat));
    ASSERT_GT(dat.size(), 4u);
    // Byte 3 is where movie() puts the version. The packed movie says 6 there, and the copy in the
    // workspace has to say 8.
    EXPECT_EQ(dat[3], 8);
    ASSERT_TRUE(payload::readWholeFile(payload::fromWide(found[0] + L"\\~swd1.swf"), swf));
    // Built from iterators, so the string holds the whole file and find() searches past zero
    // bytes.
    const std::string bridge(swf.begin(), swf.end());
    EXPECT_NE(bridge.find("000000"), std::string::npos);
    EXPECT_EQ(bridge.find("!}id}!"), std::string::npos);
    for (const wchar_t* other : {L"\\~swd2.dat", L"\\~swd2.swf", L"\\~swd3.dat", L"\\~swd3.swf"})
        EXPECT_FALSE(exists(found[0] + other)) << narrow(other);

    EXPECT_EQ(closeMainForm(app, main), std::optional<DWORD>(0));
    EXPECT_FALSE(exists(found[0])) << "the workspace goes with the application";

    // What the stand-in player was asked to do for the older movie.
    std::vector<uint8_t> trace;
    // Read after the process has ended, so nothing more can be added to the trace by it.
    ASSERT_TRUE(payload::readWholeFile(payload::fromWide(dir_ + L"\\trace.txt"), trace));
    const std::string text(trace.begin(), trace.end());
    EXPECT_NE(text.find("~swd1.swf"), std::string::npos);
    // The project's 1122867 is 0x112233; with its outer bytes exchanged it has to reach the player
    // as 0x332211.
    EXPECT_NE(text.find("\tBackgroundColor\t0x332211"), std::string::npos) << "red and blue exchanged";
}

TEST_F(PackagedApp, TwoCopiesRunSideBySide) {
    const std::wstring exe = pack("twice", R"({"applicationTitle": "Twice", "forms": [
        {"name": "main", "title": "Twice", "width": 160, "height": 100, "visibleAtStart": true,
         "movie": "v6.swf"}]})");
    Process first, second;
    // The second copy is launched without waiting for the first one's window, so their start-ups
    // may overlap. Both use the same temp_ and therefore have to arrive at different workspace
    // names.
    ASSERT_TRUE(launch(first, exe));
    ASSERT_TRUE(launch(second, exe));
    HWND a = waitForWindow(first.id(), L"VYNTARN3WINDOW", L"Twice", kWaitMs, first.handle());
    HWND b = waitForWindow(second.id(), L"VYNTARN3WINDOW", L"Twice", kWaitMs, second.handle());
    ASSERT_TRUE(a && b);
    const std::vector<std::wstring> both = workspaces();
    EXPECT_EQ(both.size(), 2u) << "one workspace each";

    EXPECT_EQ(closeMainForm(first, a), std::optional<DWORD>(0));
    EXPECT_TRUE(second.running()) << "ending one copy leaves the other running";
    EXPECT_TRUE(IsWindowVisible(b));
    EXPECT_EQ(workspaces().size(), 1u);
    EXPECT_EQ(closeMainForm(second, b), std::optional<DWORD>(0));
    EXPECT_TRUE(workspaces().empty());
}

}  // namespace
}  // namespace vyn::testing

namespace vyn::testing {
namespace {

// Being a suite of its own, it makes googletest run the inherited suite set-up and tear-down
// again, which fills root_ anew and deletes it afterwards.
class ScriptedApp : public PackagedApp {};

// A movie calls the Library module through the real notification path and checks the reply; a
// second call names a module that this application mode does not register.
TEST_F(ScriptedApp, MovieCallsTheLibraryModule) {
    writeFile(dir_ + L"\\note.txt", "abc");
    // The first call must bring back the contents of note.txt. The second differs only in the
    // capital N and must be answered with an empty string, so embedded names are matched by case.
    // The log line comes last in the script, and finding it in the trace shows that the script got
    // through to its end.
    writeFile(dir_ + L"\\library.swf",
              scriptedMovie("call vyn.Application.Library.extractToVar 0 \"<{tarn}>\\\"note.txt\\\"\"\n"
                            "expect-reply \"*abc*\"\n"
                            "call vyn.Application.Library.extractToVar 0 \"<{tarn}>\\\"Note.txt\\\"\"\n"
                            "expect-reply \"*\\\"\\\"*\"\n"
                            "log library answered\n"));
    const std::string notePath = narrow(dir_ + L"\\note.txt");
    const std::string moviePath = narrow(dir_ + L"\\library.swf");
    // Doubles the backslashes for JSON: C:\a becomes C:\\a. The movie and the note lie in dir_ and
    // not beside the project, so they are named by full path.
    auto escape = [](std::string p) {
        std::string out;
        for (char c : p) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
        return out;
    };
    const std::wstring exe = pack("library", R"({"applicationTitle": "Library", "showInTaskbar": true,
        "embeddedFiles": {"note.txt": ")" + escape(notePath) +
                                                 R"("},
        "forms": [{"name": "main", "title": "Library movie", "width": 200, "height": 120,
                   "visibleAtStart": true, "movie": ")" +
                                                 escape(moviePath) + R"("}]})");
    Process app;
    ASSERT_TRUE(launch(app, exe));
    HWND main = waitForWindow(app.id(), L"VYNTARN3WINDOW", L"Library movie", kWaitMs, app.handle());
    ASSERT_NE(main, nullptr);
    std::string trace;
    // The script runs on after the form has appeared, so the trace is read again until it tells of
    // an end or a failure. If neither comes in time, the checks below print what was there.
    for (DWORD start = GetTickCount(); GetTickCount() - start < kWaitMs; Sleep(50)) {
        trace = readText(dir_ + L"\\trace.txt");
        if (trace.find("ScriptEnd") != std::string::npos || trace.find("ScriptFail") != std::string::npos) break;
    }
    EXPECT_NE(trace.find("library answered"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("ScriptFail"), std::string::npos) << trace;
    EXPECT_EQ(closeMainForm(app, main), std::optional<DWORD>(0));
}

// The names in a directory, for messages.
std::wstring listing(const std::wstring& directory) {
    std::wstring names;
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((directory + L"\\*").c_str(), &entry);
    // A directory that is gone gives "(nothing)", while an empty one still lists its "." and ".."
    // entries.
    if (find == INVALID_HANDLE_VALUE) return L"(nothing)";
    do names += std::wstring(entry.cFileName) + L" ";
    while (FindNextFileW(find, &entry));
    FindClose(find);
    return names;
}

TEST_F(PackagedApp, AKilledApplicationsWorkspaceIsRemovedByTheNextStartAndRunningOnesAreNot) {
    const std::wstring exe = pack("sweep", R"({"applicationTitle": "Sweep", "showInTaskbar": true,
        "forms": [{"name": "main", "title": "Sweep main", "width": 200, "height": 120,
                   "visibleAtStart": true, "movie": "v6.swf"}]})");
    // An older runtime's workspace: no lock file, so it is never taken for an abandoned one.
    const std::wstring older = temp_ + L"\\wrd1.~lk";
    CreateDirectoryW(older.c_str(), nullptr);
    writeFile(older + L"\\~swd1.swf", "older");

    // The first run is killed: its workspace (with the older movie's files) stays behind.
    std::wstring killedWorkspace;
    {
        Process killed;
        ASSERT_TRUE(launch(killed, exe));
        ASSERT_NE(waitForWindow(killed.id(), L"VYNTARN3WINDOW", L"Sweep main", kWaitMs, killed.handle()), nullptr);
        // Only one application has run so far, so the entry that is not the older one is its
        // workspace.
        for (const std::wstring& w : workspaces())
            if (w != older) killedWorkspace = w;
        ASSERT_FALSE(killedWorkspace.empty());
        // The version-6 movie's file must be there before the kill, so that the next start has a
        // filled directory to remove.
        ASSERT_TRUE(exists(killedWorkspace + L"\\~swd1.dat"));
        killed.kill();
    }
    ASSERT_TRUE(exists(killedWorkspace)) << "a killed process cannot clean up after itself";
    // Workspace names repeat between runs (a later run may take the same name once it is free),
    // so the killed run's workspace is known by a file of its own.
    ASSERT_TRUE(writeFile(killedWorkspace + L"\\killed-run.txt", "left behind"));

    // Two runs side by side: the first removes the killed run's workspace, neither the other's.
    Process first, second;
    // The first run's window is awaited before the second is launched, so the second starts while
    // the first one's workspace is in use and must spare it.
    ASSERT_TRUE(launch(first, exe));
    HWND firstMain = waitForWindow(first.id(), L"VYNTARN3WINDOW", L"Sweep main", kWaitMs, first.handle());
    ASSERT_NE(firstMain, nullptr);
    ASSERT_TRUE(launch(second, exe));
    HWND secondMain = waitForWindow(second.id(), L"VYNTARN3WINDOW", L"Sweep main", kWaitMs, second.handle());
    ASSERT_NE(secondMain, nullptr);
    auto killedRunLeftovers = [&] {
        // Searches the present workspaces, not just the killed run's path, because only the marker
        // file tells the old directory from a new one under the same name.
        for (const std::wstring& w : workspaces())
            if (exists(w + L"\\killed-run.txt")) return true;
        return false;
    };
    // The window may be up before the old directory has gone completely, so the removal is given
    // time.
    const DWORD start = GetTickCount();
    while (killedRunLeftovers() && GetTickCount() - start < kWaitMs) Sleep(20);
    EXPECT_FALSE(killedRunLeftovers()) << "left: " << narrow(listing(killedWorkspace));
    EXPECT_TRUE(exists(older + L"\\~swd1.swf"));
    std::vector<std::wstring> running = workspaces();
    EXPECT_EQ(running.size(), 3u) << "the older workspace and one for each running application";
    // The movie file must still be there: a sweep that emptied a running application's workspace
    // without removing it would pass the count above.
    for (const std::wstring& w : running)
        if (w != older) EXPECT_TRUE(exists(w + L"\\~swd1.dat")) << narrow(w);

    EXPECT_EQ(closeMainForm(first, firstMain), std::optional<DWORD>(0));
    EXPECT_EQ(closeMainForm(second, secondMain), std::optional<DWORD>(0));
    // Comparing the whole list checks both that the older workspace has survived and that nothing
    // else is left.
    EXPECT_EQ(workspaces(), std::vector<std::wstring>{older}) << "orderly ends leave only the older workspace";
}

}  // namespace
}  // namespace vyn::testing
