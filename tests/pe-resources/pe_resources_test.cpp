// The resource writer on real images of both machines: a rewrite changes the resources and
// nothing else, damaged images are refused, and the checksum is the system's.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <string>

#include "icon_group.h"
#include "icon_maker.h"
#include "payload/file_io.h"
#include "payload/text.h"
#include "pe_file.h"
#include "resources/resource_ids.h"
#include "string_table.h"
#include "version_block.h"

using namespace vyn::pe;
using vyn::testing::IconSpec;

namespace {

std::string fixturePath(const std::string& name) {
    std::string path = std::string(VYN_PE_FIXTURES) + "/" + name;
#ifdef _WIN32
    path = "Z:" + path;  // the build tree as this program sees it under Wine
    std::replace(path.begin(), path.end(), '/', '\\');
#endif
    return path;
}

// A failed read is recorded with EXPECT rather than ASSERT because ASSERT can only be used in a
// function that returns void. The caller therefore goes on with whatever bytes came back, and its
// own ASSERT on parsing is what stops the test.
Bytes readFixture(const std::string& name) {
    Bytes bytes;
    EXPECT_TRUE(vyn::payload::readWholeFile(vyn::payload::fromUtf8(fixturePath(name)), bytes)) << name;
    return bytes;
}

// The name serves twice: it picks the fixture file, as in "fixture-x86_64.pe", and it becomes the
// suffix of the parameterised test's name, so it has to stay within letters, digits and
// underscores.
struct Machine {
    const char* name;
    uint16_t machine;
};

const Machine kMachines[] = {{"x86_64", kMachineAmd64}, {"i686", kMachineI386}};

// Names the machine in test names and messages.
void PrintTo(const Machine& machine, std::ostream* out) { *out << machine.name; }

// The dword at 0x3C gives the offset of the PE signature. The signature (4 bytes) and the COFF
// header (20) come to 24, and the optional header's size is read from offset 20. With the
// signature at 0x80 and an optional header of 240 bytes, the section table starts at 128 + 24 +
// 240 = 392.
size_t sectionTable(const Bytes& b) { return get32(&b[0x3C]) + 24 + get16(&b[get32(&b[0x3C]) + 20]); }
size_t optionalHeader(const Bytes& b) { return get32(&b[0x3C]) + 24; }
// Offset of a data directory entry, which is 8 bytes: an address, then a size. The entries start
// 112 bytes into the optional header of a 64-bit image (magic 0x20B) and 96 bytes into a 32-bit
// one, so entry 2 of a 64-bit image lies 112 + 16 = 128 bytes in. The tests use entries 2
// (resources), 4 (certificates) and 5 (relocations).
size_t directory(const Bytes& b, int index) {
    return optionalHeader(b) + (get16(&b[optionalHeader(b)]) == 0x20B ? 112 : 96) + size_t(index) * 8;
}

// Gives the first section of that name, or -1 if there is none, so the result needs a check before
// it is used as an index.
int sectionIndex(const PeFile& pe, const std::string& name) {
    for (size_t i = 0; i < pe.sections().size(); ++i)
        if (pe.sections()[i].name == name) return int(i);
    return -1;
}

// Builds the icon file in memory and sends it through readIconFile, so the reader is exercised
// too. Other tests rely on the result having three images in this order, with the 256-pixel PNG
// last.
std::vector<IconImage> newIcon() {
    const auto pattern = [](int size) { return [size](int x, int y) { return vyn::testing::quadrants(size, x, y); }; };
    std::vector<IconImage> images;
    std::string error;
    EXPECT_TRUE(readIconFile(
        vyn::testing::iconFile({{16, false, pattern(16)}, {48, false, pattern(48)}, {256, true, pattern(256)}}), images,
        error))
        << error;
    return images;
}

// Each test gets its own freshly parsed fixture. The tests treat original_, pe_ and tree_ as the
// reference for the state before a rewrite, so a test that edits resources works on a copy of
// tree_.
class Rewrite : public ::testing::TestWithParam<Machine> {
protected:
    void SetUp() override {
        original_ = readFixture(std::string("fixture-") + GetParam().name + ".pe");
        std::string error;
        ASSERT_TRUE(PeFile::parse(original_, pe_, error)) << error;
        ASSERT_EQ(pe_.machine(), GetParam().machine);
        ASSERT_TRUE(pe_.readResources(tree_, error)) << error;
    }
    Bytes original_;
    PeFile pe_;
    ResourceTree tree_;
};

}  // namespace

