// The probe control: a minimal in-process ActiveX control of the movie player's class, built
// apart from the runtime's own stand-in, with nothing but the public interface. It behaves like
// the least forgiving real control:
// - it keeps a real control's rules of order (its misc status asks for the client site first;
//   nothing reaches it before InitNew or Load);
// - it holds no reference to itself while it calls out, so a container that lets go of it inside
//   one of its own calls frees it under its feet (a real control would crash; the probe notices,
//   records a VIOLATION and touches nothing of itself any more);
// - it raises FlashCall synchronously wherever its script says: from its own window procedure,
//   inside property calls, inside CallFunction;
// - it calls out to whatever sink is still connected from inside Close and SetClientSite(null);
// - it hands over canonical URLs (spaces and other characters percent-escaped) and leaves its
//   asynchronous downloads running when it is torn down.
// What it does and when is its script (probe_script.h). It records what the container did to it,
// one line per call, in the file named by the environment variable PROBE_CONTROL_RECORD:
//   <process id> TAB #<instance> TAB <what> [TAB <detail>...]
// A call out of order is recorded as "VIOLATION" and refused.
//
// It offers one function to CallFunction of its own, "probe.echo", which answers with its
// arguments. Windowless, it draws a 20 x 20 opaque square at the top left and leaves the rest
// see-through.
//
// It exports ProbeOwnImage: the module the loader's own table finds for the probe's code
// (RtlPcToFileHeader), none when it was mapped by hand; and ProbeCatchesItsThrow and
// ProbeCatchesAccessViolation, which raise and catch exceptions inside the probe as a control does.
#include "probe_interface.h"
#include "probe_script.h"

#include <olectl.h>
#include <servprov.h>
#include <urlmon.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace probe {

