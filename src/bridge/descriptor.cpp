#include "bridge/descriptor.h"

#include <algorithm>
#include <initializer_list>
#include <optional>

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
constexpr int kTemporaryDirectory = -1;

const std::wstring kExtensionsPrefix = L"vyn.Extensions";

struct Property {
    std::wstring name;
    const wchar_t* type;
    const wchar_t* access;
    std::optional<std::wstring> value;  // no value field when absent
};

using Properties = std::vector<Property>;

const wchar_t* const kString = L"string";
const wchar_t* const kInteger = L"integer";
const wchar_t* const kBoolean = L"boolean";
const wchar_t* const kNumber = L"number";
const wchar_t* const kArray = L"array";

const std::wstring kSpace = L" ";

// Several properties of one type, access and value.
void addEach(Properties& properties, std::initializer_list<const wchar_t*> names, const wchar_t* type,
             const wchar_t* access, const std::optional<std::wstring>& value) {
    for (const wchar_t* name : names) properties.push_back({name, type, access, value});
}

// id, width, height, x, y and visible as the ActiveX class has them; the classes built on it
// differ only in the value of visible.
Properties activeXBase(const std::wstring& visibleValue) {
    return {
        // clang-format off
        {L"id", kInteger, L"set", L"-1"},
        {L"width", kInteger, L"getset", L"300"},
        {L"height", kInteger, L"getset", L"200"},
        {L"x", kInteger, L"getset", L"0"},
        {L"y", kInteger, L"getset", L"0"},
        {L"visible", kBoolean, L"getset", visibleValue},
        // clang-format on
    };
}

