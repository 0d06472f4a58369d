/*
 * Builds the descriptor text in two stages. computeDescriptorValues first collects the run-time
 * values from the platform, then descriptorText writes the class entries through writeClass, which
 * asks valueOf for the value field of each property. The fixed table supplies structure and order,
 * while DescriptorValues supplies only what the table marks as computed. System folders are joined
 * to their properties by name, so the names in kSystemPathProperties and in the class table have
 * to agree.
 */
#include "bridge/descriptor.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "bridge/descriptor_classes.h"
#include "bridge/platform_services.h"
#include "bridge/protocol.h"
#include "bridge/text_rules.h"
#include "modules/module_registry.h"

namespace vyn::bridge {

namespace {

// Shell folder ids (CSIDL values).
constexpr int kDesktop = 0x00;
constexpr int kPrograms = 0x02;
constexpr int kPersonal = 0x05;
constexpr int kFavorites = 0x06;
constexpr int kStartup = 0x07;
constexpr int kRecent = 0x08;
constexpr int kStartMenu = 0x0B;
constexpr int kNetHood = 0x13;
constexpr int kFonts = 0x14;
constexpr int kCommonStartMenu = 0x16;
constexpr int kCommonPrograms = 0x17;
constexpr int kCommonStartup = 0x18;
constexpr int kAppData = 0x1A;
constexpr int kCookies = 0x21;
constexpr int kHistory = 0x22;
constexpr int kCommonAppData = 0x23;
constexpr int kWindows = 0x24;
constexpr int kSystem = 0x25;
constexpr int kProgramFiles = 0x26;
constexpr int kCommonAdminTools = 0x2F;
// Not a shell folder id but a marker: computeDescriptorValues compares with it to call
// tempDirectory() instead of specialFolderPath().
constexpr int kTemporaryDirectory = -1;

const std::wstring kExtensionsPrefix = L"vyn.Extensions";

// The value field of a property, or nothing when it has none.
std::optional<std::wstring> valueOf(const DescriptorProperty& property, const DescriptorValues& values) {
    switch (property.source) {
    case ValueSource::Literal:
        return std::wstring(property.value);
    case ValueSource::NoValue:
        return std::nullopt;
    case ValueSource::ApplicationPath:
        return values.applicationPath;
    case ValueSource::ApplicationFilename:
        return values.applicationFilename;
    case ValueSource::ScreenWidth:
        return std::to_wstring(values.screenWidth);
    case ValueSource::ScreenHeight:
        return std::to_wstring(values.screenHeight);
    case ValueSource::SystemPath: {
        auto found = values.systemPaths.find(property.name);
        // A missing folder gives an empty text rather than nullopt, so writeClass still writes the
        // separator and the entry keeps its value field.
        return found == values.systemPaths.end() ? std::wstring() : found->second;
    }
    }
    return std::nullopt;
}

// Writes the name, then for the long form the path separator and the properties, then the entry
// end. The parameter separator follows every property, the last one included, and a long form
// without properties still has its path separator.
void writeClass(std::wstring& text, const DescriptorClass& entry, const DescriptorValues& values) {
    text += entry.name;
    if (entry.longForm) {
        text += kClassPathSeparator;
        for (const DescriptorProperty& property : entry.properties) {
            text += property.name;
            text += kNameValueSeparator;
            text += property.type;
            text += kNameValueSeparator;
            text += property.access;
            if (const std::optional<std::wstring> value = valueOf(property, values)) {
                text += kNameValueSeparator;
                text += *value;
            }
            text += kParameterSeparator;
        }
    }
    text += kEntryEnd;
}

}  // namespace

// Several names share one folder id, such as commonAppData and allUsersAppData, and each gets its
// own map entry. A name that is in the class table but not here is written with an empty value.
const std::vector<SystemPathProperty> kSystemPathProperties = {
    // clang-format off
    {L"programs", kPrograms},
    {L"programFiles", kProgramFiles},
    {L"windows", kWindows},
    {L"system", kSystem},
    {L"temp", kTemporaryDirectory},
    {L"desktop", kDesktop},
    {L"personal", kPersonal},
    {L"favorites", kFavorites},
    {L"startup", kStartup},
    {L"recent", kRecent},
    {L"fonts", kFonts},
    {L"history", kHistory},
    {L"cookies", kCookies},
    {L"network", kNetHood},
    {L"startMenu", kStartMenu},
    {L"appData", kAppData},
    {L"commonAdminTools", kCommonAdminTools},
    {L"commonAppData", kCommonAppData},
    {L"commonPrograms", kCommonPrograms},
    {L"commonStartMenu", kCommonStartMenu},
    {L"commonStartup", kCommonStartup},
    {L"allUsersAppData", kCommonAppData},
    {L"allUsersPrograms", kCommonPrograms},
    {L"allUsersStartMenu", kCommonStartMenu},
    {L"allUsersStartup", kCommonStartup},
    // clang-format on
};

std::wstring applicationPathOf(const std::wstring& modulePath) {
    size_t lastBackslash = modulePath.rfind(L'\\');
    if (lastBackslash == std::wstring::npos) return {};
    std::wstring path = modulePath.substr(0, lastBackslash + 1);
    replaceAll(path, L"\\\\", L"\\");
    if (!path.empty() && path.front() == L'\\') path.insert(0, 1, L'\\');
    return path;
}

std::wstring applicationFilenameOf(const std::wstring& modulePath) {
    size_t lastBackslash = modulePath.rfind(L'\\');
    return lastBackslash == std::wstring::npos ? modulePath : modulePath.substr(lastBackslash + 1);
}

DescriptorValues computeDescriptorValues(PlatformServices& platform) {
    DescriptorValues values;
    const std::wstring modulePath = platform.modulePath();
    values.applicationPath = applicationPathOf(modulePath);
    values.applicationFilename = applicationFilenameOf(modulePath);
    values.screenWidth = platform.screenWidth();
    values.screenHeight = platform.screenHeight();
    for (const SystemPathProperty& property : kSystemPathProperties) {
        // Only shell folders get a backslash appended here; the temporary directory is stored
        // exactly as the platform returns it.
        values.systemPaths[property.name] = property.csidl == kTemporaryDirectory
                                                ? platform.tempDirectory()
                                                : platform.specialFolderPath(property.csidl) + L"\\";
    }
    return values;
}

std::wstring descriptorText(const ModuleRegistry& registry, const DescriptorValues& values) {
    std::vector<std::wstring> names;
    names.reserve(registry.modules().size());
    for (const auto& entry : registry.modules()) names.push_back(entry.first);
    return descriptorText(names, values);
}

std::wstring descriptorText(const std::vector<std::wstring>& moduleNames, const DescriptorValues& values) {
    std::wstring text;
    // Entry 0 is "Extensions" and has to come before the module entries. The loop at the end
    // therefore starts at 1, and moving the first row of the table would break this split.
    writeClass(text, kDescriptorClasses[0], values);

    std::vector<std::wstring> names = moduleNames;
    // Sorts a copy, so the entries come out in the same order however the caller ordered its list.
    std::sort(names.begin(), names.end());
    for (const std::wstring& name : names) {
        // A name shorter than the prefix compares unequal and is skipped. The prefix has no final
        // dot, so a module named just "vyn.Extensions" passes.
        if (name.compare(0, kExtensionsPrefix.size(), kExtensionsPrefix) != 0) continue;
        // The name from its sixteenth character on: the prefix and the dot after it are dropped.
        const size_t skip = kExtensionsPrefix.size() + 1;
        // "vyn.Extensions.Foo" becomes "Extensions.Foo". The bare prefix has 14 characters and
        // skip is 15, where substr would throw, so the size test yields "Extensions." instead.
        const std::wstring path = L"Extensions." + (name.size() > skip ? name.substr(skip) : std::wstring());
        // DescriptorClass keeps only a pointer to the name, so path has to be a named local that
        // outlives the call.
        writeClass(text, {path.c_str(), true, {}}, values);
    }

    for (size_t i = 1; i < std::size(kDescriptorClasses); ++i) writeClass(text, kDescriptorClasses[i], values);
    return text;
}

}  // namespace vyn::bridge
