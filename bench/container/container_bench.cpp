// The player container, in process under Wine (run.sh), with the stand-in control the runtime
// carries:
//  1. flash calls through the container (the movie's call, its event, the notification to the
//     form window, the reply given inside it and back), as a ratio to an empty SendMessage round
//     trip between two threads of one process;
//  2. frames drawn into a 1920x1080 transparent player (the control drawn twice, the alpha of
//     every pixel worked out, the layered window updated), as a ratio to one UpdateLayeredWindow
//     of a prepared bitmap of that size.
// Both baselines are measured in the same run.
//
//   container_bench.exe [CALLS [FRAMES]]      (default 20000 calls, 60 frames)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "player/player_kit.h"
#include "player/player_test_hooks.h"
#include "resources/resource_ids.h"

namespace {

using namespace vyn;

double seconds(LARGE_INTEGER a, LARGE_INTEGER b) {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return double(b.QuadPart - a.QuadPart) / double(f.QuadPart);
}

LARGE_INTEGER now() {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t;
}

// ----- Baselines ---------------------------------------------------------------------------------

LRESULT CALLBACK emptyProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_APP) return 1;
    return DefWindowProcW(w, m, wp, lp);
}

double sendMessageRate(int calls) {
    HWND target = nullptr;
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread owner([&] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = emptyProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"ContainerBenchTarget";
        RegisterClassW(&wc);
        target =
            CreateWindowW(L"ContainerBenchTarget", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        SetEvent(ready);
        MSG m;
        while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
    });
    WaitForSingleObject(ready, INFINITE);
    CloseHandle(ready);
    const LARGE_INTEGER a = now();
    for (int i = 0; i < calls; ++i) SendMessageW(target, WM_APP, 0, 0);
    const LARGE_INTEGER b = now();
    PostMessageW(target, WM_QUIT, 0, 0);
    owner.join();
    return calls / seconds(a, b);
}

HWND layeredWindow(int width, int height) {
    return CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW, L"ContainerBenchForm", L"", WS_POPUP | WS_VISIBLE, 0, 0,
                           width, height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

double updateLayeredRate(int frames, int width, int height) {
    HWND window = layeredWindow(width, height);
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = width;
    bmi.bmiHeader.biHeight = -height;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, dib);
    auto* px = static_cast<uint32_t*>(bits);
    for (int i = 0; i < width * height; ++i) px[i] = (i % width) < 100 ? 0xFF204060u : 0u;
    SIZE size{width, height};
    POINT origin{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    const LARGE_INTEGER a = now();
    for (int i = 0; i < frames; ++i) {
        blend.SourceConstantAlpha = static_cast<BYTE>(255 - (i & 1));
        UpdateLayeredWindow(window, screen, nullptr, &size, memory, &origin, 0, &blend, ULW_ALPHA);
    }
    const LARGE_INTEGER b = now();
    SelectObject(memory, old);
    DeleteObject(dib);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    DestroyWindow(window);
    return frames / seconds(a, b);
}

// ----- Through the container ----------------------------------------------------------------------

LRESULT CALLBACK formProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_NOTIFY) {
        auto* nm = reinterpret_cast<player::FlashCallNotify*>(lp);
        if (nm->hdr.code == player::kFlashCallCode) player::setReturnValue(nm->hdr.hwndFrom, L"<string>ok</string>");
        return 0;
    }
    return DefWindowProcW(w, m, wp, lp);
}

bool scriptEnded = false;
void watchScript(const wchar_t* line, void*) {
    if (wcsstr(line, L"\tScriptEnd") || wcsstr(line, L"\tScriptFail")) scriptEnded = true;
}

void pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

double flashCallRate(player::Kit* kit, HWND form, int calls) {
    HWND player = player::createPlayerWindow(kit, 0, WS_CHILD | WS_VISIBLE, 0, 0, 320, 240, form, nullptr);
    if (!player) return 0;
    std::wstring script;
    for (int i = 0; i < calls; ++i) script += L"call vyn.bench 0 \"<{tarn}>\\\"x\\\"\"\n";
    script += L"expect-reply ok\n";
    player::setTraceObserver(kit, watchScript, nullptr);
    scriptEnded = false;
    player::runMovieScript(player, script.c_str());
    // The script starts from the message loop; its calls run one after the other from there.
    const LARGE_INTEGER a = now();
    while (!scriptEnded) {
        pump();
        if (!scriptEnded) MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
    const LARGE_INTEGER b = now();
    player::setTraceObserver(kit, nullptr, nullptr);
    DestroyWindow(player);
    return calls / seconds(a, b);
}

double frameRate(player::Kit* kit, HWND form, int frames, int width, int height) {
    HWND player =
        player::createPlayerWindow(kit, WS_EX_LAYERED, WS_POPUP | WS_VISIBLE, 0, 0, width, height, form, nullptr);
    if (!player) return 0;
    pump();
    // Each change of the kit's alpha draws the player again: the control into both pictures, the
    // alpha of each pixel, the layered window.
    const LARGE_INTEGER a = now();
    for (int i = 0; i < frames; ++i) player::putAlpha(player, 255 - (i & 1));
    const LARGE_INTEGER b = now();
    DestroyWindow(player);
    return frames / seconds(a, b);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int calls = argc > 1 ? _wtoi(argv[1]) : 20000;
    const int frames = argc > 2 ? _wtoi(argv[2]) : 60;
    if (calls <= 0 || frames <= 0) {
        fwprintf(stderr, L"usage: container_bench [CALLS [FRAMES]]\n");
        return 2;
    }
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(VYN_BINARY_PLAYER_CONTROL), VYN_RESOURCE_TYPE_BINARY_W);
    HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
    const void* image = loaded ? LockResource(loaded) : nullptr;
    if (!image) {
        fwprintf(stderr, L"no player control among the resources\n");
        return 1;
    }
    CoInitialize(nullptr);
    player::Kit* kit = player::loadKit(image, SizeofResource(nullptr, found));
    if (!kit) {
        fwprintf(stderr, L"the player control does not load\n");
        return 1;
    }
    WNDCLASSW wc{};
    wc.lpfnWndProc = formProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ContainerBenchForm";
    RegisterClassW(&wc);
    HWND form = CreateWindowW(L"ContainerBenchForm", L"container benchmark", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                              nullptr, nullptr, wc.hInstance, nullptr);

    const double callRate = flashCallRate(kit, form, calls);
    const double emptyRate = sendMessageRate(calls);
    wprintf(
        L"flash calls through the container: %.0f calls/s\nempty SendMessage between threads: %.0f calls/s\n"
        L"ratio (empty / flash call): %.2f\n",
        callRate, emptyRate, emptyRate / callRate);

    const int width = 1920, height = 1080;
    const double playerFps = frameRate(kit, form, frames, width, height);
    const double layeredFps = updateLayeredRate(frames, width, height);
    wprintf(
        L"frames into a %dx%d transparent player: %.1f frames/s\none UpdateLayeredWindow of a prepared bitmap: "
        L"%.1f frames/s\nratio (bitmap / player): %.2f\n",
        width, height, playerFps, layeredFps, layeredFps / playerFps);

    DestroyWindow(form);
    player::unloadKit(kit);
    CoUninitialize();
    return 0;
}
