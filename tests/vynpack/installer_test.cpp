// The installer package: the project file's installer object, the plan it resolves to, and (on
// Linux, where wixl and msitools are) packages built by vynpack and read back with msitools'
// own readers.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "guid.h"
#include "icon_maker.h"
#include "installer.h"
#include "payload/file_io.h"
#include "payload/payload_reader.h"
#include "project.h"

#ifndef _WIN32
#include "shell_command.h"
using vyn::testing::readAll;
using vyn::testing::shell;
#endif

using namespace vyn;

namespace {

namespace fs = std::filesystem;

// Writes two lowercase digits a byte, the high four bits first, so 0xDA becomes "da". The case
// matters, since the tests compare the result as text with lowercase digests.
std::string hex(const uint8_t* bytes, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) out += std::string{digits[bytes[i] >> 4], digits[bytes[i] & 15]};
    return out;
}

// Gives a test its own folder with a movie, an icon and a file that is no icon in it. The tests
// that need no files use the plain suite InstallerGuid instead, because googletest does not let
// TEST and TEST_F share a suite name.
class Installer : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the folder's, so two tests running at once do not write over
        // each other's files. Removing the folder first clears what a run that was killed before
        // TearDown left behind.
        dir_ = fs::path(::testing::TempDir()) /
               ("vynpack-installer-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The length 8 is given because the text holds zero bytes: without it the string would end
        // after \x20, at five bytes, and the three zeros of the header would be lost.
        write("main.swf", std::string("FWS\x09\x20\0\0\0", 8) + "rest of a movie");
        // The order, the sizes and the flag are relied on later: PackagesReadBackAsPlanned expects
        // three images from this file, the second 48 wide and the third stored as PNG.
        const auto icon = vyn::testing::iconFile({{16, false, [](int, int) { return 0xFF2040A0u; }},
                                                  {48, false, [](int x, int) { return x < 24 ? 0xFFFF0000u : 0xFF00FF00u; }},
                                                  {256, true, [](int, int) { return 0xFF102030u; }}});
        write("app.ico", std::string(icon.begin(), icon.end()));
        write("notes.txt", "not an icon");
    }
    // This also runs when an ASSERT fails, since that merely returns from the test's body, so the
    // packages and keys a test made do not pile up.
    void TearDown() override { fs::remove_all(dir_); }
    // Replaces the file if it exists. The stream is a temporary that closes at the end of the
    // statement, so the content is on disk before the next line starts a tool that reads it.
    // Binary mode keeps line ends and zero bytes as given.
    void write(const std::string& name, const std::string& content) {
        std::ofstream(dir_ / name, std::ios::binary) << content;
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Parses text without writing a project file. dir_ is passed as the project's folder, which
    // holds the main.swf the cases name, and "p.json" is the name the expected messages begin
    // with.
    bool parse(const std::string& json, pack::Project& project, std::string& error) {
        return pack::parseProject(json, dir_.string(), "p.json", project, error);
    }

    fs::path dir_;
};

}  // namespace

TEST(InstallerGuid, Sha1AndNameBasedGuids) {
    // The lengths exercise the padding of SHA-1's 64-byte blocks: no data at all, a short block,
    // 56 bytes that push the length into a second block, and 1000 bytes, which are 15 full blocks
    // and 40 bytes over.
    const struct {
        std::string input;
        const char* digest;
    } vectors[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        // 56 bytes: the length no longer fits the first block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000, 'a'), "291e9a6c66994949b57ba5e650361e98fc36b1ba"},
    };
    for (const auto& v : vectors) {
        const auto digest = pack::sha1(v.input.data(), v.input.size());
        EXPECT_EQ(hex(digest.data(), digest.size()), v.digest) << v.input.size() << " bytes";
    }
    // RFC 4122's DNS namespace and a name whose version 5 GUID other implementations agree on.
    pack::Guid dns{};
    // An ASSERT, because the comparison below means nothing if the namespace was not read. In the
    // result the third group begins with 5, the version of a GUID made from a name with SHA-1.
    ASSERT_TRUE(pack::parseGuid("6ba7b810-9dad-11d1-80b4-00c04fd430c8", dns));
    EXPECT_EQ(pack::guidText(pack::nameGuid(dns, "python.org")), "{886313E1-3B8A-5372-9B90-0C9AEE199E5D}");
}

TEST(InstallerGuid, ReadsTheFormsUsersWrite) {
    pack::Guid guid{};
    // Braces may be there or not and the digits may be in either case or mixed. guidText gives one
    // form for them all, braces and capitals, which is why other tests can compare upgrade codes
    // as plain text.
    for (const char* good : {"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}", "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9",
                             "{0a1b2c3d-4E5F-6071-8293-A4b5c6d7e8f9}"}) {
        ASSERT_TRUE(pack::parseGuid(good, guid)) << good;
        EXPECT_EQ(pack::guidText(guid), "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}") << good;
    }
    // In order: nothing, braces around nothing, 32 digits without hyphens, a last group one digit
    // short, a brace left open, a digit beyond F, a hyphen one place late, and the wrong kind of
    // bracket.
    for (const char* bad : {"", "{}", "0A1B2C3D4E5F607182 93A4B5C6D7E8F9", "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F}",
                            "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9", "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8FG",
                            "0A1B2C3D-4E5F6-071-8293-A4B5C6D7E8F9", "(0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9)"})
        EXPECT_FALSE(pack::parseGuid(bad, guid)) << bad;
}

