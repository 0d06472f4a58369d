// The settings record and form definitions: every field through writer and reader for every
// version, with the fields a version does not carry left at their defaults.
#include <gtest/gtest.h>

#include <functional>

#include "payload/scramble.h"
#include "payload_fixture.h"

using namespace vyn::payload;
using namespace vyn::payload::testing;

namespace {

// Checks payload reading in two ways: filled records go through the writer and back, and
// hand-built byte sequences go straight to the reader. For the first, tables pair each listed
// member with the version that introduced it, and expectGated compares the member with either the
// written record or a default one, using the same overload for its type. For the second, RawRecord
// writes primitive values in record order, and some tests patch the version byte and append
// further fields.
bool same(const Text& a, const Text& b) { return a == b; }
bool same(int32_t a, int32_t b) { return a == b; }
bool same(bool a, bool b) { return a == b; }
// Compares the bytes as stored, without decoding them, so a blob has to come back from the round
// trip unchanged.
bool same(const Blob& a, const Blob& b) { return a.stored() == b.stored(); }
// The uncompressed size is compared only when a holds data; for an empty a the stored bytes decide
// alone.
bool same(const CompressedBlob& a, const CompressedBlob& b) {
    return same(a.blob(), b.blob()) && (a.empty() || a.uncompressedSize() == b.uncompressedSize());
}
bool same(const FileEntry& a, const FileEntry& b) { return a.tag == b.tag && same(a.bytes, b.bytes); }
// Compares the protected data and not the text from getText, so a value that was protected again
// into other bytes would count as different.
bool same(const ProtectedValue& a, const ProtectedValue& b) { return a.data() == b.data(); }
// The overloads for element types have to stand above the container templates: argument-dependent
// lookup does not search this unnamed namespace for them when the template is instantiated.
template <class T>
bool same(const std::vector<T>& a, const std::vector<T>& b) {
    // Equal sizes are what make indexing b with positions of a valid below.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!same(a[i], b[i])) return false;
    return true;
}
template <class V>
bool same(const std::map<Text, V>& a, const std::map<Text, V>& b) {
    if (a.size() != b.size()) return false;
    // Both maps iterate in key order, so walking them side by side pairs equal names. The size
    // check above lets the end of a stand for the end of b.
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
        if (ia->first != ib->first || !same(ia->second, ib->second)) return false;
    return true;
}
bool same(const EmbeddedFiles& a, const EmbeddedFiles& b) { return same(a.entries(), b.entries()); }

// One row of a version table. For settings rows fromVersion counts settings versions, for form
// rows it counts form record versions; the two numberings are independent.
template <class Record>
struct Field {
    const char* name;
    int fromVersion;
    // Holds a different lambda for each member, so members of unlike types fit in one table.
    std::function<bool(const Record&, const Record&)> equal;
};

// Turns the member name into the text shown on failure and into the comparison.
// FIELD(FormDefinition, title, 6) becomes a row with "title", 6 and a lambda that calls same on
// a.title and b.title.
#define FIELD(Record, member, version)                                                              \
    Field<Record> {                                                                                 \
#member, version, [](const Record& a, const Record& b) { return same(a.member, b.member); } \
    }

// A form field without a row here is not compared by expectGated, so a new field needs one, with
// the first form version that carries it.
const std::vector<Field<FormDefinition>> kFormFields = {
    FIELD(FormDefinition, name, 1),
    FIELD(FormDefinition, centered, 1),
    FIELD(FormDefinition, x, 1),
    FIELD(FormDefinition, y, 1),
    FIELD(FormDefinition, sizeUnit, 1),
    FIELD(FormDefinition, width, 1),
    FIELD(FormDefinition, height, 1),
    FIELD(FormDefinition, formKind, 1),
    FIELD(FormDefinition, borderStyle, 1),
    FIELD(FormDefinition, maximizeBox, 1),
    FIELD(FormDefinition, minimizeBox, 1),
    FIELD(FormDefinition, systemMenu, 1),
    FIELD(FormDefinition, windowState, 1),
    FIELD(FormDefinition, scaleToWindow, 1),
    FIELD(FormDefinition, keepAspectRatio, 1),
    FIELD(FormDefinition, visibleAtStart, 1),
    FIELD(FormDefinition, alwaysOnTop, 1),
    FIELD(FormDefinition, reservedInt1, 1),
    FIELD(FormDefinition, reservedInt2, 1),
    FIELD(FormDefinition, opacity, 1),
    FIELD(FormDefinition, reservedInt3, 1),
    FIELD(FormDefinition, fadeIn, 1),
    FIELD(FormDefinition, fadeOut, 1),
    FIELD(FormDefinition, reservedText, 1),
    FIELD(FormDefinition, escapeKeyEnabled, 1),
    FIELD(FormDefinition, altF4Closes, 1),
    FIELD(FormDefinition, movie, 1),
    FIELD(FormDefinition, shapeImage, 2),
    FIELD(FormDefinition, backgroundColour, 3),
    FIELD(FormDefinition, popupStyle, 4),
    FIELD(FormDefinition, leftButtonMode, 5),
    FIELD(FormDefinition, middleButtonMode, 5),
    FIELD(FormDefinition, rightButtonMode, 5),
    FIELD(FormDefinition, title, 6),
    FIELD(FormDefinition, positionUnit, 7),
    FIELD(FormDefinition, previewMovie, 8),
    FIELD(FormDefinition, reservedBlob, 8),
    FIELD(FormDefinition, fixedPlayerSize, 9),
    FIELD(FormDefinition, fixedPlayerBackground, 9),
    FIELD(FormDefinition, fixedPlayerWidth, 10),
    FIELD(FormDefinition, fixedPlayerHeight, 10),
};

// The forms have no row because the tests compare them through kFormFields; the version is checked
// directly in the test.
const std::vector<Field<ProjectSettings>> kSettingsFields = {
    FIELD(ProjectSettings, applicationMode, 1),  FIELD(ProjectSettings, applicationTitle, 1),
    FIELD(ProjectSettings, reservedText1, 1),    FIELD(ProjectSettings, trayIconAtStart, 1),
    FIELD(ProjectSettings, showInTaskbar, 1),    FIELD(ProjectSettings, splashEnabled, 1),
    FIELD(ProjectSettings, reservedText2, 1),    FIELD(ProjectSettings, splashWidth, 1),
    FIELD(ProjectSettings, splashHeight, 1),     FIELD(ProjectSettings, splashTime, 1),
    FIELD(ProjectSettings, pluginImages, 2),     FIELD(ProjectSettings, secureVariables, 3),
    FIELD(ProjectSettings, embeddedFiles, 4),    FIELD(ProjectSettings, reservedValues, 5),
    FIELD(ProjectSettings, reservedInt1, 5),     FIELD(ProjectSettings, reservedInt2, 5),
    FIELD(ProjectSettings, reservedInt3, 5),     FIELD(ProjectSettings, reservedInt4, 5),
    FIELD(ProjectSettings, reservedFlag1, 5),    FIELD(ProjectSettings, reservedText3, 5),
    FIELD(ProjectSettings, passwordRequired, 5), FIELD(ProjectSettings, reservedInt5, 5),
    FIELD(ProjectSettings, splashImage, 6),      FIELD(ProjectSettings, password, 7),
    FIELD(ProjectSettings, trayIcon, 8),         FIELD(ProjectSettings, globalVariables, 9),
    FIELD(ProjectSettings, reservedText4, 10),   FIELD(ProjectSettings, reservedText5, 10),
    FIELD(ProjectSettings, reservedText6, 10),   FIELD(ProjectSettings, reservedText7, 10),
    FIELD(ProjectSettings, reservedText8, 10),   FIELD(ProjectSettings, reservedText9, 10),
    FIELD(ProjectSettings, reservedText10, 10),  FIELD(ProjectSettings, reservedFlag2, 11),
};

// Compares field by field. For form version 5, leftButtonMode (from 5) must equal the written
// value, while title (from 6) must equal the default. The expectations do not stop the test, so
// one run reports each field that differs.
template <class Record>
void expectGated(const std::vector<Field<Record>>& fields, int version, const Record& written, const Record& read,
                 const char* what) {
    // The written record must differ from these defaults, or a field read by mistake would go
    // unnoticed.
    const Record defaults{};
    for (const auto& field : fields) {
        if (field.fromVersion <= version)
            EXPECT_TRUE(field.equal(written, read)) << what << " version " << version << ": " << field.name << " lost";
        else
            EXPECT_TRUE(field.equal(defaults, read)) << what << " version " << version << ": " << field.name
                                                     << " read although the version does not carry it";
    }
}

}  // namespace

