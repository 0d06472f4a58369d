// The builder: project files, their errors, the package it writes and the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "icon_maker.h"
#include "inspect.h"
#include "pack.h"
#include "payload/file_io.h"
#include "payload/payload_reader.h"
#include "pe_file.h"
#include "project.h"
#include "run.h"

#ifndef _WIN32
#include "shell_command.h"
using vyn::testing::readAll;
using vyn::testing::shell;
#endif

using namespace vyn;
using payload::Bytes;

namespace {

namespace fs = std::filesystem;

// A runtime-like image of the resource writer's tests (see tests/pe-resources).
std::string fixture(const std::string& name) {
    // VYN_PE_FIXTURES comes from the build as a string literal. The result is a native path, so on
    // Windows it holds backslashes and must pass through inJson() before it goes into a project's
    // JSON text.
    std::string path = std::string(VYN_PE_FIXTURES) + "/" + name;
#ifdef _WIN32
    path = "Z:" + path;  // the build tree as this program sees it under Wine
    std::replace(path.begin(), path.end(), '/', '\\');
#endif
    return path;
}

// A path as a JSON string's content.
std::string inJson(std::string path) {
    // The search finds a backslash, inserts another before it and steps over both: in Z:\a the hit
    // is at 2, the text becomes Z:\\a and the search goes on at 4. A smaller step would find the
    // pushed-back backslash again and never end. Quotes and control characters are left as they
    // are, so the path must not hold any.
    for (size_t at = 0; (at = path.find('\\', at)) != std::string::npos; at += 2) path.insert(at, "\\");
    return path;
}

class Workspace : public ::testing::Test {
protected:
    // Runs before each test, so a test can change or add files without another one seeing it. The
    // contents are only as real as the checks need: a signature and a version byte for the movies,
    // BM for the bitmap.
    void SetUp() override {
        // The test's name is part of the directory's name, so two tests of this fixture that run
        // at the same time in separate processes do not delete each other's files.
        dir_ = fs::path(::testing::TempDir()) /
               ("vynpack-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A run that was killed never reached TearDown, and its leftovers would upset tests that
        // check which files exist or list the directory.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "assets");
        // The length 8 is given because the text holds zero bytes, at the first of which a plain
        // conversion to std::string would stop. The fourth byte is the SWF version: 9 here and 6
        // in old.swf, the numbers that movieVersion() and the inspect output are compared with
        // later.
        write("assets/main.swf", std::string("FWS\x09\x20\0\0\0", 8) + "rest of a movie");
        write("assets/old.swf", std::string("CWS\x06\x20\0\0\0", 8) + "compressed");
        // 2 + 100 = 102 bytes, the size the decoded splash image must have when the package is
        // read back.
        write("assets/splash.bmp", "BM" + std::string(100, 'p'));
        write("assets/notes.txt", "notes");
    }
    void TearDown() override { fs::remove_all(dir_); }
    void write(const std::string& name, const std::string& content) {
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the next call reads it. An existing file is replaced. The stream's state is not
        // looked at: a name in a directory that does not exist writes nothing and shows up later,
        // in the check that needs the file.
        std::ofstream(dir_ / name, std::ios::binary) << content;
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // For tests that look at the settings alone; the project's other members, such as the icon or
    // the libraries, are dropped here. The settings are copied out even when parsing failed, so s
    // is overwritten either way and keeps nothing from an earlier call.
    bool parse(const std::string& json, payload::ProjectSettings& s, std::string& error) {
        pack::Project project;
        const bool ok = parse(json, project, error);
        s = project.settings;
        return ok;
    }
    // The name p.json is just the label put in front of each message. The JSON comes from the
    // string, so no such file has to exist.
    bool parse(const std::string& json, pack::Project& project, std::string& error) {
        return pack::parseProject(json, dir_.string(), "p.json", project, error);
    }
    // Packs settings alone (no resource keys).
    bool writePackage(const payload::ProjectSettings& s, const std::string& runtime, const std::string& output,
                      std::string& error) {
        // A fresh project carries nothing but the settings, so a test that needs the icon, version
        // or library keys, or the notes, has to call pack::writePackage itself. The application
        // title is part of the settings and still reaches the executable's resources this way.
        pack::Project project;
        project.settings = s;
        std::vector<std::string> notes;
        return pack::writePackage(project, runtime, output, notes, error);
    }
    fs::path dir_;
};

// A minimal PE image: headers, one section of raw data, and whatever trails it.
Bytes fakePe(const std::string& sectionData, const std::string& trailing) {
    // The headers fill exactly 0x200 bytes, so whatever is appended next starts at the file offset
    // that the section header gives for its raw data. Fields not set below stay zero.
    Bytes b(0x200, 0);
    b[0] = 'M';
    b[1] = 'Z';
    // The field at 0x3C holds the offset of the PE signature. It is a little-endian 32-bit value,
    // so setting its lowest byte is enough for 0x80.
    b[0x3C] = 0x80;
    // An array rather than a string, because the two zero bytes belong to the signature.
    const char sig[4] = {'P', 'E', 0, 0};
    std::copy(sig, sig + 4, b.begin() + 0x80);
    // The file header follows the four signature bytes, at 0x80 + 4 = 0x84. The section count is
    // at its offset 2, the optional header's size at 16.
    b[0x84 + 2] = 1;      // one section
    b[0x84 + 16] = 0xF0;  // optional header size (PE32+)
    // The file header is 20 bytes long, so the optional header starts at 0x84 + 0x14 = 0x98. Its
    // first two bytes, 0x0B 0x02, are the little-endian magic 0x020B of PE32+.
    b[0x98] = 0x0B;
    b[0x99] = 0x02;
    // The section table follows the optional header: 0x98 + 0xF0 = 0x188. Its one entry of 40
    // bytes ends at 0x1B0, still inside the 0x200 bytes of headers.
    const size_t section = 0x98 + 0xF0;
    const uint32_t rawSize = uint32_t(sectionData.size()), rawPointer = 0x200;
    // Writes both numbers lowest byte first; 0x200 becomes 00 02 00 00. The raw size is the exact
    // length of sectionData without rounding, so the image ends right after its last byte.
    for (int i = 0; i < 4; ++i) {
        b[section + 16 + i] = uint8_t(rawSize >> (8 * i));
        b[section + 20 + i] = uint8_t(rawPointer >> (8 * i));
    }
    b.insert(b.end(), sectionData.begin(), sectionData.end());
    // No header mentions these bytes, so they lie behind the end of the image, where a packaged
    // executable has its payload.
    b.insert(b.end(), trailing.begin(), trailing.end());
    return b;
}

}  // namespace

TEST_F(Workspace, ProjectErrorsNameTheKeyAndTheFile) {
    // The expected text is searched for inside the error, so a case can give just the part that
    // matters and the message may say more around it.
    struct Case {
        std::string json;
        std::string expected;
    };
    const Case cases[] = {
        {R"({"colour": 1})", "p.json: colour: unknown key"},
        {R"({"forms": [{"name": "a", "widht": 3}]})", "p.json: forms[0].widht: unknown key"},
        {R"({"applicationMode": "2"})", "applicationMode: expected a whole number, found a string"},
        {R"({"applicationMode": 1.5})", "applicationMode: expected a whole number"},
        {R"({"splashTime": 4294967296})", "splashTime: does not fit in 32 bits"},
        {R"({"showInTaskbar": 1})", "showInTaskbar: expected true or false"},
        {R"({"forms": [{"movie": "assets/absent.swf"}]})", "forms[0].movie: cannot read the file"},
        {R"({"forms": [{"movie": "assets/notes.txt"}]})", "forms[0].movie: not a SWF movie"},
        {R"({"forms": [{"title": ""}]})", "forms[0].title: an empty text reads back as the default \"form\""},
        {R"({"applicationTitle": "a\u0000b"})", "applicationTitle: a text cannot hold a zero character"},
        {R"({"version": 2, "password": "x"})", "password: needs version 7 or later (this one is 2)"},
        {R"({"forms": [{"recordVersion": 5, "title": "x"}]})", "forms[0].title: needs recordVersion 6 or later"},
        {R"({"version": 12})", "version: must be from 1 to 11"},
        {R"({"forms": [{"recordVersion": 0}]})", "forms[0].recordVersion: must be from 1 to 10"},
        {R"({"embeddedFiles": {"../up.txt": "assets/notes.txt"}})",
         "embeddedFiles.../up.txt: an embedded file name is a plain file name"},
        {R"({"embeddedFiles": {"a\\b.txt": "assets/notes.txt"}})", "a plain file name"},
        {R"({"secureVariables": {"k": 3}})", "secureVariables.k: expected a string, found a number"},
        {R"({"applicationTitle": "a", "applicationTitle": "b"})", "applicationTitle: the key appears twice"},
        {R"({"forms": [)", "p.json: not valid JSON"},
        {R"([1, 2])", "(top level): expected an object"},
    };
    for (const auto& c : cases) {
        payload::ProjectSettings s;
        std::string error;
        EXPECT_FALSE(parse(c.json, s, error)) << c.json;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.json << "\n  gave: " << error;
    }
}

// One run names every problem of a project file, each with the file and the key's path, and a
// misspelt key with the known key nearest to it.
TEST_F(Workspace, EveryProblemOfAProjectInOneRun) {
    // Ten faults: four at the top level (two misspelt keys, a wrong type, and a wrong type inside
    // globalVariables), four in the second form and two in the third. The first form is correct,
    // which shows that the index in a message counts all forms and not just the faulty ones.
    const std::string json = R"({
        "applicationTitel": "x",
        "showInTaskbar": "yes",
        "icn": "icon.ico",
        "globalVariables": {"a": "1", "b": 2},
        "forms": [
            {"name": "main", "movie": "assets/main.swf"},
            {"name": "two", "widht": 300, "movie": "assets/absent.swf", "recordVersion": 5, "title": "T",
             "name": "again"},
            {"colour": 3, "height": "tall"}
        ]})";
    std::vector<std::string> problems;
    pack::Project project;
    // A value set beforehand, which the last check looks for again: parseProject must not store a
    // half-read project when it reports problems.
    project.settings.applicationTitle = u"untouched";
    EXPECT_FALSE(pack::parseProject(json, dir_.string(), "p.json", project, problems));
    const std::vector<std::string> expected = {
        "p.json: forms[1].name: the key appears twice in one object",
        "p.json: applicationTitel: unknown key; did you mean `applicationTitle`?",
        "p.json: showInTaskbar: expected true or false, found a string",
        "p.json: icn: unknown key; did you mean `icon`?",
        "p.json: globalVariables.b: expected a string, found a number",
        "p.json: forms[1].widht: unknown key; did you mean `width`?",
        "p.json: forms[1].movie: cannot read the file",
        "p.json: forms[1].title: needs recordVersion 6 or later (this one is 5)",
        "p.json: forms[2].colour: unknown key",
        "p.json: forms[2].height: expected a whole number, found a string",
    };
    // The messages are joined so that each expected text can be found anywhere, whatever the
    // order. It also puts the whole list into the output of a failing check.
    std::string all;
    for (const std::string& problem : problems) all += problem + "\n";
    for (const std::string& want : expected)
        EXPECT_NE(all.find(want), std::string::npos) << "lacks: " << want << "\n" << all;
    // Finding all ten texts does not rule out further messages; the equal count does.
    EXPECT_EQ(problems.size(), expected.size()) << all;
    // A suggestion follows the words unknown key after a semicolon, so the semicolon's absence
    // shows that none was made.
    EXPECT_EQ(all.find("colour: unknown key;"), std::string::npos) << "no key is near enough to colour";
    EXPECT_EQ(project.settings.applicationTitle, u"untouched") << "a refused project leaves the result alone";
}

