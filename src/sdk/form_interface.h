// The view of a form that runtime modules, the script bridge and extension libraries work with.
//
// Extension libraries are compiled apart from the runtime and call the operations by their
// position in the table of virtual functions, so the table is a binary contract. The operations
// are listed, with their slot numbers, in form_operations.h; the fields below are part of the same
// layout (a field added later sits where it moves none of the others). With the C++ ABI of g++ and mingw-w64 the virtual destructor (slot 0) takes two
// entries of the table, one that only destroys and one that also frees, so the operation in slot n
// (n >= 1) is entry n + 1; on i686 every entry uses the member calling convention (thiscall).
//
// The header is self-contained: it needs only the C++ standard library. Window and instance
// handles are declared here the way the Windows headers declare them in their default (strict)
// mode, so this header can be included before or after <windows.h>.
#pragma once

#include <string>

#if defined(_WIN32) && defined(NO_STRICT)
#error "form_interface.h needs the strict handle types of the Windows headers (do not define NO_STRICT)"
#endif

struct HWND__;
typedef HWND__* HWND;
struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;

namespace vyn {

class FormInterface {
public:
    /* slot 0 */ virtual ~FormInterface() = default;

    // Slots 1 to 106.
#define VYN_FORM_OPERATION(slot, result, name, parameters, arguments) virtual result name parameters = 0;
#include "form_operations.h"

    // Set once the form's movie has declared itself an ActionScript 3 movie ("vyn.flash9ready");
    // from then on calls into the movie go through its ExternalInterface callbacks and replies
    // keep single backslashes. Never cleared while the form exists.
    bool flash9Ready = false;
    // The form's player window is per-pixel transparent.
    bool transparent = false;
    // Set by the movie's last "vyn.flash9ready" when it asked for the event records through its
    // event callback as well (the project's ActionScript 3 library does); a movie that did not
    // ask gets them only through the call variable, like every older movie.
    bool recordsThroughCallback = false;
    // The form's name; names given by the movie compare exactly.
    std::wstring name;
    // How clicks on this form's menu bar reach the movie.
    std::wstring mainMenuMode = L"function";
};

// The slots of the list, which must run from 1 without a gap: a line moved in the list would move
// its operation in the table.
inline constexpr int kFormOperationSlots[] = {
#define VYN_FORM_OPERATION(slot, result, name, parameters, arguments) slot,
#include "form_operations.h"
};
inline constexpr int kFormOperationCount = 106;

namespace detail {
constexpr bool formOperationSlotsInOrder() {
    for (int i = 0; i < kFormOperationCount; ++i)
        if (kFormOperationSlots[i] != i + 1) return false;
    return true;
}
}  // namespace detail
static_assert(sizeof kFormOperationSlots / sizeof kFormOperationSlots[0] == kFormOperationCount,
              "the form interface has 106 operations after its destructor");
static_assert(detail::formOperationSlotsInOrder(), "form_operations.h lists the slots 1, 2, 3, ... in order");

}  // namespace vyn