namespace {

// Controls, downloads, thread fetches and server locks raise this by one and lower it when they
// end. DllCanUnloadNow answers S_OK at zero, so work that still runs in this module after its
// control has gone has to stay counted here.
std::atomic<long> gObjects{0};
// Instances are numbered from 1 by pre-increment, which leaves #0 in the record for the line that
// DllGetClassObject writes before there is a control.
std::atomic<int> gInstances{0};
HINSTANCE gModule = nullptr;
wchar_t kWindowClass[64];  // one class per loaded copy of the module
bool gClassRegistered = false;
// Posted by movieLoaded to the hidden clock window and answered in Control::windowMessage, which
// runs the "load" rules. Posting instead of calling lets the container's loading call return
// first.
constexpr UINT kStartCalls = WM_APP + 1;

std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    // The first call counts the bytes and the second fills the string. The length is passed
    // explicitly, so no terminator ends up in the result; a length of zero would make the call
    // fail, hence the early return for empty text.
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring wide(const std::string& text) {
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(n > 0 ? n : 0, L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// The length comes from the BSTR itself, not from a terminator, so embedded zeros survive. A null
// BSTR, which COM treats as an empty string, gives empty text.
std::wstring textOf(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : std::wstring(); }

std::wstring hexStatus(HRESULT hr) {
    wchar_t text[16];
    // Eight hexadecimal digits after the prefix, for example 0x80004002 for E_NOINTERFACE: ten
    // characters and a terminator, which fit in the buffer of 16.
    std::swprintf(text, 16, L"0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

std::wstring environment(const wchar_t* name) {
    wchar_t value[MAX_PATH * 2];
    const DWORD n = GetEnvironmentVariableW(name, value, MAX_PATH * 2);
    // An unset variable gives 0. A value too long for the 520 characters gives the size it would
    // need, which is at least 520. Both become an empty string, which the callers treat as "not
    // configured".
    return n == 0 || n >= MAX_PATH * 2 ? std::wstring() : std::wstring(value, n);
}

// Opens the file, appends one line and closes it again on each call, keeping nothing between
// calls. It needs the instance's number and not the instance, so downloads, fetch threads and code
// whose control has just been freed can write too. If the variable is unset or the file cannot be
// opened, the line is dropped silently.
void writeRecord(int instance, const std::wstring& line) {
    const std::wstring path = environment(L"PROBE_CONTROL_RECORD");
    if (path.empty()) return;
    // Append access puts each write at the end of the file, whoever wrote last, and the sharing
    // flags let the tests read the record while the application still runs.
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    std::wstring escaped;
    // A line break inside a value would split one record line into two, so it is written as a
    // backslash and an n. Tabs pass through, because they separate the fields that the tests split
    // on.
    for (wchar_t c : line) escaped += c == L'\n' ? std::wstring(L"\\n") : std::wstring(1, c);
    const std::string text =
        std::to_string(GetCurrentProcessId()) + "\t#" + std::to_string(instance) + "\t" + utf8(escaped) + "\n";
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

// Falls back to the built-in script when no path is set or the file cannot be opened. A file that
// exists but is empty gives an empty script, not the default one.
std::wstring readScript() {
    const std::wstring path = environment(L"PROBE_CONTROL_SCRIPT");
    if (path.empty()) return kDefaultScript;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return kDefaultScript;
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got) text.append(buffer, got);
    CloseHandle(file);
    return wide(text);
}

// A URL as a real player hands it over: spaces and characters beyond ASCII percent-escaped (the
// latter as UTF-8), everything else as written.
std::wstring canonicalUrl(const std::wstring& url) {
    std::wstring out;
    for (wchar_t c : url) {
        // Printable ASCII passes as it is, including the percent sign, so an escape already in the
        // URL is not escaped again. A space becomes %20, and U+00E9 becomes %C3%A9, one escape for
        // each of its UTF-8 bytes.
        if (c > L' ' && c < 0x7F) {
            out += c;
            continue;
        }
        for (unsigned char byte : utf8(std::wstring(1, c))) {
            wchar_t escape[4];
            // The byte is unsigned on purpose: a signed 0xC3 would widen to a negative int and
            // print as FFFFFFC3. A percent sign, two digits and the terminator fill the four
            // characters exactly.
            std::swprintf(escape, 4, L"%%%02X", byte);
            out += escape;
        }
    }
    return out;
}

std::wstring xmlEscaped(const std::wstring& text) {
    // Used by act for the function name and the string arguments of a request. The argument
    // <{tarn}>"7" travels as &lt;{tarn}&gt;&quot;7&quot;, so it cannot be mistaken for the markup
    // around it.
    std::wstring out;
    for (wchar_t c : text) {
        switch (c) {
        case L'&': out += L"&amp;"; break;
        case L'<': out += L"&lt;"; break;
        case L'>': out += L"&gt;"; break;
        case L'"': out += L"&quot;"; break;
        case L'\'': out += L"&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

// Whether the system knows this module (it does not know one mapped from memory).
bool loadedBySystem() {
    HMODULE module = nullptr;
    // The address of one of this module's functions stands for the module. The reference count is
    // left unchanged, so there is nothing to free afterwards.
    return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              reinterpret_cast<LPCWSTR>(&writeRecord), &module) &&
           module;
}

LRESULT CALLBACK probeWindowProc(HWND, UINT, WPARAM, LPARAM);

// Must have succeeded before a control exists, since both of a control's windows are of this
// class; Factory::CreateInstance sees to that. The name contains the address of a variable of this
// module, so two copies of the probe in one process register different classes and their windows
// run their own copy's code. After a failure the flag stays false and the next creation tries
// again.
bool registerWindowClass() {
    if (gClassRegistered) return true;
    std::swprintf(kWindowClass, 64, L"ProbePlayerControl_%p", static_cast<void*>(&gClassRegistered));
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = probeWindowProc;
    wc.hInstance = gModule;
    wc.lpszClassName = kWindowClass;
    gClassRegistered = RegisterClassExW(&wc) != 0;
    return gClassRegistered;
}

// The instances alive now: after each call out, an instance asks whether it still is.
class LiveInstances {
public:
    LiveInstances() { InitializeCriticalSection(&lock_); }
    void add(const void* instance) { change(instance, true); }
    void remove(const void* instance) { change(instance, false); }
    // Compares the address and does not follow it, so it may be asked about an instance that has
    // already been deleted. That is what makes the check after a call out possible at all.
    bool contains(const void* instance) {
        EnterCriticalSection(&lock_);
        const bool found = instances_.count(instance) != 0;
        LeaveCriticalSection(&lock_);
        return found;
    }

private:
    void change(const void* instance, bool alive) {
        EnterCriticalSection(&lock_);
        if (alive) instances_.insert(instance);
        else instances_.erase(instance);
        LeaveCriticalSection(&lock_);
    }
    CRITICAL_SECTION lock_;
    std::set<const void*> instances_;
};

LiveInstances& liveInstances() {
    static LiveInstances* instances = new LiveInstances;  // outlives every instance, never freed
    return *instances;
}

// The data of a download, read as it arrives; reports to the record of the instance that asked
// for it, which it does not keep alive (it may outlive it).
class Download final : public IBindStatusCallback {
public:
    // Keeps the instance's number, not a pointer to the control, so it can still report after the
    // control has gone. Counting itself in gObjects keeps the module reported as in use for as
    // long as the transfer lives.
    Download(int instance, std::wstring url) : instance_(instance), url_(std::move(url)) { ++gObjects; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown && iid != IID_IBindStatusCallback) return E_NOINTERFACE;
        *out = static_cast<IBindStatusCallback*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD, IBinding*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetPriority(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnLowResource(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnProgress(ULONG, ULONG, ULONG, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT result, LPCWSTR) override {
        if (stream_) read(stream_);
        stream_ = nullptr;
        report(L"async", instance_, url_, FAILED(result) ? result : S_OK, bytes_);
        return S_OK;
    }
    // Asks for a transfer that does not block: the binding runs asynchronously, reads that would
    // have to wait return E_PENDING, and the data is pulled from the stream by OnDataAvailable.
    // With pulled data the callback is expected to read what is there before it returns.
    HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD* flags, BINDINFO* info) override {
        if (!flags || !info) return E_POINTER;
        *flags = BINDF_ASYNCHRONOUS | BINDF_ASYNCSTORAGE | BINDF_PULLDATA | BINDF_GETNEWESTVERSION;
        // The caller's structure size is put back after the clearing, since it tells how large the
        // caller's version of the structure is.
        const ULONG size = info->cbSize;
        ZeroMemory(info, size);
        info->cbSize = size;
        info->dwBindVerb = BINDVERB_GET;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM* medium) override {
        // The first stream offered is kept with a reference of its own, because the medium belongs
        // to the caller and is valid just for this call. Later notifications read on from the kept
        // stream.
        if (medium && medium->tymed == TYMED_ISTREAM && medium->pstm && !stream_) {
            stream_ = medium->pstm;
            stream_->AddRef();
        }
        if (stream_) read(stream_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID, IUnknown*) override { return S_OK; }

    // One line per finished request: its content (as text, cut at 64 bytes) or its failure.
    static void report(const wchar_t* mode, int instance, const std::wstring& url, HRESULT result,
                       const std::string& bytes) {
        // Gives "Fetch, mode, url, ok, content" or "Fetch, mode, url, failed, status", separated
        // by tabs. The tests read the outcome and the content by their position in that line.
        writeRecord(instance, L"Fetch\t" + std::wstring(mode) + L"\t" + url + L"\t" +
                                  (SUCCEEDED(result) ? L"ok\t" + wide(bytes.substr(0, 64))
                                                     : L"failed\t" + hexStatus(result)));
    }
    static HRESULT readAll(IStream* stream, std::string& bytes) {
        char chunk[4096];
        for (;;) {
            ULONG got = 0;
            const HRESULT hr = stream->Read(chunk, sizeof chunk, &got);
            // The bytes are appended before the status is looked at, because the last piece may
            // come together with S_FALSE. The count starts at zero on each round, so a failing
            // read that leaves it alone adds nothing.
            bytes.append(chunk, got);
            // E_PENDING means nothing more for now and S_FALSE means the end of the stream; both
            // count as success here. Another failure is handed back, and the caller reports it in
            // the Fetch line.
            if (FAILED(hr) || hr == S_FALSE || got == 0) return hr == E_PENDING || hr == S_FALSE ? S_OK : hr;
        }
    }

private:
    ~Download() {
        if (stream_) stream_->Release();
        --gObjects;
    }
    void read(IStream* stream) { readAll(stream, bytes_); }

    std::atomic<ULONG> references_{1};
    int instance_;
    std::wstring url_;
    IStream* stream_ = nullptr;
    std::string bytes_;
};

// What a fetch thread needs, copied out of the control so that the thread does not depend on its
// lifetime. The thread owns it and deletes it; if the thread cannot be started, Control::fetch
// does.
struct ThreadFetch {
    int instance;
    std::wstring url;
};

DWORD WINAPI fetchOnThread(void* context) {
    auto* fetch = static_cast<ThreadFetch*>(context);
    // A new thread has to enter COM itself. S_FALSE is a success as well and must be balanced,
    // while a failed call must not be, hence the SUCCEEDED test before CoUninitialize.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IStream* stream = nullptr;
    std::string bytes;
    HRESULT hr = URLOpenBlockingStreamW(nullptr, fetch->url.c_str(), &stream, 0, nullptr);
    if (SUCCEEDED(hr) && stream) hr = Download::readAll(stream, bytes);
    if (stream) stream->Release();
    Download::report(L"thread", fetch->instance, fetch->url, hr, bytes);
    if (SUCCEEDED(com)) CoUninitialize();
    delete fetch;
    --gObjects;
    return 0;
}

// Defines a member that just records its own name and returns E_NOTIMPL; __func__ supplies the
// name, so get_Loop gives "Unused, get_Loop". The whole signature is one macro argument, because
// its commas stand inside its own parentheses.
#define PROBE_UNUSED(signature) \
    HRESULT STDMETHODCALLTYPE signature override { return unused(__func__); }

// One instance of the player. The container's calls come in through the interfaces and mostly
// follow one path: inOrder checks the sequence, record writes the line, trigger runs the script's
// rules for that moment. A rule may call the sink, and the sink may release the last reference, so
// trigger, act, fire, flashCall and tellSink return false once the instance is gone. A caller that
// gets false must return without reading or writing a member.
class Control final : public PlayerControl,
                      public IOleObject,
                      public IOleInPlaceObjectWindowless,
                      public IOleInPlaceActiveObject,
                      public IViewObject2,
                      public IPersistStreamInit,
                      public IConnectionPointContainer {
public:
    // The script is read once per instance, so a changed file takes effect with the next control
    // made. The instance enters the live set before anything can call out, since fire looks it up
    // there afterwards.
    Control() : number_(++gInstances), rules_(parseRules(readScript())) {
        ++gObjects;
        liveInstances().add(this);
        record(L"Created");
    }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // IUnknown is reached through PlayerControl on each query, because COM compares objects by
        // that pointer and it has to be the same one each time. The other casts matter too: every
        // base has its own vtable at its own offset, and a bare "this" would hand out the wrong
        // one.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == kPlayerInterface)
            *out = static_cast<PlayerControl*>(this);
        else if (iid == IID_IOleObject) *out = static_cast<IOleObject*>(this);
        else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceObject || iid == IID_IOleInPlaceObjectWindowless)
            *out = static_cast<IOleInPlaceObjectWindowless*>(this);
        else if (iid == IID_IOleInPlaceActiveObject) *out = static_cast<IOleInPlaceActiveObject*>(this);
        else if (iid == IID_IViewObject || iid == IID_IViewObject2) *out = static_cast<IViewObject2*>(this);
        else if (iid == IID_IPersist || iid == IID_IPersistStreamInit) *out = static_cast<IPersistStreamInit*>(this);
        else if (iid == IID_IConnectionPointContainer) *out = static_cast<IConnectionPointContainer*>(this);
        if (!*out) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local, because after the delete there is no member left to return
        // it from.
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    // IDispatch: the container must call through the vtable; a call here is recorded.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count) *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        record(L"GetIDsOfNames");
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        record(L"Invoke\t" + std::to_wstring(id));
        return DISP_E_MEMBERNOTFOUND;
    }

    // The player interface: what the runtime uses is recorded; the rest is not implemented.
    HRESULT STDMETHODCALLTYPE get_ReadyState(long* state) override {
        // The state goes from 0 to 4 (READYSTATE_COMPLETE) as soon as movieLoaded has run, with no
        // steps between, and does not go back.
        if (!state) return E_POINTER;
        *state = loaded_ ? 4 : 0;
        return S_OK;
    }
    PROBE_UNUSED(get_TotalFrames(long*))
    PROBE_UNUSED(get_Playing(VARIANT_BOOL*))
    PROBE_UNUSED(put_Playing(VARIANT_BOOL))
    PROBE_UNUSED(get_Quality(int*))
    PROBE_UNUSED(put_Quality(int))
    PROBE_UNUSED(get_ScaleMode(int*))
    HRESULT STDMETHODCALLTYPE put_ScaleMode(int mode) override { return property(L"ScaleMode", std::to_wstring(mode)); }
    PROBE_UNUSED(get_AlignMode(int*))
    HRESULT STDMETHODCALLTYPE put_AlignMode(int mode) override { return property(L"AlignMode", std::to_wstring(mode)); }
    PROBE_UNUSED(get_BackgroundColor(long*))
    HRESULT STDMETHODCALLTYPE put_BackgroundColor(long colour) override {
        wchar_t text[16];
        // The mask keeps the low three bytes, so a negative value such as -1 is written as FFFFFF
        // and not as eight digits.
        std::swprintf(text, 16, L"%06lX", static_cast<unsigned long>(colour) & 0xFFFFFFul);
        return property(L"BackgroundColor", text);
    }
    PROBE_UNUSED(get_Loop(VARIANT_BOOL*))
    PROBE_UNUSED(put_Loop(VARIANT_BOOL))
    PROBE_UNUSED(get_Movie(BSTR*))
    HRESULT STDMETHODCALLTYPE put_Movie(BSTR movie) override {
        // The members are dealt with before the trigger, since a rule for "put:Movie" may free the
        // instance. The "load" rules do not run in here: movieLoaded posts a message for them.
        if (!inOrder(L"Movie")) return E_UNEXPECTED;
        record(L"put_Movie\t" + textOf(movie));
        movieLoaded();
        trigger(L"put:Movie");
        return S_OK;
    }
    PROBE_UNUSED(get_FrameNum(long*))
    PROBE_UNUSED(put_FrameNum(long))
    PROBE_UNUSED(SetZoomRect(long, long, long, long))
    PROBE_UNUSED(Zoom(int))
    PROBE_UNUSED(Pan(long, long, int))
    PROBE_UNUSED(Play())
    HRESULT STDMETHODCALLTYPE Stop() override { return method(L"Stop", L""); }
    PROBE_UNUSED(Back())
    PROBE_UNUSED(Forward())
    PROBE_UNUSED(Rewind())
    PROBE_UNUSED(StopPlay())
    HRESULT STDMETHODCALLTYPE GotoFrame(long frame) override { return method(L"GotoFrame", std::to_wstring(frame)); }
    PROBE_UNUSED(CurrentFrame(long*))
    PROBE_UNUSED(IsPlaying(VARIANT_BOOL*))
    PROBE_UNUSED(PercentLoaded(long*))
    PROBE_UNUSED(FrameLoaded(long, VARIANT_BOOL*))
    PROBE_UNUSED(FlashVersion(long*))
    PROBE_UNUSED(get_WMode(BSTR*))
    HRESULT STDMETHODCALLTYPE put_WMode(BSTR mode) override { return property(L"WMode", textOf(mode)); }
    PROBE_UNUSED(get_SAlign(BSTR*))
    PROBE_UNUSED(put_SAlign(BSTR))
    PROBE_UNUSED(get_Menu(VARIANT_BOOL*))
    PROBE_UNUSED(put_Menu(VARIANT_BOOL))
    PROBE_UNUSED(get_Base(BSTR*))
    HRESULT STDMETHODCALLTYPE put_Base(BSTR base) override { return property(L"Base", textOf(base)); }
    PROBE_UNUSED(get_Scale(BSTR*))
    HRESULT STDMETHODCALLTYPE put_Scale(BSTR scale) override { return property(L"Scale", textOf(scale)); }
    PROBE_UNUSED(get_DeviceFont(VARIANT_BOOL*))
    PROBE_UNUSED(put_DeviceFont(VARIANT_BOOL))
    PROBE_UNUSED(get_EmbedMovie(VARIANT_BOOL*))
    PROBE_UNUSED(put_EmbedMovie(VARIANT_BOOL))
    PROBE_UNUSED(get_BGColor(BSTR*))
    HRESULT STDMETHODCALLTYPE put_BGColor(BSTR colour) override { return property(L"BGColor", textOf(colour)); }
    PROBE_UNUSED(get_Quality2(BSTR*))
    PROBE_UNUSED(put_Quality2(BSTR))
    HRESULT STDMETHODCALLTYPE LoadMovie(int layer, BSTR url) override {
        return method(L"LoadMovie", std::to_wstring(layer) + L"\t" + textOf(url));
    }
    PROBE_UNUSED(TGotoFrame(BSTR, long))
    HRESULT STDMETHODCALLTYPE TGotoLabel(BSTR target, BSTR label) override {
        return method(L"TGotoLabel", textOf(target) + L"\t" + textOf(label));
    }
    PROBE_UNUSED(TCurrentFrame(BSTR, long*))
    PROBE_UNUSED(TCurrentLabel(BSTR, BSTR*))
    PROBE_UNUSED(TPlay(BSTR))
    PROBE_UNUSED(TStopPlay(BSTR))
    HRESULT STDMETHODCALLTYPE SetVariable(BSTR name, BSTR value) override {
        if (!inOrder(L"SetVariable")) return E_UNEXPECTED;
        record(L"SetVariable\t" + textOf(name) + L"\t" + textOf(value));
        // Stored before the rules run, so a handler called from one of them already gets the new
        // value from GetVariable.
        variables_[textOf(name)] = textOf(value);
        trigger(L"variable:" + textOf(name));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetVariable(BSTR name, BSTR* value) override {
        if (!value) return E_POINTER;
        *value = nullptr;
        const HRESULT hr = method(L"GetVariable", textOf(name));
        if (hr != S_OK) return hr;
        auto found = variables_.find(textOf(name));
        // A name that was never set fails, while one set to empty text succeeds with an empty
        // string, so the caller can tell the two apart.
        if (found == variables_.end()) return E_FAIL;
        *value = SysAllocString(found->second.c_str());
        return *value ? S_OK : E_OUTOFMEMORY;
    }
    PROBE_UNUSED(TSetProperty(BSTR, int, BSTR))
    PROBE_UNUSED(TGetProperty(BSTR, int, BSTR*))
    PROBE_UNUSED(TCallFrame(BSTR, int))
    PROBE_UNUSED(TCallLabel(BSTR, BSTR))
    PROBE_UNUSED(TSetPropertyNum(BSTR, int, double))
    PROBE_UNUSED(TGetPropertyNum(BSTR, int, double*))
    PROBE_UNUSED(TGetPropertyAsNumber(BSTR, int, double*))
    PROBE_UNUSED(get_SWRemote(BSTR*))
    PROBE_UNUSED(put_SWRemote(BSTR))
    PROBE_UNUSED(get_FlashVars(BSTR*))
    HRESULT STDMETHODCALLTYPE put_FlashVars(BSTR vars) override { return property(L"FlashVars", textOf(vars)); }
    PROBE_UNUSED(get_AllowScriptAccess(BSTR*))
    PROBE_UNUSED(put_AllowScriptAccess(BSTR))
    PROBE_UNUSED(get_MovieData(BSTR*))
    PROBE_UNUSED(put_MovieData(BSTR))
    PROBE_UNUSED(get_InlineData(IUnknown**))
    PROBE_UNUSED(put_InlineData(IUnknown*))
    PROBE_UNUSED(get_SeamlessTabbing(VARIANT_BOOL*))
    PROBE_UNUSED(put_SeamlessTabbing(VARIANT_BOOL))
    PROBE_UNUSED(EnforceLocalSecurity())
    PROBE_UNUSED(get_Profile(VARIANT_BOOL*))
    PROBE_UNUSED(put_Profile(VARIANT_BOOL))
    PROBE_UNUSED(get_ProfileAddress(BSTR*))
    PROBE_UNUSED(put_ProfileAddress(BSTR))
    PROBE_UNUSED(get_ProfilePort(long*))
    PROBE_UNUSED(put_ProfilePort(long))
    HRESULT STDMETHODCALLTYPE CallFunction(BSTR request, BSTR* response) override {
        if (!response) return E_POINTER;
        *response = nullptr;
        const std::wstring text = textOf(request);
        const HRESULT hr = method(L"CallFunction", text);
        if (hr != S_OK) return hr;
        const size_t nameAt = text.find(L"name=\"");
        const std::wstring name =
            nameAt == std::wstring::npos ? std::wstring() : text.substr(nameAt + 6, text.find(L'"', nameAt + 6) - nameAt - 6);
        std::wstring answer;
        bool offered = false;
        // The answer is collected before the rules are run, as the instance may not outlive them.
        // Of several "answer" rules the last in the script wins. A matching rule of another kind,
        // such as "call", also makes the function count as offered.
        for (const Rule& rule : rulesFor(L"function:" + name, text)) {
            offered = true;
            if (rule.what == L"answer" && !rule.arguments.empty()) answer = rule.arguments[0];
        }
        if (name == L"probe.echo") {
            // Copies what stands between the argument tags, 11 being the length of <arguments>.
            // The arguments <string>a</string> come back as <string><string>a</string></string>; a
            // request without the tags gets an empty string element.
            const size_t open = text.find(L"<arguments>"), close = text.find(L"</arguments>");
            answer = L"<string>" +
                     (open == std::wstring::npos || close == std::wstring::npos ? std::wstring()
                                                                               : text.substr(open + 11, close - open - 11)) +
                     L"</string>";
            offered = true;
        }
        // A function nobody offers fails with E_FAIL, and its rules are not run. An offered one
        // without an answer gets <undefined/>. The calls a rule makes happen in the trigger below,
        // so the container receives them before its own CallFunction has returned.
        if (!offered) return E_FAIL;
        if (!trigger(L"function:" + name, text)) return S_OK;  // freed meanwhile: nothing of it may be touched
        *response = SysAllocString((answer.empty() ? std::wstring(L"<undefined/>") : answer).c_str());
        return *response ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE SetReturnValue(BSTR value) override {
        if (!inOrder(L"SetReturnValue")) return E_UNEXPECTED;
        // Valid just while flashCall is waiting in the sink, that is, while there is an entry on
        // the stack. A reply that comes after the event has returned finds none and is refused.
        if (pending_.empty()) {
            record(L"VIOLATION\tSetReturnValue outside a flash call");
            return E_UNEXPECTED;
        }
        // The last entry belongs to the innermost call, which is the one the container is
        // answering. A second reply to the same call replaces the first.
        pending_.back().replied = true;
        pending_.back().reply = textOf(value);
        record(L"SetReturnValue\t" + pending_.back().reply);
        return S_OK;
    }
    PROBE_UNUSED(DisableLocalSecurity())
    PROBE_UNUSED(get_AllowNetworking(BSTR*))
    PROBE_UNUSED(put_AllowNetworking(BSTR))
    PROBE_UNUSED(get_AllowFullScreen(BSTR*))
    PROBE_UNUSED(put_AllowFullScreen(BSTR))

    // IOleObject
    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override {
        if (!site) {
            // Going: what is still connected hears of it, from inside the call.
            record(L"SetClientSite\tnull");
            // Both callbacks run while the old site is still stored and referenced. If one of them
            // frees the instance, the destructor has already released the site, so the lines below
            // must not run. A second SetClientSite(null) finds no site and says no goodbye.
            if (site_ && (!tellSink(L"probe.unsited") || !trigger(L"unsite"))) return S_OK;
        }
        if (site_) site_->Release();
        site_ = site;
        if (site_) {
            site_->AddRef();
            // Read as soon as the site is there, because rulesFor picks rules by this number and
            // the calls that follow may already trigger some.
            player_ = ambientPlayerNumber();
            record(L"SetClientSite");
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) override {
        if (!site) return E_POINTER;
        *site = site_;
        // The caller receives a reference of its own and has to release it. With no site set it
        // gets null and still S_OK.
        if (site_) site_->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Close(DWORD) override {
        record(L"Close");
        // The sink hears of the closing first, then the "close" rules run, and the window goes
        // last. If the container lets go of the control during either step, the deactivation is
        // skipped, since it would work on a freed instance.
        if (!tellSink(L"probe.closing") || !trigger(L"close")) return S_OK;
        InPlaceDeactivate();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG, IOleClientSite*, LONG, HWND, LPCRECT) override {
        if (!inOrder(L"DoVerb")) return E_UNEXPECTED;
        record(L"DoVerb\t" + std::to_wstring(verb));
        // Three verbs lead to the same activation and "hide" undoes it. The answer for other
        // verbs, OLEOBJ_S_INVALIDVERB, is a success code, so a container that tests with FAILED
        // does not notice it.
        if (verb == OLEIVERB_INPLACEACTIVATE || verb == OLEIVERB_SHOW || verb == OLEIVERB_UIACTIVATE) return activate();
        return verb == OLEIVERB_HIDE ? InPlaceDeactivate() : OLEOBJ_S_INVALIDVERB;
    }
    HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* id) override {
        if (!id) return E_POINTER;
        *id = kPlayerClass;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR*) override { return OLE_S_USEREG; }
    HRESULT STDMETHODCALLTYPE SetExtent(DWORD, SIZEL* size) override {
        if (!inOrder(L"SetExtent")) return E_UNEXPECTED;
        if (size) extent_ = *size;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD, SIZEL* size) override {
        if (!size) return E_POINTER;
        *size = extent_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Advise(IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return OLE_E_NOCONNECTION; }
    HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD* status) override {
        if (!status) return E_POINTER;
        *status = OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_INSIDEOUT;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

    // IOleWindow, IOleInPlaceObject, IOleInPlaceObjectWindowless
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
        if (!window) return E_POINTER;
        *window = window_;
        // Fails while there is no window: before activation, after deactivation, and for as long
        // as the control is active without one.
        return window_ ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override {
        // Reached from the container, from DoVerb and from Close, so it has to bear repetition: a
        // later call does nothing and records nothing, and the record shows one line per
        // activation. The flag is cleared before the calls out, so that a call coming back in
        // stops here.
        if (!active_) return S_OK;
        record(L"InPlaceDeactivate");
        active_ = false;
        if (window_) {
            // DestroyWindow sends messages to the window before it returns. With the pointer
            // cleared, probeWindowProc passes them to the default handling, and no rule runs in
            // the middle of the tear-down.
            SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
            DestroyWindow(window_);
            window_ = nullptr;
        }
        IOleInPlaceSite* site = nullptr;
        if (site_ && SUCCEEDED(site_->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&site)))) {
            site->OnInPlaceDeactivate();
            site->Release();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UIDeactivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT position, LPCRECT) override {
        if (!position) return E_POINTER;
        // Without a window there is nothing to move; a windowless control gets its place with each
        // Draw instead.
        if (window_)
            MoveWindow(window_, position->left, position->top, position->right - position->left,
                       position->bottom - position->top, TRUE);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnWindowMessage(UINT message, WPARAM, LPARAM, LRESULT* result) override {
        if (result) *result = 0;
        noteMessage(message);
        // The instance may be gone after the rules, and what follows uses just the parameter.
        // S_FALSE tells the container that the message was not consumed and that its own handling
        // should go on; the context menu message is reported as handled.
        if (!trigger(L"message:" + std::to_wstring(message))) return S_OK;
        return message == WM_CONTEXTMENU ? S_OK : S_FALSE;  // its own menu, were it to have one
    }
    HRESULT STDMETHODCALLTYPE GetDropTarget(IDropTarget**) override { return E_NOTIMPL; }

    // IOleInPlaceActiveObject
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG message) override {
        // The key is noted and left to the container: S_FALSE says that the control did not use
        // it.
        if (message && message->message == WM_KEYDOWN)
            record(L"TranslateAccelerator\t" + std::to_wstring(message->wParam));
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }

    // IViewObject2
    HRESULT STDMETHODCALLTYPE Draw(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, HDC dc, LPCRECTL bounds, LPCRECTL,
                                   BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) override {
        if (!inOrder(L"Draw")) return E_UNEXPECTED;
        if (!dc || !bounds) return E_INVALIDARG;
        // What the container gave to draw over, for the first few pictures.
        if (draws_ < 4) {
            // The bottom right pixel lies outside the square drawn below as long as the bounds
            // exceed 20 pixels both ways, so it shows what the container had painted. A COLORREF
            // has blue in the high byte and red in the low one, so RGB(200, 40, 40) would read
            // 2828C8.
            const COLORREF under = GetPixel(dc, bounds->right - 1, bounds->bottom - 1);
            wchar_t text[16];
            std::swprintf(text, 16, L"%06lX", static_cast<unsigned long>(under) & 0xFFFFFFul);
            record(std::wstring(L"Draw\tover ") + text);
        }
        ++draws_;
        RECT square{bounds->left, bounds->top, bounds->left + 20, bounds->top + 20};
        HBRUSH brush = CreateSolidBrush(RGB(200, 40, 40));
        FillRect(dc, &square, brush);
        DeleteObject(brush);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unfreeze(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetAdvise(DWORD, DWORD, IAdviseSink*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetAdvise(DWORD*, DWORD*, IAdviseSink**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD, LONG, DVTARGETDEVICE*, LPSIZEL size) override {
        if (!size) return E_POINTER;
        *size = extent_;
        return S_OK;
    }

    // IPersistStreamInit
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override { return GetUserClassID(id); }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE Load(LPSTREAM stream) override {
        // Asks just for the site and not for inOrder, because Load is itself one of the two calls
        // that satisfy inOrder's second condition.
        if (!site_) {
            record(L"VIOLATION\tLoad before SetClientSite");
            return E_UNEXPECTED;
        }
        if (!stream) return E_POINTER;
        // Set before the stream is read, so a Load that then fails on its content also counts as
        // the initialisation.
        initialised_ = true;
        unsigned char header[8];
        ULONG got = 0;
        // The comma expression writes the reason to the record and then returns the failure. The
        // checks below use the same form, so each way to fail leaves a line of its own.
        if (FAILED(stream->Read(header, 8, &got)) || got != 8) return record(L"Load\tno header"), E_FAIL;
        const DWORD signature = header[0] | header[1] << 8 | header[2] << 16 | static_cast<DWORD>(header[3]) << 24;
        // The length is little-endian: the bytes 2C 01 00 00 mean 300. The top byte is widened to
        // DWORD before its shift, because 0x80 and above shifted by 24 would not fit a signed int.
        const DWORD length = header[4] | header[5] << 8 | header[6] << 16 | static_cast<DWORD>(header[7]) << 24;
        if (signature != 0x55665566) return record(L"Load\tbad signature"), E_FAIL;
        std::vector<unsigned char> movie(length);
        size_t have = 0;
        // A stream may deliver less than was asked for, so reading goes on until the announced
        // length is reached or nothing more comes. Ending early is reported as "short" below.
        while (have < length) {
            ULONG n = 0;
            if (FAILED(stream->Read(movie.data() + have, static_cast<ULONG>(length - have), &n)) || n == 0) break;
            have += n;
        }
        if (have != length) return record(L"Load\tshort"), E_FAIL;
        std::wstring kind = L"not a movie";
        // The length is tested first, since a movie of fewer than four bytes has no version byte
        // to look at. The bytes F, W, S, 10 give "FWS" and "v10". Other content is recorded as
        // "not a movie" and accepted all the same.
        if (length >= 4 && (movie[0] == 'F' || movie[0] == 'C') && movie[1] == 'W' && movie[2] == 'S')
            kind = std::wstring(1, static_cast<wchar_t>(movie[0])) + L"WS\tv" + std::to_wstring(movie[3]);
        record(L"Load\t" + std::to_wstring(length) + L"\t" + kind);
        movieLoaded();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Save(LPSTREAM, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InitNew() override {
        if (!site_) {
            record(L"VIOLATION\tInitNew before SetClientSite");
            return E_UNEXPECTED;
        }
        initialised_ = true;
        record(L"InitNew");
        return S_OK;
    }

    // IConnectionPointContainer and the one IConnectionPoint, of the events.
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
        if (!point) return E_POINTER;
        *point = nullptr;
        if (iid != kPlayerEvents) return CONNECT_E_NOCONNECTION;
        *point = &events_;
        // The connection point is a member of the control and has no lifetime of its own, so the
        // reference handed out is one on the control.
        AddRef();
        return S_OK;
    }

    // The connection point of the events: part of the control, counted with it.
    class Events final : public IConnectionPoint {
    public:
        explicit Events(Control& control) : control_(control) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
            if (!out) return E_POINTER;
            *out = nullptr;
            if (iid != IID_IUnknown && iid != IID_IConnectionPoint) return E_NOINTERFACE;
            *out = static_cast<IConnectionPoint*>(this);
            AddRef();
            return S_OK;
        }
        // Both counts go to the control, so a container that holds just the connection point still
        // keeps the whole control alive.
        ULONG STDMETHODCALLTYPE AddRef() override { return control_.AddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return control_.Release(); }
        HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override {
            if (!iid) return E_POINTER;
            *iid = kPlayerEvents;
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** container) override {
            if (!container) return E_POINTER;
            *container = &control_;
            control_.AddRef();
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override {
            if (!control_.inOrder(L"Advise")) return E_UNEXPECTED;
            if (!sink || !cookie) return E_POINTER;
            // There is room for one sink, which is why the cookie can be the constant 1. To
            // replace the sink, the container has to call Unadvise first.
            if (control_.sink_) return CONNECT_E_ADVISELIMIT;
            // The query writes straight into the member and brings the reference with it. Unadvise
            // gives that reference back, or the destructor does if the container never
            // disconnects.
            if (FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&control_.sink_))))
                return CONNECT_E_CANNOTCONNECT;
            *cookie = 1;
            control_.record(L"Advise");
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
            if (cookie != 1 || !control_.sink_) return CONNECT_E_NOCONNECTION;
            control_.sink_->Release();
            control_.sink_ = nullptr;
            control_.record(L"Unadvise");
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

    private:
        Control& control_;
    };

    LRESULT windowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        // Tested before the window comparison, because this message goes to the hidden clock
        // window and not to the visible one. The trigger's result can be ignored, as nothing of
        // the instance is touched afterwards.
        if (message == kStartCalls) {
            trigger(L"load");  // from its own window procedure, holding nothing of itself
            return 0;
        }
        // Messages of the clock window go past this to the default handling, so they neither
        // appear in the record nor set off rules.
        if (hwnd == window_) {
            noteMessage(message);
            if (!trigger(L"message:" + std::to_wstring(message))) return 0;
            if (message == WM_CONTEXTMENU) return 0;  // its own menu, were it to have one
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

private:
    ~Control() {
        // Leaves the live set first. A fire further up the stack, inside whose call the last
        // reference was dropped, then finds the address missing and reports the violation.
        liveInstances().remove(this);
        if (clock_) {
            // Cleared for the same reason as in InPlaceDeactivate: the messages sent during the
            // destruction must not reach an object that is being taken apart. A start message
            // still in the queue goes with the window.
            SetWindowLongPtrW(clock_, GWLP_USERDATA, 0);
            DestroyWindow(clock_);
        }
        if (sink_) sink_->Release();
        if (site_) site_->Release();
        // Written after the sink and the site have been released, so a test that sees this line
        // knows that the control no longer holds either of them.
        record(L"Destroyed");
        --gObjects;
    }

    void record(const std::wstring& line) { writeRecord(number_, line); }

    HRESULT unused(const char* name) {
        record(L"Unused\t" + std::wstring(name, name + strlen(name)));
        return E_NOTIMPL;
    }

    // A real control's order: the site first (its misc status asks for it), then InitNew or Load
    // before anything else.
    bool inOrder(const wchar_t* what) {
        if (!site_) {
            record(std::wstring(L"VIOLATION\t") + what + L" before SetClientSite");
            return false;
        }
        if (!initialised_) {
            record(std::wstring(L"VIOLATION\t") + what + L" before InitNew or Load");
            return false;
        }
        return true;
    }
    HRESULT property(const wchar_t* name, const std::wstring& value) {
        if (!inOrder(name)) return E_UNEXPECTED;
        record(std::wstring(L"put_") + name + L"\t" + value);
        // The moment is named after the property, so a rule for "put:WMode" runs while the
        // container is still inside put_WMode.
        trigger(std::wstring(L"put:") + name);  // the status is known; nothing of it is touched after
        return S_OK;
    }
    HRESULT method(const wchar_t* name, const std::wstring& arguments) {
        if (!inOrder(name)) return E_UNEXPECTED;
        // A call without arguments gets no trailing tab: "Stop" alone, but "GotoFrame", tab, "3".
        record(arguments.empty() ? std::wstring(name) : std::wstring(name) + L"\t" + arguments);
        return S_OK;
    }

    void noteMessage(UINT message) {
        // Mouse moves come in floods, so just the first is recorded. The test reads movedOnce_
        // before the next line sets it; the other way round, not even the first would appear.
        const bool wanted = message == WM_LBUTTONDOWN || message == WM_LBUTTONUP || message == WM_RBUTTONDOWN ||
                            message == WM_RBUTTONUP || message == WM_CONTEXTMENU || message == WM_KEYDOWN ||
                            (message == WM_MOUSEMOVE && !movedOnce_);
        if (message == WM_MOUSEMOVE) movedOnce_ = true;
        if (wanted) record(L"Message\t" + std::to_wstring(message));
        if (message == WM_SETFOCUS) record(L"Focus");
        if (message == WM_KILLFOCUS) record(L"FocusLost");
    }

    // The number its container gives it in the display-name ambient property ("player N"), or 0.
    int ambientPlayerNumber() {
        IDispatch* ambient = nullptr;
        if (!site_ || FAILED(site_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&ambient)))) return 0;
        DISPPARAMS none{};
        VARIANT name;
        VariantInit(&name);
        int number = 0;
        // Asks the site for its display name: "player 2" gives 2. A site without the property, a
        // value that is not a string or a name with another beginning gives 0, and then just the
        // rules written for no particular player apply.
        if (SUCCEEDED(ambient->Invoke(DISPID_AMBIENT_DISPLAYNAME, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET,
                                      &none, &name, nullptr, nullptr)) &&
            name.vt == VT_BSTR && name.bstrVal && wcsncmp(name.bstrVal, L"player ", 7) == 0) {
            number = _wtoi(name.bstrVal + 7);
        }
        VariantClear(&name);
        ambient->Release();
        return number;
    }

    // The rules of a moment; a rule "WHEN:TEXT" also applies when the call's text holds TEXT.
    std::vector<Rule> rulesFor(const std::wstring& when, const std::wstring& text = std::wstring()) const {
        std::vector<Rule> found;
        for (const Rule& rule : rules_) {
            // A rule with player number 0 applies to each instance, whatever its own number;
            // another rule applies to the instance its container gave that number.
            if (rule.player != 0 && rule.player != player_) continue;
            // For the moment "function:VYNAS3EVENTCALLBACK", a rule written as
            // "function:VYNAS3EVENTCALLBACK:onFormResize" matches if the request's text contains
            // onFormResize. The size test makes sure that at least one character follows the
            // colon.
            const bool filtered = rule.when.size() > when.size() + 1 && rule.when.compare(0, when.size(), when) == 0 &&
                                  rule.when[when.size()] == L':' &&
                                  text.find(rule.when.substr(when.size() + 1)) != std::wstring::npos;
            if (rule.when == when || filtered) found.push_back(rule);
        }
        return found;
    }

    // Runs the rules of a moment. False when the instance was freed meanwhile: the caller then
    // returns at once, touching nothing of it.
    bool trigger(const std::wstring& when, const std::wstring& text = std::wstring()) {
        const std::vector<Rule> rules = rulesFor(when, text);  // a copy: the instance may go
        for (const Rule& rule : rules) {
            // Stops at the first rule during which the instance was freed; the rules after it are
            // dropped. Until then they run in the order of the script.
            if (!act(rule)) return false;
        }
        return true;
    }

    bool act(const Rule& rule) {
        const std::vector<std::wstring>& a = rule.arguments;
        if (rule.what == L"call" && !a.empty()) {
            std::wstring request = L"<invoke name=\"" + xmlEscaped(a[0]) + L"\" returntype=\"xml\"><arguments>";
            for (size_t i = 1; i < a.size(); ++i) request += L"<string>" + xmlEscaped(a[i]) + L"</string>";
            request += L"</arguments></invoke>";
            return flashCall(a[0], request);
        }
        if (rule.what == L"event" && !a.empty()) {
            if (a[0] == L"progress") return fire(kProgressEvent, {number(100)}, L"OnProgress");
            if (a[0] == L"readystate") return fire(kReadyStateChangeEvent, {number(4)}, L"OnReadyStateChange");
            if (a[0] == L"fscommand")  // stored last first: command "probe", arguments "hello"
                return fire(kFSCommandEvent, {text(L"hello"), text(L"probe")}, L"FSCommand");
            return true;
        }
        if (rule.what == L"fetch" && a.size() >= 2) {
            // The URL is put in canonical form once, here, so the FetchStart and Fetch lines show
            // it in the same form in which it is requested.
            fetch(a[0], canonicalUrl(a[1]));
            return liveInstances().contains(this);
        }
        if (rule.what == L"focus") {
            if (window_) {
                // Windows sends the focus message to the window before SetFocus returns, so it is
                // handled, and noted as "Focus", while this rule is still running.
                SetFocus(window_);
            } else {
                IOleInPlaceSiteWindowless* site = nullptr;
                if (site_ && SUCCEEDED(site_->QueryInterface(IID_IOleInPlaceSiteWindowless,
                                                             reinterpret_cast<void**>(&site)))) {
                    // With no window of its own the control can just ask the container for the
                    // focus. It records "Focus" when the container passes the focus message to
                    // OnWindowMessage, not because of this request.
                    site->SetFocus(TRUE);
                    site->Release();
                }
            }
            return liveInstances().contains(this);
        }
        return true;  // answer, and anything it does not know, does nothing here
    }

    // Calls the connected sink, holding nothing of itself; false when that freed it.
    bool fire(DISPID id, std::vector<VARIANT> arguments, const wchar_t* what) {
        // With nobody connected the event goes nowhere, which is no failure: true means that the
        // instance still exists, not that somebody listened.
        if (!sink_) return true;
        IDispatch* sink = sink_;
        sink->AddRef();  // the sink, as a caller keeps what it calls; itself, never
        // Copied now, because the violation below is recorded after the instance has gone and
        // number_ with it.
        const int number = number_;
        DISPPARAMS params{arguments.empty() ? nullptr : arguments.data(), nullptr, static_cast<UINT>(arguments.size()),
                          0};
        sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
        sink->Release();
        // The arguments belong to this call and lie in a local vector, so their strings can be
        // freed whether or not the instance survived.
        for (auto& v : arguments) VariantClear(&v);
        if (liveInstances().contains(this)) return true;
        writeRecord(number, std::wstring(L"VIOLATION\treleased during its own event ") + what);
        return false;
    }

    bool flashCall(const std::wstring& name, const std::wstring& request) {
        if (!sink_) return true;
        const int number = number_;
        record(L"FlashCall\t" + name);
        // The entry is pushed before the sink is called, so that SetReturnValue finds it. If the
        // sink's handler leads to another flash call, that one pushes and pops its own entry on
        // top, and this one is last again when control comes back. When the instance is freed, the
        // stack goes with it and there is nothing to pop.
        pending_.emplace_back();
        if (!fire(kFlashCallEvent, {text(request.c_str())}, (L"FlashCall " + name).c_str())) return false;
        const Pending done = pending_.back();
        pending_.pop_back();
        // Written once the sink has returned, so a FlashCall line without its Reply line means
        // that the call is still under way or that the instance was freed in it. A call left
        // unanswered is recorded as <undefined/>.
        writeRecord(number, L"Reply\t" + name + L"\t" + (done.replied ? done.reply : std::wstring(L"<undefined/>")));
        return true;
    }

    // What is still connected hears that the control goes (a real control may tell its sink
    // anything from inside Close and SetClientSite(null)); false when that freed it.
    bool tellSink(const wchar_t* name) {
        if (!sink_) return true;
        // Raises a plain event and then a flash call, and stops after the first if that freed the
        // instance. Close and SetClientSite(null) use different names, so the record shows which
        // of them the call came from.
        if (!fire(kReadyStateChangeEvent, {number(4)}, L"OnReadyStateChange")) return false;
        return flashCall(name, std::wstring(L"<invoke name=\"") + name + L"\" returntype=\"xml\"><arguments>"
                                                                          L"</arguments></invoke>");
    }

    void fetch(const std::wstring& mode, const std::wstring& url) {
        record(L"FetchStart\t" + mode + L"\t" + url);
        if (mode == L"thread") {
            // Raised before the thread exists, so there is no moment at which the thread runs
            // uncounted. It is taken back below if the thread cannot be started.
            ++gObjects;  // its code runs in this module until the thread ends
            auto* job = new ThreadFetch{number_, url};
            HANDLE thread = CreateThread(nullptr, 0, fetchOnThread, job, 0, nullptr);
            if (thread) {
                CloseHandle(thread);
            } else {
                delete job;
                --gObjects;
                Download::report(L"thread", number_, url, HRESULT_FROM_WIN32(GetLastError()), {});
            }
            return;
        }
        if (mode == L"async") {
            // Nobody waits for it: it goes on when the control is gone.
            auto* download = new Download(number_, url);
            IMoniker* moniker = nullptr;
            IBindCtx* context = nullptr;
            IStream* stream = nullptr;
            // Each step runs if the one before succeeded. BindToStorage usually returns before the
            // data is there, with a success code, and the Download writes the Fetch line when the
            // binding stops. A failure met here is reported at once.
            HRESULT hr = CreateURLMonikerEx(nullptr, url.c_str(), &moniker, URL_MK_UNIFORM);
            if (SUCCEEDED(hr)) hr = CreateAsyncBindCtx(0, download, nullptr, &context);
            if (SUCCEEDED(hr)) hr = moniker->BindToStorage(context, nullptr, IID_IStream, reinterpret_cast<void**>(&stream));
            if (FAILED(hr)) Download::report(L"async", number_, url, hr, {});
            if (stream) stream->Release();
            if (context) context->Release();
            if (moniker) moniker->Release();
            // Gives up the reference the download was created with. From here on the binding's own
            // references keep it, and it deletes itself when the last of them is released.
            download->Release();
            return;
        }
        std::string bytes;
        IStream* stream = nullptr;
        // The result if the site offers no bind host: the fetch is then recorded as failed with
        // 0x80004002 and is not tried by another way.
        HRESULT hr = E_NOINTERFACE;
        if (mode == L"site") {
            IServiceProvider* services = nullptr;
            IBindHost* host = nullptr;
            if (site_ && SUCCEEDED(site_->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&services)))) {
                services->QueryService(SID_SBindHost, IID_IBindHost, reinterpret_cast<void**>(&host));
                services->Release();
            }
            if (host) {
                IMoniker* moniker = nullptr;
                IBindCtx* context = nullptr;
                hr = CreateBindCtx(0, &context);
                if (SUCCEEDED(hr)) hr = host->CreateMoniker(const_cast<LPOLESTR>(url.c_str()), context, &moniker, 0);
                if (SUCCEEDED(hr))
                    hr = host->MonikerBindToStorage(moniker, context, nullptr, IID_IStream,
                                                    reinterpret_cast<void**>(&stream));
                if (moniker) moniker->Release();
                if (context) context->Release();
                host->Release();
            }
        } else {
            // A mode other than thread, async or site ends up here: a blocking request through the
            // system, past the container.
            hr = URLOpenBlockingStreamW(nullptr, url.c_str(), &stream, 0, nullptr);
        }
        if (SUCCEEDED(hr) && stream) hr = Download::readAll(stream, bytes);
        if (stream) stream->Release();
        Download::report(mode.c_str(), number_, url, hr, bytes);
    }

    HRESULT activate() {
        // A second activation changes nothing and tells the site nothing, so the record has one
        // "Activated" line until the control is deactivated.
        if (active_) return S_OK;
        IOleInPlaceSite* site = nullptr;
        if (!site_ || FAILED(site_->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&site))))
            return E_NOINTERFACE;
        IOleInPlaceSiteWindowless* windowless = nullptr;
        // The windowless interface is optional. If the site does not have it, the pointer stays
        // null and the ordinary way with a window is taken.
        site->QueryInterface(IID_IOleInPlaceSiteWindowless, reinterpret_cast<void**>(&windowless));
        // The control goes without a window when the site offers the interface and also answers
        // S_OK; the record then says "windowless".
        const bool withoutWindow = windowless && windowless->CanWindowlessActivate() == S_OK;
        HRESULT hr = S_OK;
        if (site->CanInPlaceActivate() != S_OK) hr = E_FAIL;
        if (SUCCEEDED(hr)) {
            if (windowless) {
                BOOL noRedraw = FALSE;
                // A site with the windowless interface is told through the extended call in both
                // cases, and the flag says which kind of activation it is. Other sites get the
                // plain call.
                hr = windowless->OnInPlaceActivateEx(&noRedraw, withoutWindow ? ACTIVATE_WINDOWLESS : 0);
            } else {
                hr = site->OnInPlaceActivate();
            }
        }
        HWND parent = nullptr;
        RECT position{}, clip{};
        if (SUCCEEDED(hr)) {
            IOleInPlaceFrame* frame = nullptr;
            IOleInPlaceUIWindow* document = nullptr;
            OLEINPLACEFRAMEINFO info{};
            info.cb = sizeof info;
            site->GetWindow(&parent);
            // Supplies the rectangle, in the parent's coordinates, that the window and the
            // recorded size are taken from. The frame and document interfaces come with references
            // and are not used, so they are released straight away.
            hr = site->GetWindowContext(&frame, &document, &position, &clip, &info);
            if (frame) frame->Release();
            if (document) document->Release();
        }
        if (SUCCEEDED(hr) && !withoutWindow) {
            window_ = CreateWindowExW(0, kWindowClass, L"", WS_CHILD | WS_VISIBLE, position.left, position.top,
                                      position.right - position.left, position.bottom - position.top, parent, nullptr,
                                      gModule, nullptr);
            // The pointer is attached after the window has been created, so the messages sent
            // during creation go to the default handling and reach neither the record nor the
            // rules.
            if (window_) SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
            else hr = E_FAIL;
        }
        if (windowless) windowless->Release();
        site->Release();
        if (FAILED(hr)) return hr;
        active_ = true;
        record(std::wstring(L"Activated\t") + (withoutWindow ? L"windowless\t" : L"windowed\t") +
               std::to_wstring(position.right - position.left) + L"x" +
               std::to_wstring(position.bottom - position.top));
        return S_OK;
    }

    // The movie "plays": after the loading call has returned, it acts from the control's own
    // message handling, as a movie's first frame would.
    void movieLoaded() {
        loaded_ = true;
        if (!clock_) {
            // A message-only window, so a control has a window procedure to run its "load" rules
            // from even when it is windowless or not yet activated. It is made once and serves
            // later loads too.
            clock_ = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, gModule, nullptr);
            if (clock_) SetWindowLongPtrW(clock_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        }
        // Each load posts again, so the "load" rules run once for every movie loaded and not once
        // per control.
        if (clock_) PostMessageW(clock_, kStartCalls, 0, 0);
    }

    static VARIANT number(long value) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = value;
        return v;
    }
    static VARIANT text(const wchar_t* value) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        // The string belongs to the VARIANT and is freed by the VariantClear in fire.
        v.bstrVal = SysAllocString(value);
        return v;
    }

    struct Pending {
        // Kept apart from the text, so that an empty reply is recorded as empty and not as
        // <undefined/>, which stands for no reply at all.
        bool replied = false;
        std::wstring reply;
    };

    // Starts at one for the creator. Factory::CreateInstance gives that reference back after its
    // query, so a query that fails frees the control at once.
    std::atomic<ULONG> references_{1};
    int number_;
    int player_ = 0;  // the container's number for it, when it gives one
    std::vector<Rule> rules_;
    Events events_{*this};
    IOleClientSite* site_ = nullptr;
    IDispatch* sink_ = nullptr;
    bool initialised_ = false;
    bool active_ = false;
    bool loaded_ = false;
    bool movedOnce_ = false;
    int draws_ = 0;
    std::vector<Pending> pending_;  // the flash calls under way, innermost last
    HWND window_ = nullptr;
    HWND clock_ = nullptr;
    SIZEL extent_{2540, 2540};
    std::map<std::wstring, std::wstring> variables_;
};

LRESULT CALLBACK probeWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Serves both windows of a control. The pointer is null while a window is being created and
    // after it has been detached, and then the message just gets the default handling.
    auto* control = reinterpret_cast<Control*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    return control ? control->windowMessage(hwnd, message, wParam, lParam)
                   : DefWindowProcW(hwnd, message, wParam, lParam);
}

// Handed-out class objects do not keep the module; controls, downloads and server locks do.
class Factory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
        *out = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        // Comes before the control is made, since activation and loading create windows of this
        // class and have no other place that registers it.
        if (!registerWindowClass()) return E_FAIL;
        auto* control = new (std::nothrow) Control;
        if (!control) return E_OUTOFMEMORY;
        const HRESULT hr = control->QueryInterface(iid, out);
        control->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        if (lock) ++gObjects;
        else --gObjects;
        return S_OK;
    }

private:
    ~Factory() = default;
    std::atomic<ULONG> references_{1};
};

}  // namespace

}  // namespace probe

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    const bool bySystem = probe::loadedBySystem();
    // Written before the class is checked, so the line appears for a request for another class
    // too. It tells whether the loader knows this copy of the module ("file") or not ("memory").
    probe::writeRecord(0, std::wstring(L"ClassObject\t") + (bySystem ? L"file" : L"memory"));
    if (clsid != probe::kPlayerClass) return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new (std::nothrow) probe::Factory;
    if (!factory) return E_OUTOFMEMORY;
    const HRESULT hr = factory->QueryInterface(iid, out);
    factory->Release();
    return hr;
}