TEST_F(Installer, InstallerObjectIsStrict) {
    struct Case {
        std::string installer;
        std::string expected;  // empty: accepted
    };
    // The first entry is used again after the loop, so it must stay first and stay accepted. The
    // other expected texts are fragments; some begin with "p.json: " to check that the file is
    // named before the key. The version cases sit just past each limit: 256, 256 and 65536.
    const Case cases[] = {
        {R"({"name": "Tool", "manufacturer": "Maker & Sons", "version": "01.2.3", "perMachine": true,
             "desktopShortcut": false, "upgradeCode": "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9"})",
         ""},
        {R"({"desktopShorcut": true})", "p.json: installer.desktopShorcut: unknown key; did you mean `desktopShortcut`?"},
        {R"([])", "p.json: installer: expected an object, found an array"},
        {R"({"perMachine": "yes"})", "installer.perMachine: expected true or false, found a string"},
        {R"({"upgradeCode": "not-a-guid"})", "installer.upgradeCode: not a GUID"},
        {R"({"upgradeCode": "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F}"})", "installer.upgradeCode: not a GUID"},
        {R"({"upgradeCode": "00000000-0000-0000-0000-000000000000"})", "installer.upgradeCode: the null GUID"},
        {R"({"upgradeCode": 12})", "installer.upgradeCode: expected a GUID"},
        {R"({"version": "1.2"})", "installer.version: expected three or four numbers"},
        {R"({"version": "1.2.3-beta"})", "installer.version: expected three or four numbers"},
        {R"({"version": "1.2.3.4.5"})", "installer.version: expected three or four numbers"},
        {R"({"version": "256.0.0"})", "installer.version: 256.0.0: the first number of an installer's version is at most 255"},
        {R"({"version": "1.256.0"})", "the second number of an installer's version is at most 255"},
        {R"({"version": "1.2.65536"})", "the third number of an installer's version is at most 65535"},
        {R"({"version": 1})", "installer.version: expected a version"},
        {R"({"name": "Tools: Pro"})", "installer.name: ':' cannot be in a file or folder name"},
        {R"({"name": "a|b"})", "installer.name: '|' cannot be in a file or folder name"},
        {R"({"manufacturer": "Ex\tample"})", "installer.manufacturer: it holds a control character (U+0009)"},
        {R"({"name": "日本"})", "installer.name: '日' (U+65E5) is not in Windows-1252"},
        {R"({"name": "CON"})", "installer.name: Windows keeps the name CON for a device"},
        {R"({"name": "lpt1.txt"})", "Windows keeps the name lpt1.txt for a device"},
        {R"({"name": "Tool."})", "cannot begin with a space nor end with a space or a dot"},
        {R"({"name": ""})", "installer.name: it is empty"},
        {R"({"name": ")" + std::string(65, 'n') + R"("})", "installer.name: it is longer than 64 characters"},
    };
    for (const auto& c : cases) {
        // Made anew for each case, so a value or message from the case before cannot make this one
        // pass.
        pack::Project project;
        std::string error;
        const bool ok = parse(R"({"forms": [{"movie": "main.swf"}], "installer": )" + c.installer + "}", project, error);
        // Compares both ways: a case with an expected message must be refused, and one without
        // must be accepted. The message is checked separately below, so a refusal for the wrong
        // reason fails too.
        EXPECT_EQ(ok, c.expected.empty()) << c.installer << "\n  gave: " << error;
        if (!c.expected.empty()) {
            EXPECT_NE(error.find(c.expected), std::string::npos) << "gave: " << error;
        }
    }
    pack::Project project;
    std::string error;
    // Checks what the accepted object became. The version "01.2.3" loses its leading zero, and the
    // lowercase upgrade code without braces gains both braces and capitals. The form here is
    // empty, which parsing allows.
    ASSERT_TRUE(parse(R"({"forms": [{}], "installer": )" + cases[0].installer + "}", project, error)) << error;
    EXPECT_EQ(project.installer.version, "1.2.3");
    EXPECT_EQ(project.installer.upgradeCode, "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
    EXPECT_EQ(project.installer.manufacturer, u"Maker & Sons");
    EXPECT_TRUE(project.installer.perMachine);
    // Accepted everywhere else: Windows-1252 beyond Latin-1, and characters wixl would expand.
    ASSERT_TRUE(parse(R"({"forms": [{}], "installer": {"name": "Œuvre € $(env.HOME) [x]"}})", project, error)) << error;
}

