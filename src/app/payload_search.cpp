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
                 payload::ProjectSettings& settings) {
    if (!modulePath.empty() && payload::readPayload(payload::fromWide(modulePath), settings)) return true;
    return payload::readPayload(payload::fromWide(companionFilePath(currentDirectory)), settings);
}

}  // namespace vyn::app
