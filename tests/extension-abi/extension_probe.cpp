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

#include "form_interface.h"

namespace {

using Text = const std::wstring&;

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

}  // namespace

// Calls operation `slot` (1..106) of the form through the table. Text arguments are taken from
// `texts` and integer and boolean arguments (non-zero: true) from `numbers`, each in the order of
// the operation's parameters. The result goes into `result` as text: decimal for integers and
// handles, "true"/"false", the text itself for texts, nothing for operations without result.
// Returns 0 for a slot outside the table or a result that does not fit, 1 otherwise.
extern "C" __declspec(dllexport) int vynProbeCallSlot(vyn::FormInterface* form, int slot, const wchar_t* const* texts,
                                                      const int* numbers, wchar_t* result, int capacity) {
    auto t = [&](int i) { return std::wstring(texts[i]); };
    auto n = [&](int i) { return numbers[i]; };
    auto b = [&](int i) { return numbers[i] != 0; };
    auto f = form;
    std::wstring out;
    switch (slot) {
    case 1:
        out = std::to_wstring(callSlot<int>(f, 1));
        break;
    case 2:
        out = handleText(callSlot<HWND>(f, 2));
        break;
    case 3:
        out = handleText(callSlot<HINSTANCE>(f, 3));
        break;
    case 4:
        out = handleText(callSlot<HWND>(f, 4));
        break;
    case 5:
        out = boolText(callSlot<bool>(f, 5));
        break;
    case 6:
        out = callSlot<const wchar_t*>(f, 6);
        break;
    case 7:
        callSlot<void, Text, int, int>(f, 7, t(0), n(0), n(1));
        break;
    case 8:
        callSlot<void, Text, Text, Text>(f, 8, t(0), t(1), t(2));
        break;
    case 9:
        callSlot<void, Text, Text, Text>(f, 9, t(0), t(1), t(2));
        break;
    case 10:
        callSlot<void, Text, Text, Text, Text>(f, 10, t(0), t(1), t(2), t(3));
        break;
    case 11:
        callSlot<void>(f, 11);
        break;
    case 12:
        callSlot<void>(f, 12);
        break;
    case 13:
        callSlot<void, Text>(f, 13, t(0));
        break;
    case 14:
        callSlot<void, Text>(f, 14, t(0));
        break;
    case 15:
        callSlot<void>(f, 15);
        break;
    case 16:
        callSlot<void>(f, 16);
        break;
    case 17:
        callSlot<void, Text>(f, 17, t(0));
        break;
    case 18:
        callSlot<void>(f, 18);
        break;
    case 19:
        callSlot<void>(f, 19);
        break;
    case 20:
        callSlot<void>(f, 20);
        break;
    case 21:
        callSlot<void>(f, 21);
        break;
    case 22:
        callSlot<void, Text>(f, 22, t(0));
        break;
    case 23:
        callSlot<void, Text>(f, 23, t(0));
        break;
    case 24:
        callSlot<void>(f, 24);
        break;
    case 25:
        callSlot<void, Text>(f, 25, t(0));
        break;
    case 26:
        callSlot<void, Text>(f, 26, t(0));
        break;
    case 27:
        callSlot<void, Text>(f, 27, t(0));
        break;
    case 28:
        out = callSlot<std::wstring>(f, 28);
        break;
    case 29:
        callSlot<void>(f, 29);
        break;
    case 30:
        callSlot<void>(f, 30);
        break;
    case 31:
        callSlot<void>(f, 31);
        break;
    case 32:
        callSlot<void>(f, 32);
        break;
    case 33:
        out = std::to_wstring(callSlot<int>(f, 33));
        break;
    case 34:
        callSlot<void, Text>(f, 34, t(0));
        break;
    case 35:
        callSlot<void, Text>(f, 35, t(0));
        break;
    case 36:
        callSlot<void, Text>(f, 36, t(0));
        break;
    case 37:
        out = std::to_wstring(callSlot<int>(f, 37));
        break;
    case 38:
        callSlot<void, Text>(f, 38, t(0));
        break;
    case 39:
        out = boolText(callSlot<bool>(f, 39));
        break;
    case 40:
        callSlot<void, Text>(f, 40, t(0));
        break;
    case 41:
        callSlot<void, Text>(f, 41, t(0));
        break;
    case 42:
        out = callSlot<std::wstring>(f, 42);
        break;
    case 43:
        out = boolText(callSlot<bool>(f, 43));
        break;
    case 44:
        callSlot<void, Text>(f, 44, t(0));
        break;
    case 45:
        out = std::to_wstring(callSlot<int>(f, 45));
        break;
    case 46:
        callSlot<void, Text>(f, 46, t(0));
        break;
    case 47:
        out = callSlot<std::wstring>(f, 47);
        break;
    case 48:
        out = std::to_wstring(callSlot<int>(f, 48));
        break;
    case 49:
        callSlot<void, Text>(f, 49, t(0));
        break;
    case 50:
        out = std::to_wstring(callSlot<int>(f, 50));
        break;
    case 51:
        callSlot<void, Text>(f, 51, t(0));
        break;
    case 52:
        callSlot<void, bool>(f, 52, b(0));
        break;
    case 53:
        callSlot<void, bool>(f, 53, b(0));
        break;
    case 54:
        callSlot<void, bool>(f, 54, b(0));
        break;
    case 55:
        callSlot<void>(f, 55);
        break;
    case 56:
        callSlot<void, Text>(f, 56, t(0));
        break;
    case 57:
        callSlot<void, Text>(f, 57, t(0));
        break;
    case 58:
        callSlot<void, Text>(f, 58, t(0));
        break;
    case 59:
        callSlot<void, Text>(f, 59, t(0));
        break;
    case 60:
        callSlot<void, Text>(f, 60, t(0));
        break;
    case 61:
        callSlot<void, Text, Text>(f, 61, t(0), t(1));
        break;
    case 62:
        out = boolText(callSlot<bool, int>(f, 62, n(0)));
        break;
    case 63:
        out = boolText(callSlot<bool, int>(f, 63, n(0)));
        break;
    case 64:
        out = callSlot<std::wstring, Text>(f, 64, t(0));
        break;
    case 65:
        out = boolText(callSlot<bool, int, Text>(f, 65, n(0), t(0)));
        break;
    case 66:
        out = boolText(callSlot<bool, Text>(f, 66, t(0)));
        break;
    case 67:
        out = boolText(callSlot<bool, Text, Text>(f, 67, t(0), t(1)));
        break;
    case 68:
        callSlot<void>(f, 68);
        break;
    case 69:
        callSlot<void, Text>(f, 69, t(0));
        break;
    case 70:
        callSlot<void, Text>(f, 70, t(0));
        break;
    case 71:
        callSlot<void, Text, Text>(f, 71, t(0), t(1));
        break;
    case 72:
        callSlot<void, Text, Text, bool>(f, 72, t(0), t(1), b(0));
        break;
    case 73:
        callSlot<void, Text, Text, bool>(f, 73, t(0), t(1), b(0));
        break;
    case 74:
        callSlot<void, Text, Text, bool>(f, 74, t(0), t(1), b(0));
        break;
    case 75:
        callSlot<void, Text>(f, 75, t(0));
        break;
    case 76:
        callSlot<void, Text, Text>(f, 76, t(0), t(1));
        break;
    case 77:
        callSlot<void, Text>(f, 77, t(0));
        break;
    case 78:
        callSlot<void>(f, 78);
        break;
    case 79:
        callSlot<void>(f, 79);
        break;
    case 80:
        callSlot<void, Text>(f, 80, t(0));
        break;
    case 81:
        callSlot<void, Text, bool>(f, 81, t(0), b(0));
        break;
    case 82:
        callSlot<void, Text, bool>(f, 82, t(0), b(0));
        break;
    case 83:
        callSlot<void, Text, bool>(f, 83, t(0), b(0));
        break;
    case 84:
        callSlot<void, Text>(f, 84, t(0));
        break;
    case 85:
        callSlot<void, Text>(f, 85, t(0));
        break;
    case 86:
        callSlot<void, Text, Text, Text, int, Text>(f, 86, t(0), t(1), t(2), n(0), t(3));
        break;
    case 87:
        callSlot<void>(f, 87);
        break;
    case 88:
        callSlot<void, Text>(f, 88, t(0));
        break;
    case 89:
        callSlot<void, Text>(f, 89, t(0));
        break;
    case 90:
        callSlot<void>(f, 90);
        break;
    case 91:
        callSlot<void>(f, 91);
        break;
    case 92:
        callSlot<void>(f, 92);
        break;
    case 93:
        callSlot<void, Text>(f, 93, t(0));
        break;
    case 94:
        callSlot<void, Text, bool>(f, 94, t(0), b(0));
        break;
    case 95:
        callSlot<void, Text, bool>(f, 95, t(0), b(0));
        break;
    case 96:
        callSlot<void, Text, bool>(f, 96, t(0), b(0));
        break;
    case 97:
        callSlot<void, Text>(f, 97, t(0));
        break;
    case 98:
        callSlot<void, Text>(f, 98, t(0));
        break;
    case 99:
        out = callSlot<std::wstring>(f, 99);
        break;
    case 100:
        callSlot<void, Text>(f, 100, t(0));
        break;
    case 101:
        out = callSlot<std::wstring>(f, 101);
        break;
    case 102:
        callSlot<void, Text>(f, 102, t(0));
        break;
    case 103:
        callSlot<void, bool>(f, 103, b(0));
        break;
    case 104:
        callSlot<void, bool>(f, 104, b(0));
        break;
    case 105:
        out = boolText(callSlot<bool, Text>(f, 105, t(0)));
        break;
    case 106:
        out = boolText(callSlot<bool, Text, Text>(f, 106, t(0), t(1)));
        break;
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
