/*
 * Builds a package in two stages. prepareImage turns the runtime executable into the bytes that
 * will stand before the payload, with changed resources if the project asks for them. writePackage
 * then sends image, payload and padding through a summing output into a temporary file, patches
 * the checksum into the header, reads the payload back and renames the file into place. That order
 * is fixed: the checksum is known only after the last byte, and the rename must come last so that
 * a failure leaves an earlier output alone.
 */
#include "pack.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "native_path.h"
#include "payload/file_io.h"
#include "payload/payload_reader.h"
#include "payload/payload_writer.h"
#include "pe_file.h"
#include "resources/resource_ids.h"
#include "string_table.h"

namespace vyn::pack {

using payload::Bytes;

namespace {

// The runtime finds its payload by the first complete marker from the start of the file. The
// image must not hold one, nor end in the first bytes of one that the real marker would complete.
bool markerFollowsCleanly(const Bytes& image) {
    // The first test looks for a complete marker inside the image; the rest of the function looks
    // at the seam between the image and the real marker.
    payload::MemoryInput scan(image.data(), image.size());
    if (scan.findMarker()) return false;
    const payload::PayloadMarker marker = payload::payloadMarker();
    // One byte less than the marker is the longest unfinished start the image can end in.
    const size_t tail = std::min(image.size(), sizeof marker.bytes - 1);
    Bytes joint(image.end() - tail, image.end());
    joint.insert(joint.end(), marker.bytes, marker.bytes + sizeof marker.bytes);
    payload::MemoryInput seam(joint.data(), joint.size());
    // The joint ends with the real marker, so nothing may remain after the first match. With a
    // marker "abab" and a tail "xab", the joint "xababab" matches two bytes early and leaves two
    // bytes over, so the image is refused.
    return seam.findMarker() && seam.remaining() == 0;
}

// Widens each char by itself, which is right only while the type name is plain ASCII.
std::u16string binaryType() {
    const char* name = VYN_RESOURCE_TYPE_BINARY;
    return std::u16string(name, name + std::char_traits<char>::length(name));
}

// All changes are made to a resource tree in memory, and withResources builds the new image from
// it as the last step. A failure in an earlier step leaves image as it was.
bool rewriteResources(const Project& project, const pe::PeFile& runtime, const std::string& runtimeName, Bytes& image,
                      std::string& error) {
    const ExecutableResources& r = project.resources;
    const payload::Text& title = project.settings.applicationTitle;
    std::string why;
    // The entries refer to the project's libraries instead of copying their bytes. The list serves
    // twice: for the machine check here and for storing the libraries further down.
    const struct {
        const char* key;
        const std::optional<CarriedLibrary>& library;
        uint16_t id;
    } carried[] = {{"playerControl", r.playerControl, VYN_BINARY_PLAYER_CONTROL},
                   {"lockingLibrary", r.lockingLibrary, VYN_BINARY_LOCKING_LIBRARY}};
    for (const auto& c : carried) {
        // Windows cannot load a library into a process of another machine type, so a mismatch is
        // refused at build time.
        if (c.library && c.library->machine != runtime.machine()) {
            error = std::string(c.key) + ": the library is built for " + pe::machineName(c.library->machine) +
                    ", the runtime for " + pe::machineName(runtime.machine());
            return false;
        }
    }
    pe::ResourceTree tree;
    if (!runtime.readResources(tree, why)) {
        error = runtimeName + ": cannot change the executable's resources: " + why;
        return false;
    }
    if (r.icon) pe::setIconGroup(tree, VYN_ICON_APPLICATION, *r.icon);

    pe::VersionEdit edit;
    edit.fileVersion = r.fileVersion;
    edit.productVersion = r.productVersion;
    if (r.companyName) edit.texts[u"CompanyName"] = *r.companyName;
    if (r.fileDescription) edit.texts[u"FileDescription"] = *r.fileDescription;
    // The version goes in twice, as numbers and as text made from the same numbers, so the two
    // cannot disagree.
    if (r.fileVersion) edit.texts[u"FileVersion"] = payload::fromUtf8(pe::versionText(*r.fileVersion));
    if (r.productVersion) edit.texts[u"ProductVersion"] = payload::fromUtf8(pe::versionText(*r.productVersion));
    if (!title.empty()) edit.texts[u"ProductName"] = title;
    if (!edit.texts.empty() || edit.fileVersion || edit.productVersion) {
        if (!pe::editVersionBlock(tree, VYN_VERSION_INFO, edit, why)) {
            // Every other text is short, so a block that overflows does so by the title.
            error = (title.size() > kMaxVersionTextLength ? "applicationTitle: too long for the executable: "
                                                          : runtimeName + ": ") +
                    why;
            return false;
        }
    }
    if (!title.empty() && !pe::setString(tree, VYN_STRING_APPLICATION_TITLE, title, why)) {
        error = "applicationTitle: " + why;
        return false;
    }
    for (const auto& c : carried) {
        if (!c.library) continue;
        auto& languages = tree[pe::ResourceId::named(binaryType())][pe::ResourceId::of(c.id)];
        // A runtime without this resource gets one entry in the default language. The loop below
        // then replaces the data in each language present, so that no language keeps an older
        // library.
        if (languages.empty()) languages[pe::defaultLanguage(tree)] = {};
        for (auto& [language, data] : languages) data = pe::ResourceData{c.library->bytes, 0};
    }
    if (!runtime.withResources(tree, image, why)) {
        error = runtimeName + ": cannot change the executable's resources: " + why;
        return false;
    }
    return true;
}

// Passes the bytes on and sums them for the file's header checksum.
class ChecksummedOutput final : public payload::PayloadOutput {
public:
    // The PE checksum is defined without its own field, hence the offset. A companion file passes
    // 0 and never asks for the checksum.
    ChecksummedOutput(payload::PayloadOutput& out, size_t checksumOffset) : out_(out), sum_(checksumOffset) {}
    bool write(const uint8_t* bytes, size_t count) override {
        sum_.add(bytes, count);
        written_ += count;
        return out_.write(bytes, count);
    }
    uint32_t checksum() const { return sum_.finish(); }
    uint64_t written() const { return written_; }

private:
    payload::PayloadOutput& out_;
    pe::PeChecksum sum_;
    uint64_t written_ = 0;
};

}  // namespace

// image and checksumOffset are set only at the end, once every check has passed, and the note
// about a dropped signature is also added only then.
bool prepareImage(const Project& project, Bytes runtimeBytes, const std::string& runtimeName, Bytes& image,
                  size_t& checksumOffset, std::vector<std::string>& notes, std::string& error) {
    pe::PeFile runtime;
    std::string why;
    if (!pe::PeFile::parse(std::move(runtimeBytes), runtime, why)) {
        error = runtimeName + ": " + why;
        return false;
    }
    Bytes result;
    // The title is a project setting, not one of the resource keys, but it too is written into the
    // executable's version block and string table.
    if (project.resources.any() || !project.settings.applicationTitle.empty()) {
        if (!rewriteResources(project, runtime, runtimeName, result, error)) return false;
    } else {
        result = runtime.bareImage();
    }
    // Tested after the resources are rewritten, since an icon or a library can bring the marker
    // in. If the bare runtime passes the same test, the new resources are to blame and the message
    // says so.
    if (!markerFollowsCleanly(result)) {
        error =
            markerFollowsCleanly(runtime.bareImage())
                ? "icon, playerControl, lockingLibrary: the executable's new resources contain the payload marker, "
                  "so it could never find its payload"
                : runtimeName + ": the runtime image contains the payload marker, so it could never find its payload";
        return false;
    }
    if (runtime.certificateSize())
        notes.push_back(runtimeName +
                        ": the runtime is signed; the package cannot keep that signature and carries none. "
                        "Sign the packaged application instead.");
    // Taken from the runtime's original headers, so it relies on the rewritten image keeping its
    // checksum field at the same offset.
    checksumOffset = runtime.checksumOffset();
    image = std::move(result);
    return true;
}

bool writePackage(const Project& project, const std::string& runtimePath, const std::string& outputPath,
                  std::vector<std::string>& notes, std::string& error) {
    Bytes image;
    size_t checksumOffset = 0;
    if (!runtimePath.empty()) {
        Bytes runtime;
        if (!payload::readWholeFile(payload::fromUtf8(runtimePath), runtime)) {
            error = runtimePath + ": cannot read the runtime";
            return false;
        }
        if (!prepareImage(project, std::move(runtime), runtimePath, image, checksumOffset, notes, error)) return false;
    } else if (project.resources.any()) {
        error =
            "icon, companyName, fileDescription, fileVersion, productVersion, playerControl and lockingLibrary "
            "change an executable; a companion file has none (build with --runtime)";
        return false;
    }

    // The temporary file lies beside the output, so the final rename stays on one volume and needs
    // no copying.
    const std::string temporary = outputPath + ".vynpack-partial";
    std::FILE* file = payload::openFile(payload::fromUtf8(temporary), "wb");
    if (!file) {
        error = outputPath + ": cannot create the output file";
        return false;
    }
    payload::FileOutput fileOut(file);
    ChecksummedOutput out(fileOut, checksumOffset);
    bool ok = out.write(image.data(), image.size());
    const bool recordOk = ok && payload::writePayload(out, project.settings);
    ok = recordOk;
    if (ok && !image.empty()) {
        // The reader ignores what follows the record. Whole 8-byte units are what a signature's
        // table must start on, and an even length leaves no doubt about the checksum's last word.
        const uint8_t zeros[8] = {};
        // A length of 1003 gives 5 zeros and ends at 1008; a length of 1000 gives none, thanks to
        // the second remainder.
        const uint64_t length = out.written();
        ok = out.write(zeros, size_t((8 - length % 8) % 8));
    }
    if (ok && !image.empty()) {
        // The checksum covers the whole file, payload included.
        uint8_t sum[4];
        pe::put32(sum, out.checksum());
        // Written straight to the file, past the summing output, so these four bytes do not enter
        // the sum they hold.
        ok = std::fseek(file, long(checksumOffset), SEEK_SET) == 0 && std::fwrite(sum, 1, 4, file) == 4;
    }
    // fclose stands first so that it runs even after a failure. Buffered bytes may reach the disk
    // only here, so its result counts as a write error.
    ok = (std::fclose(file) == 0) && ok;
    std::error_code ignored;
    if (!ok) {
        std::filesystem::remove(nativePath(temporary), ignored);
        error = outputPath + (recordOk ? ": cannot write the output file (disk full?)"
                                       : ": the project holds a value the payload format cannot store");
        return false;
    }

    // The record must read back as the runtime reads it; its bulk was written straight from
    // memory, so a skim that checks every length is enough and keeps large projects fast.
    payload::ProjectSettings check;
    if (!payload::skimPayload(payload::fromUtf8(temporary), check) ||
        check.forms.size() != project.settings.forms.size()) {
        std::filesystem::remove(nativePath(temporary), ignored);
        error = outputPath + ": the written payload does not read back";
        return false;
    }
    std::error_code renameError;
    // An existing output file is replaced by the rename.
    std::filesystem::rename(nativePath(temporary), nativePath(outputPath), renameError);
    if (renameError) {
        std::filesystem::remove(nativePath(temporary), ignored);
        error = outputPath + ": cannot move the finished file into place: " + renameError.message();
        return false;
    }
    return true;
}

}  // namespace vyn::pack
