/*
 * Turns the registered forms into the text a movie reads to learn which forms exist. The registry
 * overload copies each form's id, name and transparency into entries, and the list overload writes
 * them in the order given, without sorting.
 */
#include "bridge/handshake.h"

#include "bridge/protocol.h"
#include "modules/module_registry.h"

namespace vyn::bridge {

std::wstring formListText(const ModuleRegistry& registry, int32_t callingFormId) {
    std::vector<FormListEntry> entries;
    const auto forms = registry.forms();
    entries.reserve(forms.size());
    for (const auto& [id, form] : forms) entries.push_back({id, form->name, form->transparent});
    return formListText(entries, callingFormId);
}

std::wstring formListText(const std::vector<FormListEntry>& forms, int32_t callingFormId) {
    std::wstring text;
    for (const FormListEntry& form : forms) {
        text += form.name;
        text += kParameterSeparator;
        text += form.transparent ? L"transparent" : L"standard";
        // An id that matches no entry leaves the list unmarked.
        if (form.id == callingFormId) {
            text += kParameterSeparator;
            text += L"thisForm";
        }
        text += kEntryEnd;
    }
    return text;
}

}  // namespace vyn::bridge
