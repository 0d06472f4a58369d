// A holder of one loaded dynamic library.
#pragma once

#include <windows.h>

#include <string>

namespace vyn::util {

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    // Wraps a module that someone else loaded; a borrowed module is never freed here.
    static DynamicLibrary borrow(HMODULE module);
    ~DynamicLibrary();
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Frees the module held now when it is owned (a failed free fails the load), then loads the
    // library by path.
    bool loadLibrary(const std::wstring& path);
    // The exported entry of that name, or null.
    FARPROC librarySymbol(const char* name) const;
    // Frees an owned module; a borrowed or absent module counts as success.
    bool unloadLibrary();

    HMODULE module() const { return module_; }
    bool borrowed() const { return borrowed_; }

private:
    HMODULE module_ = nullptr;
    bool borrowed_ = false;
};

// A function of a Windows library that only some runs need (the print dialog, DirectDraw), looked
// up the first time it is asked for, so that the library costs nothing at start-up: importing it
// would load it, and what it pulls in, into every process before its first window. The library is
// loaded from the system folder by full path, never through the search order, and stays loaded
// for the process's life. Null when the library or the function is missing.
FARPROC systemFunction(const wchar_t* library, const char* name);

template <class Function>
Function systemFunction(const wchar_t* library, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(systemFunction(library, name)));
}

}  // namespace vyn::util
