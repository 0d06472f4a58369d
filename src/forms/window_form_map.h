// The process-wide map from a player input window to its form, through which the subclassed
// player window finds its form. Used on the user-interface thread only.
#pragma once

#include <windows.h>

#include <map>

namespace vyn::forms {

class Form;

std::map<HWND, Form*>& windowFormMap();

// The form entered under a window, or null.
Form* formOfPlayerWindow(HWND window);

}  // namespace vyn::forms
