// The form list that answers a movie's "vyn.initforms".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vyn {
class ModuleRegistry;
}

namespace vyn::bridge {

struct FormListEntry {
    int32_t id;
    std::wstring name;
    bool transparent;
};

// One entry per form in ascending id order: the name, "<{!z!}>transparent" or
// "<{!z!}>standard", "<{!z!}>thisForm" for the calling form, and "<{!z!!}>". No forms, empty text.
std::wstring formListText(const ModuleRegistry& registry, int32_t callingFormId);
// The same for entries already in ascending id order.
std::wstring formListText(const std::vector<FormListEntry>& forms, int32_t callingFormId);

}  // namespace vyn::bridge