extern "C" void* STDAPICALLTYPE ProbeOwnImage() {
    void* base = nullptr;
    // Looks up this function's own address. The return value is the base of the image that
    // contains it, or null when the loader's table has no such image.
    return RtlPcToFileHeader(reinterpret_cast<void*>(&ProbeOwnImage), &base);
}

#ifndef _WIN64
namespace probe {
namespace {

// A frame of the thread's chain of exception handlers (the first word of the thread's
// information block points at the newest), as code of the usual Windows compiler puts on it.
struct HandlerFrame {
    // The system walks these records itself, so the two members and their order are fixed: first
    // the link to the next older frame, then the handler.
    HandlerFrame* next;
    void* handler;
};
HandlerFrame* chainHead() {
    HandlerFrame* head;
    __asm__ volatile("movl %%fs:0, %0" : "=r"(head));
    return head;
}
void setChainHead(HandlerFrame* head) { __asm__ volatile("movl %0, %%fs:0" : : "r"(head) : "memory"); }

// The five words that __builtin_setjmp needs. This and the two variables below are globals because
// the system calls frameHandler with its own arguments and no room for ours; one catch at a time
// can use them.
void* gResume[5];
HandlerFrame* gOuterFrame = nullptr;
DWORD gCaughtCode = 0;

EXCEPTION_DISPOSITION __cdecl frameHandler(EXCEPTION_RECORD* record, void*, CONTEXT*, void*) {
    // The system calls handlers again while it unwinds. Such a call is not a new exception and
    // must not jump back, so it is passed on.
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) return ExceptionContinueSearch;
    gCaughtCode = record->ExceptionCode;
    // The frame being left lies on the stack of catchAccessViolation, so it has to come off the
    // chain before that function returns. The jump does not do this, since it knows nothing of the
    // chain.
    setChainHead(gOuterFrame);
    __builtin_longjmp(gResume, 1);
}

// An access violation caught by the probe's own handler on the chain; the code it saw.
__attribute__((noinline)) DWORD catchAccessViolation() {
    gCaughtCode = 0;
    HandlerFrame frame;
    gOuterFrame = chainHead();
    // Returns 0 when it is set up, and the body runs. When frameHandler jumps back it returns 1,
    // the body is skipped and the recorded code is returned.
    if (__builtin_setjmp(gResume) == 0) {
        frame.next = gOuterFrame;
        frame.handler = reinterpret_cast<void*>(&frameHandler);
        setChainHead(&frame);
        volatile int* volatile nowhere = nullptr;  // not a null the compiler could see
        *nowhere = 1;
        // Reached when the write did not fault. The frame still has to be taken off the chain, and
        // the code returned is then 0.
        setChainHead(gOuterFrame);
    }
    return gCaughtCode;
}

}  // namespace
}  // namespace probe
#endif

