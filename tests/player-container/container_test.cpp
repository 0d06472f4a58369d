// The kit as an ActiveX container, in process under Wine. With the probe control: the order of the
// container's calls as a real control demands it, activation with and without a window, every
// property and method the runtime uses, the movie from memory in its stream format, flash calls
// answered inside the event, calls into the movie, input, and a tear-down that leaves no reference
// behind; the probe records what the container did, and a call out of order, or a control let go
// inside its own call, is a VIOLATION. What the container must do whatever control it hosts runs
// with both the probe and the stand-in (EitherControl).
#include "player/pe_image.h"
#include "player/player_kit.h"
#include "player/player_test_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "local_http_server.h"
#include "scripted_movie.h"
#include "text_stream.h"

namespace vyn::player {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000) {
    const DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (done()) return true;
        if (GetTickCount() - start > timeoutMs) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// The probe's record: lines "<pid>\t#<instance>\t<what>...", read back per instance.
class ProbeRecord {
public:
    ProbeRecord() {
        wchar_t dir[MAX_PATH];
        GetTempPathW(MAX_PATH, dir);
        GetTempFileNameW(dir, L"prb", 0, path_);
        SetEnvironmentVariableW(L"PROBE_CONTROL_RECORD", path_);
    }
    ~ProbeRecord() {
        SetEnvironmentVariableW(L"PROBE_CONTROL_RECORD", nullptr);
        DeleteFileW(path_);
    }
    // Every line, without the process id.
    std::vector<std::string> all() const {
        std::ifstream in(path_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find('\t') + 1));
        return lines;
    }
    // The lines of one instance, without its number; input and focus left out when asked.
    std::vector<std::string> of(const std::string& instance, bool withInput = false) const {
        std::vector<std::string> lines;
        for (const std::string& line : all()) {
            if (line.compare(0, instance.size() + 1, instance + "\t") != 0) continue;
            const std::string what = line.substr(instance.size() + 1);
            if (!withInput && (what.rfind("Message\t", 0) == 0 || what == "Focus" || what == "FocusLost" ||
                               what.rfind("TranslateAccelerator\t", 0) == 0 || what.rfind("Draw\t", 0) == 0))
                continue;
            lines.push_back(what);
        }
        return lines;
    }
    bool has(const std::string& instance, const std::string& what) const {
        for (const std::string& line : of(instance, true))
            if (line == what) return true;
        return false;
    }
    // The instance whose activation was recorded last.
    std::string lastActivated() const {
        std::string found;
        for (const std::string& line : all())
            if (line.find("\tActivated\t") != std::string::npos) found = line.substr(0, line.find('\t'));
        return found;
    }
    // Nothing a real control would refuse, and no call outside what the runtime uses.
    std::vector<std::string> complaints() const {
        std::vector<std::string> found;
        for (const std::string& line : all()) {
            if (line.find("\tVIOLATION\t") != std::string::npos || line.find("\tUnused\t") != std::string::npos ||
                line.find("\tInvoke\t") != std::string::npos || line.find("\tGetIDsOfNames") != std::string::npos)
                found.push_back(line);
        }
        return found;
    }

private:
    wchar_t path_[MAX_PATH];
};

// A window standing in for a form: it answers every flash call.
struct Form {
    HWND hwnd = nullptr;
    std::vector<std::wstring> requests;
    std::wstring reply = L"<string>ok</string>";
    // Runs inside the notification, before the reply (a form may close itself there).
    std::function<void(HWND player, const std::wstring& request)> onCall;