TEST_P(Rewrite, ChangesTheResourcesAndNothingElse) {
    // The player control grows the section far enough to move what follows it by pages, or
    // shrinks it to nothing.
    for (const size_t controlSize : {size_t(300000), size_t(0)}) {
        SCOPED_TRACE("player control of " + std::to_string(controlSize) + " bytes");
        // A fresh copy for each round: the second control size starts from the fixture's
        // resources, not from the first round's edits, and tree_ stays usable for the comparisons
        // below.
        ResourceTree tree = tree_;
        std::string error;
        setIconGroup(tree, VYN_ICON_APPLICATION, newIcon());
        VersionEdit edit;
        edit.fileVersion = VersionNumber{1, 2, 3, 4};
        edit.productVersion = VersionNumber{65535, 0, 7, 1};
        edit.texts[u"CompanyName"] = u"Company with a name longer than thirty-six characters";
        edit.texts[u"ProductName"] = u"Short";
        ASSERT_TRUE(editVersionBlock(tree, VYN_VERSION_INFO, edit, error)) << error;
        ASSERT_TRUE(setString(tree, VYN_STRING_APPLICATION_TITLE, u"Short", error)) << error;
        // This replaces the bytes of the first language entry in place, so the fixture must
        // already hold this resource.
        tree[ResourceId::named(u"BIN")][ResourceId::of(VYN_BINARY_PLAYER_CONTROL)].begin()->second.bytes =
            Bytes(controlSize, 0x5A);

        Bytes out;
        ASSERT_TRUE(pe_.withResources(tree, out, error)) << error;
        PeFile rewritten;
        ASSERT_TRUE(PeFile::parse(out, rewritten, error)) << error;

        // The resources read back as written; those the rewrite did not touch are unchanged.
        ResourceTree back;
        ASSERT_TRUE(rewritten.readResources(back, error)) << error;
        EXPECT_TRUE(back == tree);
        EXPECT_TRUE(back[ResourceId::named(u"DATA")] == tree_[ResourceId::named(u"DATA")]);
        EXPECT_TRUE(back[ResourceId::of(5)] == tree_[ResourceId::of(5)]);  // the dialog
        EXPECT_EQ(readString(back, 2), readString(tree_, 2));
        // String resources are stored in blocks of sixteen, the first block being number 1. String
        // 20 is thus in block 20 / 16 + 1 = 2, while string 2 above is in block 1.
        EXPECT_EQ(readString(back, 20), u"a text of the second block");
        EXPECT_EQ(back[ResourceId::of(kTypeIcon)].size(), 3u) << "the old icon's images went with it";
        VersionInfo version;
        ASSERT_TRUE(readVersionBlock(back, VYN_VERSION_INFO, version));
        EXPECT_EQ(version.texts[u"CompanyName"], u"Company with a name longer than thirty-six characters");
        EXPECT_EQ(version.texts[u"LegalCopyright"], u"kept as it is");
        EXPECT_EQ(version.fileVersion, (VersionNumber{1, 2, 3, 4}));
        EXPECT_EQ(version.productVersion, (VersionNumber{65535, 0, 7, 1}));

        // Every section keeps its bytes; those behind the resources move by whole pages.
        const int rsrc = sectionIndex(pe_, ".rsrc");
        ASSERT_GE(rsrc, 0);
        ASSERT_EQ(rewritten.sections().size(), pe_.sections().size());
        const Section& oldResources = pe_.sections()[size_t(rsrc)];
        const Section& newResources = rewritten.sections()[size_t(rsrc)];
        // The shift is the distance between the page-rounded ends, not the difference in size. If
        // the old section ends at 0x5A00 and the new one at 0x4EC00, the ends round to 0x6000 and
        // 0x4F000 and what follows moves by 0x49000. It is signed because a shrinking section
        // moves its followers down.
        const int64_t shift = int64_t(alignUp(newResources.virtualAddress + newResources.virtualSize, 0x1000)) -
                              int64_t(alignUp(oldResources.virtualAddress + oldResources.virtualSize, 0x1000));
        int moved = 0;
        for (size_t i = 0; i < pe_.sections().size(); ++i) {
            const Section& a = pe_.sections()[i];
            const Section& b = rewritten.sections()[i];
            EXPECT_EQ(a.name, b.name);
            EXPECT_EQ(a.characteristics, b.characteristics);
            // The resource section's own bytes are meant to differ; they were compared above as a
            // tree.
            if (int(i) == rsrc) continue;
            const bool behind = a.virtualAddress > oldResources.virtualAddress;
            moved += behind;
            EXPECT_EQ(int64_t(b.virtualAddress), int64_t(a.virtualAddress) + (behind ? shift : 0)) << a.name;
            EXPECT_EQ(a.virtualSize, b.virtualSize) << a.name;
            EXPECT_EQ(b.rawPointer % 0x200, 0u) << a.name;
            // This has to be an ASSERT: the comparison after it reads a.rawSize bytes from both
            // files and could run past the end of the new one if the sizes differed.
            ASSERT_EQ(a.rawSize, b.rawSize) << a.name;
            EXPECT_TRUE(std::equal(original_.begin() + a.rawPointer, original_.begin() + a.rawPointer + a.rawSize,
                                   out.begin() + b.rawPointer))
                << a.name;
        }
        // Without sections behind the resources, the shift checks in the loop would pass without
        // having tested a move.
        EXPECT_GE(moved, 2) << "the fixture's relocations and debug link follow its resources";

        // The headers differ only where the layout says so.
        Bytes expected(original_.begin(), original_.begin() + sectionTable(original_) + 40 * pe_.sections().size());
        Bytes actual(out.begin(), out.begin() + expected.size());
        const size_t optional = optionalHeader(original_);
        // These dwords are blanked in both copies: the size of initialized data (8), the size of
        // the image (56), the checksum (64), the address and size of the resource directory, the
        // address of the relocation directory, and the COFF header's pointer to the symbol table
        // (12 past the signature).
        for (size_t field :
             {optional + 8, optional + 56, optional + 64, directory(original_, 2), directory(original_, 2) + 4,
              directory(original_, 5), size_t(get32(&original_[0x3C]) + 12)})
            for (size_t k = 0; k < 4; ++k) expected[field + k] = actual[field + k] = 0;
        for (size_t i = 0; i < pe_.sections().size(); ++i) {
            // Only the resource section and those behind it are blanked, so the headers of
            // sections in front must match in full. Bytes 8 to 23 of a 40-byte header hold the
            // virtual size, the address, the raw size and the raw pointer; the name and the
            // characteristics are still compared.
            if (int(i) != rsrc && pe_.sections()[i].virtualAddress < oldResources.virtualAddress) continue;
            const size_t header = sectionTable(original_) + 40 * i;
            std::fill(expected.begin() + header + 8, expected.begin() + header + 24, 0);
            std::fill(actual.begin() + header + 8, actual.begin() + header + 24, 0);
        }
        EXPECT_TRUE(expected == actual) << "a header field changed that the rewrite has no reason to touch";
        EXPECT_EQ(get32(&out[directory(out, 2)]), newResources.virtualAddress);
        EXPECT_EQ(get32(&out[directory(out, 5)]),
                  uint32_t(int64_t(get32(&original_[directory(original_, 5)])) + shift));
        const Section& last = rewritten.sections().back();
        EXPECT_EQ(get32(&out[optional + 56]), alignUp(last.virtualAddress + last.virtualSize, 0x1000));

        // The relocations and the long section names (a table behind the sections) came along.
        const uint32_t relocations = get32(&out[directory(out, 5)]),
                       relocationSize = get32(&out[directory(out, 5) + 4]);
        ASSERT_NE(rewritten.atAddress(relocations, relocationSize), nullptr);
        EXPECT_TRUE(std::equal(rewritten.atAddress(relocations, relocationSize),
                               rewritten.atAddress(relocations, relocationSize) + relocationSize,
                               pe_.atAddress(get32(&original_[directory(original_, 5)]), relocationSize)));
        ASSERT_GT(pe_.imageEnd(), pe_.sectionsEnd()) << "the fixture's long section names lie behind its sections";
        EXPECT_EQ(out.size() - rewritten.sectionsEnd(), original_.size() - pe_.sectionsEnd());
        EXPECT_TRUE(
            std::equal(original_.begin() + pe_.sectionsEnd(), original_.end(), out.begin() + rewritten.sectionsEnd()));
        // The symbol table pointer is a file offset, not an address, so it has to follow the end
        // of the sections in the rewritten file.
        EXPECT_EQ(get32(&out[get32(&out[0x3C]) + 12]), rewritten.sectionsEnd());

#ifdef _WIN32
        if (GetParam().machine == kMachineAmd64) {
            // The rewritten image runs: it loads, binds its imports, relocates and finds its
            // resources (the fixture's exit code says so).
            PeChecksum sum(rewritten.checksumOffset());
            // The sum is taken over the finished bytes and stored last, since a later change to
            // the image would make it stale. The old value in the field does not count, because
            // PeChecksum is told where the field lies.
            sum.add(out.data(), out.size());
            put32(&out[rewritten.checksumOffset()], sum.finish());
            wchar_t temp[MAX_PATH];
            GetTempPathW(MAX_PATH, temp);
            const std::wstring path = std::wstring(temp) + L"vyn-rewritten-" + std::to_wstring(controlSize) + L".exe";
            ASSERT_TRUE(vyn::payload::writeWholeFile(vyn::payload::fromWide(path), out.data(), out.size()));
            STARTUPINFOW startup = {};
            startup.cb = sizeof startup;
            PROCESS_INFORMATION process = {};
            std::wstring command = L"\"" + path + L"\"";
            // CreateProcessW may write into the command line it is given, hence the writable
            // buffer. The quotes keep a temporary path with spaces together as one program name.
            ASSERT_TRUE(
                CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
            ASSERT_EQ(WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0);
            DWORD code = 0;
            GetExitCodeProcess(process.hProcess, &code);
            EXPECT_EQ(code, 42u);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
            DeleteFileW(path.c_str());
        }
#endif
    }
}

TEST_P(Rewrite, ChecksumIsTheLinkers) {
    const uint32_t stored = get32(&original_[pe_.checksumOffset()]);
    ASSERT_NE(stored, 0u) << "the fixture's linker wrote a checksum to compare with";
    // Pieces of odd length split the file's 16-bit words between calls: with pieces of 3, the word
    // at offset 2 has one byte in the first call and one in the second. The sum must not depend on
    // how the file was cut.
    for (const size_t piece : {original_.size(), size_t(1), size_t(3), size_t(4097)}) {
        PeChecksum sum(pe_.checksumOffset());
        for (size_t at = 0; at < original_.size(); at += piece)
            sum.add(original_.data() + at, std::min(piece, original_.size() - at));
        EXPECT_EQ(sum.finish(), stored) << "fed in pieces of " << piece;
    }
}

TEST_P(Rewrite, BareImageDropsWhatFollowsAndTheSignature) {
    // A signed file with something appended: the bare image is the unsigned original.
    Bytes signedFile = original_;
    // The certificate table starts on a multiple of 8, so a file of 1001 bytes would be padded to
    // 1008. The comparison at the end requires bareImage to drop this padding as well and to clear
    // the directory entry.
    signedFile.resize((signedFile.size() + 7) / 8 * 8, 0);
    const uint32_t certificateAt = uint32_t(signedFile.size());
    signedFile.insert(signedFile.end(), 64, 0xCE);
    // Unlike the other directory entries used here, the certificate entry holds a file offset
    // rather than an address in the image.
    put32(&signedFile[directory(signedFile, 4)], certificateAt);
    put32(&signedFile[directory(signedFile, 4) + 4], 64);
    signedFile.insert(signedFile.end(), {'p', 'a', 'y', 'l', 'o', 'a', 'd'});
    PeFile pe;
    std::string error;
    ASSERT_TRUE(PeFile::parse(signedFile, pe, error)) << error;
    EXPECT_EQ(pe.certificateSize(), 64u);
    EXPECT_TRUE(pe.bareImage() == original_);
}

INSTANTIATE_TEST_SUITE_P(BothMachines, Rewrite, ::testing::ValuesIn(kMachines),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RewriteRefuses, DamagedOrUnmovableImages) {
    const Bytes original = readFixture("fixture-x86_64.pe");
    PeFile pe;
    std::string error;
    ASSERT_TRUE(PeFile::parse(original, pe, error)) << error;
    const Section& rsrc = pe.sections()[size_t(sectionIndex(pe, ".rsrc"))];
    const size_t root = rsrc.rawPointer;
    // The first type's first name's first language: its data entry.
    const size_t names = root + (get32(&original[root + 20]) & 0x7FFFFFFF);
    // A resource directory is a 16-byte header followed by 8-byte entries, so offset 20 is the
    // second half of the first entry. Its high bit marks a subdirectory and is masked off here;
    // the rest is an offset from the root. At the language level the value leads to a data entry
    // and carries no such bit.
    const size_t languages = root + (get32(&original[names + 20]) & 0x7FFFFFFF);
    const size_t dataEntry = root + get32(&original[languages + 20]);
    const size_t relocHeader = sectionTable(original) + 40 * size_t(sectionIndex(pe, ".reloc"));

    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        const char* expected;
    };
    // The offsets follow the resource layout: root + 14 counts the entries with numeric ids, and
    // 0xFFFF of them would take over 500000 bytes. The value 0x80000000 means a subdirectory at
    // offset 0, which is the root itself. Offset 36 of a section header holds its characteristics,
    // where 0x02000000 marks a section as discardable; with it cleared, the section counts as one
    // the program uses.
    const Case cases[] = {
        {"cut in half", [](Bytes& b) { b.resize(b.size() / 2); }, "shorter than its section table"},
        {"not an image", [](Bytes& b) { b[0] = 'X'; }, "no MZ header"},
        {"no resource directory", [&](Bytes& b) { put32(&b[directory(b, 2)], 0); }, "no resource section"},
        {"directory entries past the section", [&](Bytes& b) { put16(&b[root + 14], 0xFFFF); }, "outside the section"},
        {"a directory that leads back to the root", [&](Bytes& b) { put32(&b[root + 20], 0x80000000); },
         "deeper than type, name and language"},
        {"data outside the image", [&](Bytes& b) { put32(&b[dataEntry], 0x7FFFFF00); }, "outside the image"},
        {"a section behind the resources that the program uses",
         [&](Bytes& b) { put32(&b[relocHeader + 36], get32(&b[relocHeader + 36]) & ~0x02000000u); }, "cannot move"},
    };
    for (const Case& c : cases) {
        Bytes damaged = original;
        c.damage(damaged);
        PeFile image;
        ResourceTree tree;
        Bytes out;
        // Cleared so that a message from an earlier case cannot satisfy the search below.
        error.clear();
        // The damage may be noticed while parsing, reading or writing. The chain stops at the
        // first refusal, so error holds that step's message.
        const bool rewritten = PeFile::parse(damaged, image, error) && image.readResources(tree, error) &&
                               image.withResources(tree, out, error);
        EXPECT_FALSE(rewritten) << c.what;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
    }
}