// A packaged application without a form would have no window and no way to end.
TEST_F(Workspace, AProjectWithoutFormsIsRefused) {
    // A missing key and an empty list have to be refused alike.
    for (const char* json : {R"({"applicationTitle": "empty"})", R"({"forms": []})"}) {
        pack::Project project;
        std::string error;
        EXPECT_FALSE(parse(json, project, error)) << json;
        EXPECT_NE(error.find("p.json: forms: the project has no forms"), std::string::npos) << json << ": " << error;
    }
    // Reported beside the other problems, not instead of them.
    pack::Project project;
    std::vector<std::string> problems;
    EXPECT_FALSE(pack::parseProject(R"({"splashTime": "long"})", dir_.string(), "p.json", project, problems));
    // An assertion that ends the test, since the two lines below index the vector. They also fix
    // the order: the problem of a key comes before that of the project as a whole.
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("splashTime"), std::string::npos);
    EXPECT_NE(problems[1].find("forms: the project has no forms"), std::string::npos);
}

// What a project gets for keys it leaves out, and that an older version and record version can
// still be asked for. The defaults are the highest numbers allowed, 11 for the project and 10 for
// a form, while movieVersion() comes from the movie's own header.
TEST_F(Workspace, ProjectDefaultsAndOlderVersions) {
    payload::ProjectSettings s;
    std::string error;
    ASSERT_TRUE(parse(R"({"forms": [{"name": "m", "movie": "assets/main.swf"}]})", s, error)) << error;
    EXPECT_EQ(s.version, 11);
    ASSERT_EQ(s.forms.size(), 1u);
    EXPECT_EQ(s.forms[0].recordVersion, 10);
    EXPECT_EQ(s.forms[0].title, u"form");
    EXPECT_TRUE(s.forms[0].popupStyle);
    EXPECT_EQ(s.forms[0].movieVersion(), 9);

    // The keys here are ones that version 4 and recordVersion 1 accept; a title, for instance,
    // would be refused below recordVersion 6. The helper assigns s as a whole, so nothing from the
    // first project is left in it.
    ASSERT_TRUE(parse(R"({"version": 4, "embeddedFiles": {"n.txt": "assets/notes.txt"},
                          "forms": [{"recordVersion": 1, "movie": "assets/old.swf"}]})",
                      s, error))
        << error;
    EXPECT_EQ(s.version, 4);
    EXPECT_EQ(s.embeddedFiles.readFileAsText(u"n.txt"), u"notes");
}

