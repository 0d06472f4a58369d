// The display-mode service: a DirectDraw object set up for the main form's window at the end of
// start-up, kept for the modules and released when the message loop ends.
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

    // Creates the DirectDraw object of the primary display, obtains its IDirectDraw2 interface,
    // lists the display modes with their refresh rates and sets the normal cooperative level for
    // the window (none is allowed). False when any of these fails; failure names the call.
    bool initialise(HWND window);
    void release();

    int displayModeCount() const { return modeCount_; }
    IDirectDraw2* directDraw() const { return directDraw2_.get(); }
    const std::wstring& failure() const { return failure_; }

private:
    util::ComPtr<IDirectDraw> directDraw_;
    util::ComPtr<IDirectDraw2> directDraw2_;
    int modeCount_ = 0;
    std::wstring failure_;
};

}  // namespace vyn::app
