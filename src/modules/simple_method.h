// A module method given by its row of the scripting interface's list and what it does: the way
// the built-in modules write their methods. The row gives the name, the number of arguments the
// method needs and its answer with fewer; the module gives only the behaviour.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "modules/script_interface.h"
#include "sdk/runtime_module.h"

namespace vyn {

class SimpleMethod : public ModuleMethod {
public:
    using Arguments = std::vector<std::wstring>;
    using Body = std::function<std::wstring(FormInterface&, const Arguments&)>;

    // With fewer arguments than the row needs the method does nothing and answers the row's
    // fallback.
    SimpleMethod(const api::Method& row, Body body)
        : name_(row.name), needs_(api::argumentsNeeded(row)), body_(std::move(body)), fallback_(row.fallback) {}

    // A method that no list describes (a test's probe, a module of an extension built with the
    // runtime): its name, the number of arguments it needs and its answer with fewer.
    SimpleMethod(const wchar_t* name, size_t needs, Body body, std::wstring fallback = std::wstring())
        : name_(name), needs_(needs), body_(std::move(body)), fallback_(std::move(fallback)) {}

    const std::wstring& invoke(FormInterface& form, const Arguments& arguments) override {
        if (arguments.size() < needs_) return setResult(fallback_);
        return setResult(body_(form, arguments));
    }
    std::wstring name() const override { return name_; }

private:
    std::wstring name_;
    size_t needs_;
    Body body_;
    std::wstring fallback_;
};

// The behaviour of one method, by its name in the list.
struct MethodBody {
    const wchar_t* name;
    SimpleMethod::Body body;
};

// Gives the module one method for each row of its list, with the body of the same name. False,
// with nothing added, when a row has no body or a body no row: the module then refuses to be
// registered rather than serve a table that differs from the list.
bool addListedMethods(RuntimeModule& module, const api::Module& list, std::vector<MethodBody> bodies);

// A body for a method that acts and gives no value.
template <class Effect>
SimpleMethod::Body acting(Effect effect) {
    return [effect](FormInterface& form, const SimpleMethod::Arguments& arguments) {
        effect(form, arguments);
        return std::wstring();
    };
}

}  // namespace vyn
