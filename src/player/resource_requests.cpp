// The resource handlers the forms register, and the requests that reach them: on the kit's own
// thread directly, from other threads through the kit's service window.
#include "player/kit_internal.h"

namespace vyn::player {

using util::ComPtr;

namespace detail {

namespace {

constexpr DWORD kServeTimeoutMs = 30000;

struct ServeRequest {
    Kit* kit;
    const std::wstring* url;
    HWND player;
    std::vector<uint8_t>* bytes;
};

HRESULT readStream(IStream* stream, std::vector<uint8_t>& bytes) {
    uint8_t chunk[65536];
    for (;;) {
        ULONG got = 0;
        const HRESULT hr = stream->Read(chunk, sizeof chunk, &got);
        if (got) {
            if (bytes.size() + got > kMaxResourceBytes) return E_OUTOFMEMORY;
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
        if (FAILED(hr)) return hr;
        if (got == 0 || hr == S_FALSE) return S_OK;
    }
}

}  // namespace

LRESULT CALLBACK serviceWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kFinishMessage) {
        finishLeftPlayers(*reinterpret_cast<Kit*>(lParam));
        return 0;
    }
    if (message == kServeMessage) {
        auto* request = reinterpret_cast<ServeRequest*>(lParam);
        return askHandlers(request->kit, *request->url, request->player, *request->bytes);
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

HRESULT askHandlers(Kit* kit, const std::wstring& url, HWND player, std::vector<uint8_t>& bytes) {
    std::vector<Kit::Handler> handlers;
    {
        util::CriticalSectionLock hold(kit->lock);
        handlers = kit->handlers;  // a handler may remove itself
    }
    HRESULT last = E_FAIL;
    for (const auto& h : handlers) {
        IStream* raw = nullptr;
        const HRESULT hr = h.handler(url.c_str(), &raw, player, h.context);
        ComPtr<IStream> stream = ComPtr<IStream>::adopt(raw);
        if (hr == S_OK && stream) {
            bytes.clear();
            return readStream(stream.get(), bytes);
        }
        last = hr == S_OK ? E_FAIL : hr;
    }
    return last;
}

HRESULT ResourceService::serve(const std::wstring& url, HWND player, std::vector<uint8_t>& bytes) {
    Kit* kit = nullptr;
    HWND window = nullptr;
    DWORD thread = 0;
    {
        util::CriticalSectionLock hold(lock_);
        kit = kit_;
        if (kit) {
            window = kit->serviceWindow;
            thread = kit->threadId;
        }
    }
    if (!kit) return E_FAIL;
    if (GetCurrentThreadId() == thread) return askHandlers(kit, url, player, bytes);
    // The handlers run on the kit's thread; a kit thread that does not answer in time declines.
    ServeRequest request{kit, &url, player, &bytes};
    DWORD_PTR result = static_cast<DWORD_PTR>(E_FAIL);
    if (!window || !SendMessageTimeoutW(window, kServeMessage, 0, reinterpret_cast<LPARAM>(&request),
                                        SMTO_NORMAL | SMTO_ABORTIFHUNG, kServeTimeoutMs, &result)) {
        return E_FAIL;
    }
    return static_cast<HRESULT>(result);
}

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
    util::OwnedFile file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                     CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr));
    if (!file) return std::wstring();
    DWORD written = 0;
    if (!bytes.empty() && (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
                           written != bytes.size())) {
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
    if (cookie == 0) cookie = kit->nextCookie++;
    kit->handlers.push_back({cookie, handler, context});
    return cookie;
}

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
