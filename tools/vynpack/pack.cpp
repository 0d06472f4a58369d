#include "pack.h"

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
        // The runtime finds its payload by the first marker from the start of the file; one
        // inside the image would hide the real one.
        payload::MemoryInput scan(image.data(), static_cast<size_t>(end));
        if (scan.findMarker()) {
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
