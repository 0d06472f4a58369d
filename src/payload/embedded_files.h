// The files that a project embeds, by name, with the operations that write them out.
#pragma once

#include <map>

#include "payload/blob.h"
#include "payload/text.h"

namespace vyn::payload {

class EmbeddedFiles {
public:
    using Map = std::map<Text, FileEntry>;  // ascending name order, code unit by code unit

    // A later entry of the same name replaces the earlier one.
    void put(const Text& name, FileEntry entry) { files_[name] = std::move(entry); }
    const FileEntry* find(const Text& name) const;
    const Map& entries() const { return files_; }
    Map& entries() { return files_; }
    size_t size() const { return files_.size(); }

    // Writes the plain bytes of one entry to path. Nothing happens (and nothing is reported) when
    // either text is empty, the name is unknown or the path does not open.
    void extractFile(const Text& name, const Text& path) const;
    // Every entry into directory (a backslash is added unless it ends with one). Entries whose
    // name would leave the directory are not written.
    void extractAllTo(const Text& directory) const;
    void extractAllToCurrentDirectory() const;
    // One entry into the current directory under another file name. A target that is not a plain
    // file name (see isSafeFileName) writes nothing: it would reach outside the directory.
    void extractToCurrentDirectory(const Text& name, const Text& targetName) const;
    // The entry's bytes read as text in the C library's current multibyte code page, up to the
    // first zero byte; empty when the name is unknown or the conversion fails.
    Text readFileAsText(const Text& name) const;

    // True for a plain file name, one that stays inside the directory it is written to: not
    // empty and not made of dots and spaces alone (".", ".."), without a separator, a drive or
    // stream colon or a zero, and not a device name that Windows opens in every directory (CON,
    // PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9, CONIN$, CONOUT$; with any extension, in any case).
    static bool isSafeFileName(const Text& name);

private:
    Map files_;
};

}  // namespace vyn::payload