TEST(IconFile, SizesAndRefusals) {
    const auto images = newIcon();
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[2].width, 256);
    EXPECT_TRUE(images[2].png);
    EXPECT_EQ(images[1].bitCount, 32);

    ResourceTree tree;
    // A round trip through the resource tree: the group and its images are stored apart there, and
    // reading them back must give the same bytes and widths in the same order.
    setIconGroup(tree, 107, images);
    std::vector<IconImage> back;
    ASSERT_TRUE(readIconGroup(tree, 107, back));
    ASSERT_EQ(back.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(back[i].bytes == images[i].bytes && back[i].width == images[i].width);

    Bytes ico = vyn::testing::iconFile({{16, false, [](int, int) { return 0xFF000000u; }}});
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        const char* expected;
    };
    // The file is a 6-byte header, one 16-byte entry and the image at 22. Byte 2 is the type, byte
    // 4 the image count, and offset 12 of the entry the image's position. A 16-pixel bitmap takes
    // 40 + 1024 + 64 bytes, making the file 1150 long, so 0x10000 points well past it. The dword
    // at 22 is the bitmap header's size, normally 40.
    const Case cases[] = {
        {"not an icon", [](Bytes& b) { b[2] = 2; }, "not an icon file"},
        {"no image", [](Bytes& b) { b[4] = 0; }, "holds no image"},
        {"image past the end", [](Bytes& b) { put32(&b[6 + 12], 0x10000); }, "outside the file"},
        {"neither bitmap nor PNG", [](Bytes& b) { put32(&b[22], 7); }, "neither a bitmap nor a PNG"},
    };
    for (const Case& c : cases) {
        Bytes damaged = ico;
        c.damage(damaged);
        std::vector<IconImage> out;
        std::string error;
        EXPECT_FALSE(readIconFile(damaged, out, error)) << c.what;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
    }
}

TEST(VersionNumbers, FourPartsUpTo65535) {
    VersionNumber n;
    ASSERT_TRUE(parseVersionNumber("1.2.3.4", n));
    EXPECT_EQ(n, (VersionNumber{1, 2, 3, 4}));
    // Leading zeros are accepted and vanish when the number is written out again, so the text need
    // not survive a round trip.
    ASSERT_TRUE(parseVersionNumber("65535.0.00012.0", n));
    EXPECT_EQ(versionText(n), "65535.0.12.0");
    // The refusals cover too few and too many parts, an empty part, a value just above 65535, a
    // sign, letters, a trailing space and a part of six digits.
    for (const char* bad :
         {"", "1.2.3", "1.2.3.4.5", "65536.0.0.0", "1..2.3", "a.b.c.d", "-1.0.0.0", "1.2.3.4 ", "123456.0.0.0"})
        EXPECT_FALSE(parseVersionNumber(bad, n)) << bad;
}
