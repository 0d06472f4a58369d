#include "forms/movie_loader.h"

#include <cstdio>
#include <vector>

#include "forms/movie_rules.h"
#include "forms/form_layout.h"
#include "payload/file_io.h"
#include "payload/text.h"
#include "player/player_kit.h"
#include "resources/resource_ids.h"
#include "util/shell.h"
#include "util/win32_owners.h"

namespace vyn::forms {

namespace {

constexpr DWORD kChunkSize = 0x100000;

bool readBridgeMovie(HMODULE module, std::vector<uint8_t>& bytes) {
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(VYN_BINARY_BRIDGE_MOVIE), VYN_RESOURCE_TYPE_BINARY_W);
    if (!found) return false;
    const DWORD size = SizeofResource(module, found);
    HGLOBAL loaded = LoadResource(module, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data || size == 0) return false;
    const uint8_t* first = static_cast<const uint8_t*>(data);
    bytes.assign(first, first + size);
    return true;
}

bool writeFileWithTranslationOff(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    std::FILE* file = _wfopen(path.c_str(), L"wb+");
    if (!file) return false;
    const size_t written = std::fwrite(bytes.data(), 1, bytes.size(), file);
    const bool closed = std::fclose(file) == 0;
    return written == bytes.size() && closed;
}

}  // namespace

bool loadFromMemory(const MovieTarget& target, const uint8_t* bytes, size_t length) {
    player::loadMovieFromMemory(target.player, bytes, static_cast<DWORD>(length));
    player::putScale(target.player, scaleText(target.styleFlags));
    return true;
}

bool loadFromFile(const MovieTarget& target, const std::wstring& path, const payload::FormDefinition& definition) {
    player::putMovie(target.player, path.c_str());
    const wchar_t* scale = (target.styleFlags & kFixedPlayerSize) ? L"NoScale" : scaleText(target.styleFlags);
    player::putScale(target.player, scale);
    player::putBackgroundColor(target.player,
                               static_cast<long>(playerColour(static_cast<uint32_t>(definition.backgroundColour))));
    return true;
}

bool loadFormMovie(const MovieTarget& target, const payload::FormDefinition& definition,
                   const std::wstring& workspaceDirectory) {
    const int version = definition.movieVersion();
    if (!playedThroughBridge(version)) {
        const std::wstring base = util::currentDirectory();
        if (FAILED(player::putBase(target.player, base.c_str()))) return false;
        const payload::Bytes plain = definition.copyMovie();
        if (plain.empty()) return false;
        return loadFromMemory(target, plain.data(), plain.size());
    }

    // The definition stays as read; the raised version goes into the written copy only.
    payload::Bytes plain = definition.copyMovie();
    if (version < 8 && plain.size() > 3) plain[3] = 8;
    const std::wstring movieFile = workspaceDirectory + L"\\" + temporaryMovieName(target.formId);
    if (!payload::writeWholeFile(payload::fromWide(movieFile), plain.data(), plain.size())) return false;

    std::vector<uint8_t> bridge;
    if (!readBridgeMovie(target.resourceModule ? target.resourceModule : GetModuleHandleW(nullptr), bridge))
        return false;
    if (!replaceBridgePlaceholder(bridge, target.formId)) return false;
    const std::wstring bridgeFile = workspaceDirectory + L"\\" + temporaryBridgeName(target.formId);
    if (!writeFileWithTranslationOff(bridgeFile, bridge)) return false;
    return loadFromFile(target, bridgeFile, definition);
}

namespace {

// The full path the system makes of a path (what CreateFileW would open); empty on failure.
std::wstring fullPathOf(const std::wstring& path) {
    if (path.empty()) return std::wstring();
    std::wstring full(MAX_PATH, L'\0');
    DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
    if (length >= full.size()) {
        full.resize(length);
        length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
    }
    if (length == 0 || length >= full.size()) return std::wstring();
    full.resize(length);
    return full;
}

// True when `path` lies below `folder`, both full paths; case does not matter, as in the file system.
bool liesInside(const std::wstring& path, std::wstring folder) {
    if (folder.empty()) return false;
    if (folder.back() != L'\\') folder += L'\\';
    return path.size() > folder.size() &&
           CompareStringOrdinal(path.c_str(), static_cast<int>(folder.size()), folder.c_str(),
                                static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

HRESULT serveResource(const std::wstring& url, const std::wstring& currentDirectory, IStream** stream) {
    if (!stream) return kResourceNotServed;
    ResourceFile request;
    if (!resourcePathForUrl(url, currentDirectory, request)) return kResourceNotServed;
    std::wstring path = request.path;
    if (request.internal) {
        // Opened by the full path that was checked, so that nothing between the check and the
        // open can read the name differently.
        path = fullPathOf(request.path);
        if (path.empty() || !liesInside(path, fullPathOf(request.folder))) return kResourceNotServed;
    }

    util::OwnedFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return kResourceNotServed;
    const bool diskFile = GetFileType(file.get()) == FILE_TYPE_DISK;
    // An internal URL names a file of the application, never a pipe or a device.
    if (request.internal && !diskFile) return kResourceNotServed;
    // The size is known before anything is read: what the kit would refuse is not read at all.
    LARGE_INTEGER size = {};
    if (diskFile && (!GetFileSizeEx(file.get(), &size) || static_cast<uint64_t>(size.QuadPart) > kMaxServedFileBytes))
        return kResourceNotServed;

    util::ComPtr<IStream> memory;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, memory.put())) || !memory) return kResourceNotServed;
    ULARGE_INTEGER room = {};
    room.QuadPart = static_cast<ULONGLONG>(size.QuadPart);
    if (room.QuadPart && FAILED(memory->SetSize(room))) return kResourceNotServed;
    std::vector<uint8_t> chunk(kChunkSize);
    DWORD got = 0;
    uint64_t total = 0;
    for (;;) {
        // A resource served half would look complete to the movie: a failed read declines it.
        if (!ReadFile(file.get(), chunk.data(), kChunkSize, &got, nullptr)) return kResourceNotServed;
        if (got == 0) break;
        total += got;
        if (total > kMaxServedFileBytes) return kResourceNotServed;  // it grew while it was read
        ULONG written = 0;
        if (FAILED(memory->Write(chunk.data(), got, &written)) || written != got) return kResourceNotServed;
    }
    // The stream is as long as what was read, should the file have shrunk meanwhile.
    ULARGE_INTEGER length = {};
    length.QuadPart = total;
    memory->SetSize(length);
    LARGE_INTEGER start = {};
    memory->Seek(start, STREAM_SEEK_SET, nullptr);
    *stream = memory.detach();
    return S_OK;
}

HRESULT loadResourceHandler(const wchar_t* url, IStream** stream, HWND, void*) {
    if (!url) return kResourceNotServed;
    return serveResource(url, util::currentDirectory(), stream);
}

}  // namespace vyn::forms
