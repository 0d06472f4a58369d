// Scramblers, the marker scan, protected values, blobs, embedded files and damaged payloads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "payload/file_io.h"
#include "payload/scramble.h"
#include "payload_fixture.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

using namespace vyn::payload;
using namespace vyn::payload::testing;

// Every allocation of the test program passes here: a reader that trusts a stored count would
// ask for gigabytes, which this records instead of attempting.
static std::atomic<size_t> gLargestRefused{0};
// 536,870,912 bytes: far above what the tests need, and below the two billion that the damaged
// payloads claim.
static constexpr size_t kAllocationLimit = size_t(512) << 20;

// Replaces the global operator for the whole program, the array form included, since that calls
// this one by default. A request for zero bytes takes one from malloc, because operator new must
// not return null.
void* operator new(size_t size) {
    if (size > kAllocationLimit) {
        // Holds the size of the latest refused request. Tests set it to 0 first and then only ask
        // whether it still is 0.
        gLargestRefused = size;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Both forms must use free, since the memory comes from malloc above.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

TEST(TextScrambler, TouchesOneByteOfEachWholeBlockAndAllOfTheRest) {
    // 600 bytes are one whole block of 512 and a rest of 88. As the text is all zeros, the values
    // that appear in it are the scrambler's own: in the whole block only byte 0 changes, and in
    // the rest every byte takes in the rest's length and its own position.
    Bytes text(600, 0);
    scrambleText(text.data(), text.size());
    for (size_t i = 0; i < 512; ++i) EXPECT_EQ(text[i], i == 0 ? kTextAddend : 0) << "offset " << i;
    for (size_t j = 0; j < 88; ++j)
        EXPECT_EQ(text[512 + j], uint8_t(88 + kTextAddend + kScrambleMultiplier * j)) << "tail byte " << j;

    // 1030 bytes are two whole blocks and a rest of six. In block k the changed byte is at 512k +
    // k, so for block 1 it is 513, while 512, where the block starts, and 1 stay as they were.
    Bytes two(1030, 0);  // block 1 changes its byte 513
    scrambleText(two.data(), two.size());
    EXPECT_EQ(two[513], uint8_t(kScrambleMultiplier + kTextAddend));
    EXPECT_EQ(two[1], 0);
    EXPECT_EQ(two[512], 0);
}

TEST(TextScrambler, NeverTouchesBytesOutsideTheText) {
    // From 262,656 bytes on, offset 512k + k of the last blocks lies past the text.
    const size_t size = 262656;
    // The 64 extra bytes are not part of the size passed on, so any change in them is a write past
    // the end.
    Bytes guarded(size + 64, 0xAB);
    scrambleText(guarded.data(), size);
    for (size_t i = size; i < guarded.size(); ++i) ASSERT_EQ(guarded[i], 0xAB) << "byte " << i << " past the text";
    scrambleText(guarded.data(), size);
    EXPECT_EQ(guarded, Bytes(size + 64, 0xAB)) << "the scrambler is its own inverse";
}

TEST(BlobScrambler, KeystreamAndMovieVersion) {
    const Bytes plain = bytesOf("FWS\x06 and the rest of a movie");
    // The blob's length is part of the mask of every byte, together with position and kind. The
    // same bytes in a blob of another length are therefore stored differently from the first byte
    // on.
    const Blob blob = Blob::fromPlain(BlobKind::Movie, plain);
    for (size_t i = 0; i < plain.size(); ++i)
        EXPECT_EQ(blob.stored()[i],
                  plain[i] ^ uint8_t(kScrambleMultiplier * i + plain.size() + blobAddend(BlobKind::Movie)));
    EXPECT_EQ(blob.plainCopy(), plain);
    EXPECT_NE(Blob::fromPlain(BlobKind::File, plain).stored(), blob.stored()) << "kinds have their own addends";

    FormDefinition f;
    f.movie = blob;
    // The version is the movie's fourth byte, here 0x06, read through the scrambling.
    EXPECT_EQ(f.movieVersion(), 6);
    const Bytes before = f.movie.stored();
    // Writing back the version already there must leave the stored bytes as they are, which shows
    // that reading and writing use the same mask.
    f.setMovieVersion(f.movieVersion());
    EXPECT_EQ(f.movie.stored(), before);
    f.setMovieVersion(8);
    EXPECT_EQ(f.movieVersion(), 8);
    EXPECT_EQ(f.copyMovie()[3], 8);
    EXPECT_EQ(f.copyMovie()[0], 'F');

    // A movie of two bytes has no fourth one, so its version reads as 0 and setting one changes
    // nothing.
    FormDefinition tiny;
    tiny.movie = Blob::fromPlain(BlobKind::Movie, bytesOf("FW"));
    EXPECT_EQ(tiny.movieVersion(), 0);
    tiny.setMovieVersion(9);  // must not write past the blob
    EXPECT_EQ(tiny.copyMovie(), bytesOf("FW"));
}

TEST(MarkerScan, FindsTheFirstCompleteMarker) {
    const PayloadMarker m = payloadMarker();
    const Bytes marker(m.bytes, m.bytes + 8);
    // Checked as a half and its mirror: a literal of all eight bytes would put the marker into
    // this program's image, which the next test scans.
    const Bytes half{0x14, 0x09, 0x13, 0x49};
    EXPECT_EQ(Bytes(marker.begin(), marker.begin() + 4), half);
    EXPECT_EQ(Bytes(marker.rbegin(), marker.rbegin() + 4), half);
    const Bytes prefix7(marker.begin(), marker.begin() + 7);
    struct Case {
        Bytes before;
        size_t payloadAt;  // where the stream stands after the scan, counted from the data's start
    };
    // Apart from the last case, the payload starts at the length of the bytes before plus 8. After
    // {0x14} the data begins 14 14 09, and the scan must take the second 14 as a new start: a
    // matcher that dropped it on the mismatch would miss the marker. In the last case the eighth
    // byte completes a marker, so the position is 8 although 15 bytes belong to prefix and marker.
    const Case cases[] = {
        {{}, 8},
        {{0x01, 0x02}, 10},
        {{0x14}, 9},                                       // an image whose last byte is the marker's first
        {{0x14, 0x14, 0x14}, 11},                          // several of them
        {{0x14, 0x09, 0x13}, 11},                          // a prefix broken by the real marker's first byte
        {{0x14, 0x09, 0x13, 0x49, 0x49, 0x13, 0x00}, 15},  // a prefix broken one byte before its end
        {{0x14, 0x00}, 10},
        // Seven bytes of the marker that the real marker's first byte completes: that occurrence
        // comes first. The builder refuses such an image.
        {prefix7, 8},
    };
    for (const auto& c : cases) {
        Bytes data = c.before;
        data.insert(data.end(), marker.begin(), marker.end());
        // A byte behind the marker shows that the scan stops right after it and consumes nothing
        // of the payload.
        data.push_back(0x42);
        MemoryInput in(data.data(), data.size());
        ASSERT_TRUE(in.findMarker()) << c.before.size() << " bytes before the marker";
        EXPECT_EQ(data.size() - in.remaining(), c.payloadAt) << c.before.size() << " bytes before the marker";
    }
    // No input at all, a marker one byte short and one with a wrong last byte: the scan must run
    // to the end and report failure.
    for (const Bytes& noMarker : {Bytes{}, prefix7, Bytes{0x14, 0x09, 0x13, 0x49, 0x49, 0x13, 0x09, 0x15}}) {
        MemoryInput in(noMarker.data(), noMarker.size());
        EXPECT_FALSE(in.findMarker());
    }
}

TEST(MarkerScan, ReadsThePayloadBehindAnImageEndingInTheMarkersFirstByte) {
    // A certificate table or any other image can end in 0x14; the file reader must still find
    // the payload behind it.
    const Text path = fromUtf8((std::filesystem::path(::testing::TempDir()) / "vyn-0x14.exe").string());
    // The image's last byte and the marker's first are both 0x14, so the file holds two of them in
    // a row where the marker begins.
    const Bytes full = payloadBytes(fullSettings(), bytesOf("MZ image ending in \x14"));
    ASSERT_TRUE(writeWholeFile(path, full.data(), full.size()));
    ProjectSettings read;
    EXPECT_TRUE(readPayload(path, read));
    EXPECT_EQ(read.applicationTitle, fullSettings().applicationTitle);
    std::filesystem::remove(std::filesystem::path(toUtf8(path)));
}

// The scan takes the first marker it meets. If code that builds the marker kept all eight bytes
// together in the program, a package made from that program would be cut inside its own image,
// ahead of the real payload.
TEST(MarkerScan, TheMarkerIsNotStoredInThisProgram) {
    std::vector<uint8_t> image;
#ifdef _WIN32
    wchar_t path[1024];
    GetModuleFileNameW(nullptr, path, 1024);
    ASSERT_TRUE(readWholeFile(fromWide(path), image));
#else
    // Resolves the link to the executable's real path, so the bytes read are those of the program
    // on disk.
    ASSERT_TRUE(readWholeFile(fromUtf8(std::filesystem::canonical("/proc/self/exe").string()), image));
#endif
    MemoryInput in(image.data(), image.size());
    EXPECT_FALSE(in.findMarker());
}

TEST(ProtectedValue, EnciphersWholeBlocks) {
    ProtectedValue v;
    v.setText(u"abc");
    // Three UTF-16 units and the terminator are 8 bytes, exactly one Blowfish block, so no padding
    // is added.
    EXPECT_EQ(v.length(), 8);
    EXPECT_EQ(v.getText(), u"abc");
    const Bytes cipher = v.data();
    v.setText(u"");
    EXPECT_EQ(v.data(), cipher) << "an empty text leaves the value unchanged";
    EXPECT_NE(cipher, (Bytes{'a', 0, 'b', 0, 'c', 0, 0, 0})) << "the value is stored enciphered";

    ProtectedValue exact;
    exact.setText(u"abc\u00e9\U0001F600xyz");  // 9 units + terminator = 20 bytes, padded to 24
    EXPECT_EQ(exact.length(), 24);
    EXPECT_EQ(exact.getText(), u"abc\u00e9\U0001F600xyz");

    ProtectedValue odd;
    // Twelve bytes are one and a half cipher blocks. Setting them is accepted; it is the reading
    // that yields an empty text.
    odd.setData(Bytes(12, 1));
    EXPECT_EQ(odd.getText(), u"") << "ciphertext of a partial block cannot be read";
    EXPECT_EQ(ProtectedValue{}.getText(), u"");
}

TEST(ProtectedValue, KeyMaterialIsTheHexDigestAndAZero) {
    // SHA-384 gives 48 bytes, so 96 digits, and the zero makes 97. The digits themselves are the
    // key material, so upper-case ones would make another key and leave values stored earlier
    // unreadable.
    const Bytes material = valueKeyMaterial();
    ASSERT_EQ(material.size(), 97u);
    EXPECT_EQ(material.back(), 0);
    for (size_t i = 0; i < 96; ++i) EXPECT_TRUE(std::isxdigit(material[i]) && !std::isupper(material[i]));
}

TEST(CompressedBlob, DecodesAndRefusesDamage) {
    // 5000 equal bytes compress to a small fraction, so the stated size is far larger than the
    // stored one and the size check must still let such an honest blob through.
    const Bytes plain = bytesOf(std::string(5000, 'z') + "end");
    CompressedBlob blob;
    ASSERT_TRUE(CompressedBlob::fromPlain(BlobKind::Splash, plain.data(), plain.size(), blob));
    Bytes out;
    ASSERT_TRUE(blob.decode(out));
    EXPECT_EQ(out, plain);

    CompressedBlob wrongKind = blob;
    // Another kind means another addend, so the same stored bytes unscramble to something that is
    // no longer a valid stream.
    wrongKind.blob().setKind(BlobKind::Tray);
    EXPECT_FALSE(wrongKind.decode(out));

    CompressedBlob huge = blob;
    // This exceeds kAllocationLimit, so an attempt to reserve the output would be recorded. decode
    // has to refuse the size by comparing it with the length of the stored stream, before it
    // allocates.
    huge.setUncompressedSize(2000000000);
    gLargestRefused = 0;
    EXPECT_FALSE(huge.decode(out));
    EXPECT_EQ(gLargestRefused.load(), 0u) << "a stated size no stream of this length can reach is not allocated";

    CompressedBlob cut = blob;
    // The stream now lacks its second half, and as the length enters the mask, the part that is
    // left unscrambles differently too.
    cut.blob().stored().resize(cut.blob().size() / 2);
    EXPECT_FALSE(cut.decode(out));
    EXPECT_FALSE(CompressedBlob{}.decode(out));

    ProjectSettings s;
    EXPECT_FALSE(s.decodeTrayIcon(out)) << "no tray blob stored";
}

class EmbeddedFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test runs in a program of its own, several at once: the folder is named by the test
        // and the process.
#ifdef _WIN32
        const unsigned long process = GetCurrentProcessId();
#else
        const unsigned long process = static_cast<unsigned long>(getpid());
#endif
        dir_ = std::filesystem::path(::testing::TempDir()) /
               ("vyn-files-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                std::to_string(process));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        // Two plain names, put in out of order, and four that lead elsewhere: the folder itself,
        // its parent, a subfolder and a drive. The collection stores all six, so the filtering has
        // to happen when files are extracted.
        for (const char* name : {"b.txt", "a.txt", "..", "../escape.txt", "sub\\x.txt", "C:evil.txt"}) {
            FileEntry e;
            e.bytes = Blob::fromPlain(BlobKind::File, bytesOf(std::string("content of ") + name));
            files_.put(fromUtf8(name), e);
        }
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    Text dirText() const { return fromUtf8(dir_.string()); }
    // Folders are listed as well as files, so one created by mistake is noticed. The names are
    // sorted because the iterator's order is unspecified, and use forward slashes on every system.
    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        for (auto& e : std::filesystem::recursive_directory_iterator(dir_))
            names.push_back(std::filesystem::relative(e.path(), dir_).generic_string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::filesystem::path dir_;
    EmbeddedFiles files_;
};

TEST_F(EmbeddedFilesTest, ExtractAllWritesSafeNamesOnlyWithOrWithoutTrailingSeparator) {
    for (const Text& target : {dirText(), dirText() + u"\\"}) {
        // Emptied in each round, so that the second target form cannot pass on files written by
        // the first.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        files_.extractAllTo(target);
        EXPECT_EQ(listing(), (std::vector<std::string>{"a.txt", "b.txt"}));
        Bytes content;
        // The backslash is used as the separator on every platform, so the file functions have to
        // accept it on systems whose own separator is the slash.
        ASSERT_TRUE(readWholeFile(dirText() + u"\\a.txt", content));
        EXPECT_EQ(content, bytesOf("content of a.txt"));
    }
    // The listing covers only dir_, so the place that ../escape.txt would reach is checked on its
    // own.
    EXPECT_FALSE(std::filesystem::exists(dir_.parent_path() / "escape.txt"));
}

TEST_F(EmbeddedFilesTest, SingleFileOperations) {
    files_.extractFile(u"a.txt", dirText() + u"\\renamed.bin");
    // An unknown name, an empty name and a target in a folder that does not exist each leave
    // nothing behind: no file, no new folder and no exception.
    files_.extractFile(u"missing", dirText() + u"\\missing.bin");
    files_.extractFile(u"", dirText() + u"\\empty-name.bin");
    files_.extractFile(u"a.txt", dirText() + u"\\no-such-dir\\x.bin");
    EXPECT_EQ(listing(), std::vector<std::string>{"renamed.bin"});

    // The current directory belongs to the whole process, so it is restored before anything else,
    // including the removal of the folder in TearDown.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    files_.extractToCurrentDirectory(u"b.txt", u"copy.txt");
    files_.extractToCurrentDirectory(u"b.txt", u"");
    std::filesystem::current_path(previous);
    EXPECT_EQ(listing(), (std::vector<std::string>{"copy.txt", "renamed.bin"}));

    EXPECT_EQ(files_.readFileAsText(u"a.txt"), u"content of a.txt");
    EXPECT_EQ(files_.readFileAsText(u"nothing"), u"");
    FileEntry withZero;
    // The text ends at the first zero byte, so the x behind it is not returned.
    withZero.bytes = Blob::fromPlain(BlobKind::File, Bytes{'h', 'i', 0, 'x'});
    files_.put(u"z", withZero);
    EXPECT_EQ(files_.readFileAsText(u"z"), u"hi");
}

TEST_F(EmbeddedFilesTest, ExtractingUnderAnotherNameTakesAPlainFileNameOnly) {
    // A target name is written into the current directory only when it is a plain file name:
    // nothing that climbs out, names a folder, a drive, a stream or a device.
    struct Case {
        const char16_t* target;
        bool written;
    };
    // The names to be written include near misses such as com10.txt, CONSOLE.txt and nullable.txt,
    // so a device name must not be matched by its beginning alone. Among the refused ones, case,
    // an extension, a space before it and a superscript digit make no difference. Names of only
    // dots and spaces are refused because Windows drops these at the end of a name.
    const Case cases[] = {
        {u"copy.txt", true},     {u".hidden", true},
        {u"a..b", true},         {u"nullable.txt", true},
        {u"com10.txt", true},    {u"CONSOLE.txt", true},
        {u"..\\up.txt", false},  {u"../up.txt", false},
        {u"sub\\x.txt", false},  {u"sub/x.txt", false},
        {u"\\abs.txt", false},   {u"/abs.txt", false},
        {u"C:drive.txt", false}, {u"file.txt:hidden", false},
        {u"..", false},          {u".", false},
        {u"...", false},         {u".. ", false},
        {u" ", false},           {u"", false},
        {u"NUL", false},         {u"nul.txt", false},
        {u"Con", false},         {u"aux .log", false},
        {u"COM1", false},        {u"lpt9.log", false},
        {u"COM0", false},        {u"com\u00B9", false},
        {u"CONOUT$", false},     {u"conin$.txt", false},
    };
    const std::filesystem::path cwd = dir_ / "cwd";
    const auto previous = std::filesystem::current_path();
    for (const Case& c : cases) {
        const Text target = c.target;
        SCOPED_TRACE(toUtf8(target));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(cwd);
        std::filesystem::current_path(cwd);
        files_.extractToCurrentDirectory(u"b.txt", target);
        // Must come before the next round's remove_all, since Windows does not delete a folder
        // that is a process's current directory.
        std::filesystem::current_path(previous);
        // The folder cwd is listed in either case; a refused name must add nothing to it.
        const std::vector<std::string> expected =
            c.written ? std::vector<std::string>{"cwd", "cwd/" + toUtf8(target)} : std::vector<std::string>{"cwd"};
        EXPECT_EQ(listing(), expected);
    }
}

TEST(WholeFiles, ReadWriteAndMovieFiles) {
    const Text path = fromUtf8((std::filesystem::path(::testing::TempDir()) / "vyn-whole.bin").string());
    const Bytes data = bytesOf("FWS\x07 whole file");
    ASSERT_TRUE(writeWholeFile(path, data.data(), data.size()));
    Bytes back;
    ASSERT_TRUE(readWholeFile(path, back));
    EXPECT_EQ(back, data);

    FormDefinition f;
    ASSERT_TRUE(f.loadMovieFile(path));
    EXPECT_EQ(f.copyMovie(), data) << "a movie file is kept in the movie kind's scrambled form";
    EXPECT_EQ(f.movieVersion(), 7);
    const Text copy = path + u".copy";
    // The movie is written in its plain form, so loading a file and writing it out again gives the
    // same bytes.
    ASSERT_TRUE(f.writeMovieTo(copy));
    ASSERT_TRUE(readWholeFile(copy, back));
    EXPECT_EQ(back, data);
    EXPECT_FALSE(f.loadMovieFile(path + u".absent"));
    EXPECT_FALSE(readWholeFile(path + u".absent", back));
    std::filesystem::remove(std::filesystem::path(toUtf8(path)));
    std::filesystem::remove(std::filesystem::path(toUtf8(copy)));
}

TEST(DamagedPayload, EveryTruncationFailsCleanly) {
    const Bytes full = payloadBytes(fullSettings());
    ProjectSettings read;
    ASSERT_TRUE(readPayload(full.data(), full.size(), read));
    // Tries each length from 0 to one byte less than the whole, so the reader has to notice a
    // missing last byte as surely as a missing marker.
    for (size_t cut = 0; cut < full.size(); ++cut) {
        // A copy of exactly the prefix, so that reading past it is seen by the sanitizers.
        const Bytes prefix(full.begin(), full.begin() + cut);
        EXPECT_FALSE(readPayload(prefix.data(), prefix.size(), read)) << "cut at " << cut;
    }
}

TEST(DamagedPayload, HugeCountsFailWithoutAllocating) {
    struct Case {
        const char* what;
        int32_t value;
    };
    // Offsets are found by writing a record whose fields hold recognisable values.
    ProjectSettings s;
    s.version = 4;
    // Four equal bytes can be searched for without regard to byte order, and they mark the place
    // directly before the counts.
    s.splashTime = 0x51515151;  // the form count follows it
    // With an empty image in front, the data starts at the marker.
    const Bytes base = payloadBytes(s, Bytes{});
    size_t countAt = 0;
    for (size_t i = 0; i + 4 <= base.size(); ++i)
        if (base[i] == 0x51 && base[i + 1] == 0x51 && base[i + 2] == 0x51 && base[i + 3] == 0x51) countAt = i + 4;
    ASSERT_GT(countAt, 0u);
    for (int32_t huge : {2000000000, 0x7FFFFFFF}) {
        // All four lists are empty in this record, so nothing lies between their counts and they
        // follow each other at steps of four bytes.
        for (size_t field : {countAt, countAt + 4, countAt + 8, countAt + 12}) {  // forms, plugins, secure vars, files
            Bytes damaged = base;
            // Low byte first: 2000000000 is 0x77359400 and goes in as 00 94 35 77.
            for (int b = 0; b < 4; ++b) damaged[field + b] = uint8_t(uint32_t(huge) >> (8 * b));
            gLargestRefused = 0;
            ProjectSettings read;
            EXPECT_FALSE(readPayload(damaged.data(), damaged.size(), read)) << "count at " << field;
            EXPECT_EQ(gLargestRefused.load(), 0u) << "count at " << field << " led to a huge allocation";
        }
    }
    // A text, a blob and a protected value claiming two billion bytes.
    ProjectSettings withForm;
    withForm.version = 1;
    FormDefinition f;
    f.recordVersion = 1;
    f.name = u"NNNN";
    f.movie = Blob::fromPlain(BlobKind::Movie, bytesOf("MMMM"));
    withForm.forms = {f};
    const Bytes formBytes = payloadBytes(withForm, Bytes{});
    // Starts behind the eight bytes of the marker. Each place that reads as a 32-bit 4 is taken
    // for a length and overwritten with 2000000000, one at a time in a fresh copy, so that every
    // failure belongs to a single damaged field.
    for (size_t i = 8; i + 8 <= formBytes.size(); ++i) {
        if (!(formBytes[i] == 4 && formBytes[i + 1] == 0 && formBytes[i + 2] == 0 && formBytes[i + 3] == 0)) continue;
        Bytes damaged = formBytes;
        damaged[i] = 0;
        damaged[i + 1] = 0x94;
        damaged[i + 2] = 0x35;
        damaged[i + 3] = 0x77;
        gLargestRefused = 0;
        ProjectSettings read;
        EXPECT_FALSE(readPayload(damaged.data(), damaged.size(), read)) << "length at " << i;
        EXPECT_EQ(gLargestRefused.load(), 0u);
    }
}

TEST(ReadPayload, SkimmingChecksTheRecordWithoutItsBulk) {
    const auto dir = std::filesystem::path(::testing::TempDir());
    const Text path = fromUtf8((dir / "vyn-skim.exe").string());
    const Bytes full = payloadBytes(fullSettings());
    ASSERT_TRUE(writeWholeFile(path, full.data(), full.size()));
    ProjectSettings skimmed, read;
    ASSERT_TRUE(skimPayload(path, skimmed));
    ASSERT_TRUE(readPayload(path, read));
    EXPECT_EQ(skimmed.password, read.password);
    EXPECT_EQ(skimmed.reservedText10, read.reservedText10) << "the fields behind the blobs are found";
    ASSERT_EQ(skimmed.forms.size(), 2u);
    EXPECT_EQ(skimmed.forms[1].title, read.forms[1].title);
    // The skim leaves the movie out but still has to step over its bytes correctly, or the fields
    // behind it would not match those of the full read. The embedded file keeps its entry.
    EXPECT_TRUE(skimmed.forms[0].movie.empty());
    EXPECT_EQ(skimmed.embeddedFiles.size(), 1u);
    // A cut anywhere fails the skim as it fails the reader, the bulk included.
    for (size_t cut = 24; cut < full.size(); cut += 7) {
        ASSERT_TRUE(writeWholeFile(path, full.data(), cut));
        EXPECT_FALSE(skimPayload(path, skimmed)) << "cut at " << cut;
    }
    std::filesystem::remove(dir / "vyn-skim.exe");
}

TEST(ReadPayload, FilesAndTheStateLeftBetweenAttempts) {
    const auto dir = std::filesystem::path(::testing::TempDir());
    const Text good = fromUtf8((dir / "vyn-good.exe").string());
    const Text bad = fromUtf8((dir / "vyn-bad.exe").string());
    const Bytes full = payloadBytes(fullSettings());
    ASSERT_TRUE(writeWholeFile(good, full.data(), full.size()));
    const Bytes cut(full.begin(), full.begin() + full.size() / 2);
    ASSERT_TRUE(writeWholeFile(bad, cut.data(), cut.size()));

    ProjectSettings s;
    EXPECT_FALSE(readPayload(bad, s));
    EXPECT_FALSE(s.forms.empty()) << "a failed read keeps what it read";
    // s still holds forms from the failed read. If they were not cleared first, there would be
    // more than two here.
    ASSERT_TRUE(readPayload(good, s));
    EXPECT_EQ(s.forms.size(), 2u) << "a second attempt starts from an empty record";
    EXPECT_EQ(s.globalVariable(u"b"), u"x&y");
    EXPECT_FALSE(readPayload(fromUtf8((dir / "vyn-absent.exe").string()), s));
    std::filesystem::remove(dir / "vyn-good.exe");
    std::filesystem::remove(dir / "vyn-bad.exe");
}

// The runtime's way of reading a package: embedded files and plug-in images stay in the file,
// recorded by place, and come out in chunks when they are written.
TEST(ReadPayload, EntriesLeftInThePackageComeOutWholeAndTheRecordWritesBackTheSame) {
    const auto dir = std::filesystem::path(::testing::TempDir());
    const Text path = fromUtf8((dir / "vyn-indexed.exe").string());
    ProjectSettings original = fullSettings();
    // Longer than two chunks, with a pattern that shows a lost, repeated or wrongly unscrambled one.
    Bytes big(2 * FileEntry::kChunkSize + 12345);
    // i * 7 alone repeats every 256 bytes, so with a chunk size that is a multiple of 256 all
    // chunks would look alike. Adding the chunk's number shifts each by one, and a swapped or
    // repeated chunk becomes visible.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7 + i / FileEntry::kChunkSize);
    FileEntry large;
    large.bytes = Blob::fromPlain(BlobKind::File, big);
    original.embeddedFiles.put(u"big.bin", large);
    // An entry without content has no bytes to point to in the package and must still survive the
    // round trip.
    FileEntry empty;
    original.embeddedFiles.put(u"empty.bin", empty);
    const Bytes file = payloadBytes(original);
    ASSERT_TRUE(writeWholeFile(path, file.data(), file.size()));

    {
        // The inner block ends the life of read, and with it the hold on the open package, before
        // the file is removed at the end of the test.
        ProjectSettings read;
        ASSERT_TRUE(readPayload(path, read, EntryStorage::LeftInPackage));
        ASSERT_TRUE(read.package);
        const FileEntry* entry = read.embeddedFiles.find(u"big.bin");
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(entry->inPackage());
        EXPECT_TRUE(entry->bytes.empty()) << "nothing of it is held in memory";
        // The entry still reports its full length although bytes is empty, so size() is what tells
        // the length of an entry left in the package.
        EXPECT_EQ(entry->size(), big.size());

        const Text extracted = path + u".big";
        read.embeddedFiles.extractFile(u"big.bin", extracted);
        Bytes back;
        ASSERT_TRUE(readWholeFile(extracted, back));
        // Compared inside EXPECT_TRUE so that a difference does not print both long byte vectors.
        EXPECT_TRUE(back == big);
        std::filesystem::remove(std::filesystem::path(toUtf8(extracted)));

        Bytes plugin;
        ASSERT_TRUE(read.pluginImages.at(0).plainCopy(plugin));
        EXPECT_EQ(plugin, bytesOf("MZ plugin"));
        EXPECT_EQ(read.embeddedFiles.readFileAsText(u"readme.txt"), u"hello file");
        EXPECT_EQ(read.embeddedFiles.find(u"empty.bin")->size(), 0u);

        // The record written again from what was read is the payload that was read.
        EXPECT_EQ(payloadBytes(read), file);

#ifdef _WIN32
        // While the package is open, no one can write or delete it.
        EXPECT_EQ(openFile(path, "r+b"), nullptr);
        EXPECT_FALSE(DeleteFileW(toWide(path).c_str()));
#endif
    }

    // A package cut inside an entry's bytes fails while it is read, not when the entry is
    // written out later.
    for (const size_t keep : {file.size() - 1, file.size() - big.size() / 2}) {
        const Text cut = path + u".cut";
        ASSERT_TRUE(writeWholeFile(cut, file.data(), keep));
        ProjectSettings read;
        EXPECT_FALSE(readPayload(cut, read, EntryStorage::LeftInPackage)) << "kept " << keep;
        // Releases whatever the failed read still holds, so that no open handle prevents the
        // removal of the file.
        read = ProjectSettings{};
        std::filesystem::remove(std::filesystem::path(toUtf8(cut)));
    }
    std::filesystem::remove(std::filesystem::path(toUtf8(path)));
}
