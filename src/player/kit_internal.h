// The kit's own pieces, shared by its source files: the kit handle, a player and what it holds,
// the messages that carry work to a player's thread, and the resource service behind the URL
// protocol handler.
//
// The files, one job each:
//   container_objects.cpp  the container's COM objects a control sees: site, frame, event sink
//   player_window.cpp      a player: its window, hosting its control and tearing it down
//   player_operations.cpp  the calls into a player's control (properties, methods, keys)
//   kit_loading.cpp        loading and releasing the control's module
//   resource_requests.cpp  the resource handlers and requests from other threads
//   resource_protocol.cpp  the URL protocol handler through which requests arrive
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
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vyn::player {

namespace detail {

class ResourceService;
class PlayerSite;
class PlayerFrame;
class EventSink;

constexpr UINT kCallMessage = WM_USER + 0x0F3A;    // wParam: the window addressed; lParam: a PlayerWork
constexpr UINT kAlphaMessage = WM_USER + 0x0F3B;   // wParam: alpha as given, to record and draw
constexpr UINT kRedrawMessage = WM_USER + 0x0F3C;  // redraw a transparent player's layered picture
constexpr UINT kServeMessage = WM_USER + 0x0F3D;   // wParam: the number of a resource request
constexpr UINT kFinishMessage = WM_USER + 0x0F3E;  // finish the tear-down of players left by their window
// The most a resource may hold: as much as a movie may.
constexpr size_t kMaxResourceBytes = 256u << 20;

// The module the kit is linked into (its window classes belong to it).
HINSTANCE kitInstance();

void debugLine(const std::wstring& text);

// A BSTR owned for the length of a call.
class Text {
public:
    explicit Text(const wchar_t* text) : bstr_(SysAllocString(text ? text : L"")) {}
    ~Text() { SysFreeString(bstr_); }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    BSTR get() const { return bstr_; }
    explicit operator bool() const { return bstr_ != nullptr; }

private:
    BSTR bstr_;
};

// The player whose call the kit makes on this thread, for the duration of the call.
class CurrentPlayer {
public:
    explicit CurrentPlayer(HWND player);
    ~CurrentPlayer();
    CurrentPlayer(const CurrentPlayer&) = delete;
    CurrentPlayer& operator=(const CurrentPlayer&) = delete;

private:
    HWND previous_;
};

// The two pictures a windowless control is drawn into, over black and over white: their
// difference gives each pixel's alpha.
struct LayeredSurface {
    int width = 0, height = 0;
    util::MemoryDc black, white;
    util::OwnedBitmap blackBitmap, whiteBitmap;
    uint32_t* blackBits = nullptr;
    uint32_t* whiteBits = nullptr;
    HGDIOBJ blackPrevious = nullptr, whitePrevious = nullptr;

    ~LayeredSurface() { release(); }
    void release();
    bool prepare(int w, int h);
};

}  // namespace detail

struct Kit;

namespace detail {

struct Player {
    Kit* kit = nullptr;
    HWND hwnd = nullptr;
    bool transparent = false;
    int number = 0;
    bool* reachedWindow = nullptr;  // set while CreateWindowExW runs: the window took ownership

    // The control, by the interfaces the kit calls.
    util::ComPtr<IOleObject> ole;
    util::ComPtr<IShockwaveFlash> flash;
    util::ComPtr<IOleInPlaceObject> inPlace;
    util::ComPtr<IOleInPlaceObjectWindowless> windowless;
    util::ComPtr<IViewObject> view;
    util::ComPtr<IOleInPlaceActiveObject> accelerators;
    util::ComPtr<IConnectionPoint> eventPoint;
    DWORD eventCookie = 0;
    bool clientSiteSet = false;

    // The container's side.
    PlayerSite* site = nullptr;
    PlayerFrame* frame = nullptr;
    EventSink* sink = nullptr;
    util::ComPtr<IOleInPlaceActiveObject> uiActive;  // what the control made active through the frame

    HWND inner = nullptr;
    bool contextMenu = false;
    int alpha = 255;  // read and written on the player's thread only
    bool redrawPosted = false;
    bool windowlessActive = false;
    int flashCalls = 0;  // flash-call notifications under way
    LayeredSurface surface;

    // Calls into the control and out of it (its events) under way on the player's thread.
    int calls = 0;
    // The window went while a call was under way: the control is closed and let go, and the
    // player freed, once the outermost call has returned.
    bool windowGone = false;
};

// A call the kit makes into a player's control, or the control into the kit (an event), for the
// length of which the kit keeps its own reference to the control. A player whose window goes
// while calls are under way keeps its control until the outermost one has returned; the rest of
// its tear-down is then posted, so that it runs once every frame of the control has unwound.
class ControlCall {
public:
    explicit ControlCall(Player& p);
    ~ControlCall();
    ControlCall(const ControlCall&) = delete;
    ControlCall& operator=(const ControlCall&) = delete;

private:
    Player& p_;
    util::ComPtr<IUnknown> control_;
};

// Finishes the tear-down of the kit's players whose window went during a call, once no call is
// under way any more.
void finishLeftPlayers(Kit& kit);

// Threads: a Player is read and written on its own thread only, which may delete it at any
// time. Another thread may learn that a window is a player window (its property, a pointer that
// is compared, never followed) and send it messages, nothing more.

// The player of a player window (not of its inner window), or null. Follow the pointer on the
// player's thread only.
Player* propertyPlayer(HWND hwnd);
// The player window addressed by a player window or by its inner window, or null; only for
// players of the calling thread (a window of another thread gives null).
HWND resolvePlayer(HWND window);
// The player a window belongs to (the player window itself, or the control's inner window of
// an ordinary player), or null; only for players of the calling thread.
Player* playerOf(HWND window);
// True when the window belongs to a thread other than the calling one.
bool ofAnotherThread(HWND window);

// Work carried to a player's thread, with the status it gives back.
struct PlayerWork {
    const std::function<HRESULT(Player&)>& run;
    HRESULT status;
};

// Runs work on the thread of the player the window belongs to and returns its status;
// E_INVALIDARG when the window belongs to no player. From another thread the window is carried
// to the player's thread as it is, and only there found to be the player's own or its inner
// window.
HRESULT onPlayerThread(HWND window, const std::function<HRESULT(Player&)>& work);

// The control of a player (IUnknown of the control object), for the test hooks.
IUnknown* controlOf(Player& player);

// The player whose call the kit is making on this thread, or null.
HWND currentPlayer();

// One line of the player's record (the trace file and the test hooks' observer).
void record(Player& p, const std::vector<std::string>& fields);
// The window a player's flash-call notification goes to: its parent, or a pop-up's owner.
HWND notifyTarget(HWND player);
// Asks for a transparent player's layered picture to be drawn again, once.
void postRedraw(Player& p);
// Draws a transparent player's control into its layered window.
void drawLayered(Player& p);
int clampAlpha(int value);
bool isRightButtonOrMenu(UINT message);

// The player window's procedure (the kit's window class).
LRESULT CALLBACK playerWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The service window's procedure (its user data is the kit): resource requests from other threads
// and the tear-down of players left by their window.
LRESULT CALLBACK serviceWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Registers the kit's URL protocol handler for the process (the schemes the forms' handlers
// serve); the service asks the kit's handlers and passes on what they decline.
HRESULT registerResourceProtocol(const std::shared_ptr<ResourceService>& service, util::ComPtr<IClassFactory>& factory);
void unregisterResourceProtocol(IClassFactory* factory);

// Makes the kit's private directory when it has none; leaves it without one when it cannot.
void makePrivateDirectory(Kit& kit);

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
    std::atomic<DWORD> serveTimeoutMs{30000};  // how long such a request waits for the kit's thread
    bool oleInitialised = false;

    struct Handler {
        DWORD cookie;
        LoadResourceHandler handler;
        void* context;
    };
    util::CriticalSection lock;  // guards handlers and players
    std::vector<Handler> handlers;
    DWORD nextCookie = 1;
    // Scheme and host of each URL prefix kept in the process, in lower case.
    std::vector<std::pair<std::wstring, std::wstring>> inProcessPrefixes;
    std::vector<HWND> players;
    // Players whose window went while a call was under way, waiting for their tear-down.
    std::vector<detail::Player*> leftPlayers;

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
    // them. From another thread it waits at most the kit's serve time-out, then declines.
    HRESULT serve(const std::wstring& url, HWND player, std::vector<uint8_t>& bytes);
    // On the kit's thread: answers the request of that number, unless its asker gave up.
    void answer(unsigned number);
    // Whether url lies under a prefix kept in the process, which no other protocol may answer.
    bool keptInProcess(const std::wstring& url);
    // A new file in the kit's private directory for a served resource (the system's synchronous
    // readers want the data in a file); empty when there is none.
    std::wstring cacheFileFor(const std::vector<uint8_t>& bytes);

    struct Request;

private:
    util::CriticalSection lock_;
    Kit* kit_;
    std::atomic<unsigned> nextFile_{0};
    // The requests from other threads still waited for, by number.
    std::map<unsigned, std::shared_ptr<Request>> waiting_;
    unsigned nextRequest_ = 1;
};

// The scheme and the host of a URL with an authority ("http://user@Host.:80/x" gives "http" and
// "host"), in lower case; false for one without.
bool schemeAndHost(const std::wstring& url, std::wstring& scheme, std::wstring& host);

// Asks the handlers of the kit, on the calling thread (the kit's).
HRESULT askHandlers(Kit* kit, const std::wstring& url, HWND player, std::vector<uint8_t>& bytes);

}  // namespace detail

}  // namespace vyn::player
