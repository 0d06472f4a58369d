// The class-descriptor text that answers a movie's "vyn.initialise": every script class a movie
// may address, its properties, and the values known only at run time.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace vyn {
class ModuleRegistry;
}

namespace vyn::bridge {

class PlatformServices;

// The run-time values of the descriptor, ready to be written into it.
struct DescriptorValues {
    std::wstring applicationPath;      // the executable's folder, ending with a backslash
    std::wstring applicationFilename;  // the executable's file name
    int screenWidth = 0;
    int screenHeight = 0;
    // System.Paths property name -> value (a folder ending with a backslash). A property that is
    // missing here is written with an empty value.
    std::map<std::wstring, std::wstring> systemPaths;
};

// The properties of System.Paths in descriptor order, with the shell folder behind each; temp
// (csidl -1) is the system's temporary directory.
struct SystemPathProperty {
    const wchar_t* name;
    int csidl;
};
extern const std::vector<SystemPathProperty> kSystemPathProperties;

// The executable's folder as the descriptor gives it: the file name cut after its last backslash,
// every pair of backslashes made one, and a leading backslash doubled again so that a network
// path keeps its two. No backslash at all gives the empty text.
std::wstring applicationPathOf(const std::wstring& modulePath);
// The part after the last backslash (the whole text when there is none).
std::wstring applicationFilenameOf(const std::wstring& modulePath);

// Asks the platform for every computed value. A special folder that cannot be found gives a lone
// backslash.
DescriptorValues computeDescriptorValues(PlatformServices& platform);

// The descriptor text for the registered modules: one "Extensions." entry for every module whose
// name begins with "vyn.Extensions", then the fixed classes with the computed values filled in.
std::wstring descriptorText(const ModuleRegistry& registry, const DescriptorValues& values);
// The same for a list of module names in key order.
std::wstring descriptorText(const std::vector<std::wstring>& moduleNames, const DescriptorValues& values);

}  // namespace vyn::bridge
