// Extension libraries: writing the project's plug-in images into the workspace, loading the
// libraries of a directory, asking each for its module instances (through the C++ exports
// GetNumPlugins and GetPluginInstance, or the C-level export GetPluginTables) and registering
// them. Portable: the platform's loader, its directory listing and its debug output are asked
// through ExtensionSystem.
//
// A library's modules are in the module table only while the library is loaded: a library that
// fails half-way takes out of the table whatever of it was registered before it is released, and
// nothing calls into a library after its release.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "modules/c_extension.h"
#include "modules/module_registry.h"
#include "payload/blob.h"
#include "sdk/extension_exports.h"

namespace vyn {

// A library in memory. Destroying it releases the library.
class LoadedLibrary {
public:
    virtual ~LoadedLibrary() = default;
    // The exported function of that name, or null.
    virtual void* symbol(const char* name) const = 0;
};

// What loading needs of the platform.
class ExtensionSystem {
public:
    virtual ~ExtensionSystem() = default;
    // Loads the library at a full path; null, with the reason in `failure`, when it cannot.
    virtual std::unique_ptr<LoadedLibrary> loadLibrary(const std::wstring& path, std::wstring& failure) = 0;
    // The names (without directory) of the files that match directory\*.vyd, in the order the
    // system lists them. False when the listing cannot start (no such directory, nothing
    // matches).
    virtual bool listLibraries(const std::wstring& directory, std::vector<std::wstring>& names) = 0;
    // One line of diagnostics (the system's debug output).
    virtual void debugOutput(const std::wstring& line) = 0;
};

// One loaded extension library, as the registry owns it. Its module instances belong to the
// library (C++ contract) or to this object (the adapters of a C table); destroying it forgets the
// instances, then releases the library.
class ExtensionLibrary final : public ExtensionLibraryHolder {
public:
    explicit ExtensionLibrary(std::unique_ptr<LoadedLibrary> library, std::wstring path = {});
    ~ExtensionLibrary() override;
    ExtensionLibrary(const ExtensionLibrary&) = delete;
    ExtensionLibrary& operator=(const ExtensionLibrary&) = delete;

    const std::vector<RuntimeModule*>& instances() const override { return instances_; }
    const std::wstring& path() const { return path_; }

    // The C++ exports, looked up on first use and kept; null when the library has none.
    GetNumPluginsFunction countEntry();
    GetPluginInstanceFunction instanceEntry();
    // The C-level export; null when the library has none.
    VynGetPluginTablesFunction tablesEntry() const;

    // True when the instances came from the C-level export.
    bool usesCInterface() const { return cInterface_; }
    // Why instance `index` refused in registerMethods, for the debug output.
    std::wstring refusal(size_t index) const;

    // Asks the library for its instances in index order. False, with the reason, when it refuses
    // or breaks the contract (see loadExtensionLibrary).
    bool enumerateInstances(std::wstring& failure);

private:
    bool enumerateCppInstances(std::wstring& failure);
    bool enumerateCInstances(VynGetPluginTablesFunction tables, std::wstring& failure);

    std::unique_ptr<LoadedLibrary> library_;
    std::wstring path_;
    GetNumPluginsFunction count_ = nullptr;
    GetPluginInstanceFunction instance_ = nullptr;
    std::vector<RuntimeModule*> instances_;                   // not owned (C++) or in cModules_
    std::vector<std::unique_ptr<CModuleAdapter>> cModules_;  // the adapters of a C table
    bool cInterface_ = false;
};

// The plug-in file name of image j: "j.vyd".
std::wstring extensionImageName(size_t index);

// Writes the plug-in images, in stored order, as 0.vyd, 1.vyd, ... into the directory and adds
// each written path to `written`. False at the first image that cannot be unscrambled or written
// (the files written before it stay listed). True also when there is no image.
bool writeExtensionImages(const std::vector<payload::FileEntry>& images, const std::wstring& directory,
                          std::vector<std::wstring>& written);

// Loads one library by its full path, asks it for its instances and registers them:
// registerMethods on each in index order, then the registry reference, then registerModule (a name
// registered already keeps its first module). False, with a debug-output line that names the
// library and the reason, when it cannot be loaded, has neither export set, its GetNumPlugins
// answers -1 (any other count below 1 offers no instance), GetPluginInstance gives null, or an
// instance refuses; such a library's registered modules leave the table and, once the methods of
// each instance that registerMethods reached are cleared, the library is released.
bool loadExtensionLibrary(ModuleRegistry& registry, ExtensionSystem& system, const std::wstring& path);

// Loads every ".vyd" library of the directory in the order the listing returns them, and stops at
// the first that fails (those loaded before stay). False when the listing cannot start or a
// library fails. It starts no thread: the caller starts the command thread once the libraries of
// every directory it loads are in.
bool loadExtensionDirectory(ModuleRegistry& registry, ExtensionSystem& system, const std::wstring& directory);

}  // namespace vyn
