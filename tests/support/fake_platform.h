// A platform with fixed answers that records the messages shown and the debug output written.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "bridge/platform_services.h"

namespace vyn::testing {

// Each override reads or writes a public field at the moment of the call, so a test can change an
// answer between two calls and look at the records afterwards. Nothing clears the records, so they
// build up over the object's life. There is no lock, so calls from several threads need ordering
// by the test.
class FakePlatform : public bridge::NullPlatformServices {
public:
    struct Message {
        std::wstring text, caption;
        uint16_t kind;
    };

    int showMessage(const std::wstring& text, const std::wstring& caption, uint16_t kind) override {
        messages.push_back({text, caption, kind});
        return 16;  // OK
    }
    // Texts join without a separator: "a" then "b" leaves "ab", the same as one call with "ab".
    void debugOutput(const std::wstring& text) override { debug += text; }
    std::wstring modulePath() override { return executable; }
    int screenWidth() override { return width; }
    int screenHeight() override { return height; }
    std::wstring specialFolderPath(int csidl) override {
        auto found = folders.find(csidl);
        return found == folders.end() ? std::wstring() : found->second;
    }
    std::wstring tempDirectory() override { return temp; }
    std::wstring environmentVariable(const std::wstring& name) override {
        // The match is case-sensitive, unlike Windows itself: an entry "TEMP" is not found as
        // "Temp". A missing name and an empty value both give an empty string.
        auto found = environment.find(name);
        return found == environment.end() ? std::wstring() : found->second;
    }

    std::vector<Message> messages;
    std::wstring debug;
    std::wstring executable = L"C:\\Apps\\demo.exe";
    int width = 1024, height = 768;
    std::map<int, std::wstring> folders;
    std::wstring temp = L"C:\\Temp\\";
    std::map<std::wstring, std::wstring> environment;
};

}  // namespace vyn::testing
