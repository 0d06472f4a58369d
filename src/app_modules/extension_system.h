// The Windows side of loading extension libraries: the loader by full path, the listing of a
// directory's ".vyd" files and the debug output.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "modules/extension_loader.h"

namespace vyn::modules {

class Win32ExtensionSystem : public ExtensionSystem {
public:
    using DebugSink = std::function<void(const std::wstring& line)>;

    // Diagnostics go to the sink; without one, to the system's debug output.
    explicit Win32ExtensionSystem(DebugSink sink = {}) : sink_(std::move(sink)) {}

    // Loads only by full path (a drive or a network share), never through the DLL search order;
    // the library's own imports are looked for in its folder and the system folder only, never in
    // the application's folder, the current folder or PATH. No system error box is shown
    // for a library that cannot be loaded: the reason goes into `failure`.
    std::unique_ptr<LoadedLibrary> loadLibrary(const std::wstring& path, std::wstring& failure) override;
    // The files of directory\*.vyd whose name really ends in ".vyd" (the system also matches the
    // short names of longer extensions, such as "a.vydx"), in listing order.
    bool listLibraries(const std::wstring& directory, std::vector<std::wstring>& names) override;
    void debugOutput(const std::wstring& line) override;

private:
    DebugSink sink_;
};

// True for "X:\..." and "\\server\share\..." (and the "\\?\" forms): paths that name one file
// whatever the current directory and the search order.
bool isFullPath(const std::wstring& path);

// True when the name ends in ".vyd", compared without regard to case.
bool hasExtensionLibraryName(const std::wstring& name);

}  // namespace vyn::modules
