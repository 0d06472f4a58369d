// Process-wide services over the Windows shell and the C library: the message box driven by one
// kind code, special folders, the temporary and current directories, directory listing and tree
// deletion.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "util/message_kind.h"

namespace vyn::util {

// The MessageBoxW flags for a kind code.
UINT messageBoxFlags(uint16_t kind);

// The result code for what MessageBoxW returned; in the Abort/Ignore variant the relabelled OK
// answers Abort and the relabelled Cancel answers Ignore.
int messageResultCode(int messageBoxAnswer, uint16_t kind);

// Shows a message box owned by owner (the desktop window when none) and returns the result code.
// Buttons 0x2000 are an OK/Cancel box whose buttons read "&Abort" and "&Ignore"; the relabelling
// hook lives only on the calling thread and only while the box is open.
int showMessage(const std::wstring& text, const std::wstring& caption, uint16_t kind, HWND owner = nullptr);

// The file-system path of a shell folder (CSIDL) without a trailing backslash; empty when the
// folder does not exist or has no file-system path.
std::wstring specialFolderPath(int csidl);

// The system's temporary directory, ending with a backslash as the system gives it; empty when
// the system cannot give it.
std::wstring tempDirectory();

// The process's current working directory from the C library (no trailing backslash except for a
// drive root); empty when it cannot be had.
std::wstring currentDirectory();

// Appends the names (without directory) of the files that match the pattern, directories left
// out, in the order the system gives them. False, with the list unchanged, when the search cannot
// start; true also when nothing matched.
bool listFiles(const std::wstring& pattern, std::vector<std::wstring>& names);

// Deletes a file or a directory with everything in it, silently and for good (not to the recycle
// bin). Failures are not reported.
void deleteTree(const std::wstring& path);

}  // namespace vyn::util
