// Process-wide services over the Windows shell and the C library: the message box driven by one
// kind code, special folders, the temporary and current directories, directory listing and tree
// deletion.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vyn::util {

// Kind code of a message box: the low byte picks the icon, the high byte the buttons.
enum MessageKind : uint16_t {
    kIconQuestion = 0x01,
    kIconStop = 0x02,
    kIconInformation = 0x04,
    kIconWarning = 0x08,
    kButtonsOk = 0x100,
    kButtonsOkCancel = 0x200,
    kButtonsRetryCancel = 0x400,
    kButtonsYesNo = 0x800,
    kButtonsYesNoCancel = 0x1000,
    kButtonsAbortIgnore = 0x2000,  // an OK/Cancel box whose buttons are relabelled
};

// Result code of a message box: one bit per answer.
enum MessageResult : int {
    kResultAbort = 1,
    kResultCancel = 2,
    kResultIgnore = 4,
    kResultNo = 8,
    kResultOk = 16,
    kResultRetry = 32,
    kResultYes = 64,
    kResultNone = 128,
};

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
