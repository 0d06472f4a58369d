/*
 * Downloads a whole URL into a byte vector by one of three routes: the container's bind host, a
 * blocking stream, or an asynchronous bind whose callbacks AsyncReceiver collects while fetchAsync
 * pumps the thread's messages. fetchUrl picks the route, and falls back from the site to the
 * blocking stream when the site has no bind host. The routes share readAll, which enforces the
 * size limit, and turn a failure into a short reason text. After a failure the vector may hold
 * part of the data, so callers must go by the returned flag.
 */
#include "player/control/url_fetch.h"

#include "player/control/stand_in_control.h"
#include "util/win32_owners.h"

#include <servprov.h>
#include <urlmon.h>

#include "player/url_monikers.h"

#include <atomic>
#include <cstdio>

namespace vyn::player {

namespace {

using util::ComPtr;

// Ten characters and the terminator fit the buffer with room to spare. E_PENDING, for example,
// becomes 0x8000000A.
std::string hresultText(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

// Reads a stream to its end. Pending data (E_PENDING) counts as the end of what is there now.
HRESULT readAll(IStream* stream, size_t limit, std::vector<uint8_t>& bytes) {
    uint8_t chunk[65536];
    for (;;) {
        ULONG got = 0;
        const HRESULT hr = stream->Read(chunk, sizeof chunk, &got);
        // Bytes are taken before the result is looked at, because a read can deliver data together
        // with S_FALSE or E_PENDING.
        if (got) {
            // Counts what earlier calls left in the vector, so the limit covers the whole
            // download. With a limit of 100000 and 65536 bytes held, a further 40000 would make
            // 105536: the call fails and the 65536 stay. Exactly reaching the limit is allowed.
            if (bytes.size() + got > limit) return E_OUTOFMEMORY;
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
        if (hr == E_PENDING) return E_PENDING;
        if (FAILED(hr)) return hr;
        if (got == 0 || hr == S_FALSE) return S_OK;
    }
}

// Asks the site's service provider first, then the site itself. An empty result means there is no
// bind host, which sends fetchUrl to the blocking route.
ComPtr<IBindHost> bindHostOf(IOleClientSite* site) {
    ComPtr<IBindHost> host;
    if (!site) return host;
    ComPtr<IServiceProvider> services;
    if (SUCCEEDED(site->QueryInterface(IID_IServiceProvider, services.putVoid())) && services &&
        SUCCEEDED(services->QueryService(SID_SBindHost, IID_IBindHost, host.putVoid())) && host) {
        return host;
    }
    site->QueryInterface(IID_IBindHost, host.putVoid());
    return host;
}

// The bind context carries no status callback, so the data is expected by the time the call
// returns. E_PENDING from readAll is a plain failure here, unlike in AsyncReceiver.
bool fetchThroughSite(IBindHost* host, const std::wstring& url, size_t limit, std::vector<uint8_t>& bytes,
                      std::string& reason) {
    ComPtr<IBindCtx> context;
    HRESULT hr = CreateBindCtx(0, context.put());
    ComPtr<IMoniker> moniker;
    if (SUCCEEDED(hr)) hr = host->CreateMoniker(const_cast<LPOLESTR>(url.c_str()), context.get(), moniker.put(), 0);
    ComPtr<IStream> stream;
    if (SUCCEEDED(hr))
        hr = host->MonikerBindToStorage(moniker.get(), context.get(), nullptr, IID_IStream, stream.putVoid());
    // A bind can succeed without a stream, as with MK_S_ASYNCHRONOUS. Making that an error keeps
    // readAll from being handed a null pointer.
    if (SUCCEEDED(hr) && !stream) hr = E_UNEXPECTED;
    if (SUCCEEDED(hr)) hr = readAll(stream.get(), limit, bytes);
    if (FAILED(hr)) reason = "failed " + hresultText(hr);
    return SUCCEEDED(hr);
}

// Holds the calling thread until the data is there; no timeout applies on this route.
bool fetchBlocking(const std::wstring& url, size_t limit, std::vector<uint8_t>& bytes, std::string& reason) {
    ComPtr<IStream> stream;
    HRESULT hr = urlmon::urlOpenBlockingStream(nullptr, url.c_str(), stream.put(), 0, nullptr);
    if (SUCCEEDED(hr) && !stream) hr = E_UNEXPECTED;
    if (SUCCEEDED(hr)) hr = readAll(stream.get(), limit, bytes);
    if (FAILED(hr)) reason = "failed " + hresultText(hr);
    return SUCCEEDED(hr);
}

// Collects the data of an asynchronous bind as it arrives. Its code is the module's: it counts as
// an object of the module for as long as the system holds it.
class AsyncReceiver final : public IBindStatusCallback {
public:
    explicit AsyncReceiver(size_t limit) : limit_(limit) { control_module::objectCreated(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid == IID_IUnknown || iid == IID_IBindStatusCallback) *out = static_cast<IBindStatusCallback*>(this);
        if (!*out) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        // The count is returned from a local copy because references_ is gone once the object is
        // deleted.
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD, IBinding* binding) override {
        // adopt takes over a reference without adding one, so it is added first. The binding is
        // kept so that abort() can reach it.
        if (binding) binding->AddRef();
        binding_ = ComPtr<IBinding>::adopt(binding);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPriority(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnLowResource(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnProgress(ULONG, ULONG, ULONG, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT result, LPCWSTR) override {
        // Picks up what arrived after the last data notice, unless an earlier read has already
        // failed.
        if (stream_ && SUCCEEDED(result) && SUCCEEDED(status_)) status_ = readAll(stream_.get(), limit_, bytes_);
        // With the bind over, pending only means that nothing is left to read.
        if (status_ == E_PENDING) status_ = S_OK;
        // The first error wins: a limit failure from readAll is not replaced by the bind's own
        // result.
        if (FAILED(result) && SUCCEEDED(status_)) status_ = result;
        stream_.reset();
        // The binding and this callback hold each other; letting go here breaks the circle.
        binding_.reset();
        done_ = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD* flags, BINDINFO* info) override {
        if (!flags || !info) return E_POINTER;
        *flags = BINDF_ASYNCHRONOUS | BINDF_ASYNCSTORAGE | BINDF_PULLDATA | BINDF_GETNEWESTVERSION;
        // The caller states the structure's size in the structure itself, so it is saved across
        // the clearing and put back.
        const ULONG size = info->cbSize;
        ZeroMemory(info, size);
        info->cbSize = size;
        info->dwBindVerb = BINDVERB_GET;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM* medium) override {
        // The first stream is kept for the whole bind and later notices read on from it. The
        // medium belongs to the caller, hence the extra reference.
        if (medium && medium->tymed == TYMED_ISTREAM && medium->pstm && !stream_) {
            medium->pstm->AddRef();
            stream_ = ComPtr<IStream>::adopt(medium->pstm);
        }
        if (stream_ && SUCCEEDED(status_)) {
            // In pull mode the stream must be read until it reports E_PENDING for further notices
            // to come, so that result is the normal end of a round and not an error.
            const HRESULT hr = readAll(stream_.get(), limit_, bytes_);
            if (FAILED(hr) && hr != E_PENDING) status_ = hr;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID, IUnknown*) override { return S_OK; }

    bool done() const { return done_; }
    HRESULT status() const { return status_; }
    std::vector<uint8_t>& bytes() { return bytes_; }
    // Stops a bind still running: nobody waits for it any more.
    void abort() {
        // Before the bind starts and after it stops there is no binding, and the call does
        // nothing.
        if (binding_ && !done_) binding_->Abort();
    }

private:
    ~AsyncReceiver() { control_module::objectDestroyed(); }

    std::atomic<ULONG> references_{1};
    size_t limit_;
    ComPtr<IBinding> binding_;
    ComPtr<IStream> stream_;
    std::vector<uint8_t> bytes_;
    HRESULT status_ = S_OK;
    bool done_ = false;
};

bool fetchAsync(const std::wstring& url, size_t limit, DWORD timeoutMs, std::vector<uint8_t>& bytes,
                std::string& reason) {
    // The receiver is born with one reference, which adopt takes over. The system adds its own, so
    // the object can outlive this function after a timeout.
    ComPtr<AsyncReceiver> receiver = ComPtr<AsyncReceiver>::adopt(new (std::nothrow) AsyncReceiver(limit));
    if (!receiver) {
        reason = "out of memory";
        return false;
    }
    ComPtr<IMoniker> moniker;
    HRESULT hr = urlmon::createUrlMonikerEx(nullptr, url.c_str(), moniker.put(), URL_MK_UNIFORM);
    ComPtr<IBindCtx> context;
    if (SUCCEEDED(hr)) hr = urlmon::createAsyncBindCtx(0, receiver.get(), nullptr, context.put());
    ComPtr<IStream> stream;
    // Success may mean only that the bind has begun. The local stream is not read; the data comes
    // to the receiver.
    if (SUCCEEDED(hr)) hr = moniker->BindToStorage(context.get(), nullptr, IID_IStream, stream.putVoid());
    if (FAILED(hr)) {
        reason = "failed " + hresultText(hr);
        return false;
    }
    // The bind reports through this thread's messages; the movie waits for them as a player's
    // loader would, while its window keeps working.
    const DWORD start = GetTickCount();
    while (!receiver->done()) {
        MSG message;
        // Dispatches the thread's other messages as well, so the control can be entered again
        // while a fetch is waiting.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // A bind that finished during the dispatching is not reported as timed out.
        if (receiver->done()) break;
        // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 gives 32
        // ms.
        if (GetTickCount() - start > timeoutMs) {
            receiver->abort();
            reason = "timed out";
            return false;
        }
        // Wakes on a message or after 20 ms, so the timeout is still checked on a quiet thread.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    if (FAILED(receiver->status())) {
        reason = "failed " + hresultText(receiver->status());
        return false;
    }
    bytes = std::move(receiver->bytes());
    return true;
}

}  // namespace

// Matching is exact, so "Sync" or an empty name gives the site route.
FetchMode fetchModeOf(const std::string& name) {
    if (name == "sync") return FetchMode::Sync;
    if (name == "async") return FetchMode::Async;
    return FetchMode::Site;
}

const char* fetchModeName(FetchMode mode) {
    switch (mode) {
    case FetchMode::Sync:
        return "sync";
    case FetchMode::Async:
        return "async";
    default:
        return "site";
    }
}

// A failure through the bind host is final; only its absence leads to the blocking route, and used
// then says Sync. The timeout governs the asynchronous route alone.
bool fetchUrl(const std::wstring& url, FetchMode mode, IOleClientSite* site, size_t limit, DWORD timeoutMs,
              std::vector<uint8_t>& bytes, FetchMode* used, std::string& reason) {
    bytes.clear();
    if (mode == FetchMode::Site) {
        ComPtr<IBindHost> host = bindHostOf(site);
        if (host) {
            if (used) *used = FetchMode::Site;
            return fetchThroughSite(host.get(), url, limit, bytes, reason);
        }
        mode = FetchMode::Sync;
    }
    if (used) *used = mode;
    return mode == FetchMode::Async ? fetchAsync(url, limit, timeoutMs, bytes, reason)
                                    : fetchBlocking(url, limit, bytes, reason);
}

}  // namespace vyn::player
