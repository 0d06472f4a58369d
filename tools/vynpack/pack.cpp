#include "pack.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "payload/file_io.h"
#include "payload/payload_reader.h"
#include "payload/payload_writer.h"
#include "pe_image.h"

namespace vyn::pack {

using payload::Bytes;

namespace {

std::filesystem::path nativePath(const std::string& utf8) {
#ifdef _WIN32
    return std::filesystem::path(payload::toWide(payload::fromUtf8(utf8)));
#else
    return std::filesystem::path(utf8);
#endif
}

// The runtime finds its payload by the first complete marker from the start of the file. The
// image must not hold one, nor end in the first bytes of one that the real marker would complete.
bool markerFollowsCleanly(const Bytes& image, size_t end) {
    payload::MemoryInput scan(image.data(), end);
    if (scan.findMarker()) return false;
    const payload::PayloadMarker marker = payload::payloadMarker();
    const size_t tail = std::min(end, sizeof marker.bytes - 1);
    Bytes joint(image.begin() + (end - tail), image.begin() + end);
    joint.insert(joint.end(), marker.bytes, marker.bytes + sizeof marker.bytes);
    payload::MemoryInput seam(joint.data(), joint.size());
    return seam.findMarker() && seam.remaining() == 0;
}

}  // namespace

bool writePackage(const payload::ProjectSettings& settings, const std::string& runtimePath,
                  const std::string& outputPath, std::string& error) {
    Bytes image;
    uint64_t end = 0;
    if (!runtimePath.empty()) {
        if (!payload::readWholeFile(payload::fromUtf8(runtimePath), image)) {
            error = runtimePath + ": cannot read the runtime";
            return false;
        }
        std::string why;
        if (!imageEnd(image, end, why)) {
            error = runtimePath + ": " + why;
            return false;
        }
        if (!markerFollowsCleanly(image, static_cast<size_t>(end))) {
            error = runtimePath + ": the runtime image contains the payload marker, so it could never find its payload";
            return false;
        }
    }

    const std::string temporary = outputPath + ".vynpack-partial";
    std::FILE* file = payload::openFile(payload::fromUtf8(temporary), "wb");
    if (!file) {
        error = outputPath + ": cannot create the output file";
        return false;
    }
    payload::FileOutput out(file);
    bool ok = out.write(image.data(), static_cast<size_t>(end));
    bool recordOk = ok && payload::writePayload(out, settings);
    ok = (std::fclose(file) == 0) && recordOk;
    std::error_code ignored;
    if (!ok) {
        std::filesystem::remove(nativePath(temporary), ignored);
        error = outputPath + (recordOk ? ": cannot write the output file (disk full?)"
                                       : ": the project holds a value the payload format cannot store");
        return false;
    }

    payload::ProjectSettings check;
    if (!payload::readPayload(payload::fromUtf8(temporary), check) || check.forms.size() != settings.forms.size()) {
        std::filesystem::remove(nativePath(temporary), ignored);
        error = outputPath + ": the written payload does not read back";
        return false;
    }
    std::error_code renameError;
    std::filesystem::rename(nativePath(temporary), nativePath(outputPath), renameError);
    if (renameError) {
        std::filesystem::remove(nativePath(temporary), ignored);
        error = outputPath + ": cannot move the finished file into place: " + renameError.message();
        return false;
    }
    return true;
}

}  // namespace vyn::pack
