// A form that does nothing: every operation returns at once with the empty value of its result
// type (0, false, no handle, the empty text). A base for test doubles of forms, in the runtime's
// tests and in an extension's own: derive and override what the test looks at.
#pragma once

#include <string>

#include "form_interface.h"

namespace vyn {

namespace detail {
template <typename Result>
struct EmptyResult {
    static Result value() { return Result(); }
};
template <>
struct EmptyResult<void> {
    static void value() {}
};
template <>
struct EmptyResult<const wchar_t*> {
    static const wchar_t* value() { return L""; }
};
}  // namespace detail

class NullForm : public FormInterface {
public:
#define VYN_FORM_OPERATION(slot, result, name, parameters, arguments) \
    result name parameters override { return detail::EmptyResult<result>::value(); }
#include "form_operations.h"
};

}  // namespace vyn