class TextBuilder {
public:
    void longClass(const std::wstring& path, const Properties& properties = {}) {
        text_ += path;
        text_ += kClassPathSeparator;
        for (const Property& property : properties) {
            text_ += property.name;
            text_ += kNameValueSeparator;
            text_ += property.type;
            text_ += kNameValueSeparator;
            text_ += property.access;
            if (property.value) {
                text_ += kNameValueSeparator;
                text_ += *property.value;
            }
            text_ += kParameterSeparator;
        }
        text_ += kEntryEnd;
    }
    void shortClass(const std::wstring& path) {
        text_ += path;
        text_ += kEntryEnd;
    }
    std::wstring take() { return std::move(text_); }

private:
    std::wstring text_;
};

}  // namespace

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
    TextBuilder out;
    out.longClass(L"Extensions");

    std::vector<std::wstring> names = moduleNames;
    std::sort(names.begin(), names.end());
    for (const std::wstring& name : names) {
        if (name.compare(0, kExtensionsPrefix.size(), kExtensionsPrefix) != 0) continue;
        // The name from its sixteenth character on: the prefix and the dot after it are dropped.
        const size_t skip = kExtensionsPrefix.size() + 1;
        out.longClass(L"Extensions." + (name.size() > skip ? name.substr(skip) : std::wstring()));
    }

    out.longClass(L"GlobalVariables", {{L"", kString, L"ppsv", L""}});

    // clang-format off
    out.longClass(L"@Browser", {
        {L"id", kInteger, L"set", L"-1"},
        {L"width", kInteger, L"getset", L"300"},
        {L"height", kInteger, L"getset", L"200"},
        {L"x", kInteger, L"getset", L"0"},
        {L"y", kInteger, L"getset", L"0"},
        {L"url", kString, L"getset", L"0"},
        {L"visible", kBoolean, L"getset", L"true"},
        {L"source", kString, L"getset", L"0"},
        {L"title", kString, L"get", L"0"},
        {L"isBusy", kBoolean, L"get", L"false"},
        {L"favorites", kArray, L"get", L"[]"},
        {L"userAgent", kString, L"set", L"0"},
    });
    // clang-format on

    out.longClass(L"@ActiveX", activeXBase(L"true"));

    Properties mediaPlayer6 = activeXBase(L"true");
    addEach(mediaPlayer6, {L"duration", L"position", L"balance", L"volume"}, kString, L"getset", L"0");
    mediaPlayer6.push_back({L"isInstalled", kBoolean, L"getset", L"true"});
    mediaPlayer6.push_back({L"canSeek", kBoolean, L"getset", L"false"});
    mediaPlayer6.push_back({L"canScan", kBoolean, L"getset", L"false"});
    out.longClass(L"@MediaPlayer6", mediaPlayer6);

    Properties mediaPlayer = activeXBase(L"0");
    addEach(mediaPlayer,
            {L"duration", L"position", L"currentMarker", L"volume", L"balance", L"markerCount", L"source", L"mediaName",
             L"mediaWidth", L"mediaHeight"},
            kString, L"getset", L"0");
    mediaPlayer.push_back({L"isInstalled", kBoolean, L"getset", L"0"});
    mediaPlayer.push_back({L"canSeek", kBoolean, L"getset", L"false"});
    mediaPlayer.push_back({L"canScan", kBoolean, L"getset", L"false"});
    out.longClass(L"@MediaPlayer", mediaPlayer);

    Properties quickTime = activeXBase(L"0");
    addEach(quickTime, {L"duration", L"position"}, kString, L"getset", L"0");
    quickTime.push_back({L"isInstalled", kBoolean, L"getset", L"0"});
    out.longClass(L"@QuickTime", quickTime);
    out.longClass(L"@RealMedia", quickTime);

    Properties shockwave = activeXBase(L"0");
    addEach(shockwave, {L"bgcolor", L"currentFrame"}, kString, L"getset", L"0");
    out.longClass(L"@Shockwave", shockwave);

    Properties pdf = activeXBase(L"0");
    addEach(pdf, {L"scrollbars", L"toolbar"}, kString, L"getset", L"0");
    out.longClass(L"@PDF7", pdf);
    out.longClass(L"@PDF", pdf);

    // clang-format off
    out.longClass(L"Application", {
        {L"title", kString, L"getset", kSpace},
        {L"isMinimized", kBoolean, L"get", kSpace},
        {L"path", kString, L"ppsv", values.applicationPath},
        {L"pathUnicode", kString, L"ppsv", values.applicationPath},
        {L"filename", kString, L"ppsv", values.applicationFilename},
        {L"filenameUnicode", kString, L"ppsv", values.applicationFilename},
    });
    // clang-format on
    out.longClass(L"Application.Screensaver");
    out.longClass(L"Application.Kiosk");

    Properties system;
    addEach(system, {L"localTime", L"CPUSpeed", L"RAMSize"}, kString, L"getset", kSpace);
    addEach(system, {L"computerOwner", L"computerCompany", L"computerName"}, kString, L"get", kSpace);
    system.push_back({L"isAdmin", kBoolean, L"get", kSpace});
    addEach(system, {L"servicePack", L"language", L"winVerString", L"winVerStringDetail", L"CDDrive"}, kString, L"get",
            kSpace);
    system.push_back({L"screenWidth", kString, L"ppsv", std::to_wstring(values.screenWidth)});
    system.push_back({L"screenHeight", kString, L"ppsv", std::to_wstring(values.screenHeight)});
    system.push_back({L"isUsingEI", kString, L"ppsv", L"true"});
    out.longClass(L"System", system);

    Properties paths;
    for (const SystemPathProperty& property : kSystemPathProperties) {
        auto found = values.systemPaths.find(property.name);
        paths.push_back(
            {property.name, kString, L"ppsv", found == values.systemPaths.end() ? std::wstring() : found->second});
    }
    out.longClass(L"System.Paths", paths);

    Properties browseFile;
    addEach(browseFile,
            {L"defaultDirectory", L"title", L"filterList", L"defaultExtension", L"buttonText", L"filterText",
             L"defaultFilename"},
            kString, L"getset", kSpace);
    browseFile.push_back({L"allowMultiple", kBoolean, L"getset", kSpace});
    out.longClass(L"Dialogs.BrowseFile", browseFile);
    out.shortClass(L"Dialogs");
    Properties browseFileUnicode;
    addEach(browseFileUnicode, {L"defaultDirectory", L"title", L"filterList", L"defaultExtension", L"defaultFilename"},
            kString, L"getset", kSpace);
    browseFileUnicode.push_back({L"allowMultiple", kBoolean, L"getset", kSpace});
    out.longClass(L"Dialogs.BrowseFileUnicode", browseFileUnicode);

    out.longClass(L"Menu");
    out.longClass(L"Menu.Tray", {{L"iconHint", kString, L"set", kSpace}, {L"menuType", kString, L"set", kSpace}});
    out.longClass(L"Menu.Main", {{L"menuType", kString, L"set", kSpace}});
    out.longClass(L"Menu.Context", {{L"menuType", kString, L"set", kSpace}});

    for (const wchar_t* path :
         {L"Database.MySQL", L"Database", L"Database.MSAccess", L"Database.ADO", L"Database.SQLite", L"FileExplorer",
          L"FileExplorer.ComboBox", L"FileExplorer.ListView", L"FileExplorer.TreeView", L"Input.Mouse",
          L"Input.Joystick", L"Input.Tablet", L"String", L"@DLL"})
        out.longClass(path);

    out.longClass(L"Network", {{L"IPAddress", kString, L"getset", kSpace}, {L"isPresent", kString, L"ppsv", L"true"}});
    out.longClass(L"Process");

    Properties ftp = {{L"id", kInteger, L"set", L"-1"}};
    addEach(ftp, {L"initialDir", L"currentDir"}, kString, L"getset", kSpace);
    ftp.push_back({L"isConnected", kBoolean, L"getset", kSpace});
    ftp.push_back({L"account", kString, L"getset", kSpace});
    ftp.push_back({L"async", kBoolean, L"getset", kSpace});
    ftp.push_back({L"error", kString, L"getset", kSpace});
    ftp.push_back({L"success", kBoolean, L"getset", kSpace});
    ftp.push_back({L"loggerData", kString, L"getset", kSpace});
    ftp.push_back({L"logger", kString, L"set", kSpace});
    ftp.push_back({L"isBusy", kBoolean, L"getset", kSpace});
    addEach(ftp, {L"lastReply", L"noop", L"passive", L"serverType"}, kString, L"getset", kSpace);
    ftp.push_back({L"supportsResume", kBoolean, L"getset", kSpace});
    addEach(ftp, {L"timeout", L"transferMode", L"transferTime", L"bytesTransferred"}, kString, L"getset", kSpace);
    out.longClass(L"@FTP", ftp);

    const std::optional<std::wstring> none;
    Properties forms = {
        // clang-format off
        {L"id", kString, L"@set", L"0"},
        {L"type", kString, L"@set", L"standard"},
        {L"title", kString, L"@getset", none},
        {L"titleUnicode", kString, L"@set", none},
        {L"alpha", kNumber, L"getset", none},
        // clang-format on
    };
    addEach(forms, {L"baseURL", L"bgColor"}, kString, L"getset", none);
    forms.push_back({L"isCreated", kBoolean, L"get", none});
    addEach(forms, {L"windowState", L"x", L"y", L"width", L"height"}, kString, L"getset", none);
    forms.push_back({L"visible", kBoolean, L"getset", none});
    forms.push_back({L"name", kString, L"get", none});
    forms.push_back({L"style", kString, L"set", L"standard"});
    addEach(forms, {L"showMaxBtn", L"showMinBtn", L"showSysBtn", L"leftMouseBtn"}, kBoolean, L"set", none);
    out.longClass(L"@Forms", forms);

    // clang-format off
    out.longClass(L"COMPort", {
        {L"initialDTR", kString, L"getset", L"-1"},
        {L"initialRTS", kString, L"getset", kSpace},
        {L"txBuffer", kInteger, L"set", kSpace},
        {L"rxBuffer", kInteger, L"set", kSpace},
        {L"ports", kString, L"getset", kSpace},
    });
    // clang-format on

    for (const wchar_t* path :
         {L"Flash", L"FileSystem", L"Network.UDP.Socket", L"Network.TCP.Socket", L"System.DirectX", L"Network.Mail"})
        out.shortClass(path);

    out.longClass(L"Dialogs.BrowseFolder",
                  {{L"defaultDirectory", kString, L"getset", kSpace}, {L"title", kString, L"getset", kSpace}});

    for (const wchar_t* path :
         {L"System.JScript", L"System.VBScript", L"Encryption", L"Image", L"Image.ScreenCapture", L"Exception",
          L"Exception.DebugWindow", L"Network.UDP.TFTP", L"Network.HTTPD", L"System.Registry", L"Network.TCP.ProxyHTTP",
          L"Clipboard", L"Input.Twain", L"Application.Library", L"Network.TCP.FileServer", L"Application.Timer",
          L"FileSystem.BinaryFile"})
        out.shortClass(path);

    out.longClass(L"@HTTP", {{L"id", kInteger, L"set", L"-1"}});
    out.longClass(L"Audio");
    return out.take();
}

}  // namespace vyn::bridge