    static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<Form*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (message == WM_NOTIFY && self) {
            auto* nm = reinterpret_cast<FlashCallNotify*>(lParam);
            if (nm->hdr.code == kFlashCallCode) {
                self->requests.push_back(nm->request);
                if (self->onCall) self->onCall(nm->hdr.hwndFrom, nm->request);
                setReturnValue(nm->hdr.hwndFrom, self->reply.c_str());
            }
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    Form() {
        static ATOM atom = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = proc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"ProbeTestForm";
            return RegisterClassW(&wc);
        }();
        EXPECT_NE(atom, 0);
        hwnd = CreateWindowExW(0, L"ProbeTestForm", L"probe", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 416, 339,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~Form() { DestroyWindow(hwnd); }
};

class ProbeContainer : public ::testing::Test {
protected:
    void SetUp() override {
        image_ = readFile(PROBE_CONTROL_FILE);
        ASSERT_FALSE(image_.empty()) << PROBE_CONTROL_FILE;
        kit_ = loadKit(image_.data(), image_.size());
        ASSERT_NE(kit_, nullptr);
    }
    void TearDown() override {
        for (HWND h : players_) DestroyWindow(h);
        unloadKit(kit_);
        EXPECT_EQ(record_.complaints(), std::vector<std::string>{});
    }
    HWND ordinary(int width = 200, int height = 100) {
        HWND h = createPlayerWindow(kit_, 0, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, width, height, form_.hwnd,
                                    nullptr);
        if (h) players_.push_back(h);
        return h;
    }
    HWND transparent() {
        HWND h = createPlayerWindow(kit_, WS_EX_LAYERED, WS_POPUP | WS_VISIBLE, 40, 40, 200, 150, form_.hwnd, nullptr);
        if (h) players_.push_back(h);
        return h;
    }

    ProbeRecord record_;
    Bytes image_;
    Kit* kit_ = nullptr;
    Form form_;
    std::vector<HWND> players_;
};

// A control other than the project's own stand-in runs from a private copy in a file, loaded by
// its full path: the system then knows its module, as a control that reads its own file, or one
// whose exceptions are looked up through the loader's table of modules, needs.
TEST_F(ProbeContainer, LoadingMakesAndReleasesOneInstanceFromItsFileCopy) {
    EXPECT_TRUE(controlLoadedFromFile(kit_));
    const std::vector<std::string> expected = {"#0\tClassObject\tfile", "#1\tCreated", "#1\tDestroyed"};
    EXPECT_EQ(record_.all(), expected);
    EXPECT_EQ(controlCanUnloadNow(kit_), S_OK);
}

// The kit's private folder goes with the kit, with whatever the control left in it, folders and
// all.
TEST(ProbeContainerLoading, TheKitsFolderGoesWithEverythingTheControlLeftInIt) {
    ProbeRecord record;
    const Bytes image = readFile(PROBE_CONTROL_FILE);
    Kit* kit = loadKit(image.data(), image.size());
    ASSERT_NE(kit, nullptr);
    wchar_t path[MAX_PATH];
    const HMODULE copy = GetModuleHandleW(L"player.ocx");
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(GetModuleFileNameW(copy, path, MAX_PATH), 0u);
    std::wstring folder = path;
    folder.erase(folder.rfind(L'\\'));
    ASSERT_TRUE(CreateDirectoryW((folder + L"\\cache").c_str(), nullptr));
    std::ofstream(std::string(folder.begin(), folder.end()) + "\\cache\\data.bin") << "left by the control";
    unloadKit(kit);
    EXPECT_EQ(GetFileAttributesW(folder.c_str()), INVALID_FILE_ATTRIBUTES);
}

// Exceptions raised and caught inside a control that runs from its file copy: a C++ exception,
// and on 32-bit Windows an access violation caught by a handler on the thread's chain, which the
// dispatcher calls only for code of a module the loader knows.
TEST_F(ProbeContainer, ExceptionsInsideTheControlFromItsFileAreCaughtThere) {
    ASSERT_TRUE(controlLoadedFromFile(kit_));
    const HMODULE copy = GetModuleHandleW(L"player.ocx");
    ASSERT_NE(copy, nullptr);
    using Catches = BOOL(STDAPICALLTYPE*)();
    using CatchesCode = DWORD(STDAPICALLTYPE*)();
    auto catchesThrow = reinterpret_cast<Catches>(reinterpret_cast<void*>(GetProcAddress(copy, "ProbeCatchesItsThrow")));
    auto catchesFault =
        reinterpret_cast<CatchesCode>(reinterpret_cast<void*>(GetProcAddress(copy, "ProbeCatchesAccessViolation")));
    ASSERT_NE(catchesThrow, nullptr);
    ASSERT_NE(catchesFault, nullptr);
    EXPECT_TRUE(catchesThrow());
#ifndef _WIN64
    EXPECT_EQ(catchesFault(), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
#endif
}

// A module mapped by hand, as the kit maps its own stand-in: its C++ exceptions are thrown and
// caught inside it. They need no help of the system's dispatcher: on x86_64 the mapper registers
// the module's unwind table, and the 32-bit build unwinds through the frame tables the module
// registers itself as it starts (never through the chain of handlers, which the dispatcher of a
// 32-bit Windows would refuse to call outside a loaded image).
TEST(ProbeContainerLoading, AModuleMappedByHandCatchesItsOwnThrow) {
    const Bytes image = readFile(PROBE_CONTROL_FILE);
    std::string error;
    std::unique_ptr<PeImage> mapped = PeImage::load(image.data(), image.size(), &error);
    ASSERT_NE(mapped, nullptr) << error;
    using Catches = BOOL(STDAPICALLTYPE*)();
    auto catchesThrow = reinterpret_cast<Catches>(mapped->symbol("ProbeCatchesItsThrow"));
    ASSERT_NE(catchesThrow, nullptr);
    EXPECT_TRUE(catchesThrow());
}

#ifdef _WIN64
// Why: an exception thrown by code built with the usual Windows compiler finds its module through
// the loader's own table (RtlPcToFileHeader), which a module mapped by hand is not in.
TEST(ProbeContainerLoading, AModuleMappedByHandIsUnknownToTheLoadersOwnTable) {
    const Bytes image = readFile(PROBE_CONTROL_FILE);
    std::string error;
    std::unique_ptr<PeImage> mapped = PeImage::load(image.data(), image.size(), &error);
    ASSERT_NE(mapped, nullptr) << error;
    using OwnImage = void*(STDAPICALLTYPE*)();
    auto ownImage = reinterpret_cast<OwnImage>(mapped->symbol("ProbeOwnImage"));
    ASSERT_NE(ownImage, nullptr);
    EXPECT_EQ(ownImage(), nullptr) << "mapped by hand, its own code belongs to no module";

    const std::string path = PROBE_CONTROL_FILE;
    HMODULE loaded = LoadLibraryW(std::wstring(path.begin(), path.end()).c_str());
    ASSERT_NE(loaded, nullptr);
    auto fromFile = reinterpret_cast<OwnImage>(reinterpret_cast<void*>(GetProcAddress(loaded, "ProbeOwnImage")));
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(fromFile(), static_cast<void*>(loaded));
    FreeLibrary(loaded);
}
#endif

TEST_F(ProbeContainer, AnOrdinaryPlayerLivesItsWholeLifeInTheOrderAControlDemands) {
    HWND player = ordinary(200, 100);
    ASSERT_NE(player, nullptr);
    const std::string probe = record_.lastActivated();
    ASSERT_EQ(probe, "#2");

    EXPECT_EQ(putFlashVars(player, L"a=1&b=2"), S_OK);
    EXPECT_EQ(putBase(player, L"C:\\app"), S_OK);
    EXPECT_EQ(putScale(player, L"ShowAll"), S_OK);
    EXPECT_EQ(putScaleMode(player, 3), S_OK);
    EXPECT_EQ(putAlignMode(player, 5), S_OK);
    EXPECT_EQ(putBackgroundColor(player, 0x112233), S_OK);
    EXPECT_EQ(putBGColor(player, L"#445566"), S_OK);
    EXPECT_EQ(putWMode(player, L"opaque"), S_OK);
    EXPECT_EQ(putMovie(player, L"C:\\app\\~swd1.swf"), S_OK);
    EXPECT_EQ(loadMovie(player, 1, L"level1.swf"), S_OK);
    EXPECT_EQ(stop(player), S_OK);
    EXPECT_EQ(gotoFrame(player, 7), S_OK);
    EXPECT_EQ(tGotoLabel(player, L"/", L"intro"), S_OK);
    EXPECT_EQ(setVariable(player, L"greeting", L"hello"), S_OK);
    DWORD length = 0;
    ASSERT_EQ(getVariable(player, L"greeting", nullptr, &length), S_OK);
    EXPECT_EQ(length, 6u);
    std::wstring value(length, L'#');
    ASSERT_EQ(getVariable(player, L"greeting", value.data(), &length), S_OK);
    EXPECT_EQ(std::wstring(value.c_str()), L"hello");
    // The movie plays from memory, then calls out three times; each call is answered inside it.
    const Bytes movie = readFile(PROBE_MOVIE_FILE);
    ASSERT_FALSE(movie.empty());
    ASSERT_EQ(loadMovieFromMemory(player, movie.data(), static_cast<DWORD>(movie.size())), S_OK);
    ASSERT_TRUE(pumpUntil([&] { return form_.requests.size() == 4; }));  // two after Movie, two after the load
    EXPECT_NE(form_.requests[2].find(L"name=\"vyn.hasEI\""), std::wstring::npos);
    EXPECT_NE(form_.requests[3].find(L"name=\"vyn.flash9ready\""), std::wstring::npos);
    // Into the movie.
    wchar_t reply[1024];
    DWORD replyLength = 1023;
    EXPECT_EQ(callFunction(player,
                           L"<invoke name=\"probe.echo\" returntype=\"xml\"><arguments><string>x</string>"
                           L"</arguments></invoke>",
                           reply, &replyLength),
              S_OK);
    EXPECT_STREQ(reply, L"<string><string>x</string></string>");
    replyLength = 1023;
    EXPECT_EQ(callFunction(player, L"<invoke name=\"nothing\"><arguments></arguments></invoke>", reply, &replyLength),
              E_FAIL);
    DestroyWindow(player);
    players_.clear();
    EXPECT_EQ(controlCanUnloadNow(kit_), S_OK) << "no reference to the control is left";

    const std::string movieLength = std::to_string(movie.size());
    const std::vector<std::string> calls = {
        "FlashCall\tvyn.hasEI",
        "SetReturnValue\t<string>ok</string>",
        "Reply\tvyn.hasEI\t<string>ok</string>",
        "FlashCall\tvyn.flash9ready",
        "SetReturnValue\t<string>ok</string>",
        "Reply\tvyn.flash9ready\t<string>ok</string>",
    };
    std::vector<std::string> expected = {
        "Created",
        "SetClientSite",  // first: the control's misc status asks for it
        "InitNew",
        "put_WMode\topaque",
        "Advise",
        "DoVerb\t-5",
        "Activated\twindowed\t200x100",
        "put_FlashVars\ta=1&b=2",
        "put_Base\tC:\\app",
        "put_Scale\tShowAll",
        "put_ScaleMode\t3",
        "put_AlignMode\t5",
        "put_BackgroundColor\t112233",
        "put_BGColor\t#445566",
        "put_WMode\topaque",
        "put_Movie\tC:\\app\\~swd1.swf",
        "LoadMovie\t1\tlevel1.swf",
        "Stop",
        "GotoFrame\t7",
        "TGotoLabel\t/\tintro",
        "SetVariable\tgreeting\thello",
        "GetVariable\tgreeting",
        "GetVariable\tgreeting",
    };
    // Both movies (by Movie, then from memory) make their calls once the loop runs again.
    expected.insert(expected.end(), {"InitNew", "Load\t" + movieLength + "\tFWS\tv10"});
    expected.insert(expected.end(), calls.begin(), calls.end());
    expected.insert(expected.end(), calls.begin(), calls.end());
    expected.insert(expected.end(),
                    {"CallFunction\t<invoke name=\"probe.echo\" returntype=\"xml\"><arguments><string>x</string>"
                     "</arguments></invoke>",
                     "CallFunction\t<invoke name=\"nothing\"><arguments></arguments></invoke>", "Unadvise",
                     "InPlaceDeactivate", "Close", "SetClientSite\tnull", "Destroyed"});
    EXPECT_EQ(record_.of(probe), expected);
}

TEST_F(ProbeContainer, ATransparentPlayerIsWindowlessDrawnPerPixelAndGetsTheMouse) {
    ASSERT_TRUE(transparencySupported());
    HWND player = transparent();
    ASSERT_NE(player, nullptr);
    const std::string probe = record_.lastActivated();
    EXPECT_TRUE(record_.has(probe, "put_WMode\ttransparent"));
    EXPECT_TRUE(record_.has(probe, "Activated\twindowless\t200x150"));
    HWND inner = nullptr;
    ASSERT_EQ(getInnerWindow(player, &inner), S_OK);
    EXPECT_EQ(inner, player) << "a windowless control's input window is the player's";
    // Each picture is drawn twice, over black and over white, so that each pixel's alpha is known.
    EXPECT_TRUE(record_.has(probe, "Draw\tover 000000"));
    EXPECT_TRUE(record_.has(probe, "Draw\tover FFFFFF"));
    EXPECT_EQ(putAlpha(player, 128), S_OK);

    SendMessageW(player, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageW(player, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
    SendMessageW(player, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(player), MAKELPARAM(45, 45));
    EXPECT_TRUE(record_.has(probe, "Message\t513"));
    EXPECT_FALSE(record_.has(probe, "Message\t516")) << "the context menu is off: no right button";
    EXPECT_FALSE(record_.has(probe, "Message\t123"));
    ASSERT_EQ(enableContextMenu(player, true), S_OK);
    SendMessageW(player, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
    SendMessageW(player, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(player), MAKELPARAM(45, 45));
    EXPECT_TRUE(record_.has(probe, "Message\t516"));
    EXPECT_TRUE(record_.has(probe, "Message\t123"));
}

TEST_F(ProbeContainer, AnOrdinaryPlayersControlGetsFocusKeysAndTheContextMenuOnlyWhenOn) {
    ShowWindow(form_.hwnd, SW_SHOWNORMAL);
    HWND player = ordinary();
    ASSERT_NE(player, nullptr);
    const std::string probe = record_.lastActivated();
    HWND inner = nullptr;
    ASSERT_EQ(getInnerWindow(player, &inner), S_OK);
    ASSERT_NE(inner, player);

    SetFocus(player);
    EXPECT_EQ(GetFocus(), inner);
    EXPECT_TRUE(record_.has(probe, "Focus"));

    // The runtime's loop: every message is offered to the kit before it is dispatched.
    PostMessageW(inner, WM_KEYDOWN, 'K', 0x00250001);
    const DWORD start = GetTickCount();
    while (!record_.has(probe, "Message\t256") && GetTickCount() - start < 5000) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (preTranslateMessage(kit_, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    ASSERT_TRUE(record_.has(probe, "Message\t256"));
    // Offered to the control first; it declined, so the message was dispatched to its window.
    EXPECT_TRUE(record_.has(probe, "TranslateAccelerator\t75"));

    SendMessageW(inner, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
    SendMessageW(inner, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(inner), MAKELPARAM(10, 10));
    EXPECT_FALSE(record_.has(probe, "Message\t516"));
    EXPECT_FALSE(record_.has(probe, "Message\t123"));
    ASSERT_EQ(enableContextMenu(inner, true), S_OK);
    SendMessageW(inner, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
    SendMessageW(inner, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(inner), MAKELPARAM(10, 10));
    EXPECT_TRUE(record_.has(probe, "Message\t516"));
    EXPECT_TRUE(record_.has(probe, "Message\t123"));
    ASSERT_EQ(enableContextMenu(inner, false), S_OK);
    SendMessageW(inner, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(inner), MAKELPARAM(10, 10));
    size_t menus = 0;
    for (const std::string& line : record_.of(probe, true)) menus += line == "Message\t123";
    EXPECT_EQ(menus, 1u) << "switched off again";
}

// ----- Either control ------------------------------------------------------------------------------
// What the container must do whatever control it hosts, shown with the stand-in the runtime
// carries (in strict mode: its public interface only) and with the probe, which forgives nothing.
// A test tells the movie what to do once it is loaded; each control has its own way of being
// told (the stand-in a script inside the movie, the probe a script of its own), and its own record
// of what happened, read back here in one shape.

class Movie {
public:
    virtual ~Movie() = default;
    virtual const char* controlFile() const = 0;
    // What the movie does once it is loaded, in this order: calls out, fetches (through the
    // control's site), and functions it offers to CallFunction.
    virtual void call(const std::wstring& function, const std::vector<std::wstring>& arguments = {}) = 0;
    virtual void fetch(const std::wstring& url) = 0;
    virtual void offer(const std::wstring& function, const std::wstring& text) = 0;
    // Before the player is made: the probe reads its script as it is made.
    virtual void prepare() {}
    virtual HRESULT load(HWND player) = 0;
    // Each call the movie made, with the reply it got ("<undefined/>" for none), in order.
    virtual std::vector<std::wstring> replies() const = 0;
    // Each fetch: "ok <content>" or "failed".
    virtual std::vector<std::wstring> fetches() const = 0;
    // How many of its players' controls their container closed and let go.
    virtual int closed() const = 0;
    // What a real control would have refused or crashed on.
    virtual std::vector<std::string> complaints() const = 0;
};

std::wstring wideOf(const std::string& text) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(n > 0 ? n : 0, L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::wstring tempFile(const wchar_t* prefix) {
    wchar_t dir[MAX_PATH], path[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    GetTempFileNameW(dir, prefix, 0, path);
    return path;
}

std::vector<std::string> fileLines(const std::wstring& path) {
    std::ifstream in(std::string(path.begin(), path.end()));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The stand-in, strict: a script carried inside the movie, its trace file read back.
class StandInMovie final : public Movie {
public:
    StandInMovie() : trace_(tempFile(L"sit")) {
        SetEnvironmentVariableW(L"VYN_PLAYER_TRACE", trace_.c_str());
        SetEnvironmentVariableW(L"VYN_PLAYER_STRICT", L"1");
    }
    ~StandInMovie() override {
        SetEnvironmentVariableW(L"VYN_PLAYER_TRACE", nullptr);
        SetEnvironmentVariableW(L"VYN_PLAYER_STRICT", nullptr);
        DeleteFileW(trace_.c_str());
    }
    const char* controlFile() const override { return STAND_IN_CONTROL_FILE; }
    void call(const std::wstring& function, const std::vector<std::wstring>& arguments) override {
        script_ += "call " + quoted(function);
        for (const auto& a : arguments) script_ += " " + quoted(a);
        script_ += "\n";
    }
    void fetch(const std::wstring& url) override {
        script_ += "let fetchmode site\nrequest " + quoted(url) + "\nlog fetched ${status} ${reply}\n";
    }
    void offer(const std::wstring& function, const std::wstring& text) override {
        script_ += "callback " + quoted(function) + " " + quoted(text) + "\n";
    }
    HRESULT load(HWND player) override {
        const std::string movie = vyn::testing::scriptedMovie(script_);
        return loadMovieFromMemory(player, movie.data(), static_cast<DWORD>(movie.size()));
    }
    std::vector<std::wstring> replies() const override {
        std::vector<std::wstring> found;
        std::wstring name;
        for (const auto& fields : trace()) {
            if (fields[0] == "FlashCall" && fields.size() > 1) {
                const size_t at = fields[1].find("name=\"") + 6;
                name = wideOf(fields[1].substr(at, fields[1].find('"', at) - at));
            } else if (fields[0] == "FlashReply" && fields.size() > 1) {
                found.push_back(name + L" " + wideOf(fields[1]));
            }
        }
        return found;
    }
    std::vector<std::wstring> fetches() const override {
        std::vector<std::wstring> found;
        for (const auto& fields : trace()) {
            if (fields[0] != "ScriptLog" || fields.size() < 2 || fields[1].rfind("fetched ", 0) != 0) continue;
            const std::string rest = fields[1].substr(8);
            found.push_back(rest.rfind("ok ", 0) == 0 ? wideOf(rest) : L"failed");
        }
        return found;
    }
    int closed() const override {
        int count = 0;
        for (const auto& fields : trace()) count += fields[0] == "Destroy";
        return count;
    }
    std::vector<std::string> complaints() const override {
        std::vector<std::string> found;
        for (const auto& fields : trace())
            if (fields[0] == "StrictViolation" || fields[0] == "ScriptFail") found.push_back(fields[0] + " " + fields.back());
        return found;
    }

private:
    static std::string quoted(const std::wstring& text) {
        std::string out = "\"";
        for (wchar_t c : text) {
            if (c == L'"' || c == L'\\') out += '\\';
            out += static_cast<char>(c);
        }
        return out + "\"";
    }
    // The fields of each trace line after the process id and the player number.
    std::vector<std::vector<std::string>> trace() const {
        std::vector<std::vector<std::string>> all;
        for (const std::string& line : fileLines(trace_)) {
            std::vector<std::string> fields;
            size_t start = 0;
            for (;;) {
                const size_t tab = line.find('\t', start);
                fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
                if (tab == std::string::npos) break;
                start = tab + 1;
            }
            if (fields.size() >= 3) all.emplace_back(fields.begin() + 2, fields.end());
        }
        return all;
    }
    std::wstring trace_;
    std::string script_ = "timeout 5000\n";
};

// The probe: its own script, its own record.
class ProbeMovie final : public Movie {
public:
    ProbeMovie() : script_(tempFile(L"prs")) { SetEnvironmentVariableW(L"PROBE_CONTROL_SCRIPT", script_.c_str()); }
    ~ProbeMovie() override {
        SetEnvironmentVariableW(L"PROBE_CONTROL_SCRIPT", nullptr);
        DeleteFileW(script_.c_str());
    }
    const char* controlFile() const override { return PROBE_CONTROL_FILE; }
    void call(const std::wstring& function, const std::vector<std::wstring>& arguments) override {
        rules_ += L"load\tcall\t" + function;
        for (const auto& a : arguments) rules_ += L"\t" + a;
        rules_ += L"\n";
    }
    void fetch(const std::wstring& url) override { rules_ += L"load\tfetch\tsite\t" + url + L"\n"; }
    void offer(const std::wstring& function, const std::wstring& text) override {
        rules_ += L"function:" + function + L"\tanswer\t<string>" + text + L"</string>\n";
    }
    // Also: what the probe does at a moment of its own choosing (probe_script.h).
    void rule(const std::wstring& line) { rules_ += line + L"\n"; }
    void prepare() override {
        std::ofstream out(std::string(script_.begin(), script_.end()), std::ios::binary | std::ios::trunc);
        const std::string text(rules_.begin(), rules_.end());
        out << text;
    }
    HRESULT load(HWND player) override {
        const Bytes movie = readFile(PROBE_MOVIE_FILE);
        return loadMovieFromMemory(player, movie.data(), static_cast<DWORD>(movie.size()));
    }
    std::vector<std::wstring> replies() const override {
        std::vector<std::wstring> found;
        for (const std::string& line : record_.all()) {
            const size_t at = line.find("\tReply\t");
            if (at == std::string::npos) continue;
            std::string rest = line.substr(at + 7);
            rest[rest.find('\t')] = ' ';
            found.push_back(wideOf(rest));
        }
        return found;
    }
    std::vector<std::wstring> fetches() const override {
        std::vector<std::wstring> found;
        for (const std::string& line : record_.all()) {
            const size_t at = line.find("\tFetch\t");
            if (at == std::string::npos) continue;
            // "Fetch <mode> <url> ok <content>" or "... failed <status>"
            std::string rest = line.substr(at + 7);
            rest = rest.substr(rest.find('\t') + 1);
            rest = rest.substr(rest.find('\t') + 1);
            found.push_back(rest.rfind("ok\t", 0) == 0 ? L"ok " + wideOf(rest.substr(3)) : L"failed");
        }
        return found;
    }
    int closed() const override {
        int count = 0;  // the instance the kit made and released at loading (#1) had no player
        for (const std::string& line : record_.all())
            count += line.find("\tDestroyed") != std::string::npos && line.rfind("#1\t", 0) != 0;
        return count;
    }
    std::vector<std::string> complaints() const override { return record_.complaints(); }

    ProbeRecord record_;

private:
    std::wstring script_;
    std::wstring rules_;
};

std::unique_ptr<Movie> movieFor(const std::string& control) {
    if (control == "StandIn") return std::unique_ptr<Movie>(new StandInMovie);
    return std::unique_ptr<Movie>(new ProbeMovie);
}

class EitherControl : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        movie_ = movieFor(GetParam());
        image_ = readFile(movie_->controlFile());
        ASSERT_FALSE(image_.empty()) << movie_->controlFile();
        kit_ = loadKit(image_.data(), image_.size());
        ASSERT_NE(kit_, nullptr);
    }
    void TearDown() override {
        for (HWND h : players_)
            if (IsWindow(h)) DestroyWindow(h);
        pumpUntil([] { return false; }, 100);
        if (kit_) {
            EXPECT_EQ(controlCanUnloadNow(kit_), S_OK) << "no reference to the control is left";
        }
        unloadKit(kit_);
        EXPECT_EQ(movie_->complaints(), std::vector<std::string>{});
    }
    HWND player(bool transparent) {
        movie_->prepare();
        HWND h = transparent ? createPlayerWindow(kit_, WS_EX_LAYERED, WS_POPUP | WS_VISIBLE, 40, 40, 200, 150,
                                                  form_.hwnd, nullptr)
                             : createPlayerWindow(kit_, 0, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 200, 100,
                                                  form_.hwnd, nullptr);
        if (h) players_.push_back(h);
        return h;
    }

    std::unique_ptr<Movie> movie_;
    Bytes image_;
    Kit* kit_ = nullptr;
    Form form_;
    std::vector<HWND> players_;
};

TEST_P(EitherControl, TheMoviesCallsAreAnsweredInsideTheEventAndItsFunctionsReachedInBothKindsOfPlayer) {
    movie_->offer(L"greet", L"hello");
    movie_->call(L"vyn.hasEI");
    movie_->call(L"vyn.flash9ready", {L"0"});
    int round = 0;
    for (bool transparent : {false, true}) {
        SCOPED_TRACE(transparent ? "transparent" : "ordinary");
        ++round;
        form_.requests.clear();
        HWND p = player(transparent);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(movie_->load(p), S_OK);
        ASSERT_TRUE(pumpUntil([&] { return movie_->replies().size() == 2u * round; }));
        ASSERT_EQ(form_.requests.size(), 2u);
        EXPECT_NE(form_.requests[1].find(L"<invoke name=\"vyn.flash9ready\""), std::wstring::npos);
        EXPECT_EQ(movie_->replies().back(), L"vyn.flash9ready <string>ok</string>");
        wchar_t reply[1024];
        DWORD length = 1023;
        EXPECT_EQ(callFunction(p, L"<invoke name=\"greet\" returntype=\"xml\"><arguments></arguments></invoke>", reply,
                               &length),
                  S_OK);
        EXPECT_STREQ(reply, L"<string>hello</string>");
        DestroyWindow(p);
        EXPECT_TRUE(pumpUntil([&] { return movie_->closed() == round; }));
    }
}

// A form may close itself while its movie's call is being answered (the user closes it while a
// message box of that call is up): the player window goes at once, but the control is only
// closed and let go once its own call has returned, and the movie goes on meanwhile.
TEST_P(EitherControl, APlayerDestroyedInsideItsMoviesCallLetsGoOfTheControlOnlyOnceTheCallReturned) {
    movie_->call(L"vyn.close");
    movie_->call(L"vyn.after");
    HWND p = player(false);
    ASSERT_NE(p, nullptr);
    form_.onCall = [](HWND player, const std::wstring& request) {
        if (request.find(L"\"vyn.close\"") != std::wstring::npos) DestroyWindow(player);
    };
    ASSERT_EQ(movie_->load(p), S_OK);
    ASSERT_TRUE(pumpUntil([&] { return movie_->replies().size() == 2 && movie_->closed() == 1; }));
    EXPECT_FALSE(IsWindow(p));
    // The second call found no form to answer it.
    EXPECT_EQ(movie_->replies()[1], L"vyn.after <undefined/>");
    EXPECT_EQ(form_.requests.size(), 1u);
}

// Supplies a fixed text for any URL ending in "/served.txt"; declines the rest. Notes every URL.
HRESULT supplyServed(const wchar_t* url, IStream** stream, HWND, void* context) {
    static_cast<std::vector<std::wstring>*>(context)->push_back(url);
    const std::wstring text = url;
    static const std::wstring served = L"/served.txt";
    if (text.size() < served.size() || text.compare(text.size() - served.size(), served.size(), served) != 0)
        return E_FAIL;
    return vyn::testing::textStream("from the handler", stream);
}

// A prefix kept in the process is answered by the handlers alone: what they decline fails there
// and never reaches the network. Other URLs the handlers decline still go to the system.
TEST_P(EitherControl, RequestsUnderAnInProcessPrefixNeverLeaveTheProcess) {
    vyn::testing::LocalHttpServer server("from the network");
    ASSERT_NE(server.port(), 0);
    ASSERT_EQ(addInProcessUrlPrefix(kit_, L"http://127.0.0.1/"), S_OK);
    EXPECT_EQ(addInProcessUrlPrefix(kit_, L"vynapp"), E_INVALIDARG);
    std::vector<std::wstring> asked;
    const DWORD cookie = addLoadResourceHandler(kit_, supplyServed, &asked);
    const std::wstring outside = L"http://localhost:" + std::to_wstring(server.port()) + L"/passed.txt";
    movie_->fetch(server.url(L"served.txt"));
    movie_->fetch(server.url(L"missing.txt?x=1#top"));
    movie_->fetch(L"HTTP://127.0.0.1:" + std::to_wstring(server.port()) + L"/missing.txt");
    movie_->fetch(outside);
    HWND p = player(false);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(movie_->load(p), S_OK);
    ASSERT_TRUE(pumpUntil([&] { return movie_->fetches().size() == 4; }, 20000));
    const std::vector<std::wstring> expected = {L"ok from the handler", L"failed", L"failed", L"ok from the network"};
    EXPECT_EQ(movie_->fetches(), expected);
    EXPECT_EQ(server.requests(), 1) << "only the URL outside the prefix reached the network";
    EXPECT_EQ(asked.size(), 4u) << "every request was offered to the handlers";
    removeLoadResourceHandler(kit_, cookie);
}

INSTANTIATE_TEST_SUITE_P(Controls, EitherControl, ::testing::Values("StandIn", "Probe"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// ----- The probe's own ways ------------------------------------------------------------------------
// What the stand-in never does: the probe calls out synchronously from inside the container's
// calls and from its own window procedure, holding nothing of itself.

class UnforgivingProbe : public ::testing::Test {
protected:
    void SetUp() override {
        image_ = readFile(PROBE_CONTROL_FILE);
        kit_ = loadKit(image_.data(), image_.size());
        ASSERT_NE(kit_, nullptr);
    }
    void TearDown() override {
        for (HWND h : players_)
            if (IsWindow(h)) DestroyWindow(h);
        unloadKit(kit_);
        EXPECT_EQ(movie_.complaints(), std::vector<std::string>{});
    }
    HWND ordinary() {
        movie_.prepare();
        HWND h = createPlayerWindow(kit_, 0, WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, form_.hwnd, nullptr);
        if (h) players_.push_back(h);
        return h;
    }
    std::vector<std::string> lines(const std::string& instance) const { return movie_.record_.of(instance); }

    ProbeMovie movie_;
    Bytes image_;
    Kit* kit_ = nullptr;
    Form form_;
    std::vector<HWND> players_;
};

// Each way in: a property call, CallFunction, and the control's own window procedure (its inner
// window), each raising a FlashCall that is answered before it returns; then the same with a
// form that closes itself inside that call.
TEST_F(UnforgivingProbe, CallsRaisedInsideTheContainersCallsAreAnsweredAndMayCloseThePlayer) {
    movie_.rule(L"put:Scale\tcall\tvyn.fromProperty");
    movie_.rule(L"function:probe.poke\tcall\tvyn.fromFunction");
    movie_.rule(L"message:513\tcall\tvyn.fromWindow");
    struct Way {
        const char* name;
        std::function<void(HWND player)> act;
    };
    const Way ways[] = {
        {"vyn.fromProperty", [](HWND p) { EXPECT_EQ(putScale(p, L"ShowAll"), S_OK); }},
        {"vyn.fromFunction",
         [](HWND p) {
             DWORD length = 0;
             callFunction(p, L"<invoke name=\"probe.poke\"><arguments></arguments></invoke>", nullptr, &length);
         }},
        {"vyn.fromWindow",
         [](HWND p) {
             HWND inner = nullptr;
             ASSERT_EQ(getInnerWindow(p, &inner), S_OK);
             SendMessageW(inner, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
         }},
    };
    for (bool closeInside : {false, true}) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(way.name) + (closeInside ? ", closing inside" : ""));
            HWND player = ordinary();
            ASSERT_NE(player, nullptr);
            const std::string probe = movie_.record_.lastActivated();
            form_.requests.clear();
            form_.onCall = [&](HWND from, const std::wstring&) {
                if (closeInside) DestroyWindow(from);
            };
            way.act(player);
            // Answered inside, before the container's call returned.
            ASSERT_EQ(form_.requests.size(), 1u);
            EXPECT_NE(form_.requests[0].find(wideOf(way.name)), std::wstring::npos);
            const std::vector<std::string> got = lines(probe);
            // A form that closed itself had no player left to answer.
            const std::string reply =
                std::string("Reply\t") + way.name + "\t" + (closeInside ? "<undefined/>" : "<string>ok</string>");
            EXPECT_NE(std::find(got.begin(), got.end(), reply), got.end());
            EXPECT_EQ(IsWindow(player), closeInside ? FALSE : TRUE);
            DestroyWindow(player);
            ASSERT_TRUE(pumpUntil([&] { return movie_.record_.has(probe, "Destroyed"); }));
            EXPECT_EQ(lines(probe).back(), "Destroyed");
            form_.onCall = nullptr;
        }
    }
    EXPECT_EQ(controlCanUnloadNow(kit_), S_OK);
}

// Requests the control makes from threads of its own reach the handlers on the kit's thread, and
// a download it leaves running when it is torn down keeps its module loaded until it is done.
TEST_F(UnforgivingProbe, RequestsFromItsOwnThreadsAreServedAndItsDownloadsMayOutliveIt) {
    vyn::testing::LocalHttpServer slowServer("late from the network", 1500);
    ASSERT_EQ(addInProcessUrlPrefix(kit_, L"http://vynhost/"), S_OK);
    std::vector<std::wstring> asked;
    const DWORD cookie = addLoadResourceHandler(kit_, supplyServed, &asked);
    movie_.rule(L"load\tfetch\tthread\thttp://vynhost/served.txt");
    movie_.rule(L"load\tfetch\tthread\thttp://vynhost/my missing.txt?x=1#top");
    movie_.rule(L"load\tfetch\tasync\t" + slowServer.url(L"slow.txt"));
    HWND player = ordinary();
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(movie_.load(player), S_OK);
    ASSERT_TRUE(pumpUntil([&] { return movie_.fetches().size() == 2; }, 10000));
    const std::vector<std::wstring> fromThreads = {L"ok from the handler", L"failed"};
    std::vector<std::wstring> got = movie_.fetches();
    std::sort(got.begin(), got.end());  // two threads: either may finish first
    EXPECT_EQ(got, (std::vector<std::wstring>{L"failed", L"ok from the handler"}));
    // The control hands over canonical URLs.
    EXPECT_NE(std::find(asked.begin(), asked.end(), L"http://vynhost/my%20missing.txt?x=1#top"), asked.end());

    DestroyWindow(player);
    const std::string probe = movie_.record_.lastActivated();
    ASSERT_TRUE(pumpUntil([&] { return movie_.record_.has(probe, "Destroyed"); }));
    EXPECT_EQ(movie_.fetches().size(), 2u) << "the download is still running";
    EXPECT_EQ(controlCanUnloadNow(kit_), S_FALSE) << "its callback lives in the module";
    removeLoadResourceHandler(kit_, cookie);
    unloadKit(kit_);  // the module stays loaded under the download
    kit_ = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return movie_.fetches().size() == 3; }, 10000));
    EXPECT_EQ(movie_.fetches().back(), L"ok late from the network");
}

}  // namespace
}  // namespace vyn::player
