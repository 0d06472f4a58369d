// The text of src/sdk/form_operations_c.h: the C table of the form operations, one function
// pointer per slot of form_operations.h, in slot order.
#pragma once

#include <string>

namespace vyn::sdkgen {

std::string formOperationsHeader();

}  // namespace vyn::sdkgen
