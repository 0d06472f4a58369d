// A form that does nothing but record what reaches its movie through the two low-level senders.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "sdk/null_form.h"

namespace vyn::testing {

class FakeForm : public NullForm {
public:
    explicit FakeForm(int id = 0, std::wstring formName = L"form", bool isTransparent = false) : id_(id) {
        name = std::move(formName);
        transparent = isTransparent;
    }

    // One entry per call into the movie: "invoke:" + the invoke text, or "variable:" + the
    // function name + "|" + the joined arguments.
    std::vector<std::wstring> sent;
    // What the senders report back.
    bool senderResult = true;

    int getId() override { return id_; }
    bool sendInvokeText(const std::wstring& invokeText) override {
        sent.push_back(L"invoke:" + invokeText);
        return senderResult;
    }
    bool setCallVariable(const std::wstring& functionName, const std::wstring& joinedArguments) override {
        sent.push_back(L"variable:" + functionName + L"|" + joinedArguments);
        return senderResult;
    }

private:
    int id_;
};

}  // namespace vyn::testing