// Only the settings version changes here. The forms keep their own record version, so their full
// field list is expected even under settings version 1.
TEST(SettingsRecord, EveryVersionCarriesExactlyItsFields) {
    for (int version = 1; version <= kNewestSettingsVersion; ++version) {
        ProjectSettings written = fullSettings();
        written.version = version;
        const Bytes bytes = payloadBytes(written);
        ProjectSettings read;
        ASSERT_TRUE(readPayload(bytes.data(), bytes.size(), read)) << "version " << version;
        EXPECT_EQ(read.version, version);
        expectGated(kSettingsFields, version, written, read, "settings");
        ASSERT_EQ(read.forms.size(), 2u);
        // The second form is the stricter check, as it starts at the right byte only if the first
        // was read to its exact end.
        expectGated(kFormFields, kNewestFormVersion, written.forms[1], read.forms[1], "form");
    }
}

// Here the settings version stays at its default and both forms are set to the older version. A
// form read with the wrong length would shift the password, which comes after the forms.
TEST(SettingsRecord, EveryFormVersionCarriesExactlyItsFields) {
    for (int version = 1; version <= kNewestFormVersion; ++version) {
        ProjectSettings written = fullSettings();
        for (auto& form : written.forms) form.recordVersion = version;
        const Bytes bytes = payloadBytes(written);
        ProjectSettings read;
        ASSERT_TRUE(readPayload(bytes.data(), bytes.size(), read)) << "form version " << version;
        ASSERT_EQ(read.forms.size(), 2u);
        for (size_t i = 0; i < 2; ++i) expectGated(kFormFields, version, written.forms[i], read.forms[i], "form");
        // The fields after the forms are still found.
        EXPECT_EQ(read.password, u"open sesame");
    }
}

