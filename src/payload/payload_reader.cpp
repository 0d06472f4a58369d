/*
 * Finds the marker in a file or memory buffer and reads the settings record that follows it. One
 * RecordReader supplies the reading operation for each field type, and transferRecord applies them
 * to the record. Two choices shape what it does: skimming drops the bulk bytes, and a package
 * turns file entries into spans instead of bytes. The public functions reset the settings, open
 * the source, and require the marker before the first field is read.
 */
#include "payload/payload_reader.h"

#include "payload/file_io.h"
#include "payload/record_fields.h"

namespace vyn::payload {
namespace {

// Reads the record into a settings record. Skimming checks every count and length but passes
// over the bytes of blobs, files and enciphered values instead of holding them.
class RecordReader {
public:
    RecordReader(PayloadInput& in, bool skim, std::shared_ptr<PackageFile> package = nullptr)
        : in_(in), skim_(skim), package_(std::move(package)) {}

    bool int32(int32_t& v) { return in_.readInt32(v); }
    bool flag(bool& v) { return in_.readFlag(v); }
    bool text(Text& v) { return in_.readText(v, true); }
    bool blob(Blob& b) { return sizedBytes(b.stored()); }
    // Two numbers precede the bytes: stored length, then plain size. A length of zero or less
    // gives an empty blob, though the plain size read is still set.
    bool compressedBlob(CompressedBlob& b) {
        int32_t length, uncompressed;
        if (!in_.readInt32(length) || !in_.readInt32(uncompressed)) return false;
        b.setUncompressedSize(uncompressed);
        Bytes& stored = b.blob().stored();
        stored.clear();
        if (length <= 0) return true;
        // Checked before the resize, so a damaged length cannot trigger a huge allocation.
        if (static_cast<uint64_t>(length) > in_.remaining()) return false;
        if (skim_) return in_.skip(static_cast<uint64_t>(length));
        stored.resize(static_cast<size_t>(length));
        return in_.readBytes(stored.data(), stored.size()) == stored.size();
    }
    bool fileEntry(FileEntry& e) {
        // Without a package the bytes go through sizedBytes, which holds or skips them depending
        // on skim_.
        if (!package_) return in_.readInt32(e.tag) && sizedBytes(e.bytes.stored());
        int32_t count;
        if (!in_.readInt32(e.tag) || !in_.readInt32(count)) return false;
        // The span keeps no file here, so the entry counts as not in the package and reads as
        // empty from its own bytes.
        if (count <= 0) return true;
        // Taken after the count has been read, so the offset names the first stored byte.
        const uint64_t offset = in_.position();
        if (!in_.skip(static_cast<uint64_t>(count))) return false;  // the entry would end beyond the file
        // Each span shares ownership of the package, so the file stays open while such an entry
        // exists.
        e.span = {package_, offset, static_cast<size_t>(count)};
        return true;
    }
    bool protectedValue(ProtectedValue& p) {
        int32_t kind;
        if (!in_.readInt32(kind)) return false;
        // Kind 1 holds bytes that are kept as stored; any other kind is read as plain text and
        // handed to setText.
        if (kind == 1) {
            Bytes data;
            if (!sizedBytes(data)) return false;
            p.setData(std::move(data));
            return true;
        }
        Text plain;
        if (!in_.readText(plain, true)) return false;
        p.setText(plain);
        return true;
    }

    // Elements are read one by one into fresh objects; nothing is reserved from the stored count,
    // so a huge count fails at the first element the stream cannot hold.
    template <class T, class F>
    bool list(std::vector<T>& items, F&& element) {
        int32_t count;
        if (!in_.readInt32(count)) return false;
        // A negative count runs no pass and reads as an empty list.
        for (int32_t i = 0; i < count; ++i) {
            T item{};
            if (!element(item)) return false;
            items.push_back(std::move(item));
        }
        return true;
    }
    template <class V, class F>
    bool map(std::map<Text, V>& items, F&& element) {
        int32_t count;
        if (!in_.readInt32(count)) return false;
        for (int32_t i = 0; i < count; ++i) {
            Text name;
            V value{};
            if (!text(name) || !element(value)) return false;
            // A repeated name replaces the value read earlier.
            items[name] = std::move(value);
        }
        return true;
    }

private:
    // When skimming, the length is still read and the bytes still have to be passed over
    // successfully, but out ends up empty.
    bool sizedBytes(Bytes& out) {
        if (!skim_) return in_.readSizedBytes(out);
        int32_t count;
        if (!in_.readInt32(count)) return false;
        out.clear();
        return count <= 0 || in_.skip(static_cast<uint64_t>(count));
    }

    PayloadInput& in_;
    bool skim_;
    std::shared_ptr<PackageFile> package_;
};

}  // namespace

bool readSettings(PayloadInput& in, ProjectSettings& settings) {
    RecordReader reader(in, false);
    return transferRecord(reader, settings);
}

bool skimPayload(const Text& path, ProjectSettings& settings) {
    settings = ProjectSettings{};
    std::FILE* file = openFile(path, "rb");
    if (!file) return false;
    FileInput in(file);
    RecordReader reader(in, true);
    // findMarker must succeed first, since it brings the stream to the start of the record.
    const bool ok = in.findMarker() && transferRecord(reader, settings);
    std::fclose(file);
    return ok;
}

bool readPayload(const Text& path, ProjectSettings& settings, EntryStorage storage) {
    settings = ProjectSettings{};
    if (storage == EntryStorage::LeftInPackage) {
        std::shared_ptr<PackageFile> package = PackageFile::open(path);
        if (!package) return false;
        FileInput in(package->stream());
        RecordReader reader(in, false, package);
        if (!in.findMarker() || !transferRecord(reader, settings)) return false;
        // Set only on success; the reader's spans hold their own references to the package.
        settings.package = std::move(package);
        return true;
    }
    std::FILE* file = openFile(path, "rb");
    if (!file) return false;
    FileInput in(file);
    // This path passes no package, so entries are loaded into memory and the file can be closed
    // right after.
    const bool ok = in.findMarker() && readSettings(in, settings);
    std::fclose(file);
    return ok;
}

bool readPayload(const uint8_t* data, size_t size, ProjectSettings& settings) {
    settings = ProjectSettings{};
    MemoryInput in(data, size);
    return in.findMarker() && readSettings(in, settings);
}

}  // namespace vyn::payload
