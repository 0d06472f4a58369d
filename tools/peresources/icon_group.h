// Icons: the images of an .ico file, and the icon group resource that carries them in an image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "byte_io.h"
#include "resource_tree.h"

namespace vyn::pe {

struct IconImage {
    uint16_t width = 0;  // pixels; 256 is stored as 0
    uint16_t height = 0;
    uint8_t colorCount = 0;
    uint16_t planes = 1;
    uint16_t bitCount = 0;
    bool png = false;  // a PNG stream instead of a device-independent bitmap
    Bytes bytes;
};

// The images of an icon file, any number of sizes, PNG-compressed ones included. False with a
// reason when the file is not an icon or an image lies outside it.
bool readIconFile(const Bytes& file, std::vector<IconImage>& images, std::string& error);

// Replaces the icon group groupId and the icon images it used with images, in the group's own
// language (or the tree's default one for a new group).
void setIconGroup(ResourceTree& tree, uint16_t groupId, const std::vector<IconImage>& images);

// The images of an icon group as the image carries them; false when there is no such group.
bool readIconGroup(const ResourceTree& tree, uint16_t groupId, std::vector<IconImage>& images);

}  // namespace vyn::pe
