// What the script bridge needs of the platform, over the shell utilities.
#pragma once

#include "bridge/platform_services.h"

namespace vyn::app {

class Win32PlatformServices : public bridge::PlatformServices {
public:
    int showMessage(const std::wstring& text, const std::wstring& caption, uint16_t kind) override;
    void debugOutput(const std::wstring& text) override;
    std::wstring modulePath() override;
    int screenWidth() override;
    int screenHeight() override;
    std::wstring specialFolderPath(int csidl) override;
    std::wstring tempDirectory() override;
    std::wstring environmentVariable(const std::wstring& name) override;
};

}  // namespace vyn::app