// The product's names and version come from the project unless the installer object overrides
// them; a value the installer cannot use is reported at the key to change, with the key that
// would override it.
TEST_F(Installer, PlanComesFromTheProject) {
    struct Case {
        std::string keys;
        std::vector<std::string> problems;  // each found in the report; none: planned
    };
    // Joined behind the case's keys with a comma, so the keys must not be empty nor end with a
    // comma of their own.
    const std::string movie = R"("forms": [{"movie": "main.swf"}])";
    // The cases cover three situations: a value that is missing, a value that suits the project
    // but not an installer, and one replaced by the installer object. The case with both "Tools:
    // Pro" and "Maker/Co" expects two problems from one call, so planning must not stop at the
    // first.
    const Case cases[] = {
        {R"("applicationTitle": "App", "companyName": "Maker", "productVersion": "1.2.3.4")", {}},
        {R"("installer": {"name": "App", "manufacturer": "Maker", "version": "1.2.3"})", {}},
        {R"("companyName": "Maker", "productVersion": "1.0.0.0")",
         {"p.json: installer.name: an installer needs the product name: set applicationTitle or installer.name"}},
        {R"("applicationTitle": "App", "productVersion": "1.0.0.0")",
         {"p.json: installer.manufacturer: an installer needs the manufacturer: set companyName or installer.manufacturer"}},
        {R"("applicationTitle": "App", "companyName": "Maker")",
         {"p.json: installer.version: an installer needs a version: set productVersion or installer.version"}},
        {R"("applicationTitle": "App", "companyName": "Maker", "productVersion": "256.0.0.0")",
         {"p.json: productVersion: cannot be the installer's version: 256.0.0.0: the first number",
          "(set installer.version)"}},
        {R"("applicationTitle": "Tools: Pro", "companyName": "Maker/Co", "productVersion": "1.0.0.0")",
         {"p.json: applicationTitle: cannot be the installer's product name: ':' cannot be in a file or folder name (set "
          "installer.name",
          "p.json: companyName: cannot be the installer's manufacturer: '/' cannot be in a file or folder name"}},
        {R"("applicationTitle": "App", "companyName": "Maker", "productVersion": "1.0.0.0",
            "fileDescription": "Ещё")",
         {"p.json: fileDescription: cannot be the installer's description: 'Е' (U+0415) is not in Windows-1252"}},
        // The installer's own keys win over values it could not use.
        {R"("applicationTitle": "Tools: Pro", "companyName": "Maker/Co", "productVersion": "300.0.0.0",
            "installer": {"name": "Tools Pro", "manufacturer": "Maker", "version": "3.0.0"})",
         {}},
    };
    for (const auto& c : cases) {
        pack::Project project;
        std::string error;
        // Parsing has to succeed even where the plan will fail. A title such as "Tools: Pro" is
        // valid in a project, and planInstaller alone refuses it as a folder name.
        ASSERT_TRUE(parse("{" + c.keys + ", " + movie + "}", project, error)) << error;
        pack::InstallerPlan plan;
        std::vector<std::string> problems, notes;
        // The return value must agree with the case: true just when no problem is expected.
        EXPECT_EQ(pack::planInstaller(project, "p.json", plan, problems, notes), c.problems.empty()) << c.keys;
        // Joined into one text so that a wanted fragment is found in whichever problem holds it;
        // the order of the problems is not checked.
        std::string all;
        for (const auto& problem : problems) all += problem + "\n";
        for (const auto& want : c.problems) EXPECT_NE(all.find(want), std::string::npos) << want << "\n  gave: " << all;
    }

    // The upgrade code: made from the names (in any case) when none is given, and said so.
    auto plan = [&](const std::string& keys, std::vector<std::string>& notes) {
        pack::Project project;
        std::string error;
        EXPECT_TRUE(parse("{" + keys + ", " + movie + "}", project, error)) << error;
        pack::InstallerPlan result;
        std::vector<std::string> problems;
        EXPECT_TRUE(pack::planInstaller(project, "p.json", result, problems, notes)) << keys;
        return result;
    };
    std::vector<std::string> notes;
    const auto made = plan(R"("applicationTitle": "My App", "companyName": "Maker", "productVersion": "1.2.3.4")", notes);
    EXPECT_TRUE(made.upgradeCodeMade);
    EXPECT_EQ(made.upgradeCode, pack::madeUpgradeCode(u"Maker", u"My App"));
    EXPECT_EQ(made.version, "1.2.3.4");
    // Stops the test here if the count is wrong, since the lines below index both notes.
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_NE(notes[0].find("only the first three numbers"), std::string::npos) << notes[0];
    EXPECT_NE(notes[1].find("the package's upgrade code " + made.upgradeCode + " was made from the manufacturer and the "
                            "product name"),
              std::string::npos)
        << notes[1];
    // The note also holds the key and value as they would stand in the project file, so a user can
    // copy them there and keep the code when a name changes.
    EXPECT_NE(notes[1].find("\"upgradeCode\": \"" + made.upgradeCode + "\""), std::string::npos) << notes[1];
    notes.clear();
    // The names differ from the first plan's in case and come from the installer object instead of
    // the project's keys, yet the code must be equal. Otherwise the newer package would not
    // recognise the installed one as its earlier version.
    EXPECT_EQ(plan(R"("installer": {"name": "MY APP", "manufacturer": "maker", "version": "2.0.0"})", notes).upgradeCode,
              made.upgradeCode)
        << "a later version with the names in another case finds the earlier one";
    EXPECT_EQ(notes.size(), 1u) << "no note for a fourth number of 0, or none";
    // Both names have to count: changing the product alone or the manufacturer alone gives another
    // code, so unrelated products do not replace one another.
    EXPECT_NE(pack::madeUpgradeCode(u"Maker", u"My App 2"), made.upgradeCode);
    EXPECT_NE(pack::madeUpgradeCode(u"Other", u"My App"), made.upgradeCode);
    notes.clear();
    // A code given by the user is taken over in its standard form, and with a version of three
    // numbers there is nothing left to note.
    const auto given = plan(R"("installer": {"name": "A", "manufacturer": "B", "version": "1.0.0",
                                             "upgradeCode": "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"})",
                            notes);
    EXPECT_EQ(given.upgradeCode, "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
    EXPECT_FALSE(given.upgradeCodeMade);
    EXPECT_TRUE(notes.empty());
}

#ifndef _WIN32

namespace {

std::string fixture(const std::string& name) { return std::string(VYN_PE_FIXTURES) + "/" + name; }

// Inside single quotes the shell changes nothing, so spaces and $ reach the tool as they are. A
// single quote itself closes the text, adds an escaped quote and opens it again: Tom's becomes
// 'Tom'\''s'.
std::string quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A table as msidump writes it: column names, their types, the table's name and keys, the rows.
struct Table {
    std::vector<std::string> columns;
    std::vector<std::map<std::string, std::string>> rows;

