// A stand-in extension library: built against form_interface.h alone, as an extension is, it calls
// the operations of a form by their position in the table of virtual functions, never by name.
//
// Entry k of the table is reached by building a pointer to member function of an unrelated empty
// class from the raw address. Calling through it makes the compiler use the member calling
// convention of this target exactly as a virtual call would: on x86_64 the ordinary convention;
// on i686 __thiscall (object in ECX, the callee pops its stack arguments). A std::wstring result
// comes back through the hidden result pointer placed where a member function expects it (x86_64:
// result pointer in RCX, object in RDX; i686: result pointer in ECX, object on the stack), which a
// function pointer without the thiscall attribute gets wrong. Member functions are at least
// two-byte aligned, so the low bit of the address (which marks a virtual pointer to member) is
// clear.
//
// The destructor takes two entries (complete object, then deleting), so operation n >= 1 is
// entry n + 1.
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>

#include "form_interface.h"

namespace {

struct AnyObject {};

// Pointer to member function in the Itanium C++ ABI: the function's address and the adjustment
// of the object pointer (0: the function expects the object as given).
struct MemberFunctionBits {
    void* function;
    std::ptrdiff_t adjustment;
};

void* tableEntry(vyn::FormInterface* form, int entry) {
    void* const* table = *reinterpret_cast<void* const* const*>(form);
    return table[entry];
}

template <typename Result, typename... Args>
Result callEntry(vyn::FormInterface* form, int entry, Args... args) {
    using Member = Result (AnyObject::*)(Args...);
    static_assert(sizeof(Member) == sizeof(MemberFunctionBits), "pointer to member function is not two words");
    const MemberFunctionBits bits = {tableEntry(form, entry), 0};
    Member member;
    std::memcpy(&member, &bits, sizeof member);
    return (reinterpret_cast<AnyObject*>(form)->*member)(args...);
}

template <typename Result, typename... Args>
Result callSlot(vyn::FormInterface* form, int slot, Args... args) {
    return callEntry<Result, Args...>(form, slot + 1, args...);
}

std::wstring handleText(const void* handle) {
    return std::to_wstring(static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(handle)));
}

std::wstring boolText(bool value) { return value ? L"true" : L"false"; }

// The arguments of one operation, taken from the probe's two arrays in parameter order: texts from
// `texts`, integers and booleans (non-zero: true) from `numbers`.
class ArgumentSource {
public:
    ArgumentSource(const wchar_t* const* texts, const int* numbers) : texts_(texts), numbers_(numbers) {}
    template <typename Parameter>
    std::decay_t<Parameter> next() {
        using Value = std::decay_t<Parameter>;
        if constexpr (std::is_same_v<Value, std::wstring>) return std::wstring(texts_[textIndex_++]);
        else if constexpr (std::is_same_v<Value, bool>) return numbers_[numberIndex_++] != 0;
        else return static_cast<Value>(numbers_[numberIndex_++]);
    }

private:
    const wchar_t* const* texts_;
    const int* numbers_;
    int textIndex_ = 0;
    int numberIndex_ = 0;
};

template <typename Result>
std::wstring resultText(Result value) {
    if constexpr (std::is_same_v<Result, std::wstring>) return value;
    else if constexpr (std::is_same_v<Result, const wchar_t*>) return value;
    else if constexpr (std::is_same_v<Result, bool>) return boolText(value);
    else if constexpr (std::is_pointer_v<Result>) return handleText(value);
    else return std::to_wstring(value);
}

// Calls the operation of `slot` whose type (taken from the operation list) is Result(Parameters...),
// by position only; the result as text.
template <typename Operation>
struct SlotCall;

template <typename Result, typename... Parameters>
struct SlotCall<Result(Parameters...)> {
    static std::wstring run(vyn::FormInterface* form, int slot, ArgumentSource& source) {
        // A braced list evaluates its elements from left to right: the arguments are taken in order.
        std::tuple<std::decay_t<Parameters>...> values{source.next<Parameters>()...};
        return std::apply(
            [&](auto&... value) -> std::wstring {
                if constexpr (std::is_void_v<Result>) {
                    callSlot<void, Parameters...>(form, slot, value...);
                    return std::wstring();
                } else {
                    return resultText(callSlot<Result, Parameters...>(form, slot, value...));
                }
            },
            values);
    }
};

}  // namespace

// Calls operation `slot` (1..106) of the form through the table. Text arguments are taken from
// `texts` and integer and boolean arguments (non-zero: true) from `numbers`, each in the order of
// the operation's parameters. The result goes into `result` as text: decimal for integers and
// handles, "true"/"false", the text itself for texts, nothing for operations without result.
// Returns 0 for a slot outside the table or a result that does not fit, 1 otherwise.
extern "C" __declspec(dllexport) int vynProbeCallSlot(vyn::FormInterface* form, int slot, const wchar_t* const* texts,
                                                      const int* numbers, wchar_t* result, int capacity) {
    ArgumentSource source(texts, numbers);
    std::wstring out;
    switch (slot) {
// The parameter names are part of the function type's spelling and mean nothing there.
#define VYN_FORM_OPERATION(slot, result, name, parameters, arguments) \
    case slot:                                                          \
        out = SlotCall<result parameters>::run(form, slot, source);   \
        break;
#include "form_operations.h"
    default:
        return 0;
    }
    if (capacity <= 0 || out.size() >= static_cast<size_t>(capacity)) return 0;
    std::memcpy(result, out.c_str(), (out.size() + 1) * sizeof(wchar_t));
    return 1;
}

// Slot 0 as an extension reaches it: entry 0 destroys the object without freeing its memory,
// entry 1 destroys it and frees it with the operator delete of its class.
extern "C" __declspec(dllexport) void vynProbeDestroyInPlace(vyn::FormInterface* form) { callEntry<void>(form, 0); }
extern "C" __declspec(dllexport) void vynProbeDelete(vyn::FormInterface* form) { callEntry<void>(form, 1); }
