// A holder of one loaded dynamic library.
#pragma once

#include <windows.h>

#include <string>

#include "util/system_library.h"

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

}  // namespace vyn::util