    // Returns copies of the matching rows, or none for an empty table. The lookup is at(), so a
    // column name the table does not have throws and fails the test instead of quietly finding
    // nothing.
    std::vector<std::map<std::string, std::string>> where(const std::string& column, const std::string& value) const {
        std::vector<std::map<std::string, std::string>> found;
        for (const auto& row : rows)
            if (row.at(column) == value) found.push_back(row);
        return found;
    }
    // Expects exactly one row. With none it records the failure and returns an empty map, so a
    // caller reading ["Value"] sees empty text while one using at() throws; with several it
    // returns the first.
    std::map<std::string, std::string> only(const std::string& column, const std::string& value) const {
        const auto found = where(column, value);
        EXPECT_EQ(found.size(), 1u) << column << " = " << value;
        return found.empty() ? std::map<std::string, std::string>{} : found.front();
    }
};

// Keeps empty parts, so a column with no value still holds its place: "a", tab, tab, "b" gives
// three parts. Text ending in the separator gives an empty last part. Carriage returns are
// dropped, so lines ending in \r\n leave none in the last column.
std::vector<std::string> split(const std::string& text, char by) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (c == by) {
            parts.push_back(part);
            part.clear();
        } else if (c != '\r') {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

// Returns the package's tables by name, taken from the file names: Property.idt becomes
// "Property". The folder is emptied first, so a table that an earlier package had and this one
// lacks cannot be mistaken for this one's.
std::map<std::string, Table> dumpTables(const std::string& package, const fs::path& into) {
    fs::remove_all(into);
    fs::create_directories(into);
    std::string out;
    // (msidump writes the icons' data beside the tables, in the working folder.)
    EXPECT_EQ(shell("cd " + quote(into.string()) + " && msidump -t -d . " + quote(package), &out), 0) << out;
    std::map<std::string, Table> tables;
    for (const auto& entry : fs::directory_iterator(into)) {
        // Other files beside the tables, such as the icons' data, are not tables and are passed
        // over.
        if (entry.path().extension() != ".idt") continue;
        std::vector<std::string> lines = split(readAll(entry.path()), '\n');
        Table table;
        table.columns = split(lines.at(0), '\t');
        // Rows begin at the fourth line, after the names, the types and the line with the table's
        // name and keys. The file's final line end leaves an empty last line, which is skipped.
        for (size_t i = 3; i < lines.size(); ++i) {
            if (lines[i].empty()) continue;
            const auto values = split(lines[i], '\t');
            std::map<std::string, std::string> row;
            // A row shorter than the header is filled with empty text, so that at() on a known
            // column does not throw.
            for (size_t c = 0; c < table.columns.size(); ++c) row[table.columns[c]] = c < values.size() ? values[c] : "";
            table.rows.push_back(row);
        }
        tables[entry.path().stem().string()] = table;
    }
    return tables;
}

// Turns lines such as "Template: x64;1033" into a name and a value, cut at the first colon and
// space, so later colons stay in the value. Lines without that pair are ignored.
std::map<std::string, std::string> summary(const std::string& package) {
    std::string out;
    EXPECT_EQ(shell("msiinfo suminfo " + quote(package), &out), 0) << out;
    std::map<std::string, std::string> info;
    for (const std::string& line : split(out, '\n')) {
        const size_t colon = line.find(": ");
        if (colon != std::string::npos) info[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return info;
}

// The result is text for the shell: callers quote file names themselves, and may put an assignment
// such as WIXL=... in front to set it for this one command.
std::string vynpack(const std::string& arguments) { return std::string(VYNPACK_PATH) + " " + arguments; }

}  // namespace

// Two packages read back with msitools: per user on x86-64 with both shortcuts and the project's
// icon, and per machine on x86 with the installer object's names and the runtime's own icon.
TEST_F(Installer, PackagesReadBackAsPlanned) {
    struct Config {
        const char* label;
        std::string json;
        std::string runtime;
        bool perMachine, x64, desktop, madeCode;
        std::string name, manufacturer, version, compared, upgradeCode;
    };
    const std::string title = "Tom's Café $(env.HOME) & [Co]";  // wixl would expand $(env.HOME)
    // The second project's title, "Ignored: here", holds a colon that a folder name cannot have.
    // Its build succeeds just because the installer object gives a name, so the test also covers
    // that override from end to end.
    const Config configs[] = {
        {"per user, x86-64",
         R"({"applicationTitle": "Tom's Café $(env.HOME) & [Co]", "companyName": "Example & Sons",
             "productVersion": "1.2.3.0", "fileDescription": "Does things", "icon": "app.ico",
             "installer": {"desktopShortcut": true}, "forms": [{"movie": "main.swf"}]})",
         fixture("fixture-x86_64.pe"), false, true, true, true, title, "Example & Sons", "1.2.3.0", "1.2.3",
         pack::madeUpgradeCode(u"Example & Sons", payload::fromUtf8(title))},
        {"per machine, x86",
         R"({"applicationTitle": "Ignored: here", "installer": {"name": "Tool", "manufacturer": "Maker",
             "version": "2.0.1", "perMachine": true, "upgradeCode": "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9"},
             "forms": [{"movie": "main.swf"}]})",
         fixture("fixture-i686.pe"), true, false, false, false, "Tool", "Maker", "2.0.1", "2.0.1", "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"},
    };
    for (const Config& c : configs) {
        SCOPED_TRACE(c.label);
        write("p.json", c.json);
        const std::string package = path("App.msi");
        // Both configurations write to the same path; removing the package first means that what
        // is read below was built in this round.
        fs::remove(package);
        std::string out;
        ASSERT_EQ(shell(vynpack("build " + quote(path("p.json")) + " --msi --runtime " + quote(c.runtime) + " -o " +
                                quote(package)),
                        &out),
                  0)
            << out;
        // The note about a made upgrade code must appear when the project gives none, and must not
        // when it does.
        EXPECT_EQ(out.find("was made from the manufacturer") != std::string::npos, c.madeCode) << out;
        // Not const, since the tables are looked up with []. A table missing from the package then
        // appears as an empty one, and the checks of its rows fail with a message.
        auto t = dumpTables(package, dir_ / "tables");

        const Table& property = t["Property"];
        EXPECT_EQ(property.only("Property", "ProductName")["Value"], c.name);
        EXPECT_EQ(property.only("Property", "Manufacturer")["Value"], c.manufacturer);
        EXPECT_EQ(property.only("Property", "ProductVersion")["Value"], c.version);
        EXPECT_EQ(property.only("Property", "UpgradeCode")["Value"], c.upgradeCode);
        // A per-user package must not have the property at all, rather than hold it with another
        // value.
        EXPECT_EQ(property.where("Property", "ALLUSERS").size(), c.perMachine ? 1u : 0u);
        if (c.perMachine) {
            EXPECT_EQ(property.only("Property", "ALLUSERS")["Value"], "1");
        }
        EXPECT_EQ(property.only("Property", "ARPPRODUCTICON")["Value"], "VynApplicationIcon.ico");
        const auto info = summary(package);
        // The summary's template is the platform and the language, 1033 being US English. Windows
        // Installer calls 32-bit x86 "Intel" here.
        EXPECT_EQ(info.at("Template"), c.x64 ? "x64;1033" : "Intel;1033");
        // Compressed, and for a per-user package: no administrator rights asked for.
        EXPECT_EQ(info.at("Source").substr(0, 2), c.perMachine ? "2 " : "10");

        // A newer version installed is detected and refused; every other one is removed first.
        const Table& upgrade = t["Upgrade"];
        ASSERT_EQ(upgrade.rows.size(), 2u);
        // The minimum itself is left out: when 1.2.3 is being installed, an installed 1.2.4 sets
        // this property and the launch condition below refuses, while an installed 1.2.3 does not.
        const auto newer = upgrade.only("ActionProperty", "VYN_NEWER_VERSION_FOUND");
        EXPECT_EQ(newer.at("VersionMin"), c.compared) << "only three numbers count";
        EXPECT_EQ(newer.at("Attributes"), "2") << "detect only, the minimum excluded";
        // From 0.0.0 with no upper end, and 256 means that the minimum is included. The same
        // version therefore matches as well, so a rebuilt package with an unchanged number
        // replaces the installed one instead of standing beside it.
        const auto others = upgrade.only("ActionProperty", "VYN_REPLACED_VERSIONS");
        EXPECT_EQ(others.at("VersionMin"), "0.0.0");
        EXPECT_EQ(others.at("VersionMax"), "");
        EXPECT_EQ(others.at("Attributes"), "256");
        for (const auto& row : upgrade.rows) EXPECT_EQ(row.at("UpgradeCode"), c.upgradeCode);
        EXPECT_EQ(t["LaunchCondition"].where("Condition", "NOT VYN_NEWER_VERSION_FOUND").size(), 1u);
        // In a per-user package this condition stops an installation for which ALLUSERS has been
        // set, since its folders and registry keys are meant for one user.
        EXPECT_EQ(t["LaunchCondition"].where("Condition", "NOT ALLUSERS").size(), c.perMachine ? 0u : 1u);
        const Table& sequence = t["InstallExecuteSequence"];
        // An action missing from the sequence gives empty text, on which stoi throws, so the test
        // fails instead of comparing with a made-up number.
        auto at = [&](const char* action) { return std::stoi(sequence.only("Action", action)["Sequence"]); };
        // With the removal between these two actions, the old version is gone before the
        // transaction that installs the new one begins.
        EXPECT_LT(at("InstallValidate"), at("RemoveExistingProducts"));
        EXPECT_LT(at("RemoveExistingProducts"), at("InstallInitialize"));
        // Type 51 is a custom action that sets a property. It has to come before CostInitialize so
        // that the value is set when costing starts.
        EXPECT_LT(at("VynRepair"), at("CostInitialize"));
        EXPECT_EQ(t["CustomAction"].only("Action", "VynRepair")["Type"], "51");

        // Where it installs, every folder it makes removed with it.
        const Table& directory = t["Directory"];
        auto parent = [&](const std::string& id) { return directory.only("Directory", id)["Directory_Parent"]; };
        // Compared whole: the table holds the long name alone, without a short name and a '|'
        // before it.
        EXPECT_EQ(directory.only("Directory", "INSTALLDIR")["DefaultDir"], c.name);
        EXPECT_EQ(parent("INSTALLDIR"), "VynManufacturerFolder");
        EXPECT_EQ(directory.only("Directory", "VynManufacturerFolder")["DefaultDir"], c.manufacturer);
        // Collects the folders that the package itself creates, two per machine and three per
        // user. The list is used twice: for the rows that remove them, and for the count that
        // inspect reports at the end.
        std::vector<std::string> made = {"INSTALLDIR", "VynManufacturerFolder"};
        if (c.perMachine) {
            EXPECT_EQ(parent("VynManufacturerFolder"), c.x64 ? "ProgramFiles64Folder" : "ProgramFilesFolder");
        } else {
            EXPECT_EQ(parent("VynManufacturerFolder"), "VynProgramsFolder");
            EXPECT_EQ(parent("VynProgramsFolder"), "LocalAppDataFolder");
            made.push_back("VynProgramsFolder");
        }
        for (const std::string& folder : made)
            EXPECT_EQ(t["RemoveFile"].where("DirProperty", folder).size(), 1u) << folder << " is not removed";

        // Components: of the runtime's machine; per user each keyed in the user's registry.
        const Table& component = t["Component"];
        for (const auto& row : component.rows) {
            const int attributes = std::stoi(row.at("Attributes"));
            // 256 is the flag of a 64-bit component. It has to agree with the package's platform,
            // or files and registry keys would go to the 32-bit places.
            EXPECT_EQ((attributes & 256) != 0, c.x64) << row.at("Component");
            const bool keyedByFile = row.at("KeyPath") == "VynApplicationExe";
            // The program's file is the key path of one component in one case, VynApplication in a
            // per-machine package. Elsewhere the key path must be a registry value, which is
            // looked up below.
            EXPECT_EQ(keyedByFile, c.perMachine && row.at("Component") == "VynApplication") << row.at("Component");
            if (!keyedByFile) {
                const auto key = t["Registry"].only("Registry", row.at("KeyPath"));
                // Root 1 is HKEY_CURRENT_USER and 2 is HKEY_LOCAL_MACHINE. The key is stored with
                // its property names in brackets, which Windows Installer fills in during
                // installation, so the same text is expected for both packages.
                EXPECT_EQ(key.at("Root"), c.perMachine ? "2" : "1") << row.at("Component");
                EXPECT_EQ(key.at("Key"), "Software\\[Manufacturer]\\[ProductName]");
            }
        }
        const Table& shortcut = t["Shortcut"];
        ASSERT_EQ(shortcut.rows.size(), c.desktop ? 2u : 1u);
        for (const auto& row : shortcut.rows) {
            EXPECT_TRUE(row.at("Directory_") == "ProgramMenuFolder" || (c.desktop && row.at("Directory_") == "DesktopFolder"));
            EXPECT_EQ(row.at("Name"), c.name);
            // [#...] stands for the path the file is installed to, worked out during installation,
            // so the shortcut follows the folder.
            EXPECT_EQ(row.at("Target"), "[#VynApplicationExe]");
            EXPECT_EQ(row.at("Icon_"), "VynApplicationIcon.ico");
            EXPECT_EQ(row.at("WkDir"), "INSTALLDIR");
        }

        // The file it installs is the package vynpack builds, byte for byte.
        EXPECT_EQ(t["File"].only("File", "VynApplicationExe")["FileName"], c.name + ".exe");
        // Builds the same project with the same runtime but without --msi, which gives the program
        // to compare with the one inside the installer.
        ASSERT_EQ(shell(vynpack("build " + quote(path("p.json")) + " --runtime " + quote(c.runtime) + " -o " +
                                quote(path("direct.exe")))),
                  0);
        // The round before left its program here under another name, and the search below could
        // pick that one.
        fs::remove_all(dir_ / "extracted");
        fs::create_directories(dir_ / "extracted");
        ASSERT_EQ(shell("msiextract -C " + quote(path("extracted")) + " " + quote(package), &out), 0) << out;
        fs::path extracted;
        for (const auto& entry : fs::recursive_directory_iterator(dir_ / "extracted"))
            if (entry.is_regular_file()) extracted = entry.path();
        EXPECT_EQ(extracted.filename().string(), c.name + ".exe");
        // Compared inside EXPECT_TRUE so that a difference prints the message and not two whole
        // binary files.
        EXPECT_TRUE(readAll(extracted) == readAll(dir_ / "direct.exe")) << "the installed program differs from the package";

        // The icon of the shortcuts and the list of installed programs: the application's own.
        ASSERT_EQ(shell("msiinfo extract " + quote(package) + " Icon.VynApplicationIcon.ico > " + quote(path("icon.ico"))), 0);
        std::string iconFile = readAll(dir_ / "icon.ico"), why;
        std::vector<pe::IconImage> images;
        ASSERT_TRUE(pe::readIconFile(payload::Bytes(iconFile.begin(), iconFile.end()), images, why)) << why;
        // The first project names app.ico, with three images. The second names no icon, so the
        // runtime's own is expected, and the fixture's has two.
        ASSERT_EQ(images.size(), c.perMachine ? 2u : 3u) << "the project's icon, or the runtime's (the fixture's)";
        if (!c.perMachine) {
            EXPECT_EQ(images[1].width, 48);
            EXPECT_TRUE(images[2].png);
        }

        // vynpack inspect tells the same.
        ASSERT_EQ(shell(vynpack("inspect " + quote(package)) + " 2>/dev/null", &out), 0) << out;
        const auto described = nlohmann::json::parse(out)["installer"];
        EXPECT_EQ(described["name"], c.name);
        EXPECT_EQ(described["scope"], c.perMachine ? "perMachine" : "perUser");
        EXPECT_EQ(described["platform"], c.x64 ? "x64" : "x86");
        EXPECT_EQ(described["signed"], false);
        const std::string base = c.perMachine ? (c.x64 ? "[ProgramFiles64Folder]" : "[ProgramFilesFolder]")
                                              : "[LocalAppDataFolder]\\Programs";
        // For the second package this is [ProgramFilesFolder]\Maker\Tool\Tool.exe. The file and
        // the shortcut must both resolve to it, although the table stores the shortcut's target as
        // a reference to the file.
        const std::string installed = base + "\\" + c.manufacturer + "\\" + c.name + "\\" + c.name + ".exe";
        EXPECT_EQ(described["files"][0]["path"], installed);
        EXPECT_EQ(described["shortcuts"][0]["target"], installed);
        EXPECT_EQ(described["removesFolders"].size(), made.size());
    }
}

