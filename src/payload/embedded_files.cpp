#include "payload/embedded_files.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "payload/file_io.h"

namespace vyn::payload {

const FileEntry* EmbeddedFiles::find(const Text& name) const {
    auto it = files_.find(name);
    return it == files_.end() ? nullptr : &it->second;
}

void EmbeddedFiles::extractFile(const Text& name, const Text& path) const {
    if (name.empty() || path.empty()) return;
    const FileEntry* entry = find(name);
    if (!entry) return;
    std::FILE* file = openFile(path, "wb");
    if (!file) return;
    // One chunk of plain bytes at a time: a large file never stands in memory whole.
    entry->forEachPlainChunk(
        [file](const uint8_t* data, size_t size) { return std::fwrite(data, 1, size, file) == size; });
    std::fclose(file);
}

bool EmbeddedFiles::isSafeFileName(const Text& name) {
    if (name.empty() || name == u"." || name == u"..") return false;
    for (char16_t c : name)
        if (c == u'\\' || c == u'/' || c == u':' || c == 0) return false;
    return true;
}

void EmbeddedFiles::extractAllTo(const Text& directory) const {
    if (directory.empty()) return;
    Text prefix = directory;
    if (prefix.back() != u'\\') prefix.push_back(u'\\');
    for (const auto& [name, entry] : files_) {
        if (!isSafeFileName(name)) continue;
        extractFile(name, prefix + name);
    }
}

void EmbeddedFiles::extractAllToCurrentDirectory() const { extractAllTo(currentWorkingDirectory()); }

void EmbeddedFiles::extractToCurrentDirectory(const Text& name, const Text& targetName) const {
    if (name.empty() || targetName.empty()) return;
    Text path = currentWorkingDirectory();
    if (path.empty()) return;
    if (path.back() != u'\\') path.push_back(u'\\');
    extractFile(name, path + targetName);
}

Text EmbeddedFiles::readFileAsText(const Text& name) const {
    const FileEntry* entry = find(name);
    if (!entry) return Text();
    Bytes plain;
    if (!entry->plainCopy(plain)) return Text();
    plain.push_back(0);
    plain.push_back(0);
    const char* source = reinterpret_cast<const char*>(plain.data());
    const size_t length = std::mbstowcs(nullptr, source, 0);
    if (length == static_cast<size_t>(-1)) return Text();
    std::wstring wide(length + 1, L'\0');
    if (std::mbstowcs(wide.data(), source, length + 1) == static_cast<size_t>(-1)) return Text();
    wide.resize(length);
    return fromWide(wide);
}

}  // namespace vyn::payload
