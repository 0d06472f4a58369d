/*
 * Turns a module's method list and a set of bodies into registered methods. Pairing by name
 * finishes before the module is touched, so a missing body leaves it unchanged.
 */
#include "modules/simple_method.h"

#include <memory>

namespace vyn {

bool addListedMethods(RuntimeModule& module, const api::Module& list, std::vector<MethodBody> bodies) {
    if (bodies.size() != list.methods.size()) return false;
    std::vector<std::unique_ptr<SimpleMethod>> made;
    for (const api::Method& row : list.methods) {
        MethodBody* found = nullptr;
        for (MethodBody& body : bodies)
            if (api::detail::same(body.name, row.name)) found = &body;
        if (found == nullptr || !found->body) return false;
        made.push_back(std::make_unique<SimpleMethod>(row, std::move(found->body)));
    }
    // release() hands each method's ownership to the module.
    for (auto& method : made) module.addMethod(method.release());
    return true;
}

}  // namespace vyn
