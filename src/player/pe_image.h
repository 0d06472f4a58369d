// A module image loaded from memory: the project's own stand-in control is handed to the kit as
// bytes (carried among the runtime's resources) and never written to disk.
//
// What a memory-mapped module does not get, compared with one the system loads: thread attach and
// detach notifications, implicit thread-local data (variables declared __declspec(thread); the
// emulated thread-local storage of GCC-built modules works), a module handle the system knows
// (GetModuleFileName and GetModuleHandleEx on its addresses fail, and so does RtlPcToFileHeader,
// through which code built with the usual Windows compiler finds the handlers of its C++
// exceptions), SafeSEH registration of its handlers on i686, and forwarded exports through
// symbol(). The stand-in needs none of them; the kit loads every other control from a file, and a
// stand-in that needs thread-local data is recognised before it is mapped
// (declaresThreadLocalData).
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace vyn::player {

class PeImage {
public:
    // Maps a DLL image built for this process's machine: sections, base relocations, imports (by
    // name and by ordinal, from libraries of the system folder only), memory protections, the x64 unwind table, TLS callbacks and the entry
    // point. Returns null, with a reason, for anything that is not such an image or that fails to
    // start; nothing is left mapped or loaded then.
    // startFailed, when given, is set when the image mapped but its own start-up code refused
    // (a module that may work once the system loads it from a file).
    static std::unique_ptr<PeImage> load(const void* bytes, size_t size, std::string* error,
                                         bool* startFailed = nullptr);

    // True when the bytes are a module image that declares implicit thread-local data, which only
    // the system loader can give it. The thread-local directory that the MinGW C runtime puts in
    // every module it links (its start and end markers, one zero pointer of data, and callbacks)
    // declares none. False for bytes that are no module image at all.
    static bool declaresThreadLocalData(const void* bytes, size_t size);

    // True when the bytes begin as a library image built for this process's machine would (the
    // headers only are looked at).
    static bool isLibraryImage(const void* bytes, size_t size);

    // True when the bytes are a module image with a section of this name whose data begins with
    // this text. False for bytes that are no module image at all.
    static bool carriesMark(const void* bytes, size_t size, const char* section, const char* text);

    // Runs the detach notifications, releases the imports and unmaps the image.
    ~PeImage();
    PeImage(const PeImage&) = delete;
    PeImage& operator=(const PeImage&) = delete;

    // The address of an exported function, or null (forwarded exports are not followed).
    void* symbol(const char* name) const;
    HINSTANCE base() const { return reinterpret_cast<HINSTANCE>(base_); }

private:
    PeImage() = default;
    bool map(const uint8_t* bytes, size_t size, std::string& error);
    bool relocate(std::string& error);
    bool bindImports(std::string& error);
    void protect();
    void callTls(DWORD reason);
    // True when [rva, rva + length) lies inside the mapped image.
    bool inside(size_t rva, size_t length) const { return rva <= size_ && length <= size_ - rva; }
    bool nameAt(size_t rva, const char*& name) const;

    uint8_t* base_ = nullptr;
    size_t size_ = 0;
    IMAGE_NT_HEADERS* nt_ = nullptr;
    std::vector<HMODULE> imports_;
    bool unwindRegistered_ = false;
    bool attached_ = false;
};

}  // namespace vyn::player
