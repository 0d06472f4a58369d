// The kit with the stand-in control, under Wine: loading the control from its bytes, player
// windows, every operation forwarded and recorded in order, the flash-call notification and its
// reply, the resource handlers, and calls from other threads. Every wait is bounded.
#include "player/player_kit.h"
#include "player/player_test_hooks.h"
#include "player/shockwave_flash.h"
#include "player/stand_in_hooks.h"

#include "local_http_server.h"
#include "text_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace vyn::player {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const Bytes& controlImage() {
    static const Bytes image = readFile(VYN_PLAYER_CONTROL_FILE);
    return image;
}

std::wstring moviePath(const char* name) {
    std::string path = std::string(VYN_TEST_MOVIES) + "/" + name;
    return std::wstring(path.begin(), path.end());
}

// Runs the message loop until done() holds or the time is up.
bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000) {
    DWORD start = GetTickCount();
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

void pumpFor(DWORD ms) {
    DWORD start = GetTickCount();
    pumpUntil([&] { return GetTickCount() - start >= ms; }, ms + 1000);
}

// A plain window standing in for a form: it answers flash calls with a set reply.
struct TestParent {
    struct Call {
        HWND from;
        UINT code;
        std::wstring request;
    };
    HWND hwnd = nullptr;
    std::vector<Call> calls;
    std::wstring reply = L"<string>ok</string>";
    bool answer = true;
    HRESULT replyStatus = E_FAIL;

    static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<TestParent*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (message == WM_NOTIFY && self) {
            auto* nm = reinterpret_cast<FlashCallNotify*>(lParam);
            self->calls.push_back({nm->hdr.hwndFrom, nm->hdr.code, nm->request ? nm->request : L"(null)"});
            if (nm->hdr.code == kFlashCallCode && self->answer)
                self->replyStatus = setReturnValue(nm->hdr.hwndFrom, self->reply.c_str());
            return 1;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    TestParent() {
        static ATOM atom = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = proc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"PlayerTestParent";
            return RegisterClassW(&wc);
        }();
        EXPECT_NE(atom, 0);
        hwnd = CreateWindowExW(0, L"PlayerTestParent", L"player test", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 10, 10,
                               420, 320, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~TestParent() { DestroyWindow(hwnd); }
};

void collectTrace(const wchar_t* line, void* context) {
    static_cast<std::vector<std::wstring>*>(context)->push_back(line);
}

class KitTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(controlImage().empty()) << "control module not found: " << VYN_PLAYER_CONTROL_FILE;
        kit = loadKit(controlImage().data(), controlImage().size());
        ASSERT_NE(kit, nullptr);
        setTraceObserver(kit, collectTrace, &trace);
    }
    void TearDown() override {
        for (HWND h : players) DestroyWindow(h);
        unloadKit(kit);
    }

    HWND ordinary() {
        RECT rc;
        GetClientRect(parent.hwnd, &rc);
        HWND h = createPlayerWindow(kit, 0, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, rc.right, rc.bottom,
                                    parent.hwnd, GetModuleHandleW(nullptr));
        if (h) players.push_back(h);
        return h;
    }
    HWND transparent() {
        HWND h = createPlayerWindow(kit, WS_EX_LAYERED, 0x80000001, 30, 30, 200, 150, parent.hwnd,
                                    GetModuleHandleW(nullptr));
        if (h) players.push_back(h);
        return h;
    }

    // The recorded operations, without the player number, from the given position on.
    std::vector<std::wstring> ops(size_t from = 0) const {
        std::vector<std::wstring> out;
        for (size_t i = from; i < trace.size(); ++i) out.push_back(trace[i].substr(trace[i].find(L'\t') + 1));
        return out;
    }
    bool traced(const std::wstring& op) const {
        for (const auto& line : ops()) {
            if (line == op) return true;
        }
        return false;
    }
    bool tracedPrefix(const std::wstring& prefix) const {
        for (const auto& line : ops()) {
            if (line.compare(0, prefix.size(), prefix) == 0) return true;
        }
        return false;
    }

    Kit* kit = nullptr;
    TestParent parent;
    std::vector<HWND> players;
    std::vector<std::wstring> trace;
};

TEST(KitLoading, RefusesImagesThatAreNoPlayerControl) {
    const Bytes& good = controlImage();
    ASSERT_GT(good.size(), 4096u);
    uint32_t peAt;
    std::memcpy(&peAt, good.data() + 0x3C, 4);
    auto patched = [&](size_t at, const void* bytes, size_t n) {
        Bytes b = good;
        std::memcpy(b.data() + at, bytes, n);
        return b;
    };
    // The machine that this build is not.
#ifdef _WIN64
    const uint16_t otherMachine = IMAGE_FILE_MACHINE_I386;
#else
    const uint16_t otherMachine = IMAGE_FILE_MACHINE_AMD64;
#endif
    static const char kEntry[] = "DllGetClassObject";
    auto exportName = std::search(good.begin(), good.end(), kEntry, kEntry + sizeof kEntry - 1);
    ASSERT_NE(exportName, good.end());
    struct Case {
        const char* name;
        Bytes bytes;
    } const cases[] = {
        {"empty", {}},
        {"only the DOS header", Bytes(good.begin(), good.begin() + 64)},
        {"headers only", Bytes(good.begin(), good.begin() + 1024)},
        {"cut in half", Bytes(good.begin(), good.begin() + good.size() / 2)},
        {"no MZ", patched(0, "XX", 2)},
        {"no PE signature", patched(peAt, "PX", 2)},
        {"built for another machine", patched(peAt + 4, &otherMachine, 2)},
        {"no class object entry point", patched(exportName - good.begin(), "X", 1)},
        {"text", Bytes(5000, 'a')},
    };
    for (const auto& c : cases) {
        Kit* kit = loadKit(c.bytes.empty() ? nullptr : c.bytes.data(), c.bytes.size());
        EXPECT_EQ(kit, nullptr) << c.name;
        unloadKit(kit);
    }
    unloadKit(nullptr);
}

// The kit's private directories of this process in the temporary folder.
size_t privateDirectories() {
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    wchar_t pattern[64];
    std::swprintf(pattern, 64, L"vynkit-%lx-*", GetCurrentProcessId());
    size_t count = 0;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((std::wstring(temp) + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    do ++count;
    while (FindNextFileW(search, &found));
    FindClose(search);
    return count;
}

TEST(KitLoading, TwoKitsLiveSideBySideAndUnloadCleanly) {
    const size_t directoriesBefore = privateDirectories();
    Kit* a = loadKit(controlImage().data(), controlImage().size());
    Kit* b = loadKit(controlImage().data(), controlImage().size());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // A control that loads from memory needs nothing on disk until a resource is served through a
    // file: a killed process then leaves nothing behind.
    EXPECT_EQ(privateDirectories(), directoriesBefore);
    TestParent parent;
    HWND pa = createPlayerWindow(a, 0, WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, parent.hwnd, nullptr);
    HWND pb = createPlayerWindow(b, 0, WS_CHILD | WS_VISIBLE, 100, 0, 100, 100, parent.hwnd, nullptr);
    ASSERT_TRUE(pa && pb);
    EXPECT_EQ(setVariable(pa, L"who", L"a"), S_OK);
    EXPECT_EQ(setVariable(pb, L"who", L"b"), S_OK);
    wchar_t value[8];
    DWORD length = 8;
    ASSERT_EQ(getVariable(pa, L"who", value, &length), S_OK);
    EXPECT_STREQ(value, L"a");
    unloadKit(a);  // destroys its remaining player
    EXPECT_FALSE(IsWindow(pa));
    length = 8;
    ASSERT_EQ(getVariable(pb, L"who", value, &length), S_OK);
    EXPECT_STREQ(value, L"b");
    pumpFor(50);  // the other copy's windows still work after one copy is gone
    DestroyWindow(pb);
    unloadKit(b);
    EXPECT_EQ(privateDirectories(), directoriesBefore);
}

TEST_F(KitTest, OrdinaryPlayerIsAChildWithAnInnerWindow) {
    HWND player = ordinary();
    ASSERT_NE(player, nullptr);
    wchar_t cls[64];
    GetClassNameW(player, cls, 64);
    EXPECT_EQ(std::wstring(cls).rfind(L"f_in_box__", 0), 0u) << cls;
    EXPECT_TRUE(isPlayerWindow(player));
    EXPECT_EQ(GetParent(player), parent.hwnd);
    HWND inner = nullptr;
    ASSERT_EQ(getInnerWindow(player, &inner), S_OK);
    ASSERT_NE(inner, nullptr);
    EXPECT_NE(inner, player);
    EXPECT_EQ(GetParent(inner), player);
    EXPECT_TRUE(GetWindowLongPtrW(inner, GWL_STYLE) & WS_VISIBLE);
    EXPECT_FALSE(isPlayerWindow(inner));
    HWND again = nullptr;
    EXPECT_EQ(getInnerWindow(inner, &again), S_OK);  // the inner window addresses its player too
    EXPECT_EQ(again, inner);
    int alpha = 0;
    EXPECT_EQ(putAlpha(player, 10), E_NOTIMPL);
    EXPECT_EQ(getAlpha(player, &alpha), E_NOTIMPL);
    // The window mode is set before the control is activated in place, as a control expects.
    ASSERT_GE(ops().size(), 2u);
    EXPECT_EQ(ops()[0], L"WMode\topaque");
    EXPECT_EQ(ops()[1].rfind(L"Create\tordinary\t", 0), 0u);
    // The player follows its parent's size changes into the inner window.
    MoveWindow(player, 0, 0, 300, 200, TRUE);
    RECT rc;
    GetClientRect(inner, &rc);
    EXPECT_EQ(rc.right, 300);
    EXPECT_EQ(rc.bottom, 200);
}

TEST_F(KitTest, TransparentPlayerIsALayeredPopupWithItsOwnAlpha) {
    ASSERT_TRUE(transparencySupported());
    HWND player = transparent();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(GetWindowLongPtrW(player, GWL_EXSTYLE) & WS_EX_LAYERED);
    EXPECT_EQ(GetWindow(player, GW_OWNER), parent.hwnd);
    HWND inner = nullptr;
    ASSERT_EQ(getInnerWindow(player, &inner), S_OK);
    EXPECT_EQ(inner, player);
    struct Case {
        int given;
        int kept;
    } const cases[] = {{128, 128}, {300, 255}, {-5, 0}, {0, 0}, {255, 255}};
    for (const auto& c : cases) {
        EXPECT_EQ(putAlpha(player, c.given), S_OK);
        int alpha = -1;
        EXPECT_EQ(getAlpha(player, &alpha), S_OK);
        EXPECT_EQ(alpha, c.kept) << c.given;
    }
    const std::vector<std::wstring> expected = {
        L"WMode\ttransparent", L"Create\ttransparent\t200x150", L"Alpha\t128", L"Alpha\t300", L"Alpha\t-5", L"Alpha\t0",
        L"Alpha\t255"};
    EXPECT_EQ(ops(), expected);
}

TEST_F(KitTest, EveryOperationIsForwardedAndRecordedInOrder) {
    HWND player = ordinary();
    ASSERT_NE(player, nullptr);
    HWND inner = nullptr;
    ASSERT_EQ(getInnerWindow(player, &inner), S_OK);
    size_t from = trace.size();
    const std::wstring plain = moviePath("plain.swf");

    EXPECT_EQ(putFlashVars(player, L"a=1&b=x%20y"), S_OK);
    EXPECT_EQ(putBase(player, L"C:\\base"), S_OK);
    EXPECT_EQ(putMovie(player, plain.c_str()), S_OK);
    EXPECT_EQ(putScale(player, L"ShowAll"), S_OK);
    EXPECT_EQ(putScaleMode(player, 3), S_OK);
    EXPECT_EQ(putAlignMode(player, 5), S_OK);
    EXPECT_EQ(putBackgroundColor(player, 0x112233), S_OK);
    EXPECT_EQ(putBGColor(player, L"#445566"), S_OK);
    EXPECT_EQ(putBGColor(player, L"nonsense"), E_INVALIDARG);
    EXPECT_EQ(putWMode(player, L"window"), S_OK);
    EXPECT_EQ(loadMovie(player, 1, L"level1.swf"), S_OK);
    EXPECT_EQ(stop(inner), S_OK);  // addressed through the inner window
    EXPECT_EQ(gotoFrame(player, 7), S_OK);
    EXPECT_EQ(tGotoLabel(player, L"/", L"intro"), S_OK);
    EXPECT_EQ(setVariable(player, L"vyn.__callFunction", L"onX!}}v{}!1"), S_OK);
    EXPECT_EQ(enableContextMenu(inner, true), S_OK);

    // Reading a variable: the length first, then into a buffer of that length.
    DWORD length = 0;
    ASSERT_EQ(getVariable(player, L"vyn.__callFunction", nullptr, &length), S_OK);
    EXPECT_EQ(length, 12u);
    std::wstring buffer(length, L'#');
    EXPECT_EQ(getVariable(player, L"vyn.__callFunction", buffer.data(), &length), S_OK);
    EXPECT_EQ(std::wstring(buffer.c_str()), L"onX!}}v{}!1");
    DWORD small = 4;
    wchar_t tiny[4] = {L'#', L'#', L'#', L'#'};
    EXPECT_EQ(getVariable(player, L"vyn.__callFunction", tiny, &small), HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(small, 12u);
    EXPECT_EQ(tiny[0], L'#');
    // FlashVars became variables of the loaded movie.
    length = 8;
    wchar_t var[8];
    ASSERT_EQ(getVariable(player, L"b", var, &length), S_OK);
    EXPECT_STREQ(var, L"x y");
    EXPECT_EQ(getVariable(player, L"nobody", var, &length), E_FAIL);

    wchar_t reply[1024];
    DWORD replyLength = 1023;
    const wchar_t* invoke = L"<invoke name=\"f\" returntype=\"xml\"><arguments><string>a</string></arguments></invoke>";
    EXPECT_EQ(callFunction(player, invoke, reply, &replyLength), E_FAIL);  // the movie offers no f
    EXPECT_EQ(replyLength, 0u);
    // No flash call under way: the kit refuses the reply without troubling the control.
    EXPECT_EQ(setReturnValue(player, L"<string>x</string>"), E_UNEXPECTED);
    std::vector<uint8_t> junk = {'n', 'o', 'p', 'e'};
    EXPECT_EQ(loadMovieFromMemory(player, junk.data(), static_cast<DWORD>(junk.size())), S_OK);

    const std::vector<std::wstring> expected = {
        L"FlashVars\ta=1&b=x%20y",
        L"Base\tC:\\\\base",
        L"Movie\t" + std::wstring(plain.begin(), plain.end()),
        L"Resource\t" + plain + L"\tfile\tok\t" +
            std::to_wstring(readFile(std::string(plain.begin(), plain.end()).c_str()).size()),
        L"MovieHeader\tFWS\tv9\t550x400\t24\t1\t0xFF8000\tno-script",
        L"Scale\tShowAll",
        L"ScaleMode\t3",
        L"AlignMode\t5",
        L"BackgroundColor\t0x112233",
        L"BGColor\t#445566",
        L"BGColor\tnonsense",
        L"WMode\twindow",
        L"LoadMovie\t1\tlevel1.swf",
        L"Stop",
        L"GotoFrame\t7",
        L"TGotoLabel\t/\tintro",
        L"SetVariable\tvyn.__callFunction\tonX!}}v{}!1",
        L"ContextMenu\ton",
        L"GetVariable\tvyn.__callFunction",
        L"GetVariable\tvyn.__callFunction",
        L"GetVariable\tvyn.__callFunction",
        L"GetVariable\tb",
        L"GetVariable\tnobody",
        L"CallFunction\t" + std::wstring(invoke),
        L"LoadMovieFromMemory\t4",
        L"MovieError\tmovie from memory\ttoo short for a SWF header",
    };
    EXPECT_EQ(ops(from), expected);
    // A destroyed player answers nothing.
    DestroyWindow(player);
    players.clear();
    EXPECT_EQ(stop(player), E_INVALIDARG);
    EXPECT_EQ(ops().back(), L"Destroy");
}

TEST_F(KitTest, FlashCallReachesTheParentAndTheReplyReturnsToTheMovie) {
    HWND player = ordinary();
    ASSERT_NE(player, nullptr);
    parent.reply = L"<string>&quot;Hello &amp; welcome&quot;</string>";
    ASSERT_EQ(runMovieScript(player,
                             L"call vyn.Application.gettitle 0 \"<{tarn}>\\\"a&b\\\"\"\n"
                             L"expect-reply \"\\\"Hello & welcome\\\"\"\n"
                             L"log title=${reply}\n"),
              S_OK);
    EXPECT_TRUE(parent.calls.empty());  // the script starts from the message loop, not inside the call
    ASSERT_TRUE(pumpUntil([&] { return traced(L"ScriptEnd") || tracedPrefix(L"ScriptFail"); }));
    ASSERT_EQ(parent.calls.size(), 1u);
    EXPECT_EQ(parent.calls[0].from, player);
    EXPECT_EQ(parent.calls[0].code, kFlashCallCode);
    const std::wstring request =
        L"<invoke name=\"vyn.Application.gettitle\" returntype=\"xml\"><arguments><string>0</string>"
        L"<string>&lt;{tarn}&gt;&quot;a&amp;b&quot;</string></arguments></invoke>";
    EXPECT_EQ(parent.calls[0].request, request);
    EXPECT_EQ(parent.replyStatus, S_OK);
    const std::vector<std::wstring> expected = {
        L"ScriptStart\t3",
        L"FlashCall\t" + request,
        L"SetReturnValue\t" + parent.reply,
        L"FlashReply\t" + parent.reply,
        L"ScriptLog\ttitle=\"Hello & welcome\"",
        L"ScriptEnd",
    };
    EXPECT_EQ(ops(2), expected);
}

TEST_F(KitTest, FlashCallOfATransparentPlayerGoesToItsOwner) {
    HWND player = transparent();
    ASSERT_NE(player, nullptr);
    wchar_t reply[16];
    DWORD length = 15;
    const wchar_t* request = L"<invoke name=\"vyn.x\" returntype=\"xml\"><arguments></arguments></invoke>";
    parent.reply = L"<string>0123456789ABCDEFGHIJ</string>";
    // The reply is cut to the room given, and says so.
    EXPECT_EQ(movieExternalCall(player, request, reply, &length), HRESULT_FROM_WIN32(ERROR_MORE_DATA));
    EXPECT_EQ(length, parent.reply.size());
    EXPECT_EQ(std::wstring(reply), parent.reply.substr(0, 15));
    ASSERT_EQ(parent.calls.size(), 1u);
    EXPECT_EQ(parent.calls[0].from, player);
    EXPECT_EQ(parent.calls[0].request, request);
    // A container that gives no reply leaves the call undefined.
    parent.answer = false;
    length = 15;
    EXPECT_EQ(movieExternalCall(player, request, reply, &length), S_OK);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(ops().back(), L"FlashReply\t<undefined/>");
}

TEST_F(KitTest, MovieFromMemoryRunsItsScript) {
    HWND player = ordinary();
    ASSERT_NE(player, nullptr);
    Bytes movie = readFile((std::string(VYN_TEST_MOVIES) + "/cws10.swf").c_str());
    ASSERT_FALSE(movie.empty());
    parent.reply = L"<string>hi</string>";
    ASSERT_EQ(loadMovieFromMemory(player, movie.data(), static_cast<DWORD>(movie.size())), S_OK);
    movie.assign(movie.size(), 0);  // the player copied what it needs
    ASSERT_TRUE(pumpUntil([&] { return traced(L"ScriptEnd") || tracedPrefix(L"ScriptFail"); }));
    EXPECT_TRUE(traced(L"MovieHeader\tCWS\tv10\t320x240\t12.5\t3\t0x1A2B3C\tscript"));
    ASSERT_EQ(parent.calls.size(), 1u);
    EXPECT_NE(parent.calls[0].request.find(L"name=\"vyn.test.hello\""), std::wstring::npos);
    EXPECT_TRUE(traced(L"ScriptLog\treply=hi"));
}

// A bridge-style start: the movie set as Movie loads its sibling ".dat" into level 0, whose script
// then calls with the form id the first one set.
TEST_F(KitTest, LevelZeroLoadHandsOnTheScriptVariables) {
    HWND player = ordinary();
    ASSERT_NE(player, nullptr);
    std::wstring bridge = moviePath("~swd1.swf");
    ASSERT_EQ(putMovie(player, bridge.c_str()), S_OK);
    ASSERT_TRUE(pumpUntil([&] { return traced(L"ScriptEnd") || tracedPrefix(L"ScriptFail"); }));
    ASSERT_EQ(parent.calls.size(), 1u);
    EXPECT_NE(parent.calls[0].request.find(L"name=\"vyn.Application.settitle\""), std::wstring::npos);
    EXPECT_NE(parent.calls[0].request.find(L"<string>000000</string>"), std::wstring::npos);
    EXPECT_TRUE(tracedPrefix(L"Resource\t" + bridge.substr(0, bridge.size() - 4) + L".dat\tfile\tok\t"));
    EXPECT_TRUE(traced(L"MovieHeader\tFWS\tv8\t550x400\t24\t1\t0x204060\tscript"));
}

TEST_F(KitTest, TheMovieSeesTheRuntimesCallsAndAnswersItsFunctions) {
    HWND player = ordinary();
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(runMovieScript(player,
                             L"callback VYNAS3EVENTCALLBACK\n"
                             L"callback getState \"ready\"\n"
                             L"call vyn.flash9ready 0\n"
                             L"wait-call VYNAS3EVENTCALLBACK onAppExit!}}v{}!*\n"
                             L"wait-var vyn.__callFunction vyn.__dispatchEvent!}}v{}!AppExit*\n"
                             L"call vyn.done 0 ${reply}\n"),
              S_OK);
    ASSERT_TRUE(pumpUntil([&] { return parent.calls.size() == 1; }));
    wchar_t reply[1024];
    DWORD length = 1023;
    EXPECT_EQ(callFunction(player, L"<invoke name=\"getState\" returntype=\"xml\"><arguments></arguments></invoke>",
                           reply, &length),
              S_OK);
    EXPECT_STREQ(reply, L"<string>ready</string>");
    length = 1023;
    EXPECT_EQ(callFunction(player,
                           L"<invoke name=\"VYNAS3EVENTCALLBACK\"><arguments><string>onAppExit!}}v{}!true</string>"
                           L"</arguments></invoke>",
                           reply, &length),
              S_OK);
    EXPECT_STREQ(reply, L"<undefined/>");
    EXPECT_EQ(setVariable(player, L"vyn.__callFunction", L"vyn.__dispatchEvent!}}v{}!AppExit!}}v{}!Application"), S_OK);
    ASSERT_TRUE(pumpUntil([&] { return parent.calls.size() == 2 || tracedPrefix(L"ScriptFail"); }));
    ASSERT_EQ(parent.calls.size(), 2u);
    EXPECT_NE(parent.calls[1].request.find(L"<string>vyn.__dispatchEvent!}}v{}!AppExit!}}v{}!Application</string>"),
              std::wstring::npos);
}

struct HandlerLog {
    std::vector<std::wstring> urls;
    std::vector<HWND> players;
    std::vector<void*> contexts;
};

HRESULT decline(const wchar_t* url, IStream** stream, HWND player, void* context) {
    auto* log = static_cast<HandlerLog*>(context);
    log->urls.push_back(url);
    log->players.push_back(player);
    log->contexts.push_back(context);
    return E_FAIL;
}

// Supplies what is asked for under the test's internal host, as the forms' handler does for theirs.
HRESULT supply(const wchar_t* url, IStream** stream, HWND player, void* context) {
    decline(url, stream, player, context);
    if (std::wstring(url).rfind(L"http://vynhost/", 0) != 0) return E_FAIL;
    return vyn::testing::textStream("hello from the handler", stream);
}

TEST_F(KitTest, ResourceRequestsGoToTheHandlersInOrder) {
    HWND player = ordinary();
    ASSERT_NE(player, nullptr);
    HandlerLog first, second;
    DWORD a = addLoadResourceHandler(kit, decline, &first);
    DWORD b = addLoadResourceHandler(kit, supply, &second);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    ASSERT_EQ(runMovieScript(player,
                             L"request http://vynhost/data.txt\n"
                             L"expect-reply \"hello from the handler\"\n"
                             L"call vyn.fetched 0 ${status}\n"),
              S_OK);
    ASSERT_TRUE(pumpUntil([&] { return traced(L"ScriptEnd") || tracedPrefix(L"ScriptFail"); }));
    EXPECT_TRUE(traced(L"ScriptEnd"));
    EXPECT_EQ(first.urls, std::vector<std::wstring>{L"http://vynhost/data.txt"});
    EXPECT_EQ(second.urls, std::vector<std::wstring>{L"http://vynhost/data.txt"});
    EXPECT_EQ(second.players, std::vector<HWND>{player});
    EXPECT_EQ(second.contexts, std::vector<void*>{&second});
    EXPECT_TRUE(traced(L"Resource\thttp://vynhost/data.txt\tsite\tok\t22"));

    // Once the supplying handler is gone, the request fails with the last handler's status.
    EXPECT_EQ(removeLoadResourceHandler(kit, b), S_OK);
    EXPECT_EQ(removeLoadResourceHandler(kit, b), E_INVALIDARG);
    EXPECT_EQ(removeLoadResourceHandler(kit, 0), E_INVALIDARG);
    size_t from = trace.size();
    ASSERT_EQ(runMovieScript(player, L"request file://movie.swf\nlog ${status}\n"), S_OK);
    ASSERT_TRUE(pumpUntil([&] { return ops(from).size() >= 4; }));
    // Declined by every handler, it goes on to the system's own file protocol, which finds nothing.
    EXPECT_EQ(ops(from)[1].rfind(L"Resource\tfile://movie.swf\tsite\tfailed\tfailed 0x", 0), 0u) << ops(from)[1];
    EXPECT_EQ(ops(from)[2], L"ScriptLog\tfailed");
    EXPECT_EQ(second.urls.size(), 1u);
    EXPECT_EQ(first.urls.size(), 2u);
    removeLoadResourceHandler(kit, a);
}

// A handler on the kit's thread that answers only after a while, as one reading a slow disk; it
// notes the URL as it sees it once it is done.
struct SlowHandler {
    DWORD delay = 0;
    std::vector<std::wstring> seen;
};

HRESULT slowSupply(const wchar_t* url, IStream** stream, HWND, void* context) {
    auto* slow = static_cast<SlowHandler*>(context);
    Sleep(slow->delay);
    slow->seen.push_back(url);
    return vyn::testing::textStream("late answer", stream);
}

// A request from another thread waits for the kit's thread only so long. A handler still busy
// with it when its asker gives up keeps a whole request for its whole call, and its answer goes
// into nothing, never into what the asker left behind.
TEST_F(KitTest, ARequestFromAnotherThreadIsAnsweredInTimeOrNotAtAll) {
    SlowHandler slow;
    const DWORD cookie = addLoadResourceHandler(kit, slowSupply, &slow);
    struct Asker {
        std::vector<uint8_t> bytes;
        HRESULT status = E_PENDING;
        std::atomic<bool> done{false};
        std::atomic<bool> release{false};
    };
    auto ask = [&](Asker& asker) {
        std::thread thread([&] {
            asker.status = requestResource(kit, L"http://vynhost/slow", asker.bytes);
            asker.done = true;
            // Idle until the kit's thread is through, calling nothing, so that what the request
            // left on this thread's stack stays as it was.
            while (!asker.release.load()) YieldProcessor();
        });
        EXPECT_TRUE(pumpUntil([&] { return asker.done.load(); }));
        asker.release = true;
        thread.join();
    };

    setResourceTimeout(kit, 200);
    slow.delay = 600;
    Asker late;
    ask(late);
    EXPECT_TRUE(FAILED(late.status));
    EXPECT_EQ(slow.seen, std::vector<std::wstring>{L"http://vynhost/slow"}) << "the request died under its handler";
    EXPECT_TRUE(late.bytes.empty()) << "answered into its asker's storage after the asker gave up";

    setResourceTimeout(kit, 5000);
    slow.delay = 0;
    Asker timely;
    ask(timely);
    EXPECT_EQ(timely.status, S_OK);
    EXPECT_EQ(std::string(timely.bytes.begin(), timely.bytes.end()), "late answer");
    removeLoadResourceHandler(kit, cookie);
}

struct Fade {
    HWND player;
    HRESULT put = E_FAIL;
    HRESULT get = E_FAIL;
    int alpha = -1;
};

DWORD WINAPI fadeThread(void* context) {
    auto* fade = static_cast<Fade*>(context);
    fade->put = putAlpha(fade->player, 77);
    fade->get = getAlpha(fade->player, &fade->alpha);
    return 0;
}

// The runtime reaches players from worker threads: the multimedia timer sets variables and waits.
// The alpha belongs to the player's thread (the forms fade on a window timer): another thread is
// refused, and the player it might be deleting meanwhile is never touched.
TEST_F(KitTest, OtherThreadsReachThePlayerButNotItsAlpha) {
    HWND player = transparent();
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(putAlpha(player, 200), S_OK);
    Fade fade{player};
    HANDLE fader = CreateThread(nullptr, 0, fadeThread, &fade, 0, nullptr);
    ASSERT_NE(fader, nullptr);
    // This thread does not pump meanwhile: the refusal must not need it.
    EXPECT_EQ(WaitForSingleObject(fader, 5000), WAIT_OBJECT_0);
    CloseHandle(fader);
    EXPECT_EQ(fade.put, RPC_E_WRONG_THREAD);
    EXPECT_EQ(fade.get, RPC_E_WRONG_THREAD);
    EXPECT_EQ(fade.alpha, -1);
    int alpha = 0;
    EXPECT_EQ(getAlpha(player, &alpha), S_OK);
    EXPECT_EQ(alpha, 200);
    pumpFor(100);
    EXPECT_FALSE(traced(L"Alpha\t77"));

    HRESULT setStatus = E_FAIL;
    std::thread timer([&] { setStatus = setVariable(player, L"vyn.__callFunction", L"onAppTimer1!}}v{}!"); });
    ASSERT_TRUE(pumpUntil([&] { return setStatus == S_OK; }));
    timer.join();
    EXPECT_TRUE(traced(L"SetVariable\tvyn.__callFunction\tonAppTimer1!}}v{}!"));
}

// Another thread that addresses a player, through the player window or its control's inner
// window, reads nothing of the player itself: the player's thread sets the inner window and may
// be destroying the player meanwhile. So the asking thread waits until the player's thread
// answers, and gets the right answers; a child that is not the inner window, and the windows of
// a player that is gone, address nothing.
TEST_F(KitTest, OtherThreadsReachAPlayerThroughItsInnerWindowOnThePlayersThread) {
    HWND player = ordinary();
    ASSERT_NE(player, nullptr);
    HWND inner = nullptr;
    ASSERT_EQ(getInnerWindow(player, &inner), S_OK);

    struct Asked {
        HWND byPlayer = nullptr, byInner = nullptr;
        HRESULT first = E_FAIL, second = E_FAIL, menu = E_FAIL, alpha = E_FAIL;
        std::atomic<bool> innerRead{false}, done{false};
    } asked;
    std::thread other([&] {
        asked.first = getInnerWindow(player, &asked.byPlayer);
        asked.second = getInnerWindow(inner, &asked.byInner);
        asked.innerRead = true;
        asked.menu = enableContextMenu(inner, true);
        int alpha = 0;
        asked.alpha = getAlpha(inner, &alpha);
        asked.done = true;
    });
    Sleep(300);  // this thread does not pump meanwhile
    EXPECT_FALSE(asked.innerRead.load()) << "the inner window was read off the player's thread";
    ASSERT_TRUE(pumpUntil([&] { return asked.done.load(); }));
    other.join();
    EXPECT_EQ(asked.first, S_OK);
    EXPECT_EQ(asked.byPlayer, inner);
    EXPECT_EQ(asked.second, S_OK);
    EXPECT_EQ(asked.byInner, inner);
    EXPECT_EQ(asked.menu, S_OK);
    EXPECT_TRUE(traced(L"ContextMenu\ton"));
    EXPECT_EQ(asked.alpha, RPC_E_WRONG_THREAD);

    HWND stranger = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 1, 1, player, nullptr, nullptr, nullptr);
    ASSERT_NE(stranger, nullptr);
    HWND none = nullptr;
    EXPECT_EQ(getInnerWindow(stranger, &none), E_INVALIDARG);
    std::atomic<HRESULT> fromOther{E_FAIL};
    std::thread third([&] { fromOther = enableContextMenu(stranger, true); });
    ASSERT_TRUE(pumpUntil([&] { return fromOther.load() != E_FAIL; }));
    third.join();
    EXPECT_EQ(fromOther.load(), E_INVALIDARG);
    EXPECT_EQ(none, nullptr);

    DestroyWindow(player);
    HRESULT afterwards = E_FAIL;
    HWND gone = nullptr;
    std::thread late([&] { afterwards = getInnerWindow(inner, &gone); });
    late.join();
    EXPECT_EQ(afterwards, E_INVALIDARG);
    EXPECT_EQ(gone, nullptr);
}

TEST_F(KitTest, ContextMenuReachesTheControlOnlyWhenEnabled) {
    HWND player = ordinary();
    ASSERT_NE(player, nullptr);
    HWND inner = nullptr;
    ASSERT_EQ(getInnerWindow(player, &inner), S_OK);
    POINT pt{20, 30};
    ClientToScreen(inner, &pt);
    SendMessageW(inner, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(inner), MAKELPARAM(pt.x, pt.y));
    EXPECT_FALSE(tracedPrefix(L"ContextMenuShown"));
    ASSERT_EQ(enableContextMenu(inner, true), S_OK);
    SendMessageW(inner, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(inner), MAKELPARAM(pt.x, pt.y));
    EXPECT_TRUE(traced(L"ContextMenuShown\t20\t30"));
}

TEST_F(KitTest, ScriptsThatDoNotParseAreRefusedAndRecorded) {
    HWND player = ordinary();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(runMovieScript(player, L"call\n"), E_INVALIDARG);
    EXPECT_EQ(ops().back(), L"ScriptFail\tline 1: wrong number of arguments for call");
}

// The trace file gets one line per operation with the process id in front, written as it
// happens, so that what a killed process did is still there.
TEST(KitTraceFile, LinesAreAppendedAsTheyHappen) {
    wchar_t dir[MAX_PATH], path[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, dir), 0u);
    ASSERT_NE(GetTempFileNameW(dir, L"vpt", 0, path), 0u);
    ASSERT_TRUE(SetEnvironmentVariableW(L"VYN_PLAYER_TRACE", path));
    // Each kit maps its own copy of the control, which reads the variable when it first records.
    Kit* kit = loadKit(controlImage().data(), controlImage().size());
    ASSERT_NE(kit, nullptr);
    TestParent parent;
    HWND player = createPlayerWindow(kit, 0, WS_CHILD, 0, 0, 50, 40, parent.hwnd, nullptr);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(setVariable(player, L"line\tbreak", L"a\nb"), S_OK);
    std::ifstream before(path);
    std::string beforeText((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());
    before.close();
    DestroyWindow(player);
    unloadKit(kit);
    SetEnvironmentVariableW(L"VYN_PLAYER_TRACE", nullptr);

    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    in.close();
    DeleteFileW(path);
    const std::string pid = std::to_string(GetCurrentProcessId());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind(pid + "\tP", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("\tWMode\topaque"), std::string::npos);
    EXPECT_NE(lines[1].find("\tCreate\tordinary\t50x40"), std::string::npos);
    EXPECT_NE(lines[2].find("\tSetVariable\tline\\tbreak\ta\\nb"), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find("\tDestroy"), std::string::npos);
    // Already on disk before the player went away.
    EXPECT_NE(beforeText.find("SetVariable"), std::string::npos);
}

// The system's own URL machinery, in each of the three ways a control may fetch: through its
// site's bind host, synchronously, and asynchronously. What the handlers supply comes from them;
// what they decline goes on to the system's protocol for the scheme (here a local HTTP server,
// and a file named by an absolute file URL).
TEST_F(KitTest, ResourcesAreServedInEveryWayAControlFetchesThem) {
    HWND player = ordinary();
    ASSERT_NE(player, nullptr);
    HandlerLog declined, supplied;
    DWORD a = addLoadResourceHandler(kit, decline, &declined);
    DWORD b = addLoadResourceHandler(kit, supply, &supplied);
    vyn::testing::LocalHttpServer server("served by the local server");
    ASSERT_NE(server.port(), 0);
    const std::wstring passed = server.url(L"passed.txt");
    const std::wstring plain = moviePath("plain.swf");
    std::wstring fileUrl = L"file:///" + plain;
    for (auto& c : fileUrl) c = c == L'\\' ? L'/' : c;
    const size_t plainSize = readFile(std::string(plain.begin(), plain.end()).c_str()).size();

    for (const wchar_t* mode : {L"site", L"sync", L"async"}) {
        SCOPED_TRACE(mode);
        const size_t from = trace.size();
        const size_t askedBefore = declined.urls.size();
        const std::wstring script = std::wstring(L"let fetchmode ") + mode + L"\n" +
                                    L"request http://vynhost/data.txt\n"
                                    L"expect-reply \"hello from the handler\"\n"
                                    L"request " +
                                    passed +
                                    L"\n"
                                    L"expect-reply \"served by the local server\"\n"
                                    L"request " +
                                    fileUrl +
                                    L"\n"
                                    L"log ${status}\n";
        ASSERT_EQ(runMovieScript(player, script.c_str()), S_OK);
        ASSERT_TRUE(pumpUntil(
            [&] { return (traced(L"ScriptEnd") && ops(from).size() >= 5) || tracedPrefix(L"ScriptFail"); }, 20000));
        const std::vector<std::wstring> got = ops(from);
        std::wstring all;
        for (const auto& line : got) all += line + L"\n";
        ASSERT_GE(got.size(), 5u) << std::string(all.begin(), all.end());
        EXPECT_EQ(got[1], std::wstring(L"Resource\thttp://vynhost/data.txt\t") + mode + L"\tok\t22");
        EXPECT_EQ(got[2], L"Resource\t" + passed + L"\t" + mode + L"\tok\t26");
        EXPECT_EQ(got[3], L"Resource\t" + fileUrl + L"\t" + mode + L"\tok\t" + std::to_wstring(plainSize));
        EXPECT_EQ(got[4], L"ScriptLog\tok");
        EXPECT_FALSE(tracedPrefix(L"ScriptFail"));
        // Every request was offered to the handlers first, in order.
        EXPECT_EQ(declined.urls.size(), askedBefore + 3);
        trace.clear();
    }
    EXPECT_GE(server.requests(), 1);
    // Through the site the kit knows whose request it is.
    ASSERT_FALSE(supplied.players.empty());
    EXPECT_EQ(supplied.players.front(), player);
    removeLoadResourceHandler(kit, a);
    removeLoadResourceHandler(kit, b);
    // The served bytes went through files in the kit's own directory, made for them and removed
    // with the kit.
    EXPECT_EQ(privateDirectories(), 1u);
    for (HWND h : players) DestroyWindow(h);
    players.clear();
    unloadKit(kit);
    kit = nullptr;
    EXPECT_EQ(privateDirectories(), 0u);
}

// The stand-in's asynchronous fetch that runs out of time is aborted, so that nothing of it runs
// on; its callback counts as an object of the module for as long as the system holds it, so the
// module is never let go under a callback still to come.
TEST_F(KitTest, AnAsynchronousFetchThatRunsOutOfTimeIsAborted) {
    vyn::testing::LocalHttpServer server("too late", 2500);
    ASSERT_NE(server.port(), 0);
    HWND player = ordinary();
    ASSERT_NE(player, nullptr);
    const std::wstring url = server.url(L"slow.txt");
    ASSERT_EQ(runMovieScript(player, (L"let fetchmode async\nlet fetchtimeout 300\nrequest " + url + L"\nlog ${status}\n").c_str()),
              S_OK);
    ASSERT_TRUE(pumpUntil([&] { return traced(L"ScriptLog\tfailed"); }));
    EXPECT_TRUE(traced(L"Resource\t" + url + L"\tasync\tfailed\ttimed out"));

    DestroyWindow(player);
    players.clear();
    ASSERT_TRUE(pumpUntil([&] { return controlCanUnloadNow(kit) == S_OK; }));
    EXPECT_EQ(server.requests(), 0) << "the module was held until the download ended, instead of stopping it";
    unloadKit(kit);
    kit = nullptr;
    // The server's late answer reaches nothing of the unloaded module.
    ASSERT_TRUE(pumpUntil([&] { return server.requests() == 1; }, 10000));
    pumpFor(500);
}

HWND gScriptTarget = nullptr;

VOID CALLBACK replaceScript(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    runMovieScript(gScriptTarget, L"log replaced\n");
}

// The asynchronous fetch waits in a nested message loop; a script given to the player meanwhile
// does not run inside that loop, under the runner still waiting there, but once it is out.
TEST_F(KitTest, AScriptGivenWhileAnotherWaitsInAFetchRunsOnlyOnceThatOneIsOut) {
    vyn::testing::LocalHttpServer server("in time", 800);
    HWND player = ordinary();
    ASSERT_NE(player, nullptr);
    gScriptTarget = player;
    const std::wstring url = server.url(L"slow.txt");
    ASSERT_EQ(runMovieScript(player, (L"let fetchmode async\nrequest " + url + L"\n").c_str()), S_OK);
    ASSERT_NE(SetTimer(nullptr, 0, 200, replaceScript), 0u);
    ASSERT_TRUE(pumpUntil([&] { return traced(L"ScriptLog\treplaced"); }, 10000));
    const std::vector<std::wstring> got = ops();
    const auto fetched = std::find(got.begin(), got.end(), L"Resource\t" + url + L"\tasync\tok\t7");
    const auto replaced = std::find(got.begin(), got.end(), L"ScriptLog\treplaced");
    ASSERT_NE(fetched, got.end());
    EXPECT_LT(fetched - got.begin(), replaced - got.begin());
}

// The message loop offers key messages to the control before dispatching them.
bool pumpWithAccelerators(Kit* kit, const std::function<bool()>& done, DWORD timeoutMs = 5000) {
    DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (preTranslateMessage(kit, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (done()) return true;
        if (GetTickCount() - start > timeoutMs) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

TEST_F(KitTest, KeysReachTheControlThroughTheLoopAndFocusGoesToItsWindow) {
    ShowWindow(parent.hwnd, SW_SHOWNORMAL);
    HWND player = ordinary();
    HWND glass = transparent();
    ASSERT_TRUE(player && glass);
    HWND inner = nullptr;
    ASSERT_EQ(getInnerWindow(player, &inner), S_OK);
    SetFocus(player);
    EXPECT_EQ(GetFocus(), inner) << "the player hands the focus to the control's own window";

    PostMessageW(inner, WM_KEYDOWN, 'A', 0x001E0001);
    PostMessageW(glass, WM_KEYDOWN, 'B', 0x00300001);
    ASSERT_TRUE(pumpWithAccelerators(kit, [&] { return traced(L"Key\tkeydown\t65") && traced(L"Key\tkeydown\t66"); }));
    // Each key went to its own player's control: the players are recorded by number.
    auto numberOf = [&](const std::wstring& operation) {
        for (const auto& line : trace) {
            if (line.find(operation) != std::wstring::npos) return line.substr(0, line.find(L'\t'));
        }
        return std::wstring();
    };
    EXPECT_EQ(numberOf(L"\tKey\tkeydown\t65"), numberOf(L"\tCreate\tordinary"));
    EXPECT_EQ(numberOf(L"\tKey\tkeydown\t66"), numberOf(L"\tCreate\ttransparent"));
    // A key for another window goes to the control that made itself active, as in any container;
    // the stand-in leaves it to be dispatched.
    MSG other{};
    other.hwnd = parent.hwnd;
    other.message = WM_KEYDOWN;
    other.wParam = 'C';
    EXPECT_FALSE(preTranslateMessage(kit, &other));
    EXPECT_EQ(numberOf(L"\tKey\tkeydown\t67"), numberOf(L"\tCreate\tordinary"));
    MSG mouse{};
    mouse.hwnd = inner;
    mouse.message = WM_LBUTTONDOWN;
    EXPECT_FALSE(preTranslateMessage(kit, &mouse));
    EXPECT_FALSE(preTranslateMessage(nullptr, &other));
}

// Every reference the kit and its players took on the control is given back when the players go.
TEST_F(KitTest, NoReferenceToTheControlOutlivesItsPlayers) {
    parent.reply = L"<string>hi</string>";
    HWND a = ordinary();
    HWND b = transparent();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(controlCanUnloadNow(kit), S_FALSE);
    Bytes movie = readFile((std::string(VYN_TEST_MOVIES) + "/cws10.swf").c_str());
    ASSERT_EQ(loadMovieFromMemory(a, movie.data(), static_cast<DWORD>(movie.size())), S_OK);
    ASSERT_EQ(loadMovieFromMemory(b, movie.data(), static_cast<DWORD>(movie.size())), S_OK);
    HandlerLog supplied;
    DWORD cookie = addLoadResourceHandler(kit, supply, &supplied);
    ASSERT_TRUE(pumpUntil([&] { return parent.calls.size() == 2; }));
    const size_t from = trace.size();
    ASSERT_EQ(runMovieScript(b, L"let fetchmode async\nrequest http://vynhost/x.txt\ncallback f\n"), S_OK);
    ASSERT_TRUE(pumpUntil([&] {
        for (const auto& line : ops(from))
            if (line == L"ScriptEnd") return true;
        return false;
    }));
    EXPECT_EQ(supplied.urls.size(), 1u);
    DestroyWindow(a);
    DestroyWindow(b);
    players.clear();
    EXPECT_EQ(controlCanUnloadNow(kit), S_OK);
    removeLoadResourceHandler(kit, cookie);
}

// The file offset of an address inside an image, through its section table.
size_t fileOffsetOf(const Bytes& image, uint32_t rva) {
    uint32_t peAt;
    std::memcpy(&peAt, image.data() + 0x3C, 4);
    IMAGE_NT_HEADERS nt;
    std::memcpy(&nt, image.data() + peAt, sizeof nt);
    const size_t table = peAt + offsetof(IMAGE_NT_HEADERS, OptionalHeader) + nt.FileHeader.SizeOfOptionalHeader;
    for (WORD i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
        IMAGE_SECTION_HEADER s;
        std::memcpy(&s, image.data() + table + i * sizeof s, sizeof s);
        if (rva >= s.VirtualAddress && rva < s.VirtualAddress + s.SizeOfRawData)
            return s.PointerToRawData + (rva - s.VirtualAddress);
    }
    return 0;
}

// The stand-in is told apart before it is loaded, by a section of its own: an image without it
// (here the stand-in itself with the section renamed) is taken for another control and runs from
// a private file copy.
TEST(KitLoading, OnlyTheStandInWithItsMarkerRunsFromMemory) {
    Bytes image = controlImage();
    uint32_t peAt;
    std::memcpy(&peAt, image.data() + 0x3C, 4);
    IMAGE_NT_HEADERS nt;
    std::memcpy(&nt, image.data() + peAt, sizeof nt);
    const size_t table = peAt + offsetof(IMAGE_NT_HEADERS, OptionalHeader) + nt.FileHeader.SizeOfOptionalHeader;
    bool renamed = false;
    for (WORD i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
        auto* name = reinterpret_cast<char*>(image.data() + table + i * sizeof(IMAGE_SECTION_HEADER));
        if (std::strncmp(name, ".vynsi", 8) == 0) {
            name[1] = 'x';
            renamed = true;
        }
    }
    ASSERT_TRUE(renamed) << "the stand-in carries its marker";
    Kit* kit = loadKit(image.data(), image.size());
    ASSERT_NE(kit, nullptr);
    EXPECT_TRUE(controlLoadedFromFile(kit));
    unloadKit(kit);
}

// An image with thread-local data of its own can only be given it by the system's loader: the kit
// loads it from a private file copy, and it works the same.
TEST(KitLoading, AControlWithThreadLocalDataRunsFromAFileCopy) {
    Kit* fromMemory = loadKit(controlImage().data(), controlImage().size());
    ASSERT_NE(fromMemory, nullptr);
    EXPECT_FALSE(controlLoadedFromFile(fromMemory)) << "the stand-in runs from memory";
    unloadKit(fromMemory);

    Bytes image = controlImage();
    uint32_t peAt;
    std::memcpy(&peAt, image.data() + 0x3C, 4);
    IMAGE_NT_HEADERS nt;
    std::memcpy(&nt, image.data() + peAt, sizeof nt);
    const IMAGE_DATA_DIRECTORY dir = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_TLS];
    ASSERT_NE(dir.VirtualAddress, 0u);
    const size_t at = fileOffsetOf(image, dir.VirtualAddress);
    ASSERT_NE(at, 0u);
    IMAGE_TLS_DIRECTORY tls;
    std::memcpy(&tls, image.data() + at, sizeof tls);
    tls.EndAddressOfRawData = tls.StartAddressOfRawData + 48;  // still inside the section's data
    std::memcpy(image.data() + at, &tls, sizeof tls);

    Kit* kit = loadKit(image.data(), image.size());
    ASSERT_NE(kit, nullptr);
    EXPECT_TRUE(controlLoadedFromFile(kit));
    TestParent parent;
    HWND player = createPlayerWindow(kit, 0, WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, parent.hwnd, nullptr);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(setVariable(player, L"where", L"file"), S_OK);
    wchar_t value[8];
    DWORD length = 8;
    ASSERT_EQ(getVariable(player, L"where", value, &length), S_OK);
    EXPECT_STREQ(value, L"file");
    DestroyWindow(player);
    EXPECT_EQ(controlCanUnloadNow(kit), S_OK);
    unloadKit(kit);
}

std::string readText(const wchar_t* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// With the stand-in in strict mode, everything the runtime does with a player is done through
// the public interface only: nothing records a violation, while the test hooks are refused.
TEST(KitStrictMode, TheContainerUsesThePublicInterfaceOnly) {
    wchar_t dir[MAX_PATH], path[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, dir), 0u);
    ASSERT_NE(GetTempFileNameW(dir, L"vps", 0, path), 0u);
    ASSERT_TRUE(SetEnvironmentVariableW(L"VYN_PLAYER_TRACE", path));
    ASSERT_TRUE(SetEnvironmentVariableW(L"VYN_PLAYER_STRICT", L"1"));
    {
        Kit* kit = loadKit(controlImage().data(), controlImage().size());
        ASSERT_NE(kit, nullptr);
        HandlerLog supplied;
        DWORD cookie = addLoadResourceHandler(kit, supply, &supplied);
        TestParent parent;
        parent.reply = L"<string>hi</string>";
        HWND player = createPlayerWindow(kit, 0, WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, parent.hwnd, nullptr);
        HWND glass = createPlayerWindow(kit, WS_EX_LAYERED, 0x80000001, 0, 0, 120, 90, parent.hwnd, nullptr);
        ASSERT_TRUE(player && glass);
        EXPECT_EQ(enableContextMenu(player, true), S_OK);
        EXPECT_EQ(putFlashVars(player, L"a=1"), S_OK);
        EXPECT_EQ(putBase(player, L"C:\\"), S_OK);
        Bytes movie = readFile((std::string(VYN_TEST_MOVIES) + "/strict.swf").c_str());
        ASSERT_FALSE(movie.empty());
        EXPECT_EQ(loadMovieFromMemory(player, movie.data(), static_cast<DWORD>(movie.size())), S_OK);
        EXPECT_EQ(putScale(player, L"NoScale"), S_OK);
        EXPECT_EQ(putMovie(glass, moviePath("plain.swf").c_str()), S_OK);
        EXPECT_EQ(putBackgroundColor(glass, 0x102030), S_OK);
        EXPECT_EQ(putAlpha(glass, 200), S_OK);
        ASSERT_TRUE(pumpUntil([&] { return parent.calls.size() == 1; }));
        wchar_t reply[1024];
        DWORD length = 1023;
        EXPECT_EQ(callFunction(player, L"<invoke name=\"getState\" returntype=\"xml\"><arguments></arguments></invoke>",
                               reply, &length),
                  S_OK);
        EXPECT_STREQ(reply, L"<string>ready</string>");
        EXPECT_EQ(setVariable(player, L"v", L"1"), S_OK);
        length = 0;
        EXPECT_EQ(getVariable(player, L"v", nullptr, &length), S_OK);
        pumpFor(300);
        // A test hook is outside the public interface: refused, and the refusal recorded.
        EXPECT_EQ(runMovieScript(player, L"log x\n"), E_NOINTERFACE);
        DestroyWindow(player);
        DestroyWindow(glass);
        EXPECT_EQ(controlCanUnloadNow(kit), S_OK);
        removeLoadResourceHandler(kit, cookie);
        unloadKit(kit);
    }
    SetEnvironmentVariableW(L"VYN_PLAYER_STRICT", nullptr);
    SetEnvironmentVariableW(L"VYN_PLAYER_TRACE", nullptr);
    const std::string text = readText(path);
    DeleteFileW(path);
    std::vector<std::string> violations;
    size_t at = 0;
    while ((at = text.find("\tStrictViolation\t", at)) != std::string::npos) {
        violations.push_back(text.substr(at + 17, text.find('\n', at) - at - 17));
        ++at;
    }
    ASSERT_EQ(violations.size(), 1u) << text;
    EXPECT_EQ(violations[0], "QueryInterface of the test hooks");
    EXPECT_NE(text.find("\tScriptEnd"), std::string::npos) << text;
    EXPECT_NE(text.find("\tResource\thttp://vynhost/strict.txt\tsite\tok\t22"), std::string::npos) << text;
    EXPECT_EQ(text.find("ScriptFail"), std::string::npos) << text;
}

// Strict mode is what makes the test above mean something: the stand-in then refuses, and records,
// what a real control would refuse.
TEST(KitStrictMode, TheStandInRefusesWhatARealControlWould) {
    wchar_t dir[MAX_PATH], path[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, dir), 0u);
    ASSERT_NE(GetTempFileNameW(dir, L"vps", 0, path), 0u);
    ASSERT_TRUE(SetEnvironmentVariableW(L"VYN_PLAYER_TRACE", path));
    ASSERT_TRUE(SetEnvironmentVariableW(L"VYN_PLAYER_STRICT", L"1"));
    const std::string file = VYN_PLAYER_CONTROL_FILE;
    HMODULE module = LoadLibraryW(std::wstring(file.begin(), file.end()).c_str());
    ASSERT_NE(module, nullptr);
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    auto getClassObject =
        reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    ASSERT_NE(getClassObject, nullptr);
    IClassFactory* factory = nullptr;
    ASSERT_EQ(getClassObject(kClsidShockwaveFlash, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    IShockwaveFlash* flash = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, kIidShockwaveFlash, reinterpret_cast<void**>(&flash)), S_OK);
    IPersistStreamInit* persist = nullptr;
    ASSERT_EQ(flash->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)), S_OK);
    BSTR movie = SysAllocString(L"a.swf");
    EXPECT_EQ(flash->put_Movie(movie), E_UNEXPECTED);
    SysFreeString(movie);
    EXPECT_EQ(persist->InitNew(), E_UNEXPECTED);
    IUnknown* hooks = nullptr;
    EXPECT_EQ(flash->QueryInterface(kIidStandInHooks, reinterpret_cast<void**>(&hooks)), E_NOINTERFACE);
    persist->Release();
    flash->Release();
    factory->Release();
    using CanUnloadNow = HRESULT(STDAPICALLTYPE*)();
    auto canUnloadNow =
        reinterpret_cast<CanUnloadNow>(reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
    ASSERT_NE(canUnloadNow, nullptr);
    EXPECT_EQ(canUnloadNow(), S_OK);
    FreeLibrary(module);
    SetEnvironmentVariableW(L"VYN_PLAYER_STRICT", nullptr);
    SetEnvironmentVariableW(L"VYN_PLAYER_TRACE", nullptr);
    const std::string text = readText(path);
    DeleteFileW(path);
    for (const char* refused :
         {"\tStrictViolation\tput_Movie before InitNew or Load\n", "\tStrictViolation\tInitNew before SetClientSite\n",
          "\tStrictViolation\tQueryInterface of the test hooks\n"}) {
        EXPECT_NE(text.find(refused), std::string::npos) << refused << text;
    }
}

}  // namespace
}  // namespace vyn::player