TEST_F(Workspace, PackageReadsBackAndDropsAnEarlierPayload) {
    write("p.json", R"({"applicationTitle": "T", "password": "pw", "passwordRequired": true,
        "splashImage": "assets/splash.bmp",
        "secureVariables": {"s": "secret value"}, "globalVariables": {"a": "1", "b": "x&y"},
        "embeddedFiles": {"notes.txt": "assets/notes.txt"},
        "forms": [{"name": "main", "movie": "assets/main.swf"}, {"name": "two", "movie": "assets/old.swf"}]})");
    const std::string runtime = fixture("fixture-x86_64.pe");

    // loadProject gets just the path of p.json, so the assets it names have to be found from the
    // project file's own directory.
    pack::Project project;
    std::string error;
    ASSERT_TRUE(pack::loadProject(path("p.json"), project, error)) << error;
    // A reference, so the title set further down changes the same settings that are then packed
    // twice.
    payload::ProjectSettings& s = project.settings;
    ASSERT_TRUE(writePackage(s, runtime, path("app.exe"), error)) << error;

    payload::ProjectSettings read;
    ASSERT_TRUE(payload::readPayload(payload::fromUtf8(path("app.exe")), read));
    EXPECT_EQ(read.applicationTitle, u"T");
    EXPECT_EQ(read.password, u"pw");
    EXPECT_EQ(read.secureVariable(u"s"), u"secret value");
    // The variables are joined as they are: the & inside the value of b is not escaped, so the
    // text alone does not tell where that value ends.
    EXPECT_EQ(read.startupVariables(), u"a=1&b=x&y");
    EXPECT_EQ(read.forms.at(1).movieVersion(), 6);
    Bytes splash;
    ASSERT_TRUE(read.decodeSplashImage(splash));
    EXPECT_EQ(splash.size(), 102u);
    Bytes app;
    ASSERT_TRUE(payload::readWholeFile(payload::fromUtf8(path("app.exe")), app));
    EXPECT_EQ(pack::describeExecutable(app)["title"], "T") << "the title is the executable's too";

    // Packing the packaged file again replaces its payload instead of stacking a second one:
    // the result is what packing the runtime gives.
    s.applicationTitle = u"Second";
    // The input is now app.exe, which already has a payload and the title T in its resources. If
    // either were added to instead of replaced, the result would differ from direct.exe, built
    // from the bare runtime with the same settings.
    ASSERT_TRUE(writePackage(s, path("app.exe"), path("again.exe"), error)) << error;
    ASSERT_TRUE(writePackage(s, runtime, path("direct.exe"), error)) << error;
    Bytes again, direct;
    ASSERT_TRUE(payload::readWholeFile(payload::fromUtf8(path("again.exe")), again));
    ASSERT_TRUE(payload::readWholeFile(payload::fromUtf8(path("direct.exe")), direct));
    EXPECT_TRUE(again == direct);
    ASSERT_TRUE(payload::readPayload(payload::fromUtf8(path("again.exe")), read));
    EXPECT_EQ(read.applicationTitle, u"Second");

    pe::PeFile image;
    ASSERT_TRUE(pe::PeFile::parse(again, image, error)) << error;
    // An empty runtime path asks for a companion file, the payload with no executable in front.
    // Its size is therefore the payload's size, which the last check needs.
    ASSERT_TRUE(writePackage(s, "", path("companion.bin"), error)) << error;
    ASSERT_TRUE(payload::readPayload(payload::fromUtf8(path("companion.bin")), read));
    // The package is the image, the same payload, and zeros up to a whole 8-byte unit.
    EXPECT_EQ(again.size() % 8, 0u);
    // What is left after image and payload is the padding. With an image of 1000 bytes and a
    // payload of 45, the package is 1048 long and 3 remain. The numbers are unsigned, so a package
    // shorter than its parts would wrap to a huge value and fail the check too.
    EXPECT_LT(again.size() - image.imageEnd() - fs::file_size(dir_ / "companion.bin"), 8u);
}

TEST_F(Workspace, RuntimeEndingInMarkerBytes) {
    // The image's last bytes sit directly in front of the marker. One 0x14 (the marker's first
    // byte) or a broken start of the marker still gives a package that reads; seven bytes that
    // the real marker's first byte would complete are refused, with nothing written.
    const payload::PayloadMarker m = payload::payloadMarker();
    // The length is given so that all eight bytes are taken whatever their values, a zero
    // included.
    const std::string marker(reinterpret_cast<const char*>(m.bytes), 8);
    struct Case {
        std::string tail;
        bool packs;
    };
    // The last case works because the marker ends with the same byte it starts with. If the image
    // ends at offset E, its last seven bytes and the first byte of the real marker at E form a
    // full marker at E - 7, and a search would stop there, seven bytes early. With six bytes the
    // seventh does not fit, so no false match arises.
    const Case cases[] = {
        {"\x14", true},
        {"\x14\x14", true},
        {marker.substr(0, 3), true},
        {marker.substr(0, 6), true},
        {marker.substr(0, 7), false},
    };
    payload::ProjectSettings s;
    // A text that is easy to recognise after reading back. It is not a title, since a title goes
    // into the resources and the image made by fakePe has no resource section to take it.
    s.reservedText1 = u"behind";
    for (const auto& c : cases) {
        // The tail is passed as section data, not as trailing bytes, so it belongs to the image
        // and is kept right in front of the payload.
        const Bytes runtime = fakePe("code" + c.tail, "");
        payload::writeWholeFile(payload::fromUtf8(path("rt.exe")), runtime.data(), runtime.size());
        // Removes the package of the case before; otherwise the check that a refused case writes
        // nothing would find that one.
        fs::remove(dir_ / "app.exe");
        std::string error;
        EXPECT_EQ(writePackage(s, path("rt.exe"), path("app.exe"), error), c.packs) << c.tail.size() << error;
        if (!c.packs) {
            EXPECT_FALSE(fs::exists(dir_ / "app.exe"));
            continue;
        }
        payload::ProjectSettings read;
        ASSERT_TRUE(payload::readPayload(payload::fromUtf8(path("app.exe")), read)) << c.tail.size();
        EXPECT_EQ(read.reservedText1, u"behind");
    }
}

