#include "util/dynamic_library.h"

#include <utility>

namespace vyn::util {

DynamicLibrary DynamicLibrary::borrow(HMODULE module) {
    DynamicLibrary library;
    library.module_ = module;
    library.borrowed_ = true;
    return library;
}

DynamicLibrary::~DynamicLibrary() { unloadLibrary(); }

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : module_(std::exchange(other.module_, nullptr)), borrowed_(std::exchange(other.borrowed_, false)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
    if (this != &other) {
        unloadLibrary();
        module_ = std::exchange(other.module_, nullptr);
        borrowed_ = std::exchange(other.borrowed_, false);
    }
    return *this;
}

bool DynamicLibrary::loadLibrary(const std::wstring& path) {
    if (!unloadLibrary()) return false;
    module_ = LoadLibraryW(path.c_str());
    borrowed_ = false;
    return module_ != nullptr;
}

FARPROC DynamicLibrary::librarySymbol(const char* name) const {
    return module_ ? GetProcAddress(module_, name) : nullptr;
}

bool DynamicLibrary::unloadLibrary() {
    if (!module_) return true;
    if (borrowed_) {
        module_ = nullptr;
        borrowed_ = false;
        return true;
    }
    if (!FreeLibrary(module_)) return false;
    module_ = nullptr;
    return true;
}

FARPROC systemFunction(const wchar_t* library, const char* name) {
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    const std::wstring path = std::wstring(folder, length) + L"\\" + library;
    // Loaded once: a module already in the process is used as it is, without another reference.
    HMODULE module = GetModuleHandleW(path.c_str());
    if (!module) module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    return module ? GetProcAddress(module, name) : nullptr;
}

}  // namespace vyn::util
