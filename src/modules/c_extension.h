// The runtime's side of the C-level extension interface (sdk/extension_c.h): the form operations
// as plain C functions over the forms' C++ interface, and the modules of a C table adapted to the
// registry's RuntimeModule and ModuleMethod, so that a movie cannot tell them from the others.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sdk/extension_c.h"
#include "sdk/runtime_module.h"

namespace vyn {

// The table handed to every C-interface library: size, version and the form operations. It lives
// for the whole process.
const VynHost& cExtensionHost();

// A form as the C operations see it, and back.
inline VynForm* toCForm(FormInterface& form) { return reinterpret_cast<VynForm*>(&form); }

// A module of a C table. The table belongs to the library; the adapter, its methods and its
// texts belong to the runtime, and nothing of them calls into the library once clearMethods has
// run.
class CModuleAdapter : public RuntimeModule {
public:
    explicit CModuleAdapter(const VynModule& module);

    // The module's registerMethods (when it has one), then one method object for each entry of
    // its method table. False when the module refuses or its table is damaged.
    bool registerMethods() override;
    // The module's clearMethods (when it has one; only after registerMethods was called), then
    // the method objects go.
    void clearMethods() override;
    void pulse() override;

    // Why registerMethods failed, for the debug output.
    const std::wstring& failure() const { return failure_; }

private:
    const VynModule& module_;
    bool registered_ = false;
    std::wstring failure_;
};

// Reads the table a library returned: the module adapters in table order, or false with the
// reason when the table refuses the library (null, a version below 1, a table too small for its
// version, a count of -1, a module entry that is null or too small or has no name).
bool readCExtension(const VynExtension* table, std::vector<std::unique_ptr<CModuleAdapter>>& modules,
                    std::wstring& failure);

// A C text as a C++ one: a length below 0 reads up to the first zero unit; a null pointer is the
// empty text.
std::wstring fromCText(const VynChar* chars, int32_t length);

}  // namespace vyn