TEST_F(Workspace, RefusedPackagesLeaveNoFile) {
    // These settings have no forms, and that is no obstacle here: forms are demanded when a
    // project is parsed, not when a package is written. Each refusal below therefore comes from
    // the runtime, the output path or the resources.
    payload::ProjectSettings s;
    std::string error;
    // A runtime that carries the marker bytes could never find its payload.
    std::string marked = "code";
    const payload::PayloadMarker m = payload::payloadMarker();
    marked.append(reinterpret_cast<const char*>(m.bytes), 8);
    const Bytes runtime = fakePe(marked, "");
    payload::writeWholeFile(payload::fromUtf8(path("marked.exe")), runtime.data(), runtime.size());
    EXPECT_FALSE(writePackage(s, path("marked.exe"), path("out.exe"), error));
    EXPECT_NE(error.find("contains the payload marker"), std::string::npos) << error;

    write("text.exe", "not an executable at all");
    EXPECT_FALSE(writePackage(s, path("text.exe"), path("out.exe"), error));
    EXPECT_NE(error.find("no MZ header"), std::string::npos) << error;
    EXPECT_FALSE(writePackage(s, path("absent.exe"), path("out.exe"), error));
    // With no runtime to blame, the missing output directory is what makes this fail.
    EXPECT_FALSE(writePackage(s, "", path("no-such-dir/out.bin"), error));

    // A title goes into the resources, which an image without a resource section lacks.
    const Bytes bare = fakePe("code", "");
    payload::writeWholeFile(payload::fromUtf8(path("bare.exe")), bare.data(), bare.size());
    // Set only now, since with a title the earlier runtimes could be refused for their resources
    // instead of the reason under test.
    s.applicationTitle = u"Titled";
    EXPECT_FALSE(writePackage(s, path("bare.exe"), path("out.exe"), error));
    EXPECT_NE(error.find("bare.exe: cannot change the executable's resources: the image has no resource section"),
              std::string::npos)
        << error;

    // A player control that carries the marker would hide the payload just the same.
    Bytes library;
    ASSERT_TRUE(payload::readWholeFile(payload::fromUtf8(fixture("fixture-x86_64-library.pe")), library));
    // The marker goes after the library's last byte, so its headers still parse and the project is
    // accepted. The refusal has to come later, from the search through the finished resources.
    library.insert(library.end(), m.bytes, m.bytes + 8);
    payload::writeWholeFile(payload::fromUtf8(path("marked.dll")), library.data(), library.size());
    pack::Project project;
    ASSERT_TRUE(parse(R"({"playerControl": "marked.dll", "forms": [{}]})", project, error)) << error;
    std::vector<std::string> notes;
    // Called directly because the fixture's helper passes on the settings alone and would lose the
    // player control.
    EXPECT_FALSE(pack::writePackage(project, fixture("fixture-x86_64.pe"), path("out.exe"), notes, error));
    EXPECT_NE(error.find("the executable's new resources contain the payload marker"), std::string::npos) << error;

    std::vector<std::string> left;
    for (auto& e : fs::directory_iterator(dir_)) left.push_back(e.path().filename().string());
    // A directory is listed in no particular order. The comparison then covers the whole
    // directory, so a temporary file left behind by a refused package would show as well as
    // out.exe itself.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"assets", "bare.exe", "marked.dll", "marked.exe", "text.exe"}));
}

TEST_F(Workspace, ResourceKeysAreStrict) {
    // The icon is made twice, once for its data and once for its size. Both vectors live until the
    // end of the statement, and the same input gives the same bytes, so pointer and length fit
    // together.
    write("icon.ico",
          std::string(reinterpret_cast<const char*>(
                          vyn::testing::iconFile({{16, false, [](int, int) { return 0xFF102030u; }}}).data()),
                      vyn::testing::iconFile({{16, false, [](int, int) { return 0xFF102030u; }}}).size()));
    // Exactly the longest text allowed, 255 characters. The first case accepts it; the next two
    // add one character each and must fail.
    const std::string longest(pack::kMaxVersionTextLength, 'c');
    struct Case {
        std::string json;
        std::string expected;  // empty: accepted
    };
    // The é case adds one character that is two bytes in UTF-8, so the limit also holds for text
    // outside ASCII. For versions, 65535 is the largest number that fits the 16 bits of each part:
    // the first case uses it and 65536 is refused. An empty fileDescription is accepted. The
    // x86_64 fixture is a valid executable but not a library, which gives a different message from
    // a file that is no executable at all.
    const Case cases[] = {
        {R"({"icon": "icon.ico", "companyName": ")" + longest + R"(", "fileDescription": "",
             "fileVersion": "1.2.3.4", "productVersion": "0.0.0.65535", "forms": [{"movie": "assets/main.swf"}]})",
         ""},
        {R"({"companyName": ")" + longest + R"(x"})", "p.json: companyName: longer than 255 characters"},
        {R"({"fileDescription": ")" + longest + R"(é"})", "fileDescription: longer than 255 characters"},
        {R"({"companyName": 7})", "companyName: expected a string"},
        {R"({"icon": "assets/absent.ico"})", "icon: cannot read the file"},
        {R"({"icon": "assets/notes.txt"})", "icon: not an icon file"},
        {R"({"fileVersion": "1.2.3"})", "fileVersion: expected four numbers from 0 to 65535"},
        {R"({"productVersion": "1.2.3.65536"})", "productVersion: expected four numbers"},
        {R"({"fileVersion": 1})", "fileVersion: expected a version"},
        {R"({"playerControl": "assets/notes.txt"})", "playerControl: not a Windows executable"},
        {R"({"playerControl": ")" + inJson(fixture("fixture-x86_64.pe")) + R"("})", "playerControl: not a library"},
        {R"({"lockingLibrary": "assets/notes.txt"})", "lockingLibrary: not a Windows executable"},
        {R"({"lockingLibrary": ")" + inJson(fixture("fixture-x86_64.pe")) + R"("})", "lockingLibrary: not a library"},
        {R"({"iconFile": "icon.ico"})", "iconFile: unknown key"},
    };
    for (const auto& c : cases) {
        pack::Project project;
        std::string error;
        const bool ok = parse(c.json, project, error);
        // Whether parsing succeeds has to match whether a message is expected. The JSON is cut to
        // 80 characters because some cases hold the 255-character text.
        EXPECT_EQ(ok, c.expected.empty()) << c.json.substr(0, 80) << "\n  gave: " << error;
        if (!c.expected.empty()) {
            EXPECT_NE(error.find(c.expected), std::string::npos) << "gave: " << error;
        }
    }
}

