#include "modules/c_extension.h"

#include <array>
#include <cstddef>
#include <cwchar>
#include <tuple>
#include <type_traits>
#include <utility>

namespace vyn {

namespace {

// ----- The form operations as C functions ------------------------------------------------------
//
// Each C function is made from the operation's line in form_operations.h: its C++ type decides
// the C parameters (a text becomes a pointer and a length, a number or flag a 32-bit integer) and
// how they turn back into the C++ arguments. Assigning the functions to the fields of the
// generated C table checks at compile time that the two agree, field by field.

template <typename... Types>
struct TypeList {};

template <typename First, typename Second>
struct Concat;
template <typename... First, typename... Second>
struct Concat<TypeList<First...>, TypeList<Second...>> {
    using type = TypeList<First..., Second...>;
};

template <typename Parameter>
struct CParameter;

template <>
struct CParameter<const std::wstring&> {
    using Types = TypeList<const VynChar*, int32_t>;
    template <size_t At, typename Flat>
    static std::wstring get(const Flat& flat) {
        return fromCText(std::get<At>(flat), std::get<At + 1>(flat));
    }
};

template <>
struct CParameter<int> {
    using Types = TypeList<int32_t>;
    template <size_t At, typename Flat>
    static int get(const Flat& flat) {
        return static_cast<int>(std::get<At>(flat));
    }
};

template <>
struct CParameter<bool> {
    using Types = TypeList<int32_t>;
    template <size_t At, typename Flat>
    static bool get(const Flat& flat) {
        return std::get<At>(flat) != 0;
    }
};

template <typename Parameter>
constexpr size_t cWidth() {
    return std::is_same_v<Parameter, const std::wstring&> ? 2 : 1;
}

// Where each C++ parameter's C parameters begin among the C function's parameters (the form not
// counted).
template <typename... Parameters>
constexpr std::array<size_t, sizeof...(Parameters) + 1> cOffsets() {
    const size_t widths[] = {0, cWidth<Parameters>()...};
    std::array<size_t, sizeof...(Parameters) + 1> offsets{};
    size_t at = 0;
    for (size_t i = 0; i < sizeof...(Parameters); ++i) {
        offsets[i] = at;
        at += widths[i + 1];
    }
    offsets[sizeof...(Parameters)] = at;
    return offsets;
}

// How a result travels: a text as a pointer, with its length stored through one more parameter.
template <typename Result>
struct CResult {
    using type = Result;  // void
    using Extra = TypeList<>;
};
template <>
struct CResult<int> {
    using type = int32_t;
    using Extra = TypeList<>;
    static int32_t from(int value) { return value; }
};
template <>
struct CResult<bool> {
    using type = int32_t;
    using Extra = TypeList<>;
    static int32_t from(bool value) { return value ? 1 : 0; }
};
template <>
struct CResult<HWND> {
    using type = void*;
    using Extra = TypeList<>;
    static void* from(HWND value) { return value; }
};
template <>
struct CResult<HINSTANCE> {
    using type = void*;
    using Extra = TypeList<>;
    static void* from(HINSTANCE value) { return value; }
};
template <>
struct CResult<std::wstring> {
    using type = const VynChar*;
    using Extra = TypeList<int32_t*>;
    static constexpr bool text = true;
    static std::wstring keep(std::wstring value) { return value; }
};
template <>
struct CResult<const wchar_t*> {
    using type = const VynChar*;
    using Extra = TypeList<int32_t*>;
    static constexpr bool text = true;
    static std::wstring keep(const wchar_t* value) { return value ? std::wstring(value) : std::wstring(); }
};

template <typename Result, typename = void>
struct IsText : std::false_type {};
template <typename Result>
struct IsText<Result, std::void_t<decltype(CResult<Result>::text)>> : std::true_type {};

template <typename... Parameters>
struct FlatParameters {
    using type = TypeList<>;
};
template <typename First, typename... Rest>
struct FlatParameters<First, Rest...> {
    using type =
        typename Concat<typename CParameter<First>::Types, typename FlatParameters<Rest...>::type>::type;
};

template <typename Operation>
struct CSignature;
template <typename Result, typename... Parameters>
struct CSignature<Result(Parameters...)> {
    using Flat = typename Concat<typename FlatParameters<Parameters...>::type, typename CResult<Result>::Extra>::type;
};

template <typename Operation, auto Member, typename Flat = typename CSignature<Operation>::Flat>
struct FormThunk;

template <typename Result, typename... Parameters, auto Member, typename... CParameters>
struct FormThunk<Result(Parameters...), Member, TypeList<CParameters...>> {
    using CResultType = typename CResult<Result>::type;