// A C++ exception thrown and caught inside the probe, its message intact.
extern "C" BOOL STDAPICALLTYPE ProbeCatchesItsThrow() {
    try {
        // Carrying this throw to the handler takes the module's own unwind information, which has
        // to be found at run time. Comparing the text shows that the exception object arrived
        // whole, not just that some handler ran.
        throw std::runtime_error("thrown inside the probe");
    } catch (const std::exception& e) {
        return std::strcmp(e.what(), "thrown inside the probe") == 0;
    }
    return FALSE;
}

// 32-bit only: the code of an access violation inside the probe, as its own handler on the
// thread's chain saw it (0 when the handler never ran). The system's dispatcher must find and
// call that handler, which on 32-bit Windows it does only for code of a loaded image.
extern "C" DWORD STDAPICALLTYPE ProbeCatchesAccessViolation() {
#ifndef _WIN64
    return probe::catchAccessViolation();
#else
    return 0;
#endif
}

// Reads the shared count that controls, downloads, thread fetches and server locks keep. S_FALSE
// asks the caller to leave the module loaded.
extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() { return probe::gObjects == 0 ? S_OK : S_FALSE; }

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) probe::gModule = instance;
    // Windows does not remove a DLL's window classes when the DLL is unloaded. Left registered,
    // the class would point at code that is gone, and a copy loaded later at the same address
    // would fail to register the same name.
    if (reason == DLL_PROCESS_DETACH && probe::gClassRegistered) {
        UnregisterClassW(probe::kWindowClass, probe::gModule);
        probe::gClassRegistered = false;
    }
    return TRUE;
}