// The same project builds the same component codes, so that a later version's components are the
// earlier one's; the scope and the machine give others.
TEST_F(Installer, ComponentCodesAreStable) {
    // Builds a package from the given installer object and runtime, and returns its component
    // codes by component name. The old package is removed first, so a failed build cannot pass off
    // the codes of the one before.
    auto components = [&](const std::string& installer, const std::string& runtime) {
        write("p.json", R"({"installer": )" + installer + R"(, "forms": [{"movie": "main.swf"}]})");
        std::string out;
        fs::remove(dir_ / "c.msi");
        EXPECT_EQ(shell(vynpack("build " + quote(path("p.json")) + " --msi --runtime " + quote(fixture(runtime)) +
                                " -o " + quote(path("c.msi"))),
                        &out),
                  0)
            << out;
        std::map<std::string, std::string> codes;
        auto tables = dumpTables(path("c.msi"), dir_ / "tables");
        for (const auto& row : tables["Component"].rows)
            codes[row.at("Component")] = row.at("ComponentId");
        return codes;
    };
    const std::string names = R"("name": "A", "manufacturer": "B")";
    const auto first = components(R"({)" + names + R"(, "version": "1.0.0"})", "fixture-x86_64.pe");
    EXPECT_EQ(first.size(), 4u);
    // Only the version differs from the first build, and the whole map must be equal, names and
    // codes alike.
    EXPECT_EQ(components(R"({)" + names + R"(, "version": "1.1.0"})", "fixture-x86_64.pe"), first);
    const auto perMachine = components(R"({)" + names + R"(, "version": "1.0.0", "perMachine": true})", "fixture-x86_64.pe");
    const auto x86 = components(R"({)" + names + R"(, "version": "1.0.0"})", "fixture-i686.pe");
    const auto other = components(R"({"name": "A2", "manufacturer": "B", "version": "1.0.0"})", "fixture-x86_64.pe");
    for (const auto& [id, code] : first) {
        EXPECT_NE(x86.at(id), code) << id;
        EXPECT_NE(other.at(id), code) << id << ": another product must not share a component";
        // A per-machine package need not have the same components as a per-user one, so just those
        // found in both are compared. The other two builds are per user like the first, and at()
        // there demands each of its components.
        if (perMachine.count(id)) {
            EXPECT_NE(perMachine.at(id), code) << id;
        }
    }
}

