#include "app/payload_search.h"

#include "payload/payload_reader.h"
#include "payload/text.h"

namespace vyn::app {

std::wstring companionFilePath(const std::wstring& directory) {
    std::wstring path = directory;
    if (path.empty() || path.back() != L'\\') path += L'\\';
    return path + payload::toWide(payload::kCompanionFileName);
}

bool findPayload(const std::wstring& modulePath, const std::wstring& currentDirectory,
                 payload::ProjectSettings& settings, PayloadSource* source) {
    // The embedded files and plug-in images stay in the package until they are written out, so
    // opening a package costs the same whatever it carries.
    constexpr auto kLeftInPackage = payload::EntryStorage::LeftInPackage;
    if (!modulePath.empty() && payload::readPayload(payload::fromWide(modulePath), settings, kLeftInPackage)) {
        if (source) *source = PayloadSource::Executable;
        return true;
    }
    if (!payload::readPayload(payload::fromWide(companionFilePath(currentDirectory)), settings, kLeftInPackage))
        return false;
    if (source) *source = PayloadSource::CompanionFile;
    return true;
}

}  // namespace vyn::app
