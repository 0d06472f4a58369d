#include "c_table.h"

#include <cstdio>
#include <string>
#include <vector>

#include "sdk/form_interface.h"

namespace vyn::sdkgen {

namespace {

// How a parameter of the C++ form interface travels in C: texts as a pointer and a length, every
// number and flag as a 32-bit integer.
template <typename Parameter>
struct CParameter;

template <>
struct CParameter<const std::wstring&> {
    static std::string text(const std::string& name) {
        return "const VynChar* " + name + ", int32_t " + name + "Length";
    }
};

template <>
struct CParameter<int> {
    static std::string text(const std::string& name) { return "int32_t " + name; }
};

template <>
struct CParameter<bool> {
    static std::string text(const std::string& name) { return "int32_t " + name; }
};

// How a result travels: a text as a pointer, with its length through a last parameter.
template <typename Result>
struct CResult;

template <>
struct CResult<void> {
    static constexpr const char* type = "void";
    static constexpr bool text = false;
};
template <>
struct CResult<int> {
    static constexpr const char* type = "int32_t";
    static constexpr bool text = false;
};
template <>
struct CResult<bool> {
    static constexpr const char* type = "int32_t";
    static constexpr bool text = false;
};
template <>
struct CResult<HWND> {
    static constexpr const char* type = "void*";
    static constexpr bool text = false;
};
template <>
struct CResult<HINSTANCE> {
    static constexpr const char* type = "void*";
    static constexpr bool text = false;
};
template <>
struct CResult<std::wstring> {
    static constexpr const char* type = "const VynChar*";
    static constexpr bool text = true;
};
template <>
struct CResult<const wchar_t*> {
    static constexpr const char* type = "const VynChar*";
    static constexpr bool text = true;
};

// "(path, x, y)" as its names.
std::vector<std::string> parameterNames(std::string list) {
    std::vector<std::string> names;
    std::string name;
    for (char c : list) {
        if (c == '(' || c == ' ') continue;
        if (c == ',' || c == ')') {
            if (!name.empty()) names.push_back(name);
            name.clear();
        } else {
            name += c;
        }
    }
    return names;
}

template <typename Operation>
struct Declaration;

template <typename Result, typename... Parameters>
struct Declaration<Result(Parameters...)> {
    static std::string cParameters(const std::vector<std::string>& names) {
        std::vector<std::string> pieces = {"VynForm* form"};
        size_t index = 0;
        // A braced list runs from left to right: the names are taken in parameter order.
        const std::string converted[] = {std::string(), CParameter<Parameters>::text(names.at(index++))...};
        for (size_t i = 1; i < sizeof converted / sizeof converted[0]; ++i) pieces.push_back(converted[i]);
        if (CResult<Result>::text) pieces.push_back("int32_t* resultLength");
        std::string joined;
        for (size_t i = 0; i < pieces.size(); ++i) joined += (i ? ", " : "") + pieces[i];
        return joined;
    }
    static std::string resultType() { return CResult<Result>::type; }
};

constexpr size_t kLineLimit = 110;

// One field of the table; a declaration that is too long continues on the next line.
std::string field(int slot, const std::string& result, const char* name, const std::string& parameters) {
    char number[16];
    std::snprintf(number, sizeof number, "%3d", slot);
    const std::string head = "    /* slot " + std::string(number) + " */ " + result + "(VYN_C_CALL* " + name + ")(";
    if (head.size() + parameters.size() + 2 <= kLineLimit) return head + parameters + ");\n";
    // Break after commas so that each line stays within the limit.
    std::string out = head;
    const std::string indent(20, ' ');
    size_t lineLength = out.size();
    size_t start = 0;
    while (start < parameters.size()) {
        size_t comma = parameters.find(", ", start);
        std::string piece = comma == std::string::npos ? parameters.substr(start) : parameters.substr(start, comma + 1 - start);
        if (lineLength + piece.size() + 2 > kLineLimit && lineLength > indent.size()) {
            while (!out.empty() && out.back() == ' ') out.pop_back();
            out += "\n" + indent;
            lineLength = indent.size();
        }
        out += piece;
        lineLength += piece.size();
        if (comma == std::string::npos) break;
        out += ' ';
        ++lineLength;
        start = comma + 2;
    }
    return out + ");\n";
}

}  // namespace

std::string formOperationsHeader() {
    std::string out =
        "/* The form operations of the C-level extension interface, one function pointer per slot of\n"
        " * form_operations.h, in slot order; included by extension_c.h. Generated from that list by\n"
        " * tools/vynsdk: do not edit, run `vynsdk --out src/sdk/form_operations_c.h` after changing it.\n"
        " *\n"
        " * Each operation takes the form it acts on first, and does what the C++ operation of the same\n"
        " * name does; call them on the user-interface thread only. A text parameter is a pointer and a\n"
        " * length; a text result is returned as a pointer, with its length stored through the last\n"
        " * parameter (which may be null). */\n"
        "#ifndef VYN_SDK_EXTENSION_C_H\n"
        "#error \"include extension_c.h, not form_operations_c.h\"\n"
        "#endif\n"
        "\n"
        "struct VynFormOperations {\n"
        "    uint32_t size;    /* sizeof(VynFormOperations) of the runtime */\n"
        "    uint32_t version; /* the runtime's VYN_C_INTERFACE_VERSION */\n";
#define VYN_FORM_OPERATION(slot, result, name, parameters, arguments)                                    \
    out += field(slot, Declaration<result parameters>::resultType(), #name,                              \
                 Declaration<result parameters>::cParameters(parameterNames(#arguments)));
#include "sdk/form_operations.h"
    out += "};\n";
    return out;
}

}  // namespace vyn::sdkgen