// Every refusal says what to change and leaves no file, the package's nor a part of it.
TEST_F(Installer, BadInputGetsAClearErrorAndNoFile) {
    const std::string good = R"("applicationTitle": "App", "companyName": "Maker", "productVersion": "1.0.0.0")";
    const std::string form = R"("forms": [{"movie": "main.swf"}])";
    struct Case {
        std::string json;
        // Put before the command as it stands, so it is either empty or an assignment that ends
        // with a space.
        std::string environment;
        std::string expected;
    };
    // Most cases spoil one value of the project. The last three leave the project good and change
    // how wixl is found: a path that does not exist, a PATH that holds just the test's folder, and
    // a program that exits with 1 and does nothing.
    const Case cases[] = {
        {R"("applicationTitle": "App", "companyName": "Maker")", "",
         "installer.version: an installer needs a version: set productVersion or installer.version"},
        {good + R"(, "installer": {"version": "1.2"})", "", "p.json: installer.version: expected three or four numbers"},
        {R"("applicationTitle": "App", "companyName": "Maker", "productVersion": "1.300.0.0")", "",
         "p.json: productVersion: cannot be the installer's version: 1.300.0.0: the second number"},
        {good + R"(, "installer": {"upgradeCode": "{not-a-guid}"})", "", "p.json: installer.upgradeCode: not a GUID"},
        {good + R"(, "icon": "notes.txt")", "", "p.json: icon: not an icon file"},
        {R"("applicationTitle": "Tools: Pro", "companyName": "Maker", "productVersion": "1.0.0.0")", "",
         "p.json: applicationTitle: cannot be the installer's product name: ':' cannot be in a file or folder name"},
        {R"("applicationTitle": "日本のアプリ", "companyName": "Maker", "productVersion": "1.0.0.0")", "",
         "(U+65E5) is not in Windows-1252, the code page the installer's tables are written in"},
        {good, "WIXL=" + quote(path("no-such-wixl")) + " ",
         "an installer (--msi) is built by wixl from msitools, and WIXL names"},
        {good, "PATH=" + quote(path("")) + " ", "there is no wixl on the PATH"},
        {good, "WIXL=/bin/false ", "wixl could not build the installer (exit code 1)"},
    };
    for (const auto& c : cases) {
        write("p.json", "{" + c.json + ", " + form + "}");
        std::string out;
        // Exit code 1 is for a build that fails; the wrong options tested further down give 2.
        EXPECT_EQ(shell(c.environment + vynpack("build " + quote(path("p.json")) + " --msi --runtime " +
                                                quote(fixture("fixture-x86_64.pe")) + " -o " + quote(path("App.msi"))),
                        &out),
                  1)
            << c.json;
        EXPECT_NE(out.find(c.expected), std::string::npos) << c.json << "\n  gave: " << out;
        std::vector<std::string> left;
        // Matches names that begin with App.msi, so a partly written file with an added ending is
        // found as well as the package itself.
        for (const auto& entry : fs::directory_iterator(dir_))
            if (entry.path().filename().string().rfind("App.msi", 0) == 0) left.push_back(entry.path().filename());
        // googletest evaluates the message just when the check fails, and then the list has an
        // entry, so front() is valid.
        EXPECT_TRUE(left.empty()) << c.json << ": left " << left.front();
    }
    // An earlier package stays as it was.
    write("App.msi", "an earlier package");
    write("p.json", "{" + std::string(R"("applicationTitle": "App", "companyName": "Maker")") + ", " + form + "}");
    EXPECT_EQ(shell(vynpack("build " + quote(path("p.json")) + " --msi --runtime " + quote(fixture("fixture-x86_64.pe")) +
                            " -o " + quote(path("App.msi")))),
              1);
    EXPECT_EQ(readAll(dir_ / "App.msi"), "an earlier package");
}

