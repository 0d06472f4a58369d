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

namespace {

// A device name as Windows reads it out of a path's last part: the part before the first dot,
// without the spaces at its end, compared without regard to case ("nul.txt" and "Com1 " are
// devices). The digits of COM and LPT are 0 to 9 and the superscripts one to three.
bool isDeviceName(const Text& name) {
    Text base = name.substr(0, name.find(u'.'));
    while (!base.empty() && base.back() == u' ') base.pop_back();
    for (char16_t& c : base)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    if (base == u"CON" || base == u"PRN" || base == u"AUX" || base == u"NUL" || base == u"CONIN$" || base == u"CONOUT$")
        return true;
    if (base.size() != 4 || (base.compare(0, 3, u"COM") != 0 && base.compare(0, 3, u"LPT") != 0)) return false;
    const char16_t digit = base[3];
    return (digit >= u'0' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' || digit == u'\u00B3';
}

}  // namespace

bool EmbeddedFiles::isSafeFileName(const Text& name) {
    // Windows drops the dots and spaces at the end of a name: one made of nothing else is ".",
    // ".." or no name at all.
    if (name.find_first_not_of(u". ") == Text::npos) return false;
    for (char16_t c : name)
        if (c == u'\\' || c == u'/' || c == u':' || c == 0) return false;
    return !isDeviceName(name);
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
    if (name.empty() || !isSafeFileName(targetName)) return;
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
