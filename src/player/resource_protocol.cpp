// The URL protocol handler through which the control's requests reach the forms' resource
// handlers. It is registered for the process for the schemes the handlers serve (http, for the
// internal prefix, and file). The system gives such a handler every request of its schemes, so
// what no resource handler supplies goes on to the system's own protocol object for the scheme,
// which then reports straight to the system's sink; except under a prefix kept in the process,
// where it fails as not found.
#include "player/kit_internal.h"

#include <urlmon.h>

#include "player/url_monikers.h"

#include <cstring>
#include <new>

namespace vyn::player::detail {

namespace {

using util::ComPtr;

// {BA2B4874-AF42-4DBE-9962-06F0D212549D}: names the kit's handler in the registration only.
constexpr CLSID kResourceProtocolClsid = {0xBA2B4874, 0xAF42, 0x4DBE, {0x99, 0x62, 0x06, 0xF0, 0xD2, 0x12, 0x54, 0x9D}};
// Registration and removal both walk this list, so a scheme added here is taken up and given back
// together.
const wchar_t* const kSchemes[] = {L"http", L"file"};

// The system's protocol object for a URL's scheme.
const CLSID* systemProtocolFor(const std::wstring& url) {
    // The colon is part of the compared prefix, which keeps the tests apart: "HTTPS:" fails
    // against "http:" at its fifth character and matches the next test, whatever the case of its
    // letters.
    auto scheme = [&](const wchar_t* prefix) { return _wcsnicmp(url.c_str(), prefix, wcslen(prefix)) == 0; };
    if (scheme(L"http:")) return &CLSID_HttpProtocol;
    if (scheme(L"https:")) return &CLSID_HttpSProtocol;
    if (scheme(L"file:")) return &CLSID_FileProtocol;
    if (scheme(L"ftp:")) return &CLSID_FtpProtocol;
    return nullptr;
}

// One object carries one request, and Start settles which of two ways it works. Once passedOn_ is
// set, the later protocol calls are forwarded to it; while it is null, they are answered from
// bytes_ and position_. A new method has to make the same choice first, since bytes_ stays empty
// for a request that was passed on.
class ResourceProtocol final : public IInternetProtocol {
public:
    explicit ResourceProtocol(std::shared_ptr<ResourceService> service) : service_(std::move(service)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid == IID_IUnknown || iid == IID_IInternetProtocolRoot || iid == IID_IInternetProtocol) {
            *out = static_cast<IInternetProtocol*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because the object, and references_ with it, may be gone by
        // the time it is returned.
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE Start(LPCWSTR url, IInternetProtocolSink* sink, IInternetBindInfo* info, DWORD flags,
                                    HANDLE_PTR reserved) override {
        if (!url || !sink) return E_INVALIDARG;
        const std::wstring text = url;
        std::vector<uint8_t> bytes;
        // Only S_OK counts as supplied. Any other result, including another success code, moves on
        // to the prefix test and then to the system's protocol.
        if (service_->serve(text, currentPlayer(), bytes) == S_OK) return supply(sink, std::move(bytes));
        // Never asked of anyone else: for the runtime's own host that would be the network.
        if (service_->keptInProcess(text)) return INET_E_RESOURCE_NOT_FOUND;
        const CLSID* system = systemProtocolFor(text);
        if (!system) return INET_E_UNKNOWN_PROTOCOL;
        HRESULT hr =
            CoCreateInstance(*system, nullptr, CLSCTX_INPROC_SERVER, IID_IInternetProtocol, passedOn_.putVoid());
        // A creation that succeeds but leaves no pointer is turned into a failure too, so the call
        // below has an object to work on.
        if (FAILED(hr) || !passedOn_) return FAILED(hr) ? hr : INET_E_UNKNOWN_PROTOCOL;
        return passedOn_->Start(url, sink, info, flags, reserved);
    }
    HRESULT STDMETHODCALLTYPE Continue(PROTOCOLDATA* data) override {
        // A supplied resource was reported in full inside Start, so without a system protocol
        // there is nothing left to continue, abort or terminate, and these calls simply succeed.
        return passedOn_ ? passedOn_->Continue(data) : S_OK;
    }
    HRESULT STDMETHODCALLTYPE Abort(HRESULT reason, DWORD options) override {
        return passedOn_ ? passedOn_->Abort(reason, options) : S_OK;
    }
    HRESULT STDMETHODCALLTYPE Terminate(DWORD options) override {
        return passedOn_ ? passedOn_->Terminate(options) : S_OK;
    }
    HRESULT STDMETHODCALLTYPE Suspend() override { return passedOn_ ? passedOn_->Suspend() : E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Resume() override { return passedOn_ ? passedOn_->Resume() : E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override {
        if (passedOn_) return passedOn_->Read(buffer, size, read);
        if (!buffer && size) return E_POINTER;
        // This cannot wrap below zero: Read moves position_ by at most what is left, and Seek
        // refuses a target past the end.
        const size_t left = bytes_.size() - position_;
        const ULONG n = static_cast<ULONG>(left < size ? left : size);
        if (n) std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += n;
        if (read) *read = n;
        // S_FALSE comes back together with the last bytes, not on a further call. With 10 bytes,
        // position 8 and a size of 4, n is 2, position_ becomes 10 and the result is S_FALSE, so a
        // caller has to use the count before it stops. An empty resource gives S_FALSE and a count
        // of 0 at once.
        return position_ < bytes_.size() ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* now) override {
        if (passedOn_) return passedOn_->Seek(move, origin, now);
        // An origin that is neither the start nor the current position is measured from the end:
        // with 100 bytes and a move of -10, the target is 90.
        const long long base = origin == STREAM_SEEK_SET   ? 0
                               : origin == STREAM_SEEK_CUR ? static_cast<long long>(position_)
                                                           : static_cast<long long>(bytes_.size());
        const long long to = base + move.QuadPart;
        // The end itself is a valid target, from which the next Read gives 0 bytes and S_FALSE. A
        // refused move leaves position_ as it was.
        if (to < 0 || to > static_cast<long long>(bytes_.size())) return STG_E_INVALIDFUNCTION;
        position_ = static_cast<size_t>(to);
        if (now) now->QuadPart = position_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE LockRequest(DWORD options) override {
        // The supplied bytes live in this object until its last Release, so there is nothing to
        // lock.
        return passedOn_ ? passedOn_->LockRequest(options) : S_OK;
    }
    HRESULT STDMETHODCALLTYPE UnlockRequest() override { return passedOn_ ? passedOn_->UnlockRequest() : S_OK; }

private:
    // Private, so that the object can end only through Release. The name is set in supply alone; a
    // request passed on to the system has no file here to delete.
    ~ResourceProtocol() {
        if (!cacheFile_.empty()) DeleteFileW(cacheFile_.c_str());  // one still open goes with the kit's directory
    }

    // Reports the whole resource at once. The system's synchronous readers also want it in a file.
    HRESULT supply(IInternetProtocolSink* sink, std::vector<uint8_t> bytes) {
        // The bytes and the position are in place before the first report, because the sink may
        // call Read from inside ReportData.
        bytes_ = std::move(bytes);
        position_ = 0;
        cacheFile_ = service_->cacheFileFor(bytes_);
        // A file that could not be made is no failure: the name is then empty, this report is left
        // out, and the bytes are still there for Read.
        if (!cacheFile_.empty()) sink->ReportProgress(BINDSTATUS_CACHEFILENAMEAVAILABLE, cacheFile_.c_str());
        const ULONG size = static_cast<ULONG>(bytes_.size());
        // One notification is both the first and the last, with progress equal to the maximum,
        // since no more data will follow.
        sink->ReportData(BSCF_FIRSTDATANOTIFICATION | BSCF_LASTDATANOTIFICATION | BSCF_DATAFULLYAVAILABLE, size, size);
        sink->ReportResult(S_OK, 0, nullptr);
        return S_OK;
    }

    // Starts at one for the creator's own reference, which CreateInstance drops once the caller
    // has its pointer.
    std::atomic<ULONG> references_{1};
    std::shared_ptr<ResourceService> service_;
    ComPtr<IInternetProtocol> passedOn_;
    std::vector<uint8_t> bytes_;
    size_t position_ = 0;
    std::wstring cacheFile_;
};

// Holds a share of the service and hands one to each protocol object, so a request still open
// keeps the service alive after the factory is gone.
class ResourceProtocolFactory final : public IClassFactory {
public:
    explicit ResourceProtocolFactory(std::shared_ptr<ResourceService> service) : service_(std::move(service)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *out = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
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
        auto* protocol = new (std::nothrow) ResourceProtocol(service_);
        if (!protocol) return E_OUTOFMEMORY;
        const HRESULT hr = protocol->QueryInterface(iid, out);
        // Drops the creator's reference. If the query succeeded, the count goes from 2 to 1 and
        // the caller owns the object; if it failed, the count goes from 1 to 0, which deletes the
        // object, and *out stays null.
        protocol->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    ~ResourceProtocolFactory() = default;
    std::atomic<ULONG> references_{1};
    std::shared_ptr<ResourceService> service_;
};

}  // namespace

// On success the caller's factory is the one to pass to unregisterResourceProtocol later. If the
// session or the factory cannot be had, the argument is left untouched.
HRESULT registerResourceProtocol(const std::shared_ptr<ResourceService>& service, ComPtr<IClassFactory>& factory) {
    ComPtr<IInternetSession> session;
    HRESULT hr = urlmon::coInternetGetSession(0, session.put(), 0);
    if (FAILED(hr) || !session) return FAILED(hr) ? hr : E_FAIL;
    auto* made = new (std::nothrow) ResourceProtocolFactory(service);
    if (!made) return E_OUTOFMEMORY;
    // The new factory already counts one reference, and the pointer takes that one over.
    factory = ComPtr<IClassFactory>::adopt(made);
    for (const wchar_t* scheme : kSchemes) {
        hr = session->RegisterNameSpace(factory.get(), kResourceProtocolClsid, scheme, 0, nullptr, 0);
        if (FAILED(hr)) {
            // Undoes a partial registration: if "file" fails after "http" was accepted, "http" is
            // taken back as well. The scheme that failed is also unregistered, and the result of
            // that is ignored.
            unregisterResourceProtocol(factory.get());
            factory.reset();
            return hr;
        }
    }
    return S_OK;
}

// The session finds a registration by its factory, so this must be the same object that was
// registered. A null factory or a session that cannot be had ends the call silently.
void unregisterResourceProtocol(IClassFactory* factory) {
    ComPtr<IInternetSession> session;
    if (!factory || FAILED(urlmon::coInternetGetSession(0, session.put(), 0)) || !session) return;
    for (const wchar_t* scheme : kSchemes) session->UnregisterNameSpace(factory, scheme);
}

}  // namespace vyn::player::detail
