// Round trip of one command through the notification path, against an empty SendMessage round
// trip between two threads of one process (the player's thread and the form's thread are two).
//
//   roundtrip_bench.exe APP.exe TRACE-FILE CALLS
//
// The packaged application's movie script makes CALLS calls of a cheap command; the time from
// its ScriptStart line to its ScriptEnd line in the trace is the time of those calls.
#include <windows.h>

#include <cstdio>
#include <string>
#include <thread>

namespace {

double seconds(LARGE_INTEGER a, LARGE_INTEGER b) {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return double(b.QuadPart - a.QuadPart) / double(f.QuadPart);
}

std::string readAll(const std::wstring& path) {
    // Sharing for write and delete lets this open succeed while the traced program still holds the
    // file open for writing. A file that does not exist yet gives an empty text, which the polling
    // loop takes as no mark so far.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string text;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got) text.append(buffer, got);
    CloseHandle(file);
    return text;
}

LRESULT CALLBACK emptyProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // Answered without any work, so the measured time is that of the message passing itself.
    if (m == WM_APP) return 1;
    return DefWindowProcW(w, m, wp, lp);
}

double sendMessageRate(int calls) {
    HWND target = nullptr;
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // A window's messages are handled by the thread that created it, so the window is made inside
    // this thread; made by the caller, SendMessageW would be a direct call with no thread switch.
    std::thread owner([&] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = emptyProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"RoundTripTarget";
        RegisterClassW(&wc);
        target = CreateWindowW(L"RoundTripTarget", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        SetEvent(ready);
        MSG m;
        while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
    });
    // The handle is written by the other thread and may be read only after this wait.
    WaitForSingleObject(ready, INFINITE);
    LARGE_INTEGER a, b;
    QueryPerformanceCounter(&a);
    for (int i = 0; i < calls; ++i) SendMessageW(target, WM_APP, 0, 0);
    QueryPerformanceCounter(&b);
    // PostQuitMessage would reach only the calling thread; posted to the window, WM_QUIT ends the
    // owner's loop so that join returns.
    PostMessageW(target, WM_QUIT, 0, 0);
    owner.join();
    return calls / seconds(a, b);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) {
        fwprintf(stderr, L"usage: roundtrip_bench APP.exe TRACE-FILE CALLS\n");
        return 2;
    }
    const std::wstring app = argv[1], trace = argv[2];
    const int calls = _wtoi(argv[3]);
    // Marks left by an earlier run would otherwise be found on the first pass.
    DeleteFileW(trace.c_str());
    // Set before CreateProcessW, because the child inherits a copy of the environment at creation.
    SetEnvironmentVariableW(L"VYN_PLAYER_TRACE", trace.c_str());
    STARTUPINFOW si{sizeof si};
    PROCESS_INFORMATION pi{};
    std::wstring command = L"\"" + app + L"\"";
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 1;
    LARGE_INTEGER start{}, end{};
    bool started = false, ended = false;
    const DWORD t0 = GetTickCount();
    // The unsigned difference stays right when the tick count wraps around; the wait gives up
    // after 120 s.
    while (!ended && GetTickCount() - t0 < 120000) {
        const std::string text = readAll(trace);
        if (!started && text.find("\tScriptStart") != std::string::npos) {
            QueryPerformanceCounter(&start);
            started = true;
        }
        if (started &&
            (text.find("\tScriptEnd") != std::string::npos || text.find("\tScriptFail") != std::string::npos)) {
            QueryPerformanceCounter(&end);
            ended = true;
            if (text.find("\tScriptFail") != std::string::npos) fwprintf(stderr, L"the movie script failed\n");
        }
        Sleep(1);
    }
    TerminateProcess(pi.hProcess, 0);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    if (!ended) {
        fwprintf(stderr, L"the movie script did not end\n");
        return 1;
    }
    const double commandRate = calls / seconds(start, end);
    // Rates are per second, so the tenfold count cancels out: 1000 commands in 2 s are 500
    // calls/s, 10000 empty trips in 0.5 s are 20000 calls/s, and the ratio is 40.
    const double emptyRate = sendMessageRate(calls * 10);
    wprintf(
        L"command round trips: %.0f calls/s\nempty SendMessage between threads: %.0f calls/s\n"
        L"ratio (empty / command): %.1f\n",
        commandRate, emptyRate, emptyRate / commandRate);
    return 0;
}