// wixl drops what it does not know with at most a warning, and its versions differ: a package
// that does not say what the source asked for is not handed out.
TEST_F(Installer, AWixlThatDropsPartOfTheSourceIsCaught) {
    write("p.json", R"({"installer": {"name": "A", "manufacturer": "B", "version": "1.0.0"},
                        "forms": [{"movie": "main.swf"}]})");
    struct Case {
        const char* drops;  // a sed expression run over the source before the real wixl reads it
        const char* expected;
    };
    // The edits take out the action that removes older versions, the row that finds them and the
    // 64-bit mark, and turn the per-user scope into the machine's. Since '|' separates the parts
    // of the sed expression, it cannot appear inside them.
    const Case cases[] = {
        {"s|<RemoveExistingProducts [^>]*>||", "older versions are not removed between InstallValidate and InstallInitialize"},
        {"s|<UpgradeVersion Minimum=\"0.0.0\"[^>]*>||", "the Upgrade table is not as written"},
        {"s| Win64=\"yes\"||", "component VynApplication is not marked 64-bit"},
        {"s|InstallScope=\"perUser\"|InstallScope=\"perMachine\"|", "property ALLUSERS is \"1\""},
    };
    for (const auto& c : cases) {
        // The script edits installer.wxs in the working folder, so it relies on vynpack starting
        // wixl where that source lies. It then hands over to the wixl on the PATH with the same
        // arguments, and exec passes wixl's exit code on.
        write("wixl.sh", std::string("#!/bin/sh\nsed -i '") + c.drops + "' installer.wxs\nexec wixl \"$@\"\n");
        // The file was written as plain text; without the right to execute, it would fail to start
        // and the test would see another error.
        fs::permissions(dir_ / "wixl.sh", fs::perms::owner_all);
        std::string out;
        EXPECT_EQ(shell("WIXL=" + quote(path("wixl.sh")) + " " +
                            vynpack("build " + quote(path("p.json")) + " --msi --runtime " +
                                    quote(fixture("fixture-x86_64.pe")) + " -o " + quote(path("App.msi"))),
                        &out),
                  1)
            << c.drops;
        // This message tells the read-back check from a failure of wixl itself, which is reported
        // as "could not build the installer".
        EXPECT_NE(out.find("the package wixl wrote is not what its source asks for"), std::string::npos) << out;
        EXPECT_NE(out.find(c.expected), std::string::npos) << c.drops << "\n  gave: " << out;
        EXPECT_FALSE(fs::exists(dir_ / "App.msi"));
    }
    // The same wrapper changing nothing: the package is kept.
    write("wixl.sh", "#!/bin/sh\nexec wixl \"$@\"\n");
    std::string out;
    EXPECT_EQ(shell("WIXL=" + quote(path("wixl.sh")) + " " +
                        vynpack("build " + quote(path("p.json")) + " --msi --runtime " +
                                quote(fixture("fixture-x86_64.pe")) + " -o " + quote(path("App.msi"))),
                    &out),
              0)
        << out;
    EXPECT_TRUE(fs::exists(dir_ / "App.msi"));
}

