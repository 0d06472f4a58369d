// The class-descriptor text: its grammar, every class in order with its form and property count,
// exact entries where the table is irregular, the extension entries and the computed values.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bridge/descriptor.h"
#include "bridge/text_rules.h"
#include "fake_platform.h"
#include "modules/module_registry.h"
#include "test_modules.h"

namespace vyn::bridge {
namespace {

using vyn::testing::FakePlatform;
using vyn::testing::TestModule;

// Holds one class entry of the descriptor, cut into its parts by parseDescriptor. The tests
// compare the parts where counts and allowed words matter, and the text where an entry must match
// to the character.
struct ParsedClass {
    std::wstring path;
    // Set when the entry is a bare path without the class separator. A class with the separator
    // but no properties is not short: its property list is merely empty, and the expected table
    // tells the two apart as -1 and 0.
    bool shortForm = false;
    // The fields are name, type, access and, where it is given, the value. An empty value still
    // counts as a fourth field.
    std::vector<std::vector<std::wstring>> properties;  // fields of each property
    // The entry end, which the splitting removes, is added again, so that exact comparisons cover
    // the whole entry.
    std::wstring text;                                  // the entry as written
};

// Reads the descriptor back by its grammar; a text that does not end an entry fails the test.
std::vector<ParsedClass> parseDescriptor(const std::wstring& text) {
    std::vector<ParsedClass> classes;
    // The separators are taken apart from the outside in: entries, then properties, then fields.
    // None of them occurs inside another, so splitting by one cannot cut through the next.
    std::vector<std::wstring> entries = splitText(text, L"<{!z!!}>");
    EXPECT_EQ(entries.back(), L"") << "the text must end with an entry end";
    // Since the text ends with an entry end, splitting leaves one empty piece after it, which is
    // no class. Two entries give three pieces.
    entries.pop_back();
    for (const std::wstring& entry : entries) {
        ParsedClass parsed;
        parsed.text = entry + L"<{!z!!}>";
        const size_t separator = entry.find(L"<{!!z!!}>");
        if (separator == std::wstring::npos) {
            parsed.path = entry;
            parsed.shortForm = true;
        } else {
            parsed.path = entry.substr(0, separator);
            // The class separator is 9 characters long, so the properties begin 9 after its
            // position. For a class without properties the rest is empty and yields a single empty
            // piece, which is dropped below and leaves none.
            std::vector<std::wstring> properties = splitText(entry.substr(separator + 9), L"<{!z!}>");
            EXPECT_EQ(properties.back(), L"") << parsed.path << ": every property ends with <{!z!}>";
            properties.pop_back();
            for (const std::wstring& property : properties) parsed.properties.push_back(splitText(property, L"<{z}>"));
        }
        classes.push_back(parsed);
    }
    return classes;
}

// Fixed values that need no platform, for the tests that look at the grammar and the table rather
// than at how the values are computed.
DescriptorValues sampleValues() {
    DescriptorValues values;
    values.applicationPath = L"C:\\Apps\\";
    values.applicationFilename = L"demo.exe";
    values.screenWidth = 1280;
    values.screenHeight = 1024;
    // Every path property of the table gets a value. A lone backslash is also what a folder that
    // is not there produces in the computed values.
    for (const SystemPathProperty& property : kSystemPathProperties) values.systemPaths[property.name] = L"\\";
    return values;
}

TEST(Descriptor, ListsEveryClassInOrderWithItsFormAndProperties) {
    struct Expected {
        const wchar_t* path;
        int properties;  // -1: short form
    };
    // The order is part of the check, since classes are compared by position. A class added to the
    // descriptor needs its row at the same place here, and a changed property list needs its new
    // count.
    const Expected expected[] = {
        {L"Extensions", 0},
        {L"GlobalVariables", 1},
        {L"@Browser", 12},
        {L"@ActiveX", 6},
        {L"@MediaPlayer6", 13},
        {L"@MediaPlayer", 19},
        {L"@QuickTime", 9},
        {L"@RealMedia", 9},
        {L"@Shockwave", 8},
        {L"@PDF7", 8},
        {L"@PDF", 8},
        {L"Application", 6},
        {L"Application.Screensaver", 0},
        {L"Application.Kiosk", 0},
        {L"System", 15},
        {L"System.Paths", 25},
        {L"Dialogs.BrowseFile", 8},
        {L"Dialogs", -1},
        {L"Dialogs.BrowseFileUnicode", 6},
        {L"Menu", 0},
        {L"Menu.Tray", 2},
        {L"Menu.Main", 1},
        {L"Menu.Context", 1},
        {L"Database.MySQL", 0},
        {L"Database", 0},
        {L"Database.MSAccess", 0},
        {L"Database.ADO", 0},
        {L"Database.SQLite", 0},
        {L"FileExplorer", 0},
        {L"FileExplorer.ComboBox", 0},
        {L"FileExplorer.ListView", 0},
        {L"FileExplorer.TreeView", 0},
        {L"Input.Mouse", 0},
        {L"Input.Joystick", 0},
        {L"Input.Tablet", 0},
        {L"String", 0},
        {L"@DLL", 0},
        {L"Network", 2},
        {L"Process", 0},
        {L"@FTP", 20},
        {L"@Forms", 20},
        {L"COMPort", 5},
        {L"Flash", -1},
        {L"FileSystem", -1},
        {L"Network.UDP.Socket", -1},
        {L"Network.TCP.Socket", -1},
        {L"System.DirectX", -1},
        {L"Network.Mail", -1},
        {L"Dialogs.BrowseFolder", 2},
        {L"System.JScript", -1},
        {L"System.VBScript", -1},
        {L"Encryption", -1},
        {L"Image", -1},
        {L"Image.ScreenCapture", -1},
        {L"Exception", -1},
        {L"Exception.DebugWindow", -1},
        {L"Network.UDP.TFTP", -1},
        {L"Network.HTTPD", -1},
        {L"System.Registry", -1},
        {L"Network.TCP.ProxyHTTP", -1},
        {L"Clipboard", -1},
        {L"Input.Twain", -1},
        {L"Application.Library", -1},
        {L"Network.TCP.FileServer", -1},
        {L"Application.Timer", -1},
        {L"FileSystem.BinaryFile", -1},
        {L"@HTTP", 1},
        {L"Audio", 0},
    };
    const std::vector<ParsedClass> classes = parseDescriptor(descriptorText(ModuleRegistry(), sampleValues()));
    // Must stop the test on a mismatch: the loop below indexes the expected table by the position
    // of the parsed class and would run past its end if there were more classes than rows.
    ASSERT_EQ(classes.size(), std::size(expected));
    // Together with the accesses below, these are the words accepted in the second and third
    // field. A new type or access in the descriptor fails here until it is added.
    const std::vector<std::wstring> types = {L"string", L"integer", L"boolean", L"number", L"array"};
    const std::vector<std::wstring> accesses = {L"get", L"set", L"getset", L"ppsv", L"@set", L"@getset"};
    for (size_t i = 0; i < classes.size(); ++i) {
        const ParsedClass& parsed = classes[i];
        EXPECT_EQ(parsed.path, expected[i].path) << "class " << i;
        EXPECT_EQ(parsed.shortForm, expected[i].properties < 0) << parsed.path;
        if (expected[i].properties >= 0) {
            EXPECT_EQ(parsed.properties.size(), size_t(expected[i].properties)) << parsed.path;
        }
        for (const auto& fields : parsed.properties) {
            // An ASSERT, because the next checks read the second and third field, which a shorter
            // property would not have.
            ASSERT_TRUE(fields.size() == 3 || fields.size() == 4) << parsed.path;
            EXPECT_NE(std::find(types.begin(), types.end(), fields[1]), types.end()) << parsed.path << "." << fields[0];
            EXPECT_NE(std::find(accesses.begin(), accesses.end(), fields[2]), accesses.end())
                << parsed.path << "." << fields[0];
            // Only the form class leaves value fields out.
            EXPECT_TRUE(fields.size() == 4 || parsed.path == L"@Forms") << parsed.path << "." << fields[0];
        }
    }
}

TEST(Descriptor, BeginsAndEndsAsMoviesExpect) {
    const std::wstring text = descriptorText(ModuleRegistry(), sampleValues());
    // The first entry has no properties. The second has one whose name and value are both empty,
    // so its separators stand directly beside each other and must not be collapsed.
    EXPECT_EQ(
        text.rfind(L"Extensions<{!!z!!}><{!z!!}>GlobalVariables<{!!z!!}><{z}>string<{z}>ppsv<{z}><{!z!}><{!z!!}>", 0),
        0u);
    const std::wstring end = L"@HTTP<{!!z!!}>id<{z}>integer<{z}>set<{z}>-1<{!z!}><{!z!!}>Audio<{!!z!!}><{!z!!}>";
    // Guards the subtraction below: sizes are unsigned, so with a shorter text the start would
    // wrap round to a huge position and substr would throw.
    ASSERT_GE(text.size(), end.size());
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
}

TEST(Descriptor, IrregularEntriesAreWrittenExactly) {
    // Looking up a path that the descriptor lacks creates an empty text, so a class that has
    // vanished shows up as a mismatch against an empty entry.
    std::map<std::wstring, std::wstring> entries;
    for (const ParsedClass& parsed : parseDescriptor(descriptorText(ModuleRegistry(), sampleValues())))
        entries[parsed.path] = parsed.text;
    EXPECT_EQ(entries[L"@Browser"],
              L"@Browser<{!!z!!}>id<{z}>integer<{z}>set<{z}>-1<{!z!}>width<{z}>integer<{z}>getset<{z}>300<{!z!}>"
              L"height<{z}>integer<{z}>getset<{z}>200<{!z!}>x<{z}>integer<{z}>getset<{z}>0<{!z!}>"
              L"y<{z}>integer<{z}>getset<{z}>0<{!z!}>url<{z}>string<{z}>getset<{z}>0<{!z!}>"
              L"visible<{z}>boolean<{z}>getset<{z}>true<{!z!}>source<{z}>string<{z}>getset<{z}>0<{!z!}>"
              L"title<{z}>string<{z}>get<{z}>0<{!z!}>isBusy<{z}>boolean<{z}>get<{z}>false<{!z!}>"
              L"favorites<{z}>array<{z}>get<{z}>[]<{!z!}>userAgent<{z}>string<{z}>set<{z}>0<{!z!}><{!z!!}>");
    EXPECT_EQ(entries[L"@QuickTime"],
              L"@QuickTime<{!!z!!}>id<{z}>integer<{z}>set<{z}>-1<{!z!}>width<{z}>integer<{z}>getset<{z}>300<{!z!}>"
              L"height<{z}>integer<{z}>getset<{z}>200<{!z!}>x<{z}>integer<{z}>getset<{z}>0<{!z!}>"
              L"y<{z}>integer<{z}>getset<{z}>0<{!z!}>visible<{z}>boolean<{z}>getset<{z}>0<{!z!}>"
              L"duration<{z}>string<{z}>getset<{z}>0<{!z!}>position<{z}>string<{z}>getset<{z}>0<{!z!}>"
              L"isInstalled<{z}>boolean<{z}>getset<{z}>0<{!z!}><{!z!!}>");
    // Both paths are 10 characters long, so cutting off 10 leaves the parts after the name, which
    // must be identical for the two players.
    EXPECT_EQ(entries[L"@RealMedia"].substr(10), entries[L"@QuickTime"].substr(10));
    // The paths differ in length, 4 and 5 characters, hence the different cuts; everything after
    // the names is the same.
    EXPECT_EQ(entries[L"@PDF"].substr(4), entries[L"@PDF7"].substr(5));
    // Here visible defaults to the word true, while the entry for @QuickTime above writes 0 for
    // the same boolean property. The defaults are not uniform and must not be unified.
    EXPECT_NE(entries[L"@MediaPlayer6"].find(L"visible<{z}>boolean<{z}>getset<{z}>true<{!z!}>duration"),
              std::wstring::npos);
    // Both values are a single space, not an empty text. The same holds for IPAddress in the next
    // check.
    EXPECT_EQ(
        entries[L"Menu.Tray"],
        L"Menu.Tray<{!!z!!}>iconHint<{z}>string<{z}>set<{z}> <{!z!}>menuType<{z}>string<{z}>set<{z}> <{!z!}><{!z!!}>");
    EXPECT_EQ(entries[L"Network"],
              L"Network<{!!z!!}>IPAddress<{z}>string<{z}>getset<{z}> "
              L"<{!z!}>isPresent<{z}>string<{z}>ppsv<{z}>true<{!z!}><{!z!!}>");
    EXPECT_EQ(entries[L"COMPort"].rfind(L"COMPort<{!!z!!}>initialDTR<{z}>string<{z}>getset<{z}>-1<{!z!}>", 0), 0u);
    // The properties title and titleUnicode end right after their access, without a separator for
    // a value. A reader that counts on four fields would fail on them.
    EXPECT_EQ(entries[L"@Forms"].rfind(
                  L"@Forms<{!!z!!}>id<{z}>string<{z}>@set<{z}>0<{!z!}>type<{z}>string<{z}>@set<{z}>standard<{!z!}>"
                  L"title<{z}>string<{z}>@getset<{!z!}>titleUnicode<{z}>string<{z}>@set<{!z!}>",
                  0),
              0u);
    EXPECT_NE(entries[L"@Forms"].find(L"name<{z}>string<{z}>get<{!z!}>style<{z}>string<{z}>set<{z}>standard<{!z!}>"),
              std::wstring::npos);
    EXPECT_NE(entries[L"System"].find(L"isUsingEI<{z}>string<{z}>ppsv<{z}>true<{!z!}>"), std::wstring::npos);
}

TEST(Descriptor, AnnouncesExtensionModulesRightAfterTheFirstEntry) {
    ModuleRegistry registry;
    // Zip is registered before Audio to show that the order of registration does not matter.
    // Fourteen characters make up vyn.Extensions, so with the dot a real extension's name starts
    // at the sixteenth. In vyn.ExtensionsX.Y the sixteenth character is the second dot, which
    // gives .Y and, after the prefix, two dots in a row. The application module is not announced
    // at all.
    TestModule zip(L"vyn.Extensions.Zip"), audio(L"vyn.Extensions.Audio"), application(L"vyn.Application"),
        bare(L"vyn.Extensions"), odd(L"vyn.ExtensionsX.Y");
    for (TestModule* module : {&zip, &audio, &application, &bare, &odd}) registry.registerModule(module->name, module);
    const std::wstring text = descriptorText(registry, sampleValues());
    // Key order; the name from its sixteenth character on; a name too short for that gives nothing.
    EXPECT_EQ(text.rfind(L"Extensions<{!!z!!}><{!z!!}>"
                         L"Extensions.<{!!z!!}><{!z!!}>"
                         L"Extensions.Audio<{!!z!!}><{!z!!}>"
                         L"Extensions.Zip<{!!z!!}><{!z!!}>"
                         L"Extensions..Y<{!!z!!}><{!z!!}>"
                         L"GlobalVariables<{!!z!!}>",
                         0),
              0u)
        << text.substr(0, 200);
}

TEST(Descriptor, ApplicationPathKeepsOneTrailingBackslashAndANetworkPrefix) {
    struct Case {
        std::wstring executable, path, filename;
    };
    const Case cases[] = {
        {L"C:\\Apps\\demo.exe", L"C:\\Apps\\", L"demo.exe"},
        {L"\\\\server\\share\\demo.exe", L"\\\\server\\share\\", L"demo.exe"},
        {L"C:\\Apps\\\\sub\\demo.exe", L"C:\\Apps\\sub\\", L"demo.exe"},
        {L"C:\\demo.exe", L"C:\\", L"demo.exe"},
        {L"demo.exe", L"", L"demo.exe"},
        {L"", L"", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(applicationPathOf(c.executable), c.path) << c.executable;
        EXPECT_EQ(applicationFilenameOf(c.executable), c.filename) << c.executable;
    }
}

TEST(Descriptor, ComputedValuesComeFromThePlatform) {
    FakePlatform platform;
    // A network path, so that the test also shows its leading backslashes arriving unharmed in the
    // finished descriptor.
    platform.executable = L"\\\\server\\share\\demo.exe";
    platform.width = 1920;
    platform.height = 1080;
    // The folders are given without a closing backslash, and the descriptor is expected to add it.
    // The entry for 0x23 supplies two properties, commonAppData and allUsersAppData.
    platform.folders = {{0x26, L"C:\\Program Files"}, {0x23, L"C:\\ProgramData"}, {0x00, L"C:\\Users\\me\\Desktop"}};
    // Already ends with a backslash, unlike the folders above, and must come out with that one and
    // not with two.
    platform.temp = L"C:\\Users\\me\\Temp\\";
    const std::wstring text = descriptorText(ModuleRegistry(), computeDescriptorValues(platform));

    // Collects the values of the ppsv properties under class path, dot and property name, such as
    // System.Paths.temp. A property that is absent or has another access reads as an empty text
    // and fails its check.
    std::map<std::wstring, std::wstring> values;
    for (const ParsedClass& parsed : parseDescriptor(text))
        for (const auto& fields : parsed.properties)
            if (fields.size() == 4 && fields[2] == L"ppsv") values[parsed.path + L"." + fields[0]] = fields[3];

    EXPECT_EQ(values[L"Application.path"], L"\\\\server\\share\\");
    EXPECT_EQ(values[L"Application.pathUnicode"], L"\\\\server\\share\\");
    EXPECT_EQ(values[L"Application.filename"], L"demo.exe");
    EXPECT_EQ(values[L"Application.filenameUnicode"], L"demo.exe");
    // Numbers travel as decimal text like every other value, so the width 1920 is compared as a
    // string.
    EXPECT_EQ(values[L"System.screenWidth"], L"1920");
    EXPECT_EQ(values[L"System.screenHeight"], L"1080");
    EXPECT_EQ(values[L"System.Paths.programFiles"], L"C:\\Program Files\\");
    EXPECT_EQ(values[L"System.Paths.desktop"], L"C:\\Users\\me\\Desktop\\");
    EXPECT_EQ(values[L"System.Paths.commonAppData"], L"C:\\ProgramData\\");
    EXPECT_EQ(values[L"System.Paths.allUsersAppData"], L"C:\\ProgramData\\");
    EXPECT_EQ(values[L"System.Paths.temp"], L"C:\\Users\\me\\Temp\\");  // as the system gives it
    EXPECT_EQ(values[L"System.Paths.commonAdminTools"], L"\\");         // a folder that is not there
}

}  // namespace
}  // namespace vyn::bridge
