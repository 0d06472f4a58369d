// Runtime modules and their methods: the named objects that carry out a movie's commands.
//
// Extension libraries are built apart from the runtime against exactly these class definitions,
// and the runtime reads a module's fields directly. The order of the virtual operations and of
// the fields is therefore a binary contract: never insert, remove or reorder them. Everything is
// defined in this folder, so an extension needs nothing else from the runtime to build.
//
// Texts are UTF-16 (wchar_t is 16 bits on Windows). Names compare exactly, code unit by code
// unit.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "form_interface.h"

namespace vyn {

class ModuleRegistry;

// One method of one module, owned by its module. Each method is its own class with a fixed name.
class ModuleMethod {
public:
    /* 0 */ virtual ~ModuleMethod() = default;

    // Runs the method for the calling form with the decoded argument texts of the call and returns
    // its value as text (empty: no value). The returned text belongs to the method object and
    // stays valid until the next invocation of the same object. A method that needs n arguments
    // and gets fewer does nothing and returns its default result.
    /* 1 */ virtual const std::wstring& invoke(FormInterface& form, const std::vector<std::wstring>& arguments) = 0;

    // The name under which the method is registered; fixed for the class.
    /* 2 */ virtual std::wstring name() const = 0;

protected:
    // Replaces the result text and returns it, for invoke implementations.
    const std::wstring& setResult(std::wstring value) {
        result = std::move(value);
        return result;
    }

    std::wstring result;
};

// The base class of every module, built-in or extension.
class RuntimeModule {
public:
    RuntimeModule(std::wstring author, std::wstring version, std::wstring name)
        : author(std::move(author)), version(std::move(version)), name(std::move(name)) {}
    RuntimeModule(const RuntimeModule&) = delete;
    RuntimeModule& operator=(const RuntimeModule&) = delete;

    /* 0 */ virtual ~RuntimeModule() { RuntimeModule::clearMethods(); }

    // Creates one object of each of the module's method classes and adds each with addMethod.
    // True when the module is ready; false refuses the module.
    /* 1 */ virtual bool registerMethods() = 0;

    // Destroys every method object and empties the method table.
    /* 2 */ virtual void clearMethods() {
        for (auto& entry : methods) delete entry.second;
        methods.clear();
    }

    // Called every 40 ms on the command thread once start-up has finished, concurrently with
    // invoke on the user-interface thread: a module that shares state between the two guards it.
    // A pulse may send messages to the forms' windows, also while the application ends: the end
    // waits up to ten seconds for a running pulse and handles what it sends meanwhile. A pulse
    // that has not returned by then is never cut off; its library stays loaded until the process
    // exits.
    /* 3 */ virtual void pulse() = 0;

    // Takes ownership of the method and enters it under its name. When the name is present
    // already the table keeps its first method and the new object is destroyed.
    void addMethod(ModuleMethod* method) {
        if (method == nullptr) return;
        auto inserted = methods.emplace(method->name(), method);
        if (!inserted.second) delete method;
    }

    // The method of that exact name, or null.
    ModuleMethod* findMethod(const std::wstring& methodName) const {
        auto found = methods.find(methodName);
        return found == methods.end() ? nullptr : found->second;
    }

    std::wstring author;                            // the same text for all built-in modules
    std::wstring version;                           // "1.0.0" for every built-in module
    std::wstring name;                              // full dotted name, the key in the registry
    std::map<std::wstring, ModuleMethod*> methods;  // owning
    ModuleRegistry* registry = nullptr;             // set by the extension loader only
    unsigned char flag = 1;                         // set on construction; not read by the runtime
};

}  // namespace vyn
