// Owners of Win32 resources: each resource has exactly one owner object, which releases it when it
// goes away, so that no path out of a function (an early return, a failed step) leaks a handle or
// leaves a device context with a foreign object selected.
//
// The owners are move-only. `get` lends the handle, `release` gives up ownership and returns it,
// `reset` releases the current handle and takes another. Header-only, so that the stand-in player
// control (a library that links nothing of the runtime) can use it too.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <utility>

namespace vyn::util {

// A handle of a kind described by Traits: its type, its "none" value and how it is released.
template <typename Traits>
class Owned {
public:
    using Handle = typename Traits::Handle;

    Owned() = default;
    explicit Owned(Handle handle) : handle_(handle) {}
    ~Owned() { reset(); }
    Owned(Owned&& other) noexcept : handle_(other.release()) {}
    Owned& operator=(Owned&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    Handle get() const { return handle_; }
    bool valid() const { return handle_ != Traits::none(); }
    explicit operator bool() const { return valid(); }

    Handle release() { return std::exchange(handle_, Traits::none()); }
    void reset(Handle handle = Traits::none()) {
        const Handle old = std::exchange(handle_, handle);
        if (old != Traits::none()) Traits::close(old);
    }

private:
    Handle handle_ = Traits::none();
};

namespace traits {

struct KernelHandle {  // events, threads, processes, mappings: none is null
    using Handle = HANDLE;
    static Handle none() { return nullptr; }
    static void close(Handle h) { CloseHandle(h); }
};

struct FileHandle {  // CreateFileW and FindFirstFileW's relatives report failure as INVALID_HANDLE_VALUE
    using Handle = HANDLE;
    static Handle none() { return INVALID_HANDLE_VALUE; }
    static void close(Handle h) { CloseHandle(h); }
};

struct FindHandle {  // FindFirstFileW
    using Handle = HANDLE;
    static Handle none() { return INVALID_HANDLE_VALUE; }
    static void close(Handle h) { FindClose(h); }
};

template <typename GdiHandle>
struct GdiObject {  // bitmaps, brushes, pens, fonts, regions
    using Handle = GdiHandle;
    static Handle none() { return nullptr; }
    static void close(Handle h) { DeleteObject(h); }
};

struct MemoryDc {  // CreateCompatibleDC
    using Handle = HDC;
    static Handle none() { return nullptr; }
    static void close(Handle h) { DeleteDC(h); }
};

struct Library {
    using Handle = HMODULE;
    static Handle none() { return nullptr; }
    static void close(Handle h) { FreeLibrary(h); }
};

struct Menu {
    using Handle = HMENU;
    static Handle none() { return nullptr; }
    static void close(Handle h) { DestroyMenu(h); }
};

struct Icon {
    using Handle = HICON;
    static Handle none() { return nullptr; }
    static void close(Handle h) { DestroyIcon(h); }
};

struct Window {  // a window that no one else destroys (the hidden owner window, a tool's window)
    using Handle = HWND;
    static Handle none() { return nullptr; }
    static void close(Handle h) {
        if (IsWindow(h)) DestroyWindow(h);
    }
};

}  // namespace traits

using OwnedHandle = Owned<traits::KernelHandle>;
using OwnedFile = Owned<traits::FileHandle>;
using OwnedFind = Owned<traits::FindHandle>;
using OwnedBitmap = Owned<traits::GdiObject<HBITMAP>>;
using OwnedBrush = Owned<traits::GdiObject<HBRUSH>>;
using OwnedFont = Owned<traits::GdiObject<HFONT>>;
using OwnedRegion = Owned<traits::GdiObject<HRGN>>;
using OwnedGdiObject = Owned<traits::GdiObject<HGDIOBJ>>;
using MemoryDc = Owned<traits::MemoryDc>;
using OwnedLibrary = Owned<traits::Library>;
using OwnedMenu = Owned<traits::Menu>;
using OwnedIcon = Owned<traits::Icon>;
using OwnedWindow = Owned<traits::Window>;

// The device context of a window (GetDC, or the screen's with no window), given back with
// ReleaseDC.
class WindowDc {
public:
    explicit WindowDc(HWND window = nullptr) : window_(window), dc_(GetDC(window)) {}
    ~WindowDc() {
        if (dc_) ReleaseDC(window_, dc_);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;

    HDC get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }

private:
    HWND window_;
    HDC dc_;
};

// BeginPaint and EndPaint of one WM_PAINT.
class PaintDc {
public:
    explicit PaintDc(HWND window) : window_(window) { dc_ = BeginPaint(window, &paint_); }
    ~PaintDc() {
        if (dc_) EndPaint(window_, &paint_);
    }
    PaintDc(const PaintDc&) = delete;
    PaintDc& operator=(const PaintDc&) = delete;

