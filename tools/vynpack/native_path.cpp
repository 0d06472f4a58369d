/*
 * Converts between the UTF-8 text in which paths are kept and the file system's own form, going
 * through wide characters on Windows, where narrow text would be read in the system's code page.
 */
#include "native_path.h"

#include "payload/text.h"

namespace vyn::pack {

std::filesystem::path nativePath(const std::string& utf8) {
#ifdef _WIN32
    return std::filesystem::path(payload::toWide(payload::fromUtf8(utf8)));
#else
    return std::filesystem::path(utf8);
#endif
}

std::string utf8Path(const std::filesystem::path& path) {
#ifdef _WIN32
    return payload::toUtf8(payload::fromWide(path.wstring()));
#else
    return path.string();
#endif
}

std::string joinPath(const std::string& folder, const std::string& name) {
#ifdef _WIN32
    return folder + "\\" + name;
#else
    return folder + "/" + name;
#endif
}

}  // namespace vyn::pack