// With a certificate the application inside and the package itself are signed, and both
// signatures verify; a key that does not belong to the certificate writes nothing.
TEST_F(Installer, SignsTheApplicationAndThePackage) {
    std::string out;
    // Makes two unrelated pairs of key and self-signed certificate; the stranger's key is for the
    // mismatch below. -nodes leaves the keys without a passphrase, so nothing waits for input.
    for (const char* name : {"signer", "stranger"})
        ASSERT_EQ(shell("openssl req -x509 -newkey rsa:2048 -nodes -keyout " + quote(path(std::string(name) + ".key")) +
                        " -out " + quote(path(std::string(name) + ".pem")) + " -days 2 -subj '/CN=vyn " + name + "'",
                        &out),
                  0)
            << out;
    write("p.json", R"({"applicationTitle": "Signed App", "companyName": "Maker", "productVersion": "1.0.0.0",
                        "forms": [{"movie": "main.swf"}]})");
    // The common part of the commands below: --msi, the output and the signing options are added
    // to it, so the installer and the plain program come from the same project and runtime.
    const std::string build = vynpack("build " + quote(path("p.json")) + " --runtime " + quote(fixture("fixture-x86_64.pe")));
    ASSERT_EQ(shell(build + " --msi -o " + quote(path("App.msi")) + " --certificate " + quote(path("signer.pem")) +
                        " --key " + quote(path("signer.key")),
                    &out),
              0)
        << out;
    // The certificate is self-signed, so it serves as its own authority when the signature is
    // verified.
    EXPECT_EQ(shell("osslsigncode verify -CAfile " + quote(path("signer.pem")) + " -in " + quote(path("App.msi")), &out), 0)
        << out;
    EXPECT_NE(out.find("Subject: /CN=vyn signer"), std::string::npos) << out;
    fs::create_directories(dir_ / "extracted");
    ASSERT_EQ(shell("msiextract -C " + quote(path("extracted")) + " " + quote(path("App.msi")), &out), 0) << out;
    // msiextract leaves out the user's application data folder and starts with what lies inside
    // it: Programs, the manufacturer, the product, then the program. The signature of this inner
    // file is verified separately from the package's.
    const fs::path inside = dir_ / "extracted" / "Programs" / "Maker" / "Signed App" / "Signed App.exe";
    ASSERT_TRUE(fs::exists(inside)) << out;
    EXPECT_EQ(shell("osslsigncode verify -CAfile " + quote(path("signer.pem")) + " -in " + quote(inside.string()), &out), 0)
        << out;
    ASSERT_EQ(shell(vynpack("inspect " + quote(path("App.msi"))) + " 2>/dev/null", &out), 0);
    EXPECT_EQ(nlohmann::json::parse(out)["installer"]["signed"], true);

    // The executable alone, signed the same way.
    ASSERT_EQ(shell(build + " -o " + quote(path("App.exe")) + " --certificate " + quote(path("signer.pem")) + " --key " +
                        quote(path("signer.key")),
                    &out),
              0)
        << out;
    EXPECT_EQ(shell("osslsigncode verify -CAfile " + quote(path("signer.pem")) + " -in " + quote(path("App.exe")), &out), 0)
        << out;
    payload::ProjectSettings read;
    // An Authenticode signature adds data to the finished program, so this checks that the reader
    // still finds the project's payload in it.
    EXPECT_TRUE(payload::readPayload(payload::fromUtf8(path("App.exe")), read)) << "the payload survives the signature";

    struct Refusal {
        std::string options;
        // 1 when signing itself fails or a file is of the wrong kind, 2 when the options do not
        // fit together.
        int code;
        std::string expected;
    };
    // In order: a key from the other pair, a key file given as the certificate, which is PEM but
    // holds no certificate, a certificate without a key, and a key without a certificate.
    const Refusal refusals[] = {
        {"--certificate " + quote(path("signer.pem")) + " --key " + quote(path("stranger.key")), 1,
         "osslsigncode could not sign"},
        {"--certificate " + quote(path("signer.key")) + " --key " + quote(path("signer.key")), 1,
         "is no PEM certificate file"},
        {"--certificate " + quote(path("signer.pem")), 2, "--certificate needs the certificate's private key"},
        {"--key " + quote(path("signer.key")), 2, "give --certificate too"},
    };
    // Runs the refusals for the installer and for the plain program, since both kinds of output
    // have to refuse alike.
    for (const std::string output : {"Refused.msi", "Refused.exe"}) {
        for (const auto& r : refusals) {
            EXPECT_EQ(shell(build + (output == "Refused.msi" ? " --msi" : "") + " -o " + quote(path(output)) + " " +
                                r.options,
                            &out),
                      r.code)
                << r.options;
            EXPECT_NE(out.find(r.expected), std::string::npos) << r.options << "\n  gave: " << out;
            EXPECT_FALSE(fs::exists(dir_ / output)) << r.options;
            // The partial file must be gone as well, so that no half-finished or unsigned output
            // remains beside the target.
            EXPECT_FALSE(fs::exists(dir_ / (output + ".vynpack-partial"))) << r.options;
        }
    }
}

#endif
