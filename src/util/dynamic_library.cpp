/*
 * Holds one Windows module handle, either owned or borrowed, and gives it up through
 * unloadLibrary, which calls FreeLibrary only for an owned one.
 */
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

// The source is left with a null handle, so its destructor frees nothing.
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
    // If the current module cannot be freed, it stays held and the new path is not tried.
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
    // borrow took no reference, so the handle is only forgotten.
    if (borrowed_) {
        module_ = nullptr;
        borrowed_ = false;
        return true;
    }
    // On failure module_ stays set, so a later call can retry.
    if (!FreeLibrary(module_)) return false;
    module_ = nullptr;
    return true;
}

}  // namespace vyn::util
