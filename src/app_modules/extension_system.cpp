/*
 * Loads extension libraries, finds them in a directory and passes on diagnostic lines. A load goes
 * through the path check and then the system loader, with error boxes held back on this thread,
 * and ends either as an object owning the module or as null with a readable reason in failure.
 */
#include "app_modules/extension_system.h"

#include <windows.h>

#include <cwctype>

#include "util/shell.h"
#include "util/system_library.h"
#include "util/win32_owners.h"

namespace vyn::modules {

namespace {

class Win32Library : public LoadedLibrary {
public:
    explicit Win32Library(HMODULE module) : module_(module) {}
    void* symbol(const char* name) const override {
        return reinterpret_cast<void*>(GetProcAddress(module_.get(), name));
    }

private:
    // Owns the module, so addresses handed out by symbol may be used only while this object lives.
    util::OwnedLibrary module_;
};

std::wstring systemErrorText(DWORD code) {
    wchar_t* text = nullptr;
    // The system allocates the text and stores its address through the cast pointer; LocalFree
    // releases it. Inserts are ignored because no arguments are passed for placeholders such as
    // %1.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length && text ? std::wstring(text, length) : std::wstring();
    if (text) LocalFree(text);
    // System messages end in a line break, which would split the reason; error 5 becomes "system
    // error 5 (Access is denied.)" on an English system.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    return L"system error " + std::to_wstring(code) + (message.empty() ? L"" : L" (" + message + L")");
}

}  // namespace

bool isFullPath(const std::wstring& path) {
    // The backslash is required: "C:a.vyd" depends on the drive's current directory and is
    // refused, as is "C:/a.vyd".
    if (path.size() >= 3 && std::iswalpha(path[0]) && path[1] == L':' && path[2] == L'\\') return true;
    return path.size() >= 3 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'\\';
}

bool hasExtensionLibraryName(const std::wstring& name) {
    static const wchar_t kExtension[] = L".vyd";
    // At least one character must precede the extension. For "a.VYD" the comparison starts at
    // index 1.
    if (name.size() <= 4) return false;
    for (size_t i = 0; i < 4; ++i)
        if (std::towlower(name[name.size() - 4 + i]) != kExtension[i]) return false;
    return true;
}

std::unique_ptr<LoadedLibrary> Win32ExtensionSystem::loadLibrary(const std::wstring& path, std::wstring& failure) {
    if (!isFullPath(path)) {
        failure = L"not a full path";
        return nullptr;
    }
    // A library whose imports are missing must not stop start-up behind a system error box.
    DWORD previousMode = 0;
    const bool modeSet = SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode) != 0;
    HMODULE module = util::loadLibraryFromItsFolder(path);
    // Read before the error mode is put back, since that call may change the thread's last error.
    const DWORD error = GetLastError();
    if (modeSet) SetThreadErrorMode(previousMode, nullptr);
    if (!module) {
        failure = L"it cannot be loaded: " + systemErrorText(error);
        return nullptr;
    }
    return std::make_unique<Win32Library>(module);
}

bool Win32ExtensionSystem::listLibraries(const std::wstring& directory, std::vector<std::wstring>& names) {
    std::wstring pattern = directory;
    if (!pattern.empty() && pattern.back() != L'\\') pattern += L'\\';
    std::vector<std::wstring> listed;
    if (!util::listFiles(pattern + L"*.vyd", listed)) return false;
    for (std::wstring& name : listed)
        if (hasExtensionLibraryName(name)) names.push_back(std::move(name));
    // Names are appended to what the caller passed in; a listing that leaves the vector empty
    // counts as a failure.
    return !names.empty();
}

void Win32ExtensionSystem::debugOutput(const std::wstring& line) {
    if (sink_) sink_(line);
    else OutputDebugStringW(line.c_str());
}

}  // namespace vyn::modules