TEST_F(Workspace, ExecutableResourcesOnBothMachines) {
    write("icon.ico", std::string(256, 0));  // replaced below
    // Three images, the largest stored as PNG. The description is expected to list them in this
    // order, so index 2 below is the one of 256 pixels.
    const auto icon = vyn::testing::iconFile({{16, false, [](int, int) { return 0xFF102030u; }},
                                              {32, false, [](int, int) { return 0xFF405060u; }},
                                              {256, true, [](int, int) { return 0xFF708090u; }}});
    payload::writeWholeFile(payload::fromUtf8(path("icon.ico")), icon.data(), icon.size());
    for (const std::string machine : {"x86_64", "i686"}) {
        // Adds the machine's name to each failure inside the loop, as the line numbers are the
        // same for both rounds.
        SCOPED_TRACE(machine);
        const std::string other = machine == "x86_64" ? "i686" : "x86_64";
        // The same library serves both keys, since its size and machine are all that is compared.
        // The title is given once and has to appear twice in the result, as the title and as
        // ProductName in the version information.
        const std::string json = R"({"applicationTitle": "My Application", "icon": "icon.ico",
            "companyName": "Example Company", "fileDescription": "Does things", "fileVersion": "1.2.3.4",
            "productVersion": "5.6.7.8", "playerControl": ")" +
                                 inJson(fixture("fixture-" + machine + "-library.pe")) + R"(", "lockingLibrary": ")" +
                                 inJson(fixture("fixture-" + machine + "-library.pe")) + R"(",
            "forms": [{"movie": "assets/main.swf"}]})";
        pack::Project project;
        std::string error;
        ASSERT_TRUE(parse(json, project, error)) << error;
        std::vector<std::string> notes;
        ASSERT_TRUE(pack::writePackage(project, fixture("fixture-" + machine + ".pe"), path("app.exe"), notes, error))
            << error;
        // Notes report things the user should know about, such as a removed signature; this
        // runtime is not signed.
        EXPECT_TRUE(notes.empty());
        Bytes app;
        ASSERT_TRUE(payload::readWholeFile(payload::fromUtf8(path("app.exe")), app));
        const auto described = pack::describeExecutable(app);
        EXPECT_EQ(described["title"], "My Application");
        EXPECT_EQ(described["version"]["CompanyName"], "Example Company");
        EXPECT_EQ(described["version"]["FileDescription"], "Does things");
        EXPECT_EQ(described["version"]["ProductName"], "My Application");
        EXPECT_EQ(described["version"]["FileVersion"], "1.2.3.4");
        // The version information keeps a version both as text and as numbers. Each is checked, as
        // a viewer may show either one.
        EXPECT_EQ(described["version"]["fileVersionNumber"], "1.2.3.4");
        EXPECT_EQ(described["version"]["ProductVersion"], "5.6.7.8");
        ASSERT_EQ(described["icon"].size(), 3u);
        EXPECT_EQ(described["icon"][2]["width"], 256);
        EXPECT_EQ(described["icon"][2]["png"], true);
        Bytes library;
        payload::readWholeFile(payload::fromUtf8(fixture("fixture-" + machine + "-library.pe")), library);
        EXPECT_EQ(described["playerControl"]["size"], library.size());
        EXPECT_EQ(described["playerControl"]["standIn"], false);
        EXPECT_EQ(described["lockingLibrary"]["size"], library.size());
        EXPECT_EQ(described["lockingLibrary"]["machine"], machine == "x86_64" ? "x86-64" : "x86");

        // The header checksum covers the whole file, payload included.
        pe::PeFile image;
        ASSERT_TRUE(pe::PeFile::parse(app, image, error)) << error;
        // The stored checksum cannot count itself, so the sum is told where the field lies.
        // Working it out over the finished file shows that it was written after the payload was in
        // place.
        pe::PeChecksum sum(image.checksumOffset());
        sum.add(app.data(), app.size());
        EXPECT_EQ(pe::get32(&app[image.checksumOffset()]), sum.finish());

        // A library of the other machine could not be loaded by this runtime.
        for (const std::string key : {"playerControl", "lockingLibrary"}) {
            // Parsing succeeds although the library is for the other machine: the project does not
            // name a runtime, so the two can only be compared when the package is written.
            ASSERT_TRUE(parse(R"({")" + key + R"(": ")" + inJson(fixture("fixture-" + other + "-library.pe")) +
                                  R"(", "forms": [{}]})",
                              project, error))
                << error;
            EXPECT_FALSE(
                pack::writePackage(project, fixture("fixture-" + machine + ".pe"), path("mixed.exe"), notes, error));
            EXPECT_NE(error.find(key + ": the library is built for"), std::string::npos) << error;
            EXPECT_FALSE(fs::exists(dir_ / "mixed.exe"));
        }
    }

    // A companion file has no executable whose look could change.
    pack::Project project;
    std::string error;
    ASSERT_TRUE(parse(R"({"icon": "icon.ico", "forms": [{}]})", project, error)) << error;
    std::vector<std::string> notes;
    EXPECT_FALSE(pack::writePackage(project, "", path("companion.bin"), notes, error));
    EXPECT_NE(error.find("a companion file has none"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(dir_ / "companion.bin"));
}