    static CResultType VYN_C_CALL call(VynForm* form, CParameters... parameters) {
        const std::tuple<CParameters...> flat(parameters...);
        return run(*reinterpret_cast<FormInterface*>(form), flat, std::index_sequence_for<Parameters...>{});
    }

    template <size_t... I>
    static CResultType run(FormInterface& form, const std::tuple<CParameters...>& flat, std::index_sequence<I...>) {
        constexpr auto at = cOffsets<Parameters...>();
        (void)at;
        (void)flat;
        if constexpr (std::is_void_v<Result>) {
            (form.*Member)(CParameter<Parameters>::template get<at[I]>(flat)...);
        } else if constexpr (IsText<Result>::value) {
            // Valid until the next call of this operation on this thread.
            static thread_local std::wstring kept;
            kept = CResult<Result>::keep((form.*Member)(CParameter<Parameters>::template get<at[I]>(flat)...));
            if (int32_t* length = std::get<sizeof...(CParameters) - 1>(flat))
                *length = static_cast<int32_t>(kept.size());
            return kept.c_str();
        } else {
            return CResult<Result>::from((form.*Member)(CParameter<Parameters>::template get<at[I]>(flat)...));
        }
    }
};

// The table is the generated header's struct, filled from the same list: a field whose C type
// differs from what the list gives does not compile, and neither does a field out of its slot.
#define VYN_FORM_OPERATION(slot, result, name, parameters, arguments)                                     \
    static_assert(offsetof(VynFormOperations, name) ==                                                    \
                      offsetof(VynFormOperations, getId) + (slot - 1) * sizeof(void (*)()),               \
                  "the C table lists " #name " in slot " #slot);
#include "sdk/form_operations.h"
static_assert(offsetof(VynFormOperations, getId) == 2 * sizeof(uint32_t) &&
                  sizeof(VynFormOperations) == 2 * sizeof(uint32_t) + 106 * sizeof(void (*)()),
              "the C table holds its size, its version and the 106 operations, nothing else");

VynFormOperations makeFormOperations() {
    VynFormOperations table = {};
    table.size = sizeof table;
    table.version = VYN_C_INTERFACE_VERSION;
#define VYN_FORM_OPERATION(slot, result, name, parameters, arguments) \
    table.name = &FormThunk<result parameters, &FormInterface::name>::call;
#include "sdk/form_operations.h"
    return table;
}

// ----- Modules and methods of a C table ---------------------------------------------------------

// The smallest table of each kind that version 1 accepts: every field up to its last one.
constexpr size_t kMethodSizeV1 = offsetof(VynMethod, invoke) + sizeof(void (*)());
constexpr size_t kModuleSizeV1 = offsetof(VynModule, pulse) + sizeof(void (*)());
constexpr size_t kExtensionSizeV1 = offsetof(VynExtension, moduleCount) + sizeof(int32_t);

class CMethodAdapter : public ModuleMethod {
public:
    explicit CMethodAdapter(const VynMethod& method) : method_(method), name_(fromCText(method.name, method.nameLength)) {}

    const std::wstring& invoke(FormInterface& form, const std::vector<std::wstring>& arguments) override {
        // Each call has an argument list of its own: a method that calls the movie, or shows a
        // modal box, may be called again before it returns, and the outer call still reads its
        // list afterwards. A short list lives on the stack.
        constexpr size_t kOnStack = 8;
        VynText onStack[kOnStack];
        std::vector<VynText> onHeap;
        VynText* texts = onStack;
        if (arguments.size() > kOnStack) {
            onHeap.resize(arguments.size());
            texts = onHeap.data();
        }
        for (size_t i = 0; i < arguments.size(); ++i)
            texts[i] = VynText{arguments[i].c_str(), static_cast<int32_t>(arguments[i].size())};
        const VynChar* chars = nullptr;
        int32_t length = 0;
        method_.invoke(method_.context, toCForm(form), arguments.empty() ? nullptr : texts,
                       static_cast<int32_t>(arguments.size()), &chars, &length);
        // Copied at once: the library's text is only lent until its next call.
        if (chars == nullptr || length == 0) result.clear();
        else if (length < 0) result.assign(chars);
        else result.assign(chars, static_cast<size_t>(length));
        return result;
    }
    std::wstring name() const override { return name_; }

private:
    const VynMethod& method_;
    std::wstring name_;
};

}  // namespace

const VynHost& cExtensionHost() {
    static const VynFormOperations operations = makeFormOperations();
    static const VynHost host = {sizeof(VynHost), VYN_C_INTERFACE_VERSION, &operations};
    return host;
}

std::wstring fromCText(const VynChar* chars, int32_t length) {
    if (chars == nullptr || length == 0) return std::wstring();
    if (length < 0) return std::wstring(chars);
    return std::wstring(chars, static_cast<size_t>(length));
}

CModuleAdapter::CModuleAdapter(const VynModule& module)
    : RuntimeModule(fromCText(module.author, module.authorLength), fromCText(module.version, module.versionLength),
                    fromCText(module.name, module.nameLength)),
      module_(module) {}

bool CModuleAdapter::registerMethods() {
    registered_ = true;
    if (module_.registerMethods != nullptr && module_.registerMethods(module_.context) == 0) {
        failure_ = L"module " + name + L" refused in registerMethods";
        return false;
    }
    if (module_.methodCount > 0 && module_.methods == nullptr) {
        failure_ = L"module " + name + L" has no method table";
        return false;
    }
    for (int32_t i = 0; i < module_.methodCount; ++i) {
        const VynMethod* method = module_.methods[i];
        if (method == nullptr || method->size < kMethodSizeV1 || method->invoke == nullptr ||
            fromCText(method->name, method->nameLength).empty()) {
            failure_ = L"module " + name + L": method entry " + std::to_wstring(i) +
                       L" is null, too small, or without a name or an invoke function";
            return false;
        }
        addMethod(new CMethodAdapter(*method));
    }
    return true;
}

void CModuleAdapter::clearMethods() {
    if (registered_ && module_.clearMethods != nullptr) module_.clearMethods(module_.context);
    registered_ = false;
    RuntimeModule::clearMethods();
}

void CModuleAdapter::pulse() {
    if (module_.pulse != nullptr) module_.pulse(module_.context);
}

bool readCExtension(const VynExtension* table, std::vector<std::unique_ptr<CModuleAdapter>>& modules,
                    std::wstring& failure) {
    modules.clear();
    if (table == nullptr) {
        failure = L"GetPluginTables returned no table";
        return false;
    }
    if (table->size < kExtensionSizeV1 || table->version < 1) {
        failure = L"GetPluginTables returned a table of size " + std::to_wstring(table->size) + L" and version " +
                  std::to_wstring(table->version) + L", which is not a table of version 1 or later";
        return false;
    }
    if (table->moduleCount == -1) {
        failure = L"the library refused to load (module count -1)";
        return false;
    }
    if (table->moduleCount > 0 && table->modules == nullptr) {
        failure = L"the table counts modules but has no module list";
        return false;
    }
    for (int32_t i = 0; i < table->moduleCount; ++i) {
        const VynModule* module = table->modules[i];
        if (module == nullptr || module->size < kModuleSizeV1 || fromCText(module->name, module->nameLength).empty()) {
            failure = L"module entry " + std::to_wstring(i) + L" is null, too small or without a name";
            modules.clear();
            return false;
        }
        modules.push_back(std::make_unique<CModuleAdapter>(*module));
    }
    return true;
}

}  // namespace vyn
