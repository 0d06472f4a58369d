// What an extension library exports: the two functions through which the runtime asks it for its
// module instances. The runtime finds them by these names; both use the C calling convention
// (the caller cleans the stack).
//
// An extension declares them with VYN_EXTENSION_EXPORT, for example
//
//     VYN_EXTENSION_EXPORT int32_t VYN_EXTENSION_CALL GetNumPlugins() { return 1; }
//     VYN_EXTENSION_EXPORT vyn::RuntimeModule* VYN_EXTENSION_CALL GetPluginInstance(int32_t index) {
//         static ZipModule module;
//         return index == 0 ? &module : nullptr;
//     }
//
// GetNumPlugins returns how many instances the library offers (-1 refuses the library, any other
// value below 1 offers none); GetPluginInstance returns the instance of index 0, 1, ... below that
// count. The instances live inside the library and are never destroyed by the runtime: it calls
// registerMethods once before it registers an instance and clearMethods once before it releases
// the library.
#pragma once

#include <cstdint>

#include "runtime_module.h"

#if defined(_WIN32)
#define VYN_EXTENSION_CALL __cdecl
#define VYN_EXTENSION_EXPORT extern "C" __declspec(dllexport)
#else
#define VYN_EXTENSION_CALL
#define VYN_EXTENSION_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace vyn {

// The export names, as the runtime looks them up.
inline constexpr char kGetNumPluginsExport[] = "GetNumPlugins";
inline constexpr char kGetPluginInstanceExport[] = "GetPluginInstance";

// Their types, as the runtime calls them.
using GetNumPluginsFunction = int32_t(VYN_EXTENSION_CALL*)();
using GetPluginInstanceFunction = RuntimeModule*(VYN_EXTENSION_CALL*)(int32_t index);

}  // namespace vyn
