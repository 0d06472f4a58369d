// Where the runtime takes code from.
//
// Windows looks for a library named without a path, and for every library a program imports, in
// the program's own folder first and then in the current folder, unless the library is one of the
// system's known DLLs, which always come from the system folder. A packaged application lies in
// a downloads folder, a shared folder or a CD image: a DLL put beside it would run inside it. So
// the programs we ship import only known DLLs; any other system library is loaded here, by its
// full path in the system folder, the first time it is needed; our own libraries (extensions,
// the locking library, a player control's file copy) look for what they import only in their own
// folder and in the system folder; and the process drops the application and current folders
// from its default search at entry.
//
// Header-only, so that the stand-in player control (a library that links nothing of the runtime)
// loads its system libraries the same way.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <utility>

namespace vyn::util {

// Whether LoadLibraryExW understands the LOAD_LIBRARY_SEARCH_* flags: Windows 8 and later, and
// Windows 7 with its loader update (KB2533623), which is known by AddDllDirectory being there.
// Without them such a flag makes LoadLibraryExW fail.
inline bool librarySearchFlagsSupported() {
    static const bool supported =
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "AddDllDirectory") != nullptr;
    return supported;
}

// The full path of a file in the system folder; empty when the folder cannot be named.
inline std::wstring systemFolderFile(const wchar_t* name) {
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return std::wstring();
    return std::wstring(folder, length) + L"\\" + name;
}

// Loads a library of the system folder by its full path; what it imports comes from the system
// folder too. A bare name only: a name with a folder in it is refused. Each success adds a
// reference (FreeLibrary gives it back); null when the library is not there.
inline HMODULE loadSystemLibrary(const wchar_t* name) {
    if (!name || !*name) return nullptr;
    for (const wchar_t* c = name; *c; ++c)
        if (*c == L'\\' || *c == L'/' || *c == L':') return nullptr;
    const std::wstring path = systemFolderFile(name);
    if (path.empty()) return nullptr;
    // The fallback looks for the library's imports in its own folder first, which is the system
    // folder here.
    const DWORD flags = librarySearchFlagsSupported() ? LOAD_LIBRARY_SEARCH_SYSTEM32 : LOAD_WITH_ALTERED_SEARCH_PATH;
    return LoadLibraryExW(path.c_str(), nullptr, flags);
}

// Loads one of our own libraries by its full path; what it imports is looked for in its own
// folder and in the system folder only, never in the application's folder, the current folder
// or PATH. Where the system lacks the search flags, the library's own folder comes first and the
// current folder is left out by restrictLibrarySearch. Null when it cannot be loaded; the
// system's error code stays for GetLastError.
inline HMODULE loadLibraryFromItsFolder(const std::wstring& fullPath) {
    const DWORD flags = librarySearchFlagsSupported() ? LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32
                                                      : LOAD_WITH_ALTERED_SEARCH_PATH;
    return LoadLibraryExW(fullPath.c_str(), nullptr, flags);
}

// At entry, before anything is loaded: every later load without a folder of its own searches the
// system folder only, and the current folder is never searched (on a system without the search
// flags, where only the second holds). True when the default search is limited to the system
// folder.
inline bool restrictLibrarySearch() {
    using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
    const auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
    const bool limited = setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
    SetDllDirectoryW(L"");
    return limited;
}

// A function of a system library, looked up in a library loaded by loadSystemLibrary, which then
// stays loaded for the process's life. Null when the library or the function is missing.
inline FARPROC systemFunction(const wchar_t* library, const char* name) {
    const std::wstring path = systemFolderFile(library);
    if (path.empty()) return nullptr;
    // Loaded once: a module of that path already in the process is used without another
    // reference.
    HMODULE module = GetModuleHandleW(path.c_str());
    if (!module) module = loadSystemLibrary(library);
    return module ? GetProcAddress(module, name) : nullptr;
}

template <class Function>
Function systemFunction(const wchar_t* library, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(systemFunction(library, name)));
}

// A function of a system library outside the known DLLs, declared once where it is used
// (`SystemFunction<decltype(&timeSetEvent)> kTimeSetEvent{L"winmm.dll", "timeSetEvent"};`) and
// looked up the first time it is asked for, then kept. Any thread may ask: threads that ask at
// once each look it up and find the same address. A missing library or function is asked for
// once only.
template <class Function>
class SystemFunction {
public:
    constexpr SystemFunction(const wchar_t* library, const char* name) noexcept : library_(library), name_(name) {}
    SystemFunction(const SystemFunction&) = delete;
    SystemFunction& operator=(const SystemFunction&) = delete;

    // The function, or null when it is not there.
    Function get() const {
        if (!resolved_.load(std::memory_order_acquire)) {
            address_.store(reinterpret_cast<void*>(systemFunction(library_, name_)), std::memory_order_relaxed);
            resolved_.store(true, std::memory_order_release);
        }
        return reinterpret_cast<Function>(address_.load(std::memory_order_relaxed));
    }
    explicit operator bool() const { return get() != nullptr; }

    // Calls the function; ask first whether it is there.
    template <class... Arguments>
    decltype(auto) operator()(Arguments&&... arguments) const {
        return get()(std::forward<Arguments>(arguments)...);
    }

private:
    const wchar_t* library_;
    const char* name_;
    mutable std::atomic<void*> address_{nullptr};
    mutable std::atomic<bool> resolved_{false};
};

}  // namespace vyn::util
