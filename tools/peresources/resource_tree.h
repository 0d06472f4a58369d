// The resources of a Windows image as a tree of type, name and language, read from and written
// to the layout of a resource section.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "byte_io.h"

namespace vyn::pe {

// Standard resource types used here.
inline constexpr uint16_t kTypeIcon = 3;
inline constexpr uint16_t kTypeString = 6;
inline constexpr uint16_t kTypeGroupIcon = 14;
inline constexpr uint16_t kTypeVersion = 16;

// A resource type or name: a number or a text. Texts come before numbers, as a resource
// directory must list them.
struct ResourceId {
    std::u16string name;  // empty for a number
    uint16_t number = 0;

    static ResourceId of(uint16_t number) { return {{}, number}; }
    static ResourceId named(std::u16string name) { return {std::move(name), 0}; }
    bool isName() const { return !name.empty(); }
    bool operator<(const ResourceId& other) const;
    bool operator==(const ResourceId& other) const { return name == other.name && number == other.number; }
};

struct ResourceData {
    Bytes bytes;
    uint32_t codePage = 0;
    bool operator==(const ResourceData& other) const { return bytes == other.bytes && codePage == other.codePage; }
};

using ResourceLanguages = std::map<uint16_t, ResourceData>;
using ResourceNames = std::map<ResourceId, ResourceLanguages>;
using ResourceTree = std::map<ResourceId, ResourceNames>;

// The bytes of size at an address of the image, or null when the image holds no such range.
using ImageReader = std::function<const uint8_t*(uint32_t rva, uint32_t size)>;

// Reads the directory that starts at sectionRva. Only the usual three levels (type, name,
// language) are understood; anything else, and any entry outside the image, fails with a reason.
bool readResourceTree(const ImageReader& image, uint32_t sectionRva, uint32_t sectionSize, ResourceTree& tree,
                      std::string& error);

// The bytes of a resource section at sectionRva that holds tree: the directories, the data
// entries, the names, then the data, each item aligned as the loader expects.
Bytes buildResourceSection(const ResourceTree& tree, uint32_t sectionRva);

// The language to give a resource that the tree does not hold yet: the language of its version
// block, else of any resource, else neutral.
uint16_t defaultLanguage(const ResourceTree& tree);

// The resource of a type and number in its first language, or null.
const ResourceData* findResource(const ResourceTree& tree, const ResourceId& type, const ResourceId& name);

}  // namespace vyn::pe
