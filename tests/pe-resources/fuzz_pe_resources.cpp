// Fuzz target: the builder's readers of outside files (icon files, runtime images, player
// controls) and a rewrite of whatever image they accept.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "icon_group.h"
#include "pe_file.h"
#include "string_table.h"
#include "version_block.h"

using namespace vyn::pe;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Bytes bytes(data, data + size);
    std::string error;
    std::vector<IconImage> icon;
    readIconFile(bytes, icon, error);

    PeFile image;
    if (!PeFile::parse(bytes, image, error)) return 0;
    image.bareImage();
    ResourceTree tree;
    if (!image.readResources(tree, error)) return 0;
    std::vector<IconImage> group;
    readIconGroup(tree, 107, group);
    VersionInfo version;
    readVersionBlock(tree, 1, version);
    readString(tree, 1);

    VersionEdit edit;
    edit.fileVersion = VersionNumber{1, 2, 3, 4};
    edit.texts[u"ProductName"] = u"fuzzed";
    editVersionBlock(tree, 1, edit, error);
    setString(tree, 1, u"fuzzed", error);
    if (!group.empty()) setIconGroup(tree, 107, group);
    Bytes rewritten;
    if (!image.withResources(tree, rewritten, error)) return 0;
    // What the writer made must read back as an image with the same resources.
    PeFile again;
    ResourceTree back;
    if (!PeFile::parse(rewritten, again, error) || !again.readResources(back, error) || !(back == tree)) std::abort();
    return 0;
}
