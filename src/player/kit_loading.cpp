// Loading the control's module from its bytes, making its class object, and letting it go again
// once its players are gone.
#include "player/kit_internal.h"

#include "player/stand_in_marker.h"
#include "player/win_text.h"
#include "util/private_directory.h"
#include "util/system_library.h"
#include "util/workspace.h"

#include <cwchar>

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace vyn::player {

using util::ComPtr;

namespace detail {

namespace {
std::atomic<int> gClassCount{0};
}  // namespace

HINSTANCE kitInstance() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

void debugLine(const std::wstring& text) { OutputDebugStringW((L"vyn-player-kit: " + text + L"\n").c_str()); }

// A directory of the kit's own under the user's temporary directory, made new (for administrators
// and the system only when the process runs elevated; a name that exists already is someone
// else's) and marked as in use like a workspace, so that the directory of a process that was
// killed is removed by a later run's sweep. Leaves the kit without one when it cannot be made.
void makePrivateDirectory(Kit& kit) {
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    if (n == 0 || n > MAX_PATH) return;
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    for (int attempt = 0; attempt < 100; ++attempt) {
        wchar_t name[64];
        std::swprintf(name, 64, L"vynkit-%lx-%llx-%d", GetCurrentProcessId(),
                      static_cast<unsigned long long>(counter.QuadPart), attempt);
        const std::wstring path = std::wstring(temp) + name;
        if (util::createPrivateDirectory(path)) {
            kit.privateDirectory = path;
            kit.privateLock.reset(util::holdDirectoryLock(path));
            return;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) return;
    }
}

}  // namespace detail

namespace {

using detail::debugLine;

using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
using CanUnloadNowFn = HRESULT(STDAPICALLTYPE*)();

// The class object of the player control, once one instance has been made and released with it:
// a control that cannot make a player fails here, at start-up.
ComPtr<IClassFactory> playerClassObject(GetClassObjectFn getClassObject) {
    ComPtr<IClassFactory> factory;
    if (!getClassObject || FAILED(getClassObject(kClsidShockwaveFlash, IID_IClassFactory, factory.putVoid())) ||
        !factory) {
        return nullptr;
    }
    ComPtr<IOleObject> ole;
    if (FAILED(factory->CreateInstance(nullptr, IID_IOleObject, ole.putVoid())) || !ole) return nullptr;
    ComPtr<IShockwaveFlash> flash;
    if (FAILED(ole->QueryInterface(kIidShockwaveFlash, flash.putVoid())) || !flash) return nullptr;
    ComPtr<IPersistStreamInit> persist;
    if (FAILED(ole->QueryInterface(IID_IPersistStreamInit, persist.putVoid())) || !persist) return nullptr;
    return factory;
}

bool loadFromMemory(Kit& kit, const void* image, size_t size, bool& tryFile) {
    std::string error;
    bool startFailed = false;
    auto mapped = PeImage::load(image, size, &error, &startFailed);
    if (!mapped) {
        debugLine(L"the control does not load from memory: " + toUtf16(error));
        tryFile = startFailed;
        return false;
    }
    tryFile = true;
    ComPtr<IClassFactory> factory =
        playerClassObject(reinterpret_cast<GetClassObjectFn>(mapped->symbol("DllGetClassObject")));
    if (!factory) {
        debugLine(L"the control makes no player from memory");
        return false;
    }
    kit.factory = factory;
    kit.canUnloadNow = reinterpret_cast<CanUnloadNowFn>(mapped->symbol("DllCanUnloadNow"));
    kit.image = std::move(mapped);
    return true;
}

// The control from a copy in a file of the kit's own directory, loaded by its full path, so
// that the system never looks for it anywhere else; what it imports comes from that directory or
// the system folder.
bool loadFromFile(Kit& kit, const void* image, size_t size) {
    if (kit.privateDirectory.empty()) return false;
    const std::wstring path = kit.privateDirectory + L"\\player.ocx";
    {
        util::OwnedFile file(
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        if (!file || !WriteFile(file.get(), image, static_cast<DWORD>(size), &written, nullptr) || written != size) {
            debugLine(L"the control's file copy cannot be written");
            return false;
        }
    }
    util::OwnedLibrary library(util::loadLibraryFromItsFolder(path));
    if (!library) {
        debugLine(L"the control's file copy does not load (error " + std::to_wstring(GetLastError()) + L")");
        return false;
    }
    ComPtr<IClassFactory> factory = playerClassObject(reinterpret_cast<GetClassObjectFn>(
        reinterpret_cast<void*>(GetProcAddress(library.get(), "DllGetClassObject"))));
    if (!factory) {
        debugLine(L"the control makes no player");
        return false;
    }
    kit.factory = factory;
    kit.canUnloadNow =
        reinterpret_cast<CanUnloadNowFn>(reinterpret_cast<void*>(GetProcAddress(library.get(), "DllCanUnloadNow")));
    kit.library = std::move(library);
    return true;
}

// Lets go of the control's module, unless the control still has objects alive: unmapping its
// code under them would crash the process later, so such a module stays.
void releaseModule(Kit& kit) {
    kit.factory.reset();
    if ((kit.image || kit.library) && kit.canUnloadNow && kit.canUnloadNow() != S_OK) {
        debugLine(L"the control still has objects alive; its module stays loaded");
        (void)kit.image.release();
        (void)kit.library.release();
        kit.privateDirectory.clear();  // the file copy stays with it, marked in use until the process ends
        (void)kit.privateLock.release();
    }
    kit.canUnloadNow = nullptr;
    kit.image.reset();
    kit.library.reset();
}

void destroyKit(Kit* kit) {
    if (!kit) return;
    detail::finishLeftPlayers(*kit);
    if (kit->resources) kit->resources->detach();
    if (kit->protocolFactory) detail::unregisterResourceProtocol(kit->protocolFactory.get());
    kit->protocolFactory.reset();
    kit->resources.reset();
    releaseModule(*kit);
    if (kit->classRegistered) UnregisterClassW(kit->className, detail::kitInstance());
    if (kit->serviceWindow) DestroyWindow(kit->serviceWindow);
    // Whatever the control left in it goes too, links removed as links, never followed; a file
    // still in use keeps the directory, and its lock file, for a later start's sweep.
    if (!kit->privateDirectory.empty()) util::removeHeldDirectory(kit->privateDirectory, kit->privateLock);
    kit->privateLock.reset();
    const bool ole = kit->oleInitialised;
    delete kit;
    if (ole) OleUninitialize();
}


}  // namespace

Kit* loadKit(const void* image, std::size_t size) {
    if (!image || size == 0) return nullptr;
    auto* kit = new Kit;
    const HRESULT ole = OleInitialize(nullptr);
    kit->oleInitialised = SUCCEEDED(ole);
    kit->threadId = GetCurrentThreadId();

    bool tryFile = false;
    bool loaded = false;
    if (!PeImage::isLibraryImage(image, size)) {
        debugLine(L"the control is no library built for this machine");
    } else if (!PeImage::carriesMark(image, size, kStandInSection, kStandInMarker)) {
        // Only the project's own stand-in runs from memory: another control may need its own
        // file, and its exceptions are only caught when the system's loader knows its module.
        debugLine(L"a control other than the stand-in: loading it from a file");
        tryFile = true;
    } else if (PeImage::declaresThreadLocalData(image, size)) {
        debugLine(L"the control declares thread-local data: loading it from a file");
        tryFile = true;
    } else {
        loaded = loadFromMemory(*kit, image, size, tryFile);
    }
    if (!loaded && tryFile) {
        detail::makePrivateDirectory(*kit);
        loaded = loadFromFile(*kit, image, size);
    }
    if (!loaded) {
        destroyKit(kit);
        return nullptr;
    }

    const int number = detail::gClassCount.fetch_add(1);
    std::swprintf(kit->className, 32, L"f_in_box__%d", number);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = detail::playerWindowProc;
    wc.hInstance = detail::kitInstance();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kit->className;
    if (!RegisterClassExW(&wc)) {
        destroyKit(kit);
        return nullptr;
    }
    kit->classRegistered = true;

    static const ATOM serviceClass = [] {
        WNDCLASSEXW service{};
        service.cbSize = sizeof service;
        service.lpfnWndProc = detail::serviceWindowProc;
        service.hInstance = detail::kitInstance();
        service.lpszClassName = L"vyn.player.kit.service";
        return RegisterClassExW(&service);
    }();
    if (serviceClass) {
        kit->serviceWindow = CreateWindowExW(0, L"vyn.player.kit.service", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                             detail::kitInstance(), nullptr);
        if (kit->serviceWindow) SetWindowLongPtrW(kit->serviceWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(kit));
    }
    kit->resources = std::make_shared<detail::ResourceService>(kit);
    if (FAILED(detail::registerResourceProtocol(kit->resources, kit->protocolFactory))) {
        debugLine(L"the resource protocol could not be registered; the control's URLs go to the system alone");
    }
    return kit;
}

void unloadKit(Kit* kit) {
    if (!kit) return;
    std::vector<HWND> players;
    {
        util::CriticalSectionLock hold(kit->lock);
        players = kit->players;
    }
    for (HWND h : players) DestroyWindow(h);
    destroyKit(kit);
}

}  // namespace vyn::player
