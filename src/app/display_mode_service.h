// The display-mode service: a DirectDraw object set up for the main form's window, kept for the
// modules and released when the message loop ends.
//
// The object is made when something first asks for it, not at start-up: nothing uses it there,
// and making it costs every start a good share of its time (a quarter of a second under Wine). A
// machine without DirectDraw therefore starts, and only a module that asks for the service sees
// the failure.
#pragma once

#include <windows.h>
#include <ddraw.h>

#include <string>

#include "util/win32_owners.h"

namespace vyn::app {

class DisplayModeService {
public:
    DisplayModeService() = default;
    ~DisplayModeService() { release(); }
    DisplayModeService(const DisplayModeService&) = delete;
    DisplayModeService& operator=(const DisplayModeService&) = delete;

    // The window the service is set up for when it is first used (none is allowed).
    void setWindow(HWND window) { window_ = window; }

    // Creates the DirectDraw object of the primary display, obtains its IDirectDraw2 interface,
    // lists the display modes with their refresh rates and sets the normal cooperative level for
    // the window, once. False when any of these fails; failure names the call.
    bool initialise();
    void release();

    // The service's object, made on first use; null when it cannot be made.
    IDirectDraw2* directDraw();
    int displayModeCount() const { return modeCount_; }
    const std::wstring& failure() const { return failure_; }

private:
    HWND window_ = nullptr;
    bool tried_ = false;
    util::ComPtr<IDirectDraw> directDraw_;
    util::ComPtr<IDirectDraw2> directDraw2_;
    int modeCount_ = 0;
    std::wstring failure_;
};

}  // namespace vyn::app
