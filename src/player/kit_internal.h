// The kit's own pieces, shared by its source files: the kit handle, the player a window belongs
// to, and the resource service behind the URL protocol handler.
#pragma once

#include "player/pe_image.h"
#include "player/player_kit.h"
#include "player/player_test_hooks.h"
#include "player/shockwave_flash.h"
#include "util/win32_owners.h"

#include <ocidl.h>
#include <oleidl.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vyn::player {

namespace detail {

class ResourceService;
struct Player;

// The player a window belongs to (the player window itself, or the control's inner window of
// an ordinary player), or null.
Player* playerOf(HWND window);

// Runs work on the thread of the player the window belongs to and returns its status;
// E_INVALIDARG when the window belongs to no player.
HRESULT onPlayerThread(HWND window, const std::function<HRESULT(Player&)>& work);

// The control of a player (IUnknown of the control object), for the test hooks.
IUnknown* controlOf(Player& player);

// The player whose call the kit is making on this thread, or null.
HWND currentPlayer();

// Registers the kit's URL protocol handler for the process (the schemes the forms' handlers
// serve); the service asks the kit's handlers and passes on what they decline.
HRESULT registerResourceProtocol(const std::shared_ptr<ResourceService>& service, util::ComPtr<IClassFactory>& factory);
void unregisterResourceProtocol(IClassFactory* factory);

}  // namespace detail

struct Kit {
    // The control's module: mapped from memory, or loaded from a private file copy.
    std::unique_ptr<PeImage> image;
    util::OwnedLibrary library;
    std::wstring privateDirectory;  // the file copy and the protocol's files, removed at unload
    util::OwnedFile privateLock;    // marks the directory as in use, as a workspace is
    HRESULT(STDAPICALLTYPE* canUnloadNow)() = nullptr;
    util::ComPtr<IClassFactory> factory;

    wchar_t className[32]{};
    bool classRegistered = false;
    DWORD threadId = 0;
    HWND serviceWindow = nullptr;  // carries resource requests from other threads to the kit's
    bool oleInitialised = false;

    struct Handler {
        DWORD cookie;
        LoadResourceHandler handler;
        void* context;
    };
    util::CriticalSection lock;  // guards handlers and players
    std::vector<Handler> handlers;
    DWORD nextCookie = 1;
    std::vector<HWND> players;

    std::shared_ptr<detail::ResourceService> resources;
    util::ComPtr<IClassFactory> protocolFactory;

    // The test hooks' observer of every recorded line.
    TraceObserver observer = nullptr;
    void* observerContext = nullptr;
};

namespace detail {

// What the URL protocol handler asks of the kit; it outlives the kit (the system may keep
// protocol objects a while), so it holds the kit only while the kit exists.
class ResourceService {
public:
    explicit ResourceService(Kit* kit) : kit_(kit) {}
    void detach() {
        util::CriticalSectionLock hold(lock_);
        kit_ = nullptr;
    }
    // Asks the kit's handlers for url, on the kit's thread. S_OK with the bytes when one supplied
    // them.
    HRESULT serve(const std::wstring& url, HWND player, std::vector<uint8_t>& bytes);
    // A new file in the kit's private directory for a served resource (the system's synchronous
    // readers want the data in a file); empty when there is none.
    std::wstring cacheFileFor(const std::vector<uint8_t>& bytes);

private:
    util::CriticalSection lock_;
    Kit* kit_;
    std::atomic<unsigned> nextFile_{0};
};

// Asks the handlers of the kit, on the calling thread (the kit's).
HRESULT askHandlers(Kit* kit, const std::wstring& url, HWND player, std::vector<uint8_t>& bytes);

}  // namespace detail

}  // namespace vyn::player
