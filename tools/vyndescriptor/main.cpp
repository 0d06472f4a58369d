// vyndescriptor: prints the runtime's class-descriptor text or form list, so that movie tests and
// developers can see exactly what a movie receives in its initialisation handshake.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bridge/descriptor.h"
#include "bridge/handshake.h"
#include "bridge/protocol.h"
#include "bridge/text_rules.h"
#include "payload/text.h"

namespace {

using namespace vyn::bridge;

// The defaults in brackets are not read from here. They are set again at the top of main and in
// setDefaultFolders, so a changed default has to be changed in both places.
const char kHelp[] =
    "Usage: vyndescriptor [descriptor] [OPTIONS]\n"
    "       vyndescriptor forms --form NAME[:transparent]... [--this ID] [OPTIONS]\n"
    "\n"
    "Prints the text that answers a movie's \"vyn.initialise\" (the class descriptor, the default)\n"
    "or \"vyn.initforms\" (the form list), as UTF-8 without a trailing line break.\n"
    "\n"
    "Descriptor values (defaults in brackets):\n"
    "  --exe PATH             full file name of the runtime executable [C:\\Program Files\\Vyn\\app.exe]\n"
    "  --screen WxH           primary screen size in pixels [1024x768]\n"
    "  --folder NAME=PATH     path of a System.Paths folder as the shell gives it, without trailing\n"
    "                         backslash; an empty PATH is a folder that does not exist\n"
    "                         (NAME: programs, programFiles, windows, ... allUsersStartup)\n"
    "  --temp PATH            the temporary directory as the system gives it [C:\\windows\\temp\\]\n"
    "  --extension NAME       a registered module name, e.g. vyn.Extensions.Zip (repeatable)\n"
    "\n"
    "Form list:\n"
    "  --form NAME[:transparent]  a form; ids are given from 0 in the order of the options\n"
    "  --this ID              the calling form's id [0]\n"
    "\n"
    "Output:\n"
    "  --wire                 the reply body as it travels to the player (XML-escaped)\n"
    "  --received             the text as the movie's script receives it\n"
    "  --as3                  the calling movie has declared itself ActionScript 3, so backslashes\n"
    "                         stay single in --wire and --received output\n"
    "  --help                 this text\n";

// A UTF-8 argument as wide text; invalid UTF-8 fails.
bool fromUtf8(const std::string& in, std::wstring& out) {
    // The text goes through the payload library's UTF-16 form first. out is assigned only after
    // that succeeds, so a bad argument leaves the caller's value as it was.
    vyn::payload::Text text;
    if (!vyn::payload::utf8ToUtf16(in, text)) return false;
    out = vyn::payload::toWide(text);
    return true;
}

// Returns the exit code for wrong usage, so main can report and leave in one statement. The
// message goes to stderr, which keeps stdout free for the text itself.
int fail(const std::string& message) {
    std::fprintf(stderr, "vyndescriptor: %s\n(run vyndescriptor --help for usage)\n", message.c_str());
    return 2;
}

// Splits at the first x: "1280x1024" has it at index 4, which gives width 1280 and height 1024.
// width and height are written only after every check has passed.
bool parseScreen(const std::string& text, int& width, int& height) {
    const size_t x = text.find('x');
    if (x == std::string::npos || x == 0 || x + 1 == text.size()) return false;
    // Everything but that first x must be a digit. This turns away signs, spaces and a second x,
    // so "10x20x30" fails.
    for (size_t i = 0; i < text.size(); ++i)
        if (i != x && (text[i] < '0' || text[i] > '9')) return false;
    // x is also the number of width digits. At most six digits a side means at most 999999, which
    // atoi can hold in an int.
    if (x > 6 || text.size() - x - 1 > 6) return false;
    width = std::atoi(text.substr(0, x).c_str());
    height = std::atoi(text.substr(x + 1).c_str());
    return true;
}

// Folders of a default installation, for output that looks like a real run.
void setDefaultFolders(DescriptorValues& values) {
    struct Default {
        const wchar_t* name;
        const wchar_t* path;
    };
    // Paths stand here without a trailing backslash, the form --folder takes too; the loop below
    // adds it.
    const Default defaults[] = {
        {L"programs", L"C:\\users\\user\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"},
        {L"programFiles", L"C:\\Program Files"},
        {L"windows", L"C:\\windows"},
        {L"system", L"C:\\windows\\system32"},
        {L"desktop", L"C:\\users\\user\\Desktop"},
        {L"personal", L"C:\\users\\user\\Documents"},
        {L"favorites", L"C:\\users\\user\\Favorites"},
        {L"startup", L"C:\\users\\user\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\StartUp"},
        {L"recent", L"C:\\users\\user\\AppData\\Roaming\\Microsoft\\Windows\\Recent"},
        {L"fonts", L"C:\\windows\\Fonts"},
        {L"history", L"C:\\users\\user\\AppData\\Local\\Microsoft\\Windows\\History"},
        {L"cookies", L"C:\\users\\user\\AppData\\Roaming\\Microsoft\\Windows\\Cookies"},
        {L"network", L"C:\\users\\user\\AppData\\Roaming\\Microsoft\\Windows\\Network Shortcuts"},
        {L"startMenu", L"C:\\users\\user\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu"},
        {L"appData", L"C:\\users\\user\\AppData\\Roaming"},
        {L"commonAdminTools", L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Administrative Tools"},
        {L"commonAppData", L"C:\\ProgramData"},
        {L"commonPrograms", L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"},
        {L"commonStartMenu", L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu"},
        {L"commonStartup", L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\StartUp"},
        {L"allUsersAppData", L"C:\\ProgramData"},
        {L"allUsersPrograms", L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"},
        {L"allUsersStartMenu", L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu"},
        {L"allUsersStartup", L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\StartUp"},
    };
    // "C:\windows" is stored as "C:\windows\". The --folder option adds the backslash in the same
    // way, so defaults and given paths have one form.
    for (const Default& folder : defaults) values.systemPaths[folder.name] = std::wstring(folder.path) + L"\\";
    // Kept out of the table because this path already ends in a backslash and would get a second
    // one from the loop.
    values.systemPaths[L"temp"] = L"C:\\windows\\temp\\";
}

// Compares exactly, case included, with the bridge's own table of names. Without this check a
// misspelt --folder name would silently become a new key in systemPaths.
bool isSystemPath(const std::wstring& name) {
    for (const SystemPathProperty& property : kSystemPathProperties)
        if (name == property.name) return true;
    return false;
}

}  // namespace

// Works in three steps: read all options over preset defaults, check that they fit together, then
// build and print one text. Exit code 0 is success, 1 a failed output and 2 wrong usage.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    bool formsMode = false;
    size_t first = 0;
    // The command word counts only as the first argument; further on it is an unknown option.
    // Without it, parsing starts at argument 0 in descriptor mode.
    if (!args.empty() && (args[0] == "forms" || args[0] == "descriptor")) {
        formsMode = args[0] == "forms";
        first = 1;
    }

    std::wstring executable = L"C:\\Program Files\\Vyn\\app.exe";
    DescriptorValues values;
    values.screenWidth = 1024;
    values.screenHeight = 768;
    setDefaultFolders(values);
    std::vector<std::wstring> modules;
    std::vector<FormListEntry> formSpecs;
    int32_t thisForm = 0;
    bool wire = false, received = false, as3 = false, descriptorOptions = false;

    // A repeated single-value option overwrites the earlier one, while --extension and --form add
    // to their lists.
    for (size_t i = first; i < args.size(); ++i) {
        const std::string& option = args[i];
        // Takes the next argument and moves i past it, so the loop does not read it as an option.
        // Whatever follows is taken: "--exe --wire" makes "--wire" the path. False means either no
        // argument left or invalid UTF-8.
        auto value = [&](std::wstring& out) {
            if (i + 1 >= args.size()) return false;
            return fromUtf8(args[++i], out);
        };
        std::wstring text;
        // Ends the run at once, before the checks on combinations, but a faulty option further
        // left has already returned 2.
        if (option == "--help" || option == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (option == "--exe") {
            if (!value(executable)) return fail("--exe needs a path in UTF-8");
            descriptorOptions = true;
        } else if (option == "--screen") {
            // The bounds test must come first, since ++i would otherwise step past the end of
            // args.
            if (i + 1 >= args.size() || !parseScreen(args[++i], values.screenWidth, values.screenHeight))
                return fail("--screen needs WIDTHxHEIGHT, for example 1280x1024");
            descriptorOptions = true;
        } else if (option == "--folder") {
            if (!value(text)) return fail("--folder needs NAME=PATH");
            // Only the first equals sign splits, so a path may contain more of them. Without one,
            // substr takes the whole text as name and the next check refuses it.
            const size_t equals = text.find(L'=');
            const std::wstring name = text.substr(0, equals);
            // temp is refused because this branch adds a backslash, whereas --temp stores its path
            // exactly as given.
            if (equals == std::wstring::npos || !isSystemPath(name) || name == L"temp")
                return fail("--folder needs NAME=PATH with a System.Paths name other than temp (use --temp)");
            // "windows=D:\win" stores "D:\win\". An empty path stores a lone backslash, which
            // stands for a folder that does not exist.
            values.systemPaths[name] = text.substr(equals + 1) + L"\\";
            descriptorOptions = true;
        } else if (option == "--temp") {
            if (!value(values.systemPaths[L"temp"])) return fail("--temp needs a path");
            descriptorOptions = true;
        } else if (option == "--extension") {
            if (!value(text) || text.empty()) return fail("--extension needs a module name");
            modules.push_back(text);
            descriptorOptions = true;
        } else if (option == "--form") {
            if (!value(text) || text.empty()) return fail("--form needs NAME or NAME:transparent");
            bool transparent = false;
            const std::wstring suffix = L":transparent";
            // The size must be greater, not equal: a bare ":transparent" is kept as a form's name
            // instead of leaving an empty one. "menu:transparent" has 16 characters and is cut by
            // 12 to "menu".
            if (text.size() > suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0) {
                transparent = true;
                text.resize(text.size() - suffix.size());
            }
            // The size before the insertion is the id, so ids match positions in the list: the
            // first form gets 0, the second 1.
            formSpecs.push_back({static_cast<int32_t>(formSpecs.size()), text, transparent});
        } else if (option == "--this") {
            if (!value(text)) return fail("--this needs a form id");
            thisForm = readInteger(text);
        } else if (option == "--wire") {
            wire = true;
        } else if (option == "--received") {
            received = true;
        } else if (option == "--as3") {
            as3 = true;
        } else {
            return fail("unknown option " + option);
        }
    }
    // These checks wait until all options are read, so the order on the command line does not
    // matter.
    if (wire && received) return fail("--wire and --received exclude each other");
    // descriptorOptions is set by each option that changes values, modules or the executable. A
    // new option of that kind must set it too, or it would be silently ignored with forms.
    if (formsMode && descriptorOptions) return fail("descriptor options do not apply to the form list");
    if (!formsMode && !formSpecs.empty()) return fail("--form belongs to the forms command");

    std::wstring text;
    if (formsMode) {
        text = formListText(formSpecs, thisForm);
    } else {
        // Both parts are taken from the one full name only now, after --exe has had its chance to
        // replace the default.
        values.applicationPath = applicationPathOf(executable);
        values.applicationFilename = applicationFilenameOf(executable);
        text = descriptorText(modules, values);
    }

    // The flag is true unless --as3 was given, which is when backslashes do not stay single in the
    // reply.
    if (wire) text = encodeResult(text, !as3);
    // "C:\windows" becomes "C:\\windows". wire is false here because of the earlier check, so the
    // text is not altered twice. With --as3, --received prints the same as no output option.
    if (received && !as3) replaceAll(text, L"\\", L"\\\\");
    // Written by length, so nothing is added at the end and a null character would not cut the
    // text short.
    const std::string out = vyn::payload::toUtf8(vyn::payload::fromWide(text));
    std::fwrite(out.data(), 1, out.size(), stdout);
    // stdout is buffered, so a full disk or closed pipe may show only at this flush.
    return std::fflush(stdout) == 0 ? 0 : 1;
}
