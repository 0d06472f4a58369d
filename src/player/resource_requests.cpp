// The resource handlers the forms register, and the requests that reach them: on the kit's own
// thread directly, from other threads through the kit's service window.
#include "player/kit_internal.h"

#include <cwctype>

namespace vyn::player {

using util::ComPtr;

namespace detail {

namespace {

// Appends to bytes until the stream ends. On failure bytes may hold the part read so far, so only
// S_OK means a whole resource.
HRESULT readStream(IStream* stream, std::vector<uint8_t>& bytes) {
    uint8_t chunk[65536];
    for (;;) {
        ULONG got = 0;
        const HRESULT hr = stream->Read(chunk, sizeof chunk, &got);
        // The bytes are taken before the result is examined, because a stream may deliver its last
        // bytes together with S_FALSE.
        if (got) {
            // Tested before the insert, so the vector does not grow past the limit even for a
            // stream that has no end.
            if (bytes.size() + got > kMaxResourceBytes) return E_OUTOFMEMORY;
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
        if (FAILED(hr)) return hr;
        // Either sign ends the loop: a read of nothing, or S_FALSE with a short last chunk.
        if (got == 0 || hr == S_FALSE) return S_OK;
    }
}

}  // namespace

LRESULT CALLBACK serviceWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Kit* kit = reinterpret_cast<Kit*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (kit && message == kFinishMessage) {
        finishLeftPlayers(*kit);
        return 0;
    }
    if (kit && message == kServeMessage) {
        // The message carries a number, not a pointer. One that arrives after its asker has left
        // finds no entry and does no harm.
        if (kit->resources) kit->resources->answer(static_cast<unsigned>(wParam));
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Asks the handlers in the order they were added, and the first that returns S_OK with a stream
// decides. If reading that stream fails, its error is the answer and no later handler is tried.
HRESULT askHandlers(Kit* kit, const std::wstring& url, HWND player, std::vector<uint8_t>& bytes) {
    std::vector<Kit::Handler> handlers;
    {
        // The lock covers only the copy, so a handler may add or remove handlers while it runs.
        // One removed during the loop is still called if its turn has yet to come.
        util::CriticalSectionLock hold(kit->lock);
        handlers = kit->handlers;  // a handler may remove itself
    }
    HRESULT last = E_FAIL;
    for (const auto& h : handlers) {
        IStream* raw = nullptr;
        const HRESULT hr = h.handler(url.c_str(), &raw, player, h.context);
        // Taken over before the result is tested, so that a stream handed out along with a failure
        // is released too.
        ComPtr<IStream> stream = ComPtr<IStream>::adopt(raw);
        if (hr == S_OK && stream) {
            bytes.clear();
            return readStream(stream.get(), bytes);
        }
        // S_OK without a stream must not pass for an answer, so it becomes E_FAIL. If every
        // handler declines, the caller gets the last one's result; with no handlers it is the
        // initial E_FAIL.
        last = hr == S_OK ? E_FAIL : hr;
    }
    return last;
}

// A request from another thread, shared by its asker and the kit's thread so that either may be
// done with it first: the kit's thread works on its own copy of the URL and hands the answer over
// under the lock, and a request its asker gave up is answered into nothing.
struct ResourceService::Request {
    Request(std::wstring u, HWND p) : url(std::move(u)), player(p) {}
    const std::wstring url;
    const HWND player;
    // Guards the fields below it. The URL and the player are const and are read without it.
    util::CriticalSection lock;
    // At most one of the two flags is ever set: serve gives up only if there is no answer yet, and
    // answer delivers only if the asker has not given up.
    bool abandoned = false;
    bool answered = false;
    HRESULT result = E_FAIL;
    std::vector<uint8_t> bytes;
};

// On the kit's thread the handlers are called directly. On another thread the request is entered
// in waiting_, announced to the service window and waited for. Without a kit, or without a window
// to send to, the result is E_FAIL.
HRESULT ResourceService::serve(const std::wstring& url, HWND player, std::vector<uint8_t>& bytes) {
    Kit* kit = nullptr;
    HWND window = nullptr;
    DWORD thread = 0;
    DWORD timeout = 0;
    std::shared_ptr<Request> request;
    unsigned number = 0;
    {
        util::CriticalSectionLock hold(lock_);
        kit = kit_;
        if (!kit) return E_FAIL;
        window = kit->serviceWindow;
        thread = kit->threadId;
        timeout = kit->serveTimeoutMs.load();
        if (GetCurrentThreadId() != thread && window) {
            request = std::make_shared<Request>(url, player);
            number = nextRequest_++;
            // Entered before the message is sent, since answer finds the request only through this
            // map.
            waiting_[number] = request;
        }
    }
    // By now lock_ is released, so a handler may itself cause another request without blocking on
    // it.
    if (GetCurrentThreadId() == thread) return askHandlers(kit, url, player, bytes);
    if (!request) return E_FAIL;
    // The handlers run on the kit's thread; a kit thread that does not answer in time declines.
    DWORD_PTR ignored = 0;
    // The result is not used: whether the send succeeded, timed out or was cut short by a hung
    // thread, request->answered tells the outcome.
    SendMessageTimeoutW(window, kServeMessage, number, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG, timeout, &ignored);
    {
        util::CriticalSectionLock hold(lock_);
        // From here a message still on its way finds nothing. An answer already in progress keeps
        // the request alive through its own share.
        waiting_.erase(number);
    }
    util::CriticalSectionLock hold(request->lock);
    if (!request->answered) {
        request->abandoned = true;  // a handler still at work answers into nothing
        return E_FAIL;
    }
    bytes = std::move(request->bytes);
    return request->result;
}

void ResourceService::answer(unsigned number) {
    std::shared_ptr<Request> request;
    Kit* kit = nullptr;
    {
        util::CriticalSectionLock hold(lock_);
        auto found = waiting_.find(number);
        if (found == waiting_.end() || !kit_) return;  // given up before the kit's thread got to it
        request = found->second;
        kit = kit_;
    }
    {
        util::CriticalSectionLock hold(request->lock);
        // Saves running the handlers for an asker that has already left.
        if (request->abandoned) return;
    }
    std::vector<uint8_t> bytes;
    // No lock is held while the handlers run, so the asker can time out and leave meanwhile. That
    // is why abandoned is tested again below.
    const HRESULT result = askHandlers(kit, request->url, request->player, bytes);
    util::CriticalSectionLock hold(request->lock);
    if (request->abandoned) return;
    request->result = result;
    request->bytes = std::move(bytes);
    request->answered = true;
}

bool ResourceService::keptInProcess(const std::wstring& url) {
    std::wstring scheme, host;
    if (!schemeAndHost(url, scheme, host)) return false;
    // The service's lock is taken before the kit's. Code that needs both has to keep this order,
    // or two threads could block each other.
    util::CriticalSectionLock hold(lock_);
    if (!kit_) return false;
    util::CriticalSectionLock holdKit(kit_->lock);
    for (const auto& kept : kit_->inProcessPrefixes)
        if (kept.first == scheme && kept.second == host) return true;
    return false;
}

// Reduces a URL to a lower-case scheme and host for exact comparison; path, user part and port are
// dropped. The authority "u@Kit.:80" becomes "Kit.:80", then "Kit.", then "Kit", and the host is
// "kit". The outputs are written only on success.
bool schemeAndHost(const std::wstring& url, std::wstring& scheme, std::wstring& host) {
    const size_t colon = url.find(L':');
    if (colon == 0 || colon == std::wstring::npos || url.compare(colon + 1, 2, L"//") != 0) return false;
    for (size_t i = 0; i < colon; ++i) {
        const wchar_t c = url[i];
        const bool letter = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
        // A scheme has to begin with a letter; digits, plus, minus and dot are accepted from the
        // second character on.
        if (!letter && (i == 0 || !((c >= L'0' && c <= L'9') || c == L'+' || c == L'-' || c == L'.'))) return false;
    }
    const size_t start = colon + 3;
    const size_t end = url.find_first_of(L"/\\?#", start);
    std::wstring authority = url.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    // The last "@" is the one that counts, so a user part that contains one is dropped whole.
    const size_t at = authority.rfind(L'@');
    if (at != std::wstring::npos) authority.erase(0, at + 1);
    // A bracketed address contains colons itself, so the port is cut after the bracket: "[::1]:80"
    // gives "[::1]". A bracket left open is refused.
    if (!authority.empty() && authority[0] == L'[') {
        const size_t close = authority.find(L']');
        if (close == std::wstring::npos) return false;
        authority.erase(close + 1);
    } else {
        const size_t port = authority.find(L':');
        if (port != std::wstring::npos) authority.erase(port);
    }
    if (!authority.empty() && authority.back() == L'.') authority.pop_back();  // the same name, fully qualified
    // A file URL with three slashes has no host and ends here, so keptInProcess is false for it.
    if (authority.empty()) return false;
    scheme = url.substr(0, colon);
    host = authority;
    for (auto* text : {&scheme, &host})
        for (auto& c : *text) c = static_cast<wchar_t>(towlower(c));
    return true;
}

// Writes the bytes to a new file and returns its path, which the caller then has to delete. An
// empty string means there is no file.
std::wstring ResourceService::cacheFileFor(const std::vector<uint8_t>& bytes) {
    std::wstring directory;
    {
        util::CriticalSectionLock hold(lock_);
        if (kit_) {
            // Made when first needed: most runs never serve a resource through a file, and a
            // directory made at every start would be left behind by every killed process.
            if (kit_->privateDirectory.empty()) makePrivateDirectory(*kit_);
            directory = kit_->privateDirectory;
        }
    }
    if (directory.empty()) return std::wstring();
    const std::wstring path = directory + L"\\resource" + std::to_wstring(nextFile_++) + L".bin";
    // CREATE_NEW makes a name that is already taken a failure instead of overwriting that file.
    util::OwnedFile file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                     CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr));
    if (!file) return std::wstring();
    DWORD written = 0;
    // An empty resource skips the write and still gets its file, with no bytes in it. A short
    // write counts as a failure.
    if (!bytes.empty() && (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
                           written != bytes.size())) {
        // Closed first, so that the delete takes effect at once.
        file.reset();
        DeleteFileW(path.c_str());
        return std::wstring();
    }
    return path;
}

}  // namespace detail

DWORD addLoadResourceHandler(Kit* kit, LoadResourceHandler handler, void* context) {
    if (!kit || !handler) return 0;
    util::CriticalSectionLock hold(kit->lock);
    DWORD cookie = kit->nextCookie++;
    // Zero is the failure value here and is refused by removeLoadResourceHandler, so when the
    // counter wraps round to 0 the next number, 1, is used.
    if (cookie == 0) cookie = kit->nextCookie++;
    kit->handlers.push_back({cookie, handler, context});
    return cookie;
}

HRESULT addInProcessUrlPrefix(Kit* kit, const wchar_t* prefix) {
    std::wstring scheme, host;
    if (!kit || !prefix || !detail::schemeAndHost(prefix, scheme, host)) return E_INVALIDARG;
    util::CriticalSectionLock hold(kit->lock);
    // Only scheme and host are compared and kept, so two prefixes that differ in path or port
    // count as one, and adding it again succeeds without a second entry.
    for (const auto& kept : kit->inProcessPrefixes)
        if (kept.first == scheme && kept.second == host) return S_OK;
    kit->inProcessPrefixes.emplace_back(scheme, host);
    return S_OK;
}

// A request already working through its copy of the list may still call the handler after this
// returns, so the context must remain valid until then. An unknown cookie gives E_INVALIDARG.
HRESULT removeLoadResourceHandler(Kit* kit, DWORD cookie) {
    if (!kit || !cookie) return E_INVALIDARG;
    util::CriticalSectionLock hold(kit->lock);
    for (auto it = kit->handlers.begin(); it != kit->handlers.end(); ++it) {
        if (it->cookie == cookie) {
            kit->handlers.erase(it);
            return S_OK;
        }
    }
    return E_INVALIDARG;
}

}  // namespace vyn::player
