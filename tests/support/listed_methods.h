// Checks that a built-in module serves exactly the methods of its rows in the scripting
// interface's list, and that each answers its row's fallback, doing nothing, when it gets one
// argument fewer than it needs.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "modules/script_interface.h"
#include "sdk/runtime_module.h"

namespace vyn::testing {

inline std::string narrowText(const std::wstring& text) { return std::string(text.begin(), text.end()); }

inline void expectModuleFollowsItsList(RuntimeModule& module, FormInterface& caller) {
    const api::Module* list = api::findModule(module.name.c_str());
    ASSERT_NE(list, nullptr) << narrowText(module.name) << " has no rows in the list";
    std::set<std::wstring> listed, served;
    for (const api::Method& row : list->methods) listed.insert(row.name);
    for (const auto& entry : module.methods) served.insert(entry.first);
    EXPECT_EQ(served, listed) << narrowText(module.name);

    for (const api::Method& row : list->methods) {
        const size_t needs = api::argumentsNeeded(row);
        ModuleMethod* method = module.findMethod(row.name);
        if (method == nullptr || needs == 0) continue;
        const std::vector<std::wstring> tooFew(needs - 1, L"1");
        EXPECT_EQ(method->invoke(caller, tooFew), row.fallback)
            << narrowText(module.name) << "." << narrowText(row.name) << " with " << needs - 1 << " arguments";
    }
}

}  // namespace vyn::testing