TEST(SettingsRecord, OldVersionEndsEarlyAndTrailingBytesAreIgnored) {
    ProjectSettings written = fullSettings();
    // Version 1 ends with the forms, so the bytes appended below lie where version 2 would store
    // pluginImages.
    written.version = 1;
    Bytes bytes = payloadBytes(written);
    bytes.insert(bytes.end(), 64, 0xEE);  // whatever follows the last declared field
    ProjectSettings read;
    ASSERT_TRUE(readPayload(bytes.data(), bytes.size(), read));
    // fullSettings filled all the members checked from here on, so their defaults show that
    // neither the writer nor the reader handled them under version 1.
    EXPECT_TRUE(read.splashImage.empty());
    EXPECT_FALSE(read.passwordRequired);
    EXPECT_TRUE(read.trayIcon.empty());
    EXPECT_TRUE(read.embeddedFiles.entries().empty());
    EXPECT_EQ(read.globalVariable(u"a"), u"vyn_notfound");
}

// Builds a record from primitive fields written one by one, for the cases the writer never makes.
class RawRecord {
public:
    // With the 8-byte marker first and no image before it, the version integer starts at byte 8,
    // which the tests below patch.
    RawRecord() {
        const PayloadMarker marker = payloadMarker();
        out_.write(marker.bytes, 8);
    }
    RawRecord& i32(int32_t v) {
        out_.writeInt32(v);
        return *this;
    }
    RawRecord& text(const Text& t) {
        out_.writeText(t, true);
        return *this;
    }
    // Takes bytes instead of a Text so that a test can choose the exact content, such as a leading
    // zero byte. Scrambling works in place, hence the copy.
    RawRecord& rawText(const Bytes& plain) {
        Bytes scrambled = plain;
        scrambleText(scrambled.data(), scrambled.size());
        out_.writeSizedBytes(scrambled);
        return *this;
    }
    // Settings fields 1 to 11 of a version 1 record, then the form count.
    RawRecord& header(int32_t formCount) {
        // The leading 1 is the settings version, followed by the application mode and title; the
        // last three zeros are the splash width, height and time.
        i32(1).i32(0).text(u"T").text(u"").i32(0).i32(0).i32(0).text(u"").i32(0).i32(0).i32(0);
        return i32(formCount);
    }
    const Bytes& bytes() const { return out_.data; }

private:
    MemoryOutput out_;
};

TEST(SettingsRecord, FlagsAndTextsReadAsStored) {
    // A version 6 form definition with flags stored as 2 and 1, an empty title and a title that
    // begins with a zero byte: the flags read false and true, the titles keep "form".
    for (const Bytes& titleBytes : {Bytes{}, Bytes{0, 'x', 'y'}}) {
        RawRecord r;
        // One form of record version 6 named f, with centered stored as 2; the seven zeros run
        // from x to borderStyle.
        r.header(1).i32(6).text(u"f").i32(2).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0);
        // Fourteen values from maximizeBox to fadeOut: maximizeBox is 1, minimizeBox and
        // systemMenu are 2, and the seventh, visibleAtStart, is 1.
        r.i32(1).i32(2).i32(2).i32(0).i32(0).i32(0).i32(1).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0);
        r.text(u"").i32(0).i32(0).i32(0);  // reservedText, escape, altF4, movie (empty)
        r.i32(0).i32(0).i32(0).i32(0);     // shape (empty), background, popupStyle stored as 0
        r.i32(0).i32(0).i32(0);            // button modes
        // The title is the last field of form version 6, and settings version 1 has nothing after
        // the forms, so the record ends here.
        r.rawText(titleBytes);
        ProjectSettings read;
        ASSERT_TRUE(readPayload(r.bytes().data(), r.bytes().size(), read));
        ASSERT_EQ(read.forms.size(), 1u);
        const FormDefinition& f = read.forms[0];
        EXPECT_FALSE(f.centered) << "a flag stored as 2 is false";
        EXPECT_TRUE(f.maximizeBox);
        EXPECT_FALSE(f.minimizeBox);
        EXPECT_TRUE(f.visibleAtStart);
        EXPECT_FALSE(f.popupStyle);
        EXPECT_EQ(f.title, u"form");
    }
}

