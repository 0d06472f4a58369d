// The built-in modules that need no window system: Library (the embedded files) and
// Screensaver (the calling form's exit switches).
#pragma once

#include "sdk/runtime_module.h"

namespace vyn {

namespace payload {
class EmbeddedFiles;
}

// The author text that every built-in module carries.
inline constexpr wchar_t kBuiltInAuthor[] = L"vyn runtime";

// vyn.Application.Library: writes embedded files to disk or returns one as text. Names and paths
// are passed on as the movie gave them.
class LibraryModule : public RuntimeModule {
public:
    explicit LibraryModule(const payload::EmbeddedFiles& files);
    bool registerMethods() override;
    void pulse() override {}

private:
    const payload::EmbeddedFiles& files_;
};

// vyn.Application.Screensaver: whether moving the mouse or pressing a key ends the screensaver,
// per calling form.
class ScreensaverModule : public RuntimeModule {
public:
    ScreensaverModule();
    bool registerMethods() override;
    void pulse() override {}
};

}  // namespace vyn
