/*
 * Writes the marker and then the settings record in the layout the payload reader expects.
 * RecordWriter supplies one writing operation for each field type, and transferRecord applies them
 * to the record. Scrambled bytes go out as they are stored, without being unscrambled. A failure
 * returns false but leaves what was already written in the output.
 */
#include "payload/payload_writer.h"

#include <limits>

#include "payload/record_fields.h"

namespace vyn::payload {
namespace {

// Its methods take non-const references only because the field table serves reading too; none of
// them changes the record.
class RecordWriter {
public:
    explicit RecordWriter(PayloadOutput& out) : out_(out) {}

    bool int32(int32_t& v) { return out_.writeInt32(v); }
    bool flag(bool& v) { return out_.writeFlag(v); }
    bool text(Text& v) { return out_.writeText(v, true); }
    bool blob(Blob& b) { return out_.writeSizedBytes(b.stored()); }
    bool compressedBlob(CompressedBlob& b) {
        const Bytes& stored = b.blob().stored();
        // The length is stored as an int32, so a larger blob is refused rather than written with a
        // wrapped count.
        if (stored.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
        return out_.writeInt32(static_cast<int32_t>(stored.size())) &&
               out_.writeInt32(stored.empty() ? 0 : b.uncompressedSize()) && out_.write(stored.data(), stored.size());
    }
    bool fileEntry(FileEntry& e) {
        // Entries held in memory are written directly; those in a package are first loaded whole,
        // still scrambled.
        if (!e.inPackage()) return out_.writeInt32(e.tag) && out_.writeSizedBytes(e.bytes.stored());
        Bytes stored;
        // The copy comes first, so an unreadable package fails before any part of this entry is
        // written.
        return e.storedCopy(stored) && out_.writeInt32(e.tag) && out_.writeSizedBytes(stored);
    }
    // The leading 1 tells the reader that stored bytes follow, not plain text.
    bool protectedValue(ProtectedValue& p) { return out_.writeInt32(1) && out_.writeSizedBytes(p.data()); }

    template <class T, class F>
    bool list(std::vector<T>& items, F&& element) {
        if (items.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
        if (!out_.writeInt32(static_cast<int32_t>(items.size()))) return false;
        for (T& item : items)
            if (!element(item)) return false;
        return true;
    }
    template <class V, class F>
    bool map(std::map<Text, V>& items, F&& element) {
        if (items.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
        if (!out_.writeInt32(static_cast<int32_t>(items.size()))) return false;
        for (auto& [name, value] : items) {
            // text takes a mutable reference but map keys are const, hence the copy.
            Text key = name;
            if (!text(key) || !element(value)) return false;
        }
        return true;
    }

private:
    PayloadOutput& out_;
};

}  // namespace

bool writeSettings(PayloadOutput& out, const ProjectSettings& settings) {
    RecordWriter writer(out);
    // The field table reaches the record through references for both directions; writing leaves
    // it unchanged.
    return transferRecord(writer, const_cast<ProjectSettings&>(settings));
}

bool writePayload(PayloadOutput& out, const ProjectSettings& settings) {
    const PayloadMarker marker = payloadMarker();
    // The marker has to come first because the reader looks for it to find where the record
    // starts.
    return out.write(marker.bytes, sizeof marker.bytes) && writeSettings(out, settings);
}

}  // namespace vyn::payload