// A signature covers the file's contents, so it cannot stay valid once a payload is added. The
// package must come out unsigned, still readable, and with exactly one note that says so.
TEST_F(Workspace, SignedRuntimeLosesItsSignatureWithANote) {
    Bytes runtime;
    ASSERT_TRUE(payload::readWholeFile(payload::fromUtf8(fixture("fixture-x86_64.pe")), runtime));
    pe::PeFile image;
    std::string error;
    ASSERT_TRUE(pe::PeFile::parse(runtime, image, error)) << error;
    // A certificate table at the end, announced by its data directory.
    Bytes signedRuntime = runtime;
    // Rounds the size up to a multiple of 8, as a certificate table has to start on such a
    // boundary: 1001 becomes 1008 and 1008 stays.
    signedRuntime.resize((signedRuntime.size() + 7) / 8 * 8, 0);
    // The checksum field is 64 bytes into the optional header, so subtracting 64 gives the
    // header's start. In PE32+ the data directories begin at 112, each of 8 bytes, and the
    // certificate table is the one with index 4: 112 + 32 = 144. In PE32 they begin at 96, so this
    // sum is right just for the 64-bit fixture.
    const size_t directory = image.checksumOffset() - 64 + 112 + 4 * 8;
    // Unlike the other directories, this one holds a file offset and not a memory address. The
    // present size is where the table will start, so it must be stored before the 256 bytes are
    // added.
    pe::put32(&signedRuntime[directory], uint32_t(signedRuntime.size()));
    pe::put32(&signedRuntime[directory + 4], 256);
    signedRuntime.insert(signedRuntime.end(), 256, 0x30);
    payload::writeWholeFile(payload::fromUtf8(path("signed.exe")), signedRuntime.data(), signedRuntime.size());

    // The first project changes no resources, the second makes the packer rewrite them for its
    // title. The signature has to go in both cases.
    for (const char* json : {R"({"forms": [{}]})", R"({"applicationTitle": "rewritten", "forms": [{}]})"}) {
        pack::Project project;
        ASSERT_TRUE(parse(json, project, error)) << error;
        std::vector<std::string> notes;
        ASSERT_TRUE(pack::writePackage(project, path("signed.exe"), path("app.exe"), notes, error)) << error;
        ASSERT_EQ(notes.size(), 1u) << json;
        EXPECT_NE(notes[0].find("the runtime is signed"), std::string::npos) << notes[0];
        Bytes app;
        ASSERT_TRUE(payload::readWholeFile(payload::fromUtf8(path("app.exe")), app));
        // The headers keep their layout, so the directory is found at the same offset in the
        // package. A zero offset means no certificate table.
        EXPECT_EQ(pe::get32(&app[directory]), 0u) << json;
        EXPECT_EQ(pack::describeExecutable(app)["signed"], false);
        payload::ProjectSettings read;
        EXPECT_TRUE(payload::readPayload(payload::fromUtf8(path("app.exe")), read)) << json;
    }
}

TEST(PeImage, EndOfTheLastSection) {
    std::string error;
    // The section holds 100 bytes from 0x200 on, so the image ends at 512 + 100 = 612. The text
    // behind it must not be counted.
    const Bytes pe = fakePe(std::string(100, 'c'), "trailing payload");
    pe::PeFile image;
    ASSERT_TRUE(pe::PeFile::parse(pe, image, error)) << error;
    EXPECT_EQ(image.imageEnd(), 0x200u + 100);
    // Ends halfway through the section: the header promises 100 bytes and 50 are there.
    Bytes cut(pe.begin(), pe.begin() + 0x200 + 50);
    EXPECT_FALSE(pe::PeFile::parse(cut, image, error));
    Bytes noPe = pe;
    // Replaces the E of the PE signature at 0x80, leaving the MZ header as it was.
    noPe[0x81] = 'X';
    EXPECT_FALSE(pe::PeFile::parse(noPe, image, error));
}

TEST_F(Workspace, InspectHidesSecretsUnlessAsked) {
    payload::ProjectSettings s;
    std::string error;
    ASSERT_TRUE(parse(R"({"password": "pw", "secureVariables": {"s": "v"}, "globalVariables": {"g": "w"},
                          "forms": [{"movie": "assets/old.swf"}]})",
                      s, error))
        << error;
    // Without the secrets the names of the variables still show and their values do not. This goes
    // for the global variables too, not just for those called secure.
    const auto hidden = pack::describeSettings(s, false);
    const std::string text = hidden.dump();
    // The search includes the quotes, so it finds the value as a whole JSON string and nothing
    // that merely contains the letters.
    EXPECT_EQ(text.find("\"pw\""), std::string::npos);
    EXPECT_EQ(hidden["secureVariables"]["s"], "(hidden)");
    EXPECT_EQ(hidden["globalVariables"]["g"], "(hidden)");
    EXPECT_EQ(hidden["forms"][0]["movie"]["signature"], "CWS");
    EXPECT_EQ(hidden["forms"][0]["movie"]["swfVersion"], 6);
    const auto shown = pack::describeSettings(s, true);
    EXPECT_EQ(shown["password"], "pw");
    EXPECT_EQ(shown["secureVariables"]["s"], "v");
}

