// A module method given by its name, the number of arguments it needs and what it does: the way
// the built-in modules write their methods.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "sdk/runtime_module.h"

namespace vyn {

class SimpleMethod : public ModuleMethod {
public:
    using Arguments = std::vector<std::wstring>;
    using Body = std::function<std::wstring(FormInterface&, const Arguments&)>;

    // With fewer than `needs` arguments the method does nothing and answers `fallback`.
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

}  // namespace vyn
