// Small modules and methods for tests, each recording what happens to it.
#pragma once

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "sdk/runtime_module.h"

namespace vyn::testing {

// A method that answers with a fixed text, or with its arguments joined by "|", and counts its
// invocations and destructions.
class RecordingMethod : public ModuleMethod {
public:
    RecordingMethod(std::wstring name, std::wstring answer, int* destroyed = nullptr)
        : name_(std::move(name)), answer_(std::move(answer)), destroyed_(destroyed) {}
    ~RecordingMethod() override {
        if (destroyed_ != nullptr) ++*destroyed_;
    }

    const std::wstring& invoke(FormInterface& form, const std::vector<std::wstring>& arguments) override {
        ++invocations;
        lastForm = &form;
        lastArguments = arguments;
        if (answer_ != L"*") return setResult(answer_);
        std::wstring joined;
        for (size_t i = 0; i < arguments.size(); ++i) joined += (i ? L"|" : L"") + arguments[i];
        return setResult(joined);
    }
    std::wstring name() const override { return name_; }

    int invocations = 0;
    FormInterface* lastForm = nullptr;
    std::vector<std::wstring> lastArguments;

private:
    std::wstring name_;
    std::wstring answer_;  // "*": the arguments joined by "|"
    int* destroyed_;
};

// A module whose methods are given as (name, answer) pairs; it may refuse registration, counts its
// pulses and writes its name into a shared log at registerMethods and clearMethods.
class TestModule : public RuntimeModule {
public:
    TestModule(std::wstring name, std::vector<std::pair<std::wstring, std::wstring>> methodList = {},
               std::vector<std::wstring>* log = nullptr)
        : RuntimeModule(L"tests", L"1.0.0", std::move(name)), methods_(std::move(methodList)), log_(log) {}

    bool registerMethods() override {
        if (log_ != nullptr) log_->push_back(L"register " + name);
        for (const auto& entry : methods_) addMethod(new RecordingMethod(entry.first, entry.second));
        return !refuse;
    }
    void clearMethods() override {
        if (log_ != nullptr) log_->push_back(L"clear " + name);
        RuntimeModule::clearMethods();
    }
    void pulse() override { pulses.fetch_add(1); }

    RecordingMethod* method(const std::wstring& methodName) const {
        return static_cast<RecordingMethod*>(findMethod(methodName));
    }

    bool refuse = false;
    std::atomic<int> pulses{0};

private:
    std::vector<std::pair<std::wstring, std::wstring>> methods_;
    std::vector<std::wstring>* log_;
};

}  // namespace vyn::testing
