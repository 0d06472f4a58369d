/*
 * Sets up DirectDraw on the first request for it and keeps the result until release. directDraw
 * runs initialise when tried_ is clear, and tried_ stays set even after a failure, so a failing
 * system is not probed again at each request. The first step that fails stops the rest and leaves
 * its name in failure_.
 */
#include "app/display_mode_service.h"

#include <ddraw.h>

#include "util/dynamic_library.h"

namespace vyn::app {

namespace {

// {B3A6F3E0-2B43-11CF-A2DE-00AA00B93356}
const GUID kIidDirectDraw2 = {0xB3A6F3E0, 0x2B43, 0x11CF, {0xA2, 0xDE, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};

// Called once per mode; with refresh rates enumerated, one resolution at 60 and 75 Hz counts as
// two.
HRESULT WINAPI countMode(LPDDSURFACEDESC, LPVOID context) {
    ++*static_cast<int*>(context);
    return DDENUMRET_OK;
}

}  // namespace

IDirectDraw2* DisplayModeService::directDraw() {
    if (!tried_) initialise();
    return directDraw2_.get();
}

bool DisplayModeService::initialise() {
    release();
    // Set after release, which clears it, and before the first step that can fail.
    tried_ = true;
    const auto create = util::systemFunction<decltype(&DirectDrawCreate)>(L"ddraw.dll", "DirectDrawCreate");
    if (!create || FAILED(create(nullptr, directDraw_.put(), nullptr)) || !directDraw_) {
        failure_ = L"DirectDrawCreate";
        directDraw_.reset();
        return false;
    }
    if (FAILED(directDraw_->QueryInterface(kIidDirectDraw2, directDraw2_.putVoid())) || !directDraw2_) {
        failure_ = L"QueryInterface(IDirectDraw2)";
        directDraw2_.reset();
        return false;
    }
    if (FAILED(directDraw2_->EnumDisplayModes(DDEDM_REFRESHRATES, nullptr, &modeCount_, countMode))) {
        failure_ = L"EnumDisplayModes";
        return false;
    }
    if (FAILED(directDraw2_->SetCooperativeLevel(window_, DDSCL_NORMAL))) {
        failure_ = L"SetCooperativeLevel";
        return false;
    }
    return true;
}

void DisplayModeService::release() {
    tried_ = false;
    directDraw2_.reset();
    directDraw_.reset();
    modeCount_ = 0;
}

}  // namespace vyn::app