// The title and popupStyle set below arrive with form versions 6 and 4, so a version 3 form loses
// them in writing and reads back the defaults.
TEST(SettingsRecord, DefaultsOfAnOldFormAndANegativeCount) {
    ProjectSettings written;
    written.version = 1;
    FormDefinition f;
    f.recordVersion = 3;
    f.title = u"ignored";
    f.popupStyle = false;
    written.forms = {f};
    Bytes bytes = payloadBytes(written);
    ProjectSettings read;
    ASSERT_TRUE(readPayload(bytes.data(), bytes.size(), read));
    EXPECT_EQ(read.forms.at(0).title, u"form");
    EXPECT_TRUE(read.forms.at(0).popupStyle);

    RawRecord negative;
    negative.header(-5);
    // Reads into the record that still holds a form from above, so the empty list also shows that
    // earlier forms are dropped. A count of -5 means no forms and is not an error.
    ASSERT_TRUE(readPayload(negative.bytes().data(), negative.bytes().size(), read));
    EXPECT_TRUE(read.forms.empty());
}

TEST(SettingsRecord, LaterMapEntriesReplaceEarlierOnes) {
    RawRecord r;
    r.header(0);
    // Rewrite the version to 3: pluginImages (empty) then two secure variables of one name.
    Bytes bytes = r.bytes();
    // Changes the low byte of the version, stored lowest byte first, from 1 to 3. The reader then
    // expects the fields of versions 2 and 3 after the form count.
    bytes[8] = 3;
    MemoryOutput tail;
    tail.data = bytes;
    tail.writeInt32(0);
    tail.writeInt32(2);
    // Each entry is a name, a kind of 1 and the size-prefixed protected bytes.
    for (const char16_t* value : {u"first", u"second"}) {
        tail.writeText(u"key", true);
        tail.writeInt32(1);
        tail.writeSizedBytes(protectedText(value).data());
    }
    ProjectSettings read;
    ASSERT_TRUE(readPayload(tail.data.data(), tail.data.size(), read));
    EXPECT_EQ(read.secureVariable(u"key"), u"second");
    // Names are matched with regard to case.
    EXPECT_EQ(read.secureVariable(u"Key"), u"vyn_notfound");
}

TEST(SettingsRecord, ProtectedValueOfOtherKindIsAText) {
    RawRecord r;
    r.header(0);
    Bytes bytes = r.bytes();
    bytes[8] = 3;
    MemoryOutput tail;
    tail.data = bytes;
    // No plugin images, then a count of one secure variable.
    tail.writeInt32(0);
    tail.writeInt32(1);
    tail.writeText(u"plain", true);
    tail.writeInt32(0);  // kind 0: a scrambled text that is enciphered on reading
    tail.writeText(u"from text", true);
    ProjectSettings read;
    ASSERT_TRUE(readPayload(tail.data.data(), tail.data.size(), read));
    EXPECT_EQ(read.secureVariable(u"plain"), u"from text");
    // The nine characters of the text, or their 18 bytes in UTF-16, are no multiple of 8, so a
    // value kept at its plain length would fail here.
    EXPECT_EQ(read.secureVariables.at(u"plain").length() % 8, 0);
}

TEST(SettingsRecord, VariablesAndStartupText) {
    const ProjectSettings s = fullSettings();
    // Pairs are joined in key order, and the ampersand inside the value of b is not escaped.
    EXPECT_EQ(s.startupVariables(), u"a=1&b=x&y");
    EXPECT_EQ(s.globalVariable(u"b"), u"x&y");
    EXPECT_EQ(s.secureVariable(u"secret"), u"hidden value");
    EXPECT_EQ(s.secureVariable(u"nothing"), u"vyn_notfound");
    EXPECT_EQ(ProjectSettings{}.startupVariables(), u"");
}