#ifndef _WIN32
// The command line as a user meets it: exit codes, one-line reasons, help.
TEST_F(Workspace, CommandLine) {
    const std::string tool = VYNPACK_PATH;
    // The arguments go to the shell unquoted, so paths with spaces would be split. The shell
    // helper merges standard error into the output, which lets the checks below find messages and
    // normal output in one text.
    auto run = [&](const std::string& args, std::string* output = nullptr) { return shell(tool + " " + args, output); };
    std::string out;
    EXPECT_EQ(run("--help", &out), 0);
    EXPECT_NE(out.find("build PROJECT.json [--runtime RUNTIME.exe | --arch i686|x86_64] -o APP.exe"), std::string::npos);
    EXPECT_NE(out.find("run PROJECT.json"), std::string::npos);
    EXPECT_EQ(run("build --help"), 0);
    // Exit code 2 stands for a command line that makes no sense, 1 for a sensible one whose work
    // failed.
    EXPECT_EQ(run("", &out), 2);
    EXPECT_EQ(run("frobnicate"), 2);
    write("p.json", R"({"forms": [{"movie": "assets/main.swf"}]})");
    EXPECT_EQ(run("build " + path("p.json") + " -o " + path("x.exe"), &out), 1) << "no runtime beside this vynpack";
    EXPECT_NE(out.find("no --runtime given, and there is no runtime for"), std::string::npos) << out;
    // A companion file has no executable in it, so a runtime beside it is a contradiction. It is
    // refused as a usage error, before it could matter that r.exe does not exist.
    EXPECT_EQ(run("build " + path("p.json") + " --companion --runtime r.exe -o " + path("x.exe")), 2);

    write("p.json", R"({"forms": [{"movie": "assets/main.swf"}], "globalVariables": {"k": "v"}})");
    EXPECT_EQ(run("build " + path("p.json") + " --companion -o " + path("c.bin")), 0);
    EXPECT_EQ(run("inspect " + path("c.bin"), &out), 0);
    EXPECT_NE(out.find("\"swfVersion\": 9"), std::string::npos) << out;
    EXPECT_EQ(out.find("\"v\""), std::string::npos) << "no secret without --show-secrets";
    EXPECT_EQ(run("inspect " + path("c.bin") + " --show-secrets", &out), 0);
    EXPECT_NE(out.find("\"k\": \"v\""), std::string::npos) << out;

    write("bad.json", R"({"forms": [{"movie": "assets/absent.swf"}]})");
    EXPECT_EQ(run("build " + path("bad.json") + " --companion -o " + path("bad.bin"), &out), 1);
    EXPECT_NE(out.find("forms[0].movie"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(dir_ / "bad.bin"));
    EXPECT_EQ(run("inspect " + path("assets/notes.txt"), &out), 1);
    EXPECT_NE(out.find("no readable payload"), std::string::npos) << out;
    EXPECT_EQ(run("format", &out), 0);
    EXPECT_NE(out.find("\"valueKey\""), std::string::npos);

    // An executable: its resources appear under "executable"; a signed runtime gives a note.
    Bytes runtime;
    payload::readWholeFile(payload::fromUtf8(fixture("fixture-x86_64.pe")), runtime);
    runtime.resize((runtime.size() + 7) / 8 * 8, 0);
    pe::PeFile image;
    std::string error;
    ASSERT_TRUE(pe::PeFile::parse(runtime, image, error)) << error;
    // The same sum as in SignedRuntimeLosesItsSignatureWithANote, and again for a PE32+ image
    // alone.
    const size_t directory = image.checksumOffset() - 64 + 112 + 4 * 8;
    pe::put32(&runtime[directory], uint32_t(runtime.size()));
    pe::put32(&runtime[directory + 4], 16);
    runtime.insert(runtime.end(), 16, 0x30);
    payload::writeWholeFile(payload::fromUtf8(path("signed.exe")), runtime.data(), runtime.size());
    write("title.json", R"({"applicationTitle": "Titled", "fileVersion": "3.2.1.0", "forms": [{}]})");
    // The note does not change the exit code: the package was built, so a script that calls
    // vynpack goes on.
    EXPECT_EQ(run("build " + path("title.json") + " --runtime " + path("signed.exe") + " -o " + path("t.exe"), &out),
              0);
    EXPECT_NE(out.find("vynpack: note: "), std::string::npos) << out;
    EXPECT_NE(out.find("the runtime is signed"), std::string::npos) << out;
    EXPECT_EQ(run("inspect " + path("t.exe"), &out), 0);
    EXPECT_NE(out.find("\"executable\": {"), std::string::npos) << out;
    EXPECT_NE(out.find("\"title\": \"Titled\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"fileVersionNumber\": \"3.2.1.0\""), std::string::npos) << out;
}

// Without --runtime vynpack takes the runtime of its machine, or of --arch's, from the download's
// layout beside it, and says where it looked when there is none.
TEST_F(Workspace, TheDefaultRuntimeLiesBesideVynpack) {
    fs::create_directories(dir_ / "kit" / "runtime" / "x86_64");
    // vynpack is copied because it looks for runtimes from its own place. Copying a file keeps its
    // permissions, so the copy can be started.
    fs::copy_file(VYNPACK_PATH, dir_ / "kit" / "vynpack");
    fs::copy_file(fixture("fixture-x86_64.pe"), dir_ / "kit" / "runtime" / "x86_64" / "vynrt.exe");
    write("p.json", R"({"applicationTitle": "Beside", "forms": [{"movie": "assets/main.swf"}]})");
    const std::string tool = (dir_ / "kit" / "vynpack").string();
    std::string out;
    // Neither --runtime nor --arch is given, and the kit holds the x86_64 runtime alone, so this
    // expects vynpack itself to run on an x86-64 machine.
    ASSERT_EQ(shell(tool + " build " + path("p.json") + " -o " + path("own.exe"), &out), 0) << out;
    Bytes app;
    ASSERT_TRUE(payload::readWholeFile(payload::fromUtf8(path("own.exe")), app));
    EXPECT_EQ(pack::describeExecutable(app)["machine"], "x86-64");

    EXPECT_EQ(shell(tool + " build " + path("p.json") + " --arch i686 -o " + path("other.exe"), &out), 1);
    // The message gives the full path that was tried, so a user can see where the file belongs.
    EXPECT_NE(out.find("no runtime for i686 at " + (dir_ / "kit" / "runtime" / "i686" / "vynrt.exe").string()),
              std::string::npos)
        << out;
    EXPECT_FALSE(fs::exists(dir_ / "other.exe"));
    // Putting the file at the path from the message is all it takes for the same command to
    // succeed.
    fs::create_directories(dir_ / "kit" / "runtime" / "i686");
    fs::copy_file(fixture("fixture-i686.pe"), dir_ / "kit" / "runtime" / "i686" / "vynrt.exe");
    ASSERT_EQ(shell(tool + " build " + path("p.json") + " --arch i686 -o " + path("other.exe"), &out), 0) << out;
    ASSERT_TRUE(payload::readWholeFile(payload::fromUtf8(path("other.exe")), app));
    EXPECT_EQ(pack::describeExecutable(app)["machine"], "x86");

    fs::remove(dir_ / "kit" / "runtime" / "x86_64" / "vynrt.exe");
    EXPECT_EQ(shell(tool + " build " + path("p.json") + " -o " + path("gone.exe"), &out), 1);
    EXPECT_NE(out.find("no runtime for x86_64 at"), std::string::npos) << out;
    EXPECT_NE(out.find("--arch i686|x86_64"), std::string::npos) << out;
    // An unknown machine is a usage error, 2, unlike a known one whose runtime is not there, 1. So
    // is --arch together with --runtime, as both choose the runtime.
    EXPECT_EQ(shell(tool + " build " + path("p.json") + " --arch arm -o " + path("gone.exe"), &out), 2);
    EXPECT_EQ(shell(tool + " build " + path("p.json") + " --arch i686 --runtime x.exe -o " + path("gone.exe"), &out),
              2);
}

// vynpack run through a stand-in for Wine that records how it was started: the package exists
// while it runs, gets the arguments after --, the trace variables name the files on drive Z:,
// its exit code comes back, and the package is gone afterwards.
TEST_F(Workspace, RunStartsThePackageThroughWineAndCleansUp) {
    // The script writes started.txt beside itself, so the test finds it in its own directory. It
    // tests for the package while it runs, as that file is gone once vynpack returns. After shift,
    // only the arguments meant for the program are left. EXIT_WITH chooses the exit code, 0 when
    // it is not set.
    write("wine.sh",
          "#!/bin/sh\n"
          "out=\"$(dirname \"$0\")/started.txt\"\n"
          "{ printf 'program=%s\\n' \"$1\"; [ -f \"$1\" ] && echo present; shift\n"
          "  for a in \"$@\"; do printf 'argument=%s\\n' \"$a\"; done\n"
          "  printf 'bridge=%s\\nplayer=%s\\ndebug=%s\\n' \"$VYN_BRIDGE_TRACE\" \"$VYN_PLAYER_TRACE\" \"$WINEDEBUG\"\n"
          "} > \"$out\"\n"
          "exit \"${EXIT_WITH:-0}\"\n");
    // A file made by a stream is not executable, and vynpack could not start it.
    fs::permissions(dir_ / "wine.sh", fs::perms::owner_all);
    write("p.json", R"({"forms": [{"movie": "assets/main.swf"}]})");
    const std::string runtime = fixture("fixture-x86_64.pe");
    const std::string run = std::string(VYNPACK_PATH) + " run " + path("p.json") + " --runtime " + runtime;
    const std::string wine = "WINE=" + path("wine.sh") + " ";
    std::string out;

    // Variables set in front of the command hold for that command alone. The quotes show that an
    // argument with a space arrives in one piece, and --trace stands after --, so it belongs to
    // the program and must not switch on vynpack's own trace.
    ASSERT_EQ(shell(wine + "EXIT_WITH=7 " + run + " -- one 'two words' --trace", &out), 7) << out;
    std::string started = readAll(dir_ / "started.txt");
    const size_t programAt = started.find("program=");
    ASSERT_NE(programAt, std::string::npos) << started;
    // Takes the rest of the line: 8 is the length of "program=", and the length runs from there to
    // the next line break.
    const std::string program = started.substr(programAt + 8, started.find('\n', programAt) - programAt - 8);
    EXPECT_EQ(fs::path(program).filename(), "p.exe");
    EXPECT_NE(started.find("present\n"), std::string::npos) << "the package exists while it runs";
    EXPECT_NE(started.find("argument=one\nargument=two words\nargument=--trace\n"), std::string::npos) << started;
    EXPECT_NE(started.find("bridge=\n"), std::string::npos) << "no trace unless asked for";
    EXPECT_NE(started.find("debug=-all\n"), std::string::npos) << started;
    // The check is on the parent directory, so vynpack has to remove the directory it made and not
    // just the package in it.
    EXPECT_FALSE(fs::exists(fs::path(program).parent_path())) << "the temporary package is removed";

    write("t.txt", "an earlier trace");
    ASSERT_EQ(shell(wine + run + " --trace " + path("t.txt"), &out), 0) << out;
    started = readAll(dir_ / "started.txt");
    std::string zPath = "Z:" + path("t.txt");
    std::replace(zPath.begin(), zPath.end(), '/', '\\');
    EXPECT_NE(started.find("bridge=" + zPath + "\n"), std::string::npos) << started;
    // Dropping the last four characters removes .txt, so t.txt pairs with t.player.txt in the same
    // directory.
    EXPECT_NE(started.find("player=" + zPath.substr(0, zPath.size() - 4) + ".player.txt\n"), std::string::npos)
        << started;
    // The script writes no trace, so if the file is still there it is the one from before.
    EXPECT_FALSE(fs::exists(dir_ / "t.txt")) << "an earlier trace does not mix with this run's";

    // A start that failed with -1 arrives as 255 where exit codes have 8 bits.
    EXPECT_EQ(shell(wine + "EXIT_WITH=255 " + run, &out), 255) << out;
}

// The code 125 is kept for vynpack's own failures in run, whatever their cause, so that a caller
// can tell them from the usual exit codes of the program it starts.
TEST_F(Workspace, RunFailsWith125WhenItCannotStart) {
    write("p.json", R"({"forms": [{"movie": "assets/main.swf"}]})");
    const std::string run =
        std::string(VYNPACK_PATH) + " run " + path("p.json") + " --runtime " + fixture("fixture-x86_64.pe");
    std::string out;
    EXPECT_EQ(shell("WINE=" + path("absent-wine") + " " + run, &out), 125);
    EXPECT_NE(out.find("WINE names " + path("absent-wine")), std::string::npos) << out;
    fs::create_directories(dir_ / "empty");
    // env removes WINE and sets the PATH for what it starts, while the shell still finds env
    // itself through the normal one. An empty directory as the PATH makes sure that an installed
    // Wine is not found.
    EXPECT_EQ(shell("env -u WINE PATH=" + path("empty") + " " + run, &out), 125);
    EXPECT_NE(out.find("no wine on the PATH"), std::string::npos) << out;

    write("bad.json", R"({"forms": [{"widht": 1}], "titel": 2})");
    // /bin/true would start and return 0, so 125 can only mean that vynpack stopped at the project
    // before starting anything.
    EXPECT_EQ(shell("WINE=/bin/true " + std::string(VYNPACK_PATH) + " run " + path("bad.json") + " --runtime " +
                        fixture("fixture-x86_64.pe"),
                    &out),
              125);
    EXPECT_NE(out.find("forms[0].widht: unknown key; did you mean `width`?"), std::string::npos) << out;
    // The two are the misspelt width in the form and titel at the top level; the count tells the
    // user that one correction will not be enough.
    EXPECT_NE(out.find("2 problems in"), std::string::npos) << out;
    EXPECT_EQ(shell(std::string(VYNPACK_PATH) + " run", &out), 125) << "a usage error is vynpack's own failure";
    EXPECT_EQ(shell(std::string(VYNPACK_PATH) + " run --help", &out), 0);
    EXPECT_NE(out.find("run PROJECT.json"), std::string::npos);
}

// The word player goes in front of the extension, or at the end when there is none, and the
// directory is kept. The two traces of a run therefore lie side by side under different names.
TEST(PlayerTrace, LiesBesideTheBridgeTrace) {
    EXPECT_EQ(pack::playerTracePath("/tmp/trace.txt"), "/tmp/trace.player.txt");
    EXPECT_EQ(pack::playerTracePath("out/trace"), "out/trace.player");
    EXPECT_EQ(pack::playerTracePath("t.json"), "t.player.json");
}
#endif
