// The kit as an ActiveX container of the probe control, in process under Wine: the order of the
// container's calls as a real control demands it, activation with and without a window, every
// property and method the runtime uses, the movie from memory in its stream format, flash calls
// answered inside the event, calls into the movie, input, and a tear-down that leaves no reference
// behind. The probe records what the container did; a call out of order would be a VIOLATION.
#include "player/player_kit.h"
#include "player/player_test_hooks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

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
            if (!withInput && (what.rfind("Message\t", 0) == 0 || what == "Focus" ||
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

    static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<Form*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (message == WM_NOTIFY && self) {
            auto* nm = reinterpret_cast<FlashCallNotify*>(lParam);
            if (nm->hdr.code == kFlashCallCode) {
                self->requests.push_back(nm->request);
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

TEST_F(ProbeContainer, LoadingMakesAndReleasesOneInstanceFromMemory) {
    EXPECT_FALSE(controlLoadedFromFile(kit_));
    const std::vector<std::string> expected = {"#0\tClassObject\tmemory", "#1\tCreated", "#1\tDestroyed"};
    EXPECT_EQ(record_.all(), expected);
    EXPECT_EQ(controlCanUnloadNow(kit_), S_OK);
}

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

// A control that needs its own file cannot make its class object from memory: the kit loads it
// from a private copy instead, by full path.
TEST(ProbeContainerLoading, AControlThatNeedsItsOwnFileRunsFromACopy) {
    ProbeRecord record;
    const Bytes image = readFile(PROBE_OWN_FILE_CONTROL_FILE);
    ASSERT_FALSE(image.empty());
    Kit* kit = loadKit(image.data(), image.size());
    ASSERT_NE(kit, nullptr);
    EXPECT_TRUE(controlLoadedFromFile(kit));
    const std::vector<std::string> loading = {"#0\tClassObject\tmemory",
                                              "#0\tClassObject\trefused: the control needs its own file",
                                              "#0\tClassObject\tfile", "#1\tCreated", "#1\tDestroyed"};
    EXPECT_EQ(record.all(), loading);
    Form form;
    HWND player = createPlayerWindow(kit, 0, WS_CHILD | WS_VISIBLE, 0, 0, 64, 48, form.hwnd, nullptr);
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(record.has("#2", "Activated\twindowed\t64x48"));
    DestroyWindow(player);
    EXPECT_EQ(controlCanUnloadNow(kit), S_OK);
    unloadKit(kit);
    EXPECT_EQ(record.complaints(), std::vector<std::string>{});
}

}  // namespace
}  // namespace vyn::player
