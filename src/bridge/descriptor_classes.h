// The fixed classes of the class-descriptor text, as a table: every script class a movie may
// address under vyn, in the order the text lists them, with its properties. The descriptor text
// is written from it, and the API reference describes the classes from it.
#pragma once

#include <string_view>

#include "modules/script_interface.h"

namespace vyn::bridge {

// Where a property's value field comes from.
enum class ValueSource : uint8_t {
    // The text is copied into the descriptor as it stands and is not checked against the type of
    // the row.
    Literal,              // the text of the row
    // The separator before the value is left out too, so the entry ends after its access word.
    // This differs from a Literal of one space, which does write a field.
    NoValue,              // the entry has no value field
    // Empty when the module path holds no backslash; the value field is written even then.
    ApplicationPath,      // the executable's folder, ending with a backslash
    ApplicationFilename,  // the executable's file name
    // Kept as an int in DescriptorValues and written in decimal: 1920 becomes "1920".
    ScreenWidth,          // the primary screen's width in pixels
    ScreenHeight,         // the primary screen's height in pixels
    // valueOf looks the folder up in DescriptorValues::systemPaths by the name of the property, so
    // renaming a row also means renaming its entry in kSystemPathProperties.
    SystemPath,           // the special folder that the property names, ending with a backslash
};

// One row of a class's property list, written in the order name, type, access, value. The members
// are plain pointers that own nothing; the tables below point them at string literals, which live
// as long as the program.
struct DescriptorProperty {
    const wchar_t* name;
    const wchar_t* type;    // string, integer, boolean, number, array
    // The text is written out unchanged, and the two functions below compare it exactly, so a new
    // spelling would count as neither readable nor writable through methods.
    const wchar_t* access;  // get, set, getset, ppsv (a constant), @set, @getset
    ValueSource source;
    // May be null for the other sources, because valueOf reads it only for Literal. A Literal row
    // needs a real text, since a std::wstring cannot be built from a null pointer.
    const wchar_t* value;  // for ValueSource::Literal
};

// Whether a movie reads the property by calling the class's "get" + name method, and writes it
// by calling its "set" + name method. A constant (ppsv) is read from the descriptor itself.
inline bool readThroughGetter(const DescriptorProperty& property) {
    // The view makes == compare characters; on the bare pointers it would compare addresses.
    const std::wstring_view access = property.access;
    // "@set" and "set" are write-only and "ppsv" has no getter, so all three give false.
    return access == L"get" || access == L"getset" || access == L"@getset";
}
// Independent of readThroughGetter: "getset" and "@getset" satisfy both, "get" only the other one,
// and "ppsv" neither.
inline bool writtenThroughSetter(const DescriptorProperty& property) {
    const std::wstring_view access = property.access;
    return access == L"set" || access == L"getset" || access == L"@set" || access == L"@getset";
}

// One class entry of the text. Besides the rows of the fixed table, descriptorText makes a
// temporary one for each extension module, so the name pointer need only stay valid while
// writeClass runs.
struct DescriptorClass {
    // Names joined by "."; a name that begins with "@" is a class whose instances the movie makes.
    const wchar_t* name;
    // The long form carries a property list (maybe empty); the short form is the path alone.
    bool longForm;
    // Read by writeClass only when longForm is true; properties given to a short-form class would
    // not appear in the text.
    api::Rows<DescriptorProperty> properties;
};

namespace classes {

using S = ValueSource;

// A property with a value field of literal text.
constexpr DescriptorProperty p(const wchar_t* name, const wchar_t* type, const wchar_t* access, const wchar_t* value) {
    // The value must not be null. For a property without a value field use none() instead, since
    // p() always leads to a field, even for a blank text.
    return {name, type, access, S::Literal, value};
}
// A property without a value field.
constexpr DescriptorProperty none(const wchar_t* name, const wchar_t* type, const wchar_t* access) {
    // none(L"x", L"string", L"getset") is written as name, type and access with two separators
    // between them, where p() would add a third separator and the value.
    return {name, type, access, S::NoValue, nullptr};
}
// A constant whose value is known only at run time.
constexpr DescriptorProperty computed(const wchar_t* name, S source) {
    // Type and access are fixed as "string" and "ppsv", so even the screen sizes are declared as
    // strings, and a movie takes these values from the descriptor without calling a getter.
    return {name, L"string", L"ppsv", source, nullptr};
}

// Stands as the value of many properties whose real value is not in the descriptor. It is still a
// literal, so the entry carries a value field holding one space.
inline constexpr const wchar_t* kSpace = L" ";

inline constexpr DescriptorProperty kGlobalVariables[] = {p(L"", L"string", L"ppsv", L"")};

// Spelled out instead of using the macro below, because url stands between y and visible here and
// the order of the rows is the order in the text. The width row comes out as width, integer,
// getset, 300, joined by the name-value separator.
inline constexpr DescriptorProperty kBrowser[] = {
    p(L"id", L"integer", L"set", L"-1"),           p(L"width", L"integer", L"getset", L"300"),
    p(L"height", L"integer", L"getset", L"200"),   p(L"x", L"integer", L"getset", L"0"),
    p(L"y", L"integer", L"getset", L"0"),          p(L"url", L"string", L"getset", L"0"),
    p(L"visible", L"boolean", L"getset", L"true"), p(L"source", L"string", L"getset", L"0"),
    p(L"title", L"string", L"get", L"0"),          p(L"isBusy", L"boolean", L"get", L"false"),
    p(L"favorites", L"array", L"get", L"[]"),      p(L"userAgent", L"string", L"set", L"0"),
};

// id, width, height, x, y and visible as the ActiveX class has them; the classes built on it
// differ only in the value of visible.
#define VYN_ACTIVEX_SIX(visible)                                                           \
    p(L"id", L"integer", L"set", L"-1"), p(L"width", L"integer", L"getset", L"300"),       \
        p(L"height", L"integer", L"getset", L"200"), p(L"x", L"integer", L"getset", L"0"), \
        p(L"y", L"integer", L"getset", L"0"), p(L"visible", L"boolean", L"getset", visible)

// The six shared rows and nothing more, with visible given as "true".
inline constexpr DescriptorProperty kActiveX[] = {VYN_ACTIVEX_SIX(L"true")};

// Unlike the other players below, this class starts with visible and isInstalled as "true". Its
// balance also comes before volume, the reverse of kMediaPlayer, so the two lists cannot share
// their tails without changing the text.
inline constexpr DescriptorProperty kMediaPlayer6[] = {
    VYN_ACTIVEX_SIX(L"true"),
    p(L"duration", L"string", L"getset", L"0"),
    p(L"position", L"string", L"getset", L"0"),
    p(L"balance", L"string", L"getset", L"0"),
    p(L"volume", L"string", L"getset", L"0"),
    p(L"isInstalled", L"boolean", L"getset", L"true"),
    p(L"canSeek", L"boolean", L"getset", L"false"),
    p(L"canScan", L"boolean", L"getset", L"false"),
};

// Boolean rows use two spellings here: visible and isInstalled hold "0", canSeek and canScan hold
// "false". Both are copied out verbatim, so making them uniform would change what a movie
// receives.
inline constexpr DescriptorProperty kMediaPlayer[] = {
    VYN_ACTIVEX_SIX(L"0"),
    p(L"duration", L"string", L"getset", L"0"),
    p(L"position", L"string", L"getset", L"0"),
    p(L"currentMarker", L"string", L"getset", L"0"),
    p(L"volume", L"string", L"getset", L"0"),
    p(L"balance", L"string", L"getset", L"0"),
    p(L"markerCount", L"string", L"getset", L"0"),
    p(L"source", L"string", L"getset", L"0"),
    p(L"mediaName", L"string", L"getset", L"0"),
    p(L"mediaWidth", L"string", L"getset", L"0"),
    p(L"mediaHeight", L"string", L"getset", L"0"),
    p(L"isInstalled", L"boolean", L"getset", L"0"),
    p(L"canSeek", L"boolean", L"getset", L"false"),
    p(L"canScan", L"boolean", L"getset", L"false"),
};

// Used by both "@QuickTime" and "@RealMedia"; a row added here shows up in both entries.
inline constexpr DescriptorProperty kQuickTime[] = {
    VYN_ACTIVEX_SIX(L"0"),
    p(L"duration", L"string", L"getset", L"0"),
    p(L"position", L"string", L"getset", L"0"),
    p(L"isInstalled", L"boolean", L"getset", L"0"),
};

// Extends the six shared rows with two of its own; visible is given as "0", as in the two lists
// above.
inline constexpr DescriptorProperty kShockwave[] = {
    VYN_ACTIVEX_SIX(L"0"),
    p(L"bgcolor", L"string", L"getset", L"0"),
    p(L"currentFrame", L"string", L"getset", L"0"),
};

// Shared by "@PDF7" and "@PDF", which therefore differ in the text only by their names.
inline constexpr DescriptorProperty kPdf[] = {
    VYN_ACTIVEX_SIX(L"0"),
    p(L"scrollbars", L"string", L"getset", L"0"),
    p(L"toolbar", L"string", L"getset", L"0"),
};

#undef VYN_ACTIVEX_SIX

// Each Unicode name has the same source as its plain partner, so path and pathUnicode carry
// identical text, and so do filename and filenameUnicode. The title and the minimized state hold
// only a blank here and are read through getters.
inline constexpr DescriptorProperty kApplication[] = {
    p(L"title", L"string", L"getset", kSpace),     p(L"isMinimized", L"boolean", L"get", kSpace),
    computed(L"path", S::ApplicationPath),         computed(L"pathUnicode", S::ApplicationPath),
    computed(L"filename", S::ApplicationFilename), computed(L"filenameUnicode", S::ApplicationFilename),
};

// Three kinds of row are mixed here. Those with a blank value are read by calling a getter, the
// screen sizes are filled in when the descriptor is built, and isUsingEI is a fixed "true". The
// last two kinds are constants, so a later change of resolution does not alter the text that a
// movie already has.
inline constexpr DescriptorProperty kSystem[] = {
    p(L"localTime", L"string", L"getset", kSpace),
    p(L"CPUSpeed", L"string", L"getset", kSpace),
    p(L"RAMSize", L"string", L"getset", kSpace),
    p(L"computerOwner", L"string", L"get", kSpace),
    p(L"computerCompany", L"string", L"get", kSpace),
    p(L"computerName", L"string", L"get", kSpace),
    p(L"isAdmin", L"boolean", L"get", kSpace),
    p(L"servicePack", L"string", L"get", kSpace),
    p(L"language", L"string", L"get", kSpace),
    p(L"winVerString", L"string", L"get", kSpace),
    p(L"winVerStringDetail", L"string", L"get", kSpace),
    p(L"CDDrive", L"string", L"get", kSpace),
    computed(L"screenWidth", S::ScreenWidth),
    computed(L"screenHeight", S::ScreenHeight),
    p(L"isUsingEI", L"string", L"ppsv", L"true"),
};

// The order in the text comes from these rows, because the values wait in a map sorted by name.
// Adding a folder takes a row here and one in kSystemPathProperties: without the second its value
// is empty, and without the first it is never written.
inline constexpr DescriptorProperty kSystemPaths[] = {
    computed(L"programs", S::SystemPath),
    computed(L"programFiles", S::SystemPath),
    computed(L"windows", S::SystemPath),
    computed(L"system", S::SystemPath),
    computed(L"temp", S::SystemPath),
    computed(L"desktop", S::SystemPath),
    computed(L"personal", S::SystemPath),
    computed(L"favorites", S::SystemPath),
    computed(L"startup", S::SystemPath),
    computed(L"recent", S::SystemPath),
    computed(L"fonts", S::SystemPath),
    computed(L"history", S::SystemPath),
    computed(L"cookies", S::SystemPath),
    computed(L"network", S::SystemPath),
    computed(L"startMenu", S::SystemPath),
    computed(L"appData", S::SystemPath),
    computed(L"commonAdminTools", S::SystemPath),
    computed(L"commonAppData", S::SystemPath),
    computed(L"commonPrograms", S::SystemPath),
    computed(L"commonStartMenu", S::SystemPath),
    computed(L"commonStartup", S::SystemPath),
    computed(L"allUsersAppData", S::SystemPath),
    computed(L"allUsersPrograms", S::SystemPath),
    computed(L"allUsersStartMenu", S::SystemPath),
    computed(L"allUsersStartup", S::SystemPath),
};

// Every value is a blank placeholder and every access is "getset", so a movie reads and writes
// these through methods.
inline constexpr DescriptorProperty kBrowseFile[] = {
    p(L"defaultDirectory", L"string", L"getset", kSpace), p(L"title", L"string", L"getset", kSpace),
    p(L"filterList", L"string", L"getset", kSpace),       p(L"defaultExtension", L"string", L"getset", kSpace),
    p(L"buttonText", L"string", L"getset", kSpace),       p(L"filterText", L"string", L"getset", kSpace),
    p(L"defaultFilename", L"string", L"getset", kSpace),  p(L"allowMultiple", L"boolean", L"getset", kSpace),
};

// Not a copy of kBrowseFile: buttonText and filterText are absent, and the remaining six rows keep
// their relative order.
inline constexpr DescriptorProperty kBrowseFileUnicode[] = {
    p(L"defaultDirectory", L"string", L"getset", kSpace), p(L"title", L"string", L"getset", kSpace),
    p(L"filterList", L"string", L"getset", kSpace),       p(L"defaultExtension", L"string", L"getset", kSpace),
    p(L"defaultFilename", L"string", L"getset", kSpace),  p(L"allowMultiple", L"boolean", L"getset", kSpace),
};

// Both rows are "set", so readThroughGetter gives false for them and a movie can only write them.
inline constexpr DescriptorProperty kMenuTray[] = {
    p(L"iconHint", L"string", L"set", kSpace),
    p(L"menuType", L"string", L"set", kSpace),
};
// Shared by "Menu.Main" and "Menu.Context". The tray menu has its own list because it adds
// iconHint.
inline constexpr DescriptorProperty kMenuType[] = {p(L"menuType", L"string", L"set", kSpace)};

// IPAddress goes through methods, while isPresent is a constant that a movie reads as "true" from
// the descriptor without any call.
inline constexpr DescriptorProperty kNetwork[] = {
    p(L"IPAddress", L"string", L"getset", kSpace),
    p(L"isPresent", L"string", L"ppsv", L"true"),
};

// Only id has a meaningful literal, "-1"; the other values are blanks. Apart from id and logger,
// which are write-only, the rows are both readable and writable.
inline constexpr DescriptorProperty kFtp[] = {
    p(L"id", L"integer", L"set", L"-1"),
    p(L"initialDir", L"string", L"getset", kSpace),
    p(L"currentDir", L"string", L"getset", kSpace),
    p(L"isConnected", L"boolean", L"getset", kSpace),
    p(L"account", L"string", L"getset", kSpace),
    p(L"async", L"boolean", L"getset", kSpace),
    p(L"error", L"string", L"getset", kSpace),
    p(L"success", L"boolean", L"getset", kSpace),
    p(L"loggerData", L"string", L"getset", kSpace),
    p(L"logger", L"string", L"set", kSpace),
    p(L"isBusy", L"boolean", L"getset", kSpace),
    p(L"lastReply", L"string", L"getset", kSpace),
    p(L"noop", L"string", L"getset", kSpace),
    p(L"passive", L"string", L"getset", kSpace),
    p(L"serverType", L"string", L"getset", kSpace),
    p(L"supportsResume", L"boolean", L"getset", kSpace),
    p(L"timeout", L"string", L"getset", kSpace),
    p(L"transferMode", L"string", L"getset", kSpace),
    p(L"transferTime", L"string", L"getset", kSpace),
    p(L"bytesTransferred", L"string", L"getset", kSpace),
};

// Only id, type and style carry a value field; the other rows end after their access word. The id
// is a string starting at "0" here, unlike the integer "-1" of the other classes that have one.
// The "@" forms of access count like the plain ones in the two functions above, so title is
// readable and writable while titleUnicode is write-only.
inline constexpr DescriptorProperty kForms[] = {
    p(L"id", L"string", L"@set", L"0"),         p(L"type", L"string", L"@set", L"standard"),
    none(L"title", L"string", L"@getset"),      none(L"titleUnicode", L"string", L"@set"),
    none(L"alpha", L"number", L"getset"),       none(L"baseURL", L"string", L"getset"),
    none(L"bgColor", L"string", L"getset"),     none(L"isCreated", L"boolean", L"get"),
    none(L"windowState", L"string", L"getset"), none(L"x", L"string", L"getset"),
    none(L"y", L"string", L"getset"),           none(L"width", L"string", L"getset"),
    none(L"height", L"string", L"getset"),      none(L"visible", L"boolean", L"getset"),
    none(L"name", L"string", L"get"),           p(L"style", L"string", L"set", L"standard"),
    none(L"showMaxBtn", L"boolean", L"set"),    none(L"showMinBtn", L"boolean", L"set"),
    none(L"showSysBtn", L"boolean", L"set"),    none(L"leftMouseBtn", L"boolean", L"set"),
};

// initialDTR starts at "-1" but initialRTS holds a blank, so the two similar rows are not
// interchangeable. The two buffer rows are write-only.
inline constexpr DescriptorProperty kComPort[] = {
    p(L"initialDTR", L"string", L"getset", L"-1"), p(L"initialRTS", L"string", L"getset", kSpace),
    p(L"txBuffer", L"integer", L"set", kSpace),    p(L"rxBuffer", L"integer", L"set", kSpace),
    p(L"ports", L"string", L"getset", kSpace),
};

// Two of the rows of kBrowseFile, with the same type, access and blank value.
inline constexpr DescriptorProperty kBrowseFolder[] = {
    p(L"defaultDirectory", L"string", L"getset", kSpace),
    p(L"title", L"string", L"getset", kSpace),
};

// An array even for a single row, since longClass takes its properties as a set of rows.
inline constexpr DescriptorProperty kHttp[] = {p(L"id", L"integer", L"set", L"-1")};

// Without a second argument the class is still written in the long form: "Application.Kiosk" gets
// its path separator and then directly the entry end.
constexpr DescriptorClass longClass(const wchar_t* name, api::Rows<DescriptorProperty> properties = {}) {
    return {name, true, properties};
}
// The text of such a class is its name and the entry end, with no path separator: this is what
// sets it apart from a long form without properties, so swapping the two helpers changes the
// descriptor.
constexpr DescriptorClass shortClass(const wchar_t* name) { return {name, false, {}}; }

}  // namespace classes

// The fixed classes in the order of the text. The entries of extension modules ("Extensions."
// + name) go between the first entry and the second.
inline constexpr DescriptorClass kDescriptorClasses[] = {
    classes::longClass(L"Extensions"),
    classes::longClass(L"GlobalVariables", classes::kGlobalVariables),
    classes::longClass(L"@Browser", classes::kBrowser),
    classes::longClass(L"@ActiveX", classes::kActiveX),
    classes::longClass(L"@MediaPlayer6", classes::kMediaPlayer6),
    classes::longClass(L"@MediaPlayer", classes::kMediaPlayer),
    classes::longClass(L"@QuickTime", classes::kQuickTime),
    classes::longClass(L"@RealMedia", classes::kQuickTime),
    classes::longClass(L"@Shockwave", classes::kShockwave),
    classes::longClass(L"@PDF7", classes::kPdf),
    classes::longClass(L"@PDF", classes::kPdf),
    classes::longClass(L"Application", classes::kApplication),
    classes::longClass(L"Application.Screensaver"),
    classes::longClass(L"Application.Kiosk"),
    classes::longClass(L"System", classes::kSystem),
    classes::longClass(L"System.Paths", classes::kSystemPaths),
    classes::longClass(L"Dialogs.BrowseFile", classes::kBrowseFile),
    classes::shortClass(L"Dialogs"),
    classes::longClass(L"Dialogs.BrowseFileUnicode", classes::kBrowseFileUnicode),
    classes::longClass(L"Menu"),
    classes::longClass(L"Menu.Tray", classes::kMenuTray),
    classes::longClass(L"Menu.Main", classes::kMenuType),
    classes::longClass(L"Menu.Context", classes::kMenuType),
    classes::longClass(L"Database.MySQL"),
    classes::longClass(L"Database"),
    classes::longClass(L"Database.MSAccess"),
    classes::longClass(L"Database.ADO"),
    classes::longClass(L"Database.SQLite"),
    classes::longClass(L"FileExplorer"),
    classes::longClass(L"FileExplorer.ComboBox"),
    classes::longClass(L"FileExplorer.ListView"),
    classes::longClass(L"FileExplorer.TreeView"),
    classes::longClass(L"Input.Mouse"),
    classes::longClass(L"Input.Joystick"),
    classes::longClass(L"Input.Tablet"),
    classes::longClass(L"String"),
    classes::longClass(L"@DLL"),
    classes::longClass(L"Network", classes::kNetwork),
    classes::longClass(L"Process"),
    classes::longClass(L"@FTP", classes::kFtp),
    classes::longClass(L"@Forms", classes::kForms),
    classes::longClass(L"COMPort", classes::kComPort),
    classes::shortClass(L"Flash"),
    classes::shortClass(L"FileSystem"),
    classes::shortClass(L"Network.UDP.Socket"),
    classes::shortClass(L"Network.TCP.Socket"),
    classes::shortClass(L"System.DirectX"),
    classes::shortClass(L"Network.Mail"),
    classes::longClass(L"Dialogs.BrowseFolder", classes::kBrowseFolder),
    classes::shortClass(L"System.JScript"),
    classes::shortClass(L"System.VBScript"),
    classes::shortClass(L"Encryption"),
    classes::shortClass(L"Image"),
    classes::shortClass(L"Image.ScreenCapture"),
    classes::shortClass(L"Exception"),
    classes::shortClass(L"Exception.DebugWindow"),
    classes::shortClass(L"Network.UDP.TFTP"),
    classes::shortClass(L"Network.HTTPD"),
    classes::shortClass(L"System.Registry"),
    classes::shortClass(L"Network.TCP.ProxyHTTP"),
    classes::shortClass(L"Clipboard"),
    classes::shortClass(L"Input.Twain"),
    classes::shortClass(L"Application.Library"),
    classes::shortClass(L"Network.TCP.FileServer"),
    classes::shortClass(L"Application.Timer"),
    classes::shortClass(L"FileSystem.BinaryFile"),
    classes::longClass(L"@HTTP", classes::kHttp),
    classes::longClass(L"Audio"),
};

}  // namespace vyn::bridge
