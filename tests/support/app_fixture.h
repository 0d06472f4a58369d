// Building settings records and small SWF movies for the in-process tests, and an application
// started from such a record with the stand-in player carried by the test program itself.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/application.h"
#include "modules/module_registry.h"
#include "payload/blob.h"
#include "payload/settings.h"
#include "player/player_test_hooks.h"

namespace vyn::testing {

// A minimal SWF of the given version: header, empty frame rectangle, 12 fps, one frame, End tag.
inline std::vector<uint8_t> tinyMovie(uint8_t version) {
    std::vector<uint8_t> m = {'F', 'W', 'S', version, 15, 0, 0, 0, 0x00, 0x00, 12, 1, 0, 0, 0};
    return m;
}

inline payload::FormDefinition formDefinition(const std::wstring& formName, uint8_t movieVersion) {
    payload::FormDefinition d;
    d.name = payload::fromWide(formName);
    d.title = payload::fromWide(formName + L" title");
    d.x = 40;
    d.y = 30;
    d.width = 320;
    d.height = 240;
    d.visibleAtStart = true;
    d.systemMenu = true;
    d.popupStyle = false;
    d.movie = payload::Blob::fromPlain(payload::BlobKind::Movie, tinyMovie(movieVersion));
    return d;
}

// Pumps this thread's messages until the condition holds or the time is up.
template <typename Condition>
bool pumpUntil(Condition condition, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (!condition()) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (GetTickCount() - start > timeoutMs) return condition();
        Sleep(5);
    }
    return true;
}

// Every line the stand-in player records, as UTF-16 texts "P<n>\t<Operation>\t...".
class TraceLog {
public:
    static void observe(const wchar_t* line, void* self) {
        auto* log = static_cast<TraceLog*>(self);
        std::lock_guard<std::mutex> lock(log->mutex_);
        log->lines_.emplace_back(line);
    }
    std::vector<std::wstring> lines() {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    // The lines of one operation, in order.
    std::vector<std::wstring> of(const std::wstring& operation) {
        std::vector<std::wstring> found;
        for (const std::wstring& line : lines()) {
            const size_t tab = line.find(L'\t');
            if (tab != std::wstring::npos && line.compare(tab + 1, operation.size() + 1, operation + L"\t") == 0)
                found.push_back(line);
            else if (tab != std::wstring::npos && line.substr(tab + 1) == operation) found.push_back(line);
        }
        return found;
    }

private:
    std::mutex mutex_;
    std::vector<std::wstring> lines_;
};

// An application started in this process from a record held in memory.
class StartedApplication : public ::testing::Test {
protected:
    void TearDown() override {
        if (app_) app_->shutdown();
        app_.reset();
        registry_.reset();
    }

    bool start(payload::ProjectSettings settings, std::function<void(player::Kit*)> playerControlLoaded = {}) {
        registry_ = std::make_unique<ModuleRegistry>();
        // Registered before the built-in modules, as the extension loader registers its modules.
        for (RuntimeModule* module : extensionModules_) {
            module->registerMethods();
            registry_->registerModule(module->name, module);
        }
        app_ = std::make_unique<app::Application>(*registry_);
        app_->setPlayerControlLoadedHook(std::move(playerControlLoaded));
        return app_->startWithSettings(GetModuleHandleW(nullptr), std::move(settings));
    }

    // Starts with the trace observer attached from the first player on: it joins the kit as
    // soon as the player control is loaded, before any form exists.
    bool startTraced(payload::ProjectSettings settings) {
        return start(std::move(settings),
                     [this](player::Kit* kit) { player::setTraceObserver(kit, &TraceLog::observe, &trace_); });
    }

    std::unique_ptr<ModuleRegistry> registry_;
    std::unique_ptr<app::Application> app_;
    TraceLog trace_;
    // Modules a test adds in the place of an extension library's, owned by the test.
    std::vector<RuntimeModule*> extensionModules_;
};

}  // namespace vyn::testing