    HDC get() const { return dc_; }
    const PAINTSTRUCT& paint() const { return paint_; }
    explicit operator bool() const { return dc_ != nullptr; }

private:
    HWND window_;
    PAINTSTRUCT paint_ = {};
    HDC dc_ = nullptr;
};

// Selects an object into a device context and selects the previous one back when it goes away,
// so that the object can be deleted afterwards (an object still selected into a DC cannot).
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc) {
        previous_ = (dc && object) ? SelectObject(dc, object) : nullptr;
        if (previous_ == HGDI_ERROR) previous_ = nullptr;
    }
    ~SelectedObject() {
        if (previous_) SelectObject(dc_, previous_);
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

    // False when the system refused the selection.
    bool selected() const { return previous_ != nullptr; }

private:
    HDC dc_;
    HGDIOBJ previous_ = nullptr;
};

// A reference to a COM object: one reference counted per owner.
template <typename Interface>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes over a reference the caller already holds (a creation function's result).
    static ComPtr adopt(Interface* object) {
        ComPtr p;
        p.object_ = object;
        return p;
    }
    ComPtr(const ComPtr& other) : object_(other.object_) {
        if (object_) object_->AddRef();
    }
    ComPtr(ComPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~ComPtr() { reset(); }

    Interface* get() const { return object_; }
    Interface* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

    // For functions that hand out a new reference through an out parameter: releases what is held
    // and gives the address to fill.
    Interface** put() {
        reset();
        return &object_;
    }
    void** putVoid() { return reinterpret_cast<void**>(put()); }

    void reset() {
        if (Interface* object = std::exchange(object_, nullptr)) object->Release();
    }
    // Gives up the reference without releasing it.
    Interface* detach() { return std::exchange(object_, nullptr); }

private:
    Interface* object_ = nullptr;
};

// A critical section and its scoped lock.
class CriticalSection {
public:
    CriticalSection() { InitializeCriticalSection(&section_); }
    ~CriticalSection() { DeleteCriticalSection(&section_); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void enter() { EnterCriticalSection(&section_); }
    void leave() { LeaveCriticalSection(&section_); }

private:
    CRITICAL_SECTION section_;
};

class CriticalSectionLock {
public:
    explicit CriticalSectionLock(CriticalSection& section) : section_(section) { section_.enter(); }
    ~CriticalSectionLock() { section_.leave(); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
    CriticalSection& section_;
};

// A slim reader/writer lock (needs no clean-up) and its scoped exclusive and shared holds.
class SrwLock {
public:
    SrwLock() = default;
    SrwLock(const SrwLock&) = delete;
    SrwLock& operator=(const SrwLock&) = delete;
    SRWLOCK* get() { return &lock_; }

private:
    SRWLOCK lock_ = SRWLOCK_INIT;
};

class ExclusiveLock {
public:
    explicit ExclusiveLock(SrwLock& lock) : lock_(lock) { AcquireSRWLockExclusive(lock_.get()); }
    ~ExclusiveLock() { ReleaseSRWLockExclusive(lock_.get()); }
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

private:
    SrwLock& lock_;
};

class SharedLock {
public:
    explicit SharedLock(SrwLock& lock) : lock_(lock) { AcquireSRWLockShared(lock_.get()); }
    ~SharedLock() { ReleaseSRWLockShared(lock_.get()); }
    SharedLock(const SharedLock&) = delete;
    SharedLock& operator=(const SharedLock&) = delete;

private:
    SrwLock& lock_;
};

}  // namespace vyn::util
