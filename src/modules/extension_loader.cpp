#include "modules/extension_loader.h"

#include <cstdio>
#include <utility>

#include "payload/file_io.h"
#include "payload/text.h"

namespace vyn {

namespace {

template <typename Function>
Function entryOf(const LoadedLibrary& library, const char* name) {
    return reinterpret_cast<Function>(library.symbol(name));
}

void reportFailure(ExtensionSystem& system, const std::wstring& path, const std::wstring& why) {
    system.debugOutput(L"vyn: extension library \"" + path + L"\" not loaded: " + why + L"\n");
}

}  // namespace

// ----- ExtensionLibrary ------------------------------------------------------------------------

ExtensionLibrary::ExtensionLibrary(std::unique_ptr<LoadedLibrary> library, std::wstring path)
    : library_(std::move(library)), path_(std::move(path)) {}

ExtensionLibrary::~ExtensionLibrary() {
    // The instances first (the adapters are the runtime's, and touch nothing of the library once
    // their methods are cleared), then the library.
    instances_.clear();
    cModules_.clear();
    library_.reset();
}

GetNumPluginsFunction ExtensionLibrary::countEntry() {
    if (count_ == nullptr && library_) count_ = entryOf<GetNumPluginsFunction>(*library_, kGetNumPluginsExport);
    return count_;
}

GetPluginInstanceFunction ExtensionLibrary::instanceEntry() {
    if (instance_ == nullptr && library_)
        instance_ = entryOf<GetPluginInstanceFunction>(*library_, kGetPluginInstanceExport);
    return instance_;
}

VynGetPluginTablesFunction ExtensionLibrary::tablesEntry() const {
    return library_ ? entryOf<VynGetPluginTablesFunction>(*library_, VYN_C_EXPORT_NAME) : nullptr;
}

bool ExtensionLibrary::enumerateInstances(std::wstring& failure) {
    instances_.clear();
    cModules_.clear();
    // The C-level export comes first: a library that offers both is asked through the interface
    // every compiler can build.
    cInterface_ = false;
    if (VynGetPluginTablesFunction tables = tablesEntry()) {
        cInterface_ = true;
        return enumerateCInstances(tables, failure);
    }
    return enumerateCppInstances(failure);
}

std::wstring ExtensionLibrary::refusal(size_t index) const {
    if (index < cModules_.size() && !cModules_[index]->failure().empty()) return cModules_[index]->failure();
    const std::wstring name = index < instances_.size() ? instances_[index]->name : std::wstring();
    return L"instance " + std::to_wstring(index) + L" (" + name + L") refused in registerMethods";
}

bool ExtensionLibrary::enumerateCppInstances(std::wstring& failure) {
    GetNumPluginsFunction count = countEntry();
    if (count == nullptr) {
        failure = L"it exports neither GetNumPlugins nor GetPluginTables";
        return false;
    }
    const int32_t instances = count();
    if (instances == -1) {
        failure = L"GetNumPlugins answered -1";
        return false;
    }
    for (int32_t i = 0; i < instances; ++i) {
        GetPluginInstanceFunction instance = instanceEntry();
        if (instance == nullptr) {
            failure = L"it offers " + std::to_wstring(instances) + L" instances but does not export GetPluginInstance";
            instances_.clear();
            return false;
        }
        RuntimeModule* module = instance(i);
        if (module == nullptr) {
            // Every index below the count must give an instance; a null one is refused here
            // rather than followed.
            failure = L"GetPluginInstance(" + std::to_wstring(i) + L") gave no instance";
            instances_.clear();
            return false;
        }
        instances_.push_back(module);
    }
    return true;
}

bool ExtensionLibrary::enumerateCInstances(VynGetPluginTablesFunction tables, std::wstring& failure) {
    if (!readCExtension(tables(&cExtensionHost()), cModules_, failure)) return false;
    for (const auto& module : cModules_) instances_.push_back(module.get());
    return true;
}

// ----- Writing and loading ---------------------------------------------------------------------

std::wstring extensionImageName(size_t index) { return std::to_wstring(index) + L".vyd"; }

bool writeExtensionImages(const std::vector<payload::FileEntry>& images, const std::wstring& directory,
                          std::vector<std::wstring>& written) {
    std::wstring prefix = directory;
    if (prefix.empty() || prefix.back() != L'\\') prefix += L'\\';
    for (size_t j = 0; j < images.size(); ++j) {
        const std::wstring path = prefix + extensionImageName(j);
        std::FILE* file = payload::openFile(payload::fromWide(path), "wb");
        if (file == nullptr) return false;
        // One chunk at a time: an image stands in memory only in pieces, and unscrambled only there.
        const bool copied = images[j].forEachPlainChunk(
            [file](const uint8_t* data, size_t size) { return std::fwrite(data, 1, size, file) == size; });
        const bool closed = std::fclose(file) == 0;
        if (!copied || !closed) return false;
        written.push_back(path);
    }
    return true;
}

bool loadExtensionLibrary(ModuleRegistry& registry, ExtensionSystem& system, const std::wstring& path) {
    std::wstring failure;
    std::unique_ptr<LoadedLibrary> loaded = system.loadLibrary(path, failure);
    if (!loaded) {
        reportFailure(system, path, failure);
        return false;
    }
    auto library = std::make_unique<ExtensionLibrary>(std::move(loaded), path);
    if (!library->enumerateInstances(failure)) {
        reportFailure(system, path, failure);
        return false;  // no instance was touched: the library is simply released
    }

    const std::vector<RuntimeModule*>& instances = library->instances();
    size_t reached = 0;  // instances whose registerMethods was called
    for (RuntimeModule* module : instances) {
        ++reached;
        if (!module->registerMethods()) {
            failure = library->refusal(reached - 1);
            break;
        }
        module->registry = &registry;
        registry.registerModule(module->name, module);
    }
    if (failure.empty()) {
        system.debugOutput(L"vyn: extension library \"" + path + L"\" loaded: " + std::to_wstring(instances.size()) +
                           (library->usesCInterface() ? L" modules through GetPluginTables\n" : L" modules\n"));
        registry.addExtensionLibrary(std::move(library));
        return true;
    }

    // Nothing of the library may stay reachable once it is gone: its modules leave the table,
    // every instance that registerMethods reached has its methods cleared (they were made by the
    // library's code), and only then is the library released.
    for (RuntimeModule* module : instances) registry.removeModule(module);
    for (size_t i = 0; i < reached; ++i) instances[i]->clearMethods();
    reportFailure(system, path, failure);
    registry.releaseExtensionLibrary(std::move(library));
    return false;
}

bool loadExtensionDirectory(ModuleRegistry& registry, ExtensionSystem& system, const std::wstring& directory) {
    std::vector<std::wstring> names;
    if (directory.empty() || !system.listLibraries(directory, names) || names.empty()) return false;
    std::wstring prefix = directory;
    if (prefix.back() != L'\\') prefix += L'\\';
    for (const std::wstring& name : names)
        if (!loadExtensionLibrary(registry, system, prefix + name)) return false;
    return true;
}

}  // namespace vyn
