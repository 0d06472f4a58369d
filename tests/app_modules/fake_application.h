// An application for the Win32 modules without one: services that record what the modules ask
// of them, and forms that record what is done to them, in one shared log.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fake_form.h"
#include "app_modules/application_services.h"
#include "sdk/runtime_module.h"

namespace vyn::testing {

using Log = std::vector<std::wstring>;

// A form whose window operations are written to the log as "<name>.<operation>(<argument>)". It
// may own a real top-level window, for the operations that work on the window itself.
class LoggingForm : public FakeForm {
public:
    // The base takes over formName by move, so the window below is titled from name, the base's
    // member. The log is held by reference and must outlive the form.
    LoggingForm(int id, std::wstring formName, Log& log, bool withWindow = false)
        : FakeForm(id, std::move(formName)), log_(log) {
        // The window is created without WS_VISIBLE and so stays off the screen, and STATIC is a
        // system class that needs no registration.
        if (withWindow)
            window_ = CreateWindowExW(0, L"STATIC", name.c_str(), WS_OVERLAPPEDWINDOW, 50, 50, 300, 200, nullptr,
                                      nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    ~LoggingForm() override {
        if (window_) DestroyWindow(window_);
    }

    HWND getWindow() override { return window_; }
    void hide() override { note(L"hide"); }
    void maximize() override { note(L"maximize"); }
    void minimize() override { note(L"minimize"); }
    void restore() override { note(L"restore"); }
    void shake(const std::wstring& count) override { note(L"shake", count); }
    void enableExitHandler() override { note(L"enableExitHandler"); }
    std::wstring getWindowState() override { return windowState; }

    std::wstring windowState = L"nor";

private:
    // The name is read at each call, so renaming a form changes its later entries. Without an
    // argument the brackets stay empty, as in second.hide().
    void note(const std::wstring& operation, const std::wstring& argument = {}) {
        log_.push_back(name + L"." + operation + L"(" + argument + L")");
    }

    Log& log_;
    HWND window_ = nullptr;
};

// Requests for an action, message boxes included, are logged, while the const queries answer
// silently, so a test can demand an empty log from a method that only reads.
class FakeApplication : public modules::ApplicationServices {
public:
    explicit FakeApplication(Log& log) : log_(log) {}

    void exit() override { note(L"exit"); }
    void exitWithCode(int32_t code) override { note(L"exitWithCode", std::to_wstring(code)); }
    const std::wstring& title() const override { return title_; }
    void setTitle(const std::wstring& text) override {
        title_ = text;
        note(L"setTitle", text);
    }
    void bringToFront() override { note(L"bringToFront"); }
    void sendToBack() override { note(L"sendToBack"); }
    int32_t applicationModeNow() const override { return 0; }
    std::wstring executablePath() const override { return L"C:\\apps\\demo.exe"; }
    std::wstring executableFileName() const override { return L"demo.exe"; }
    // Only records the request: no form is added to forms, and the answer is whatever the test put
    // in createFormSucceeds.
    bool createForm(const std::wstring& formName, const std::wstring& movieFile, int x, int y, int width, int height,
                    const std::wstring& styleName) override {
        note(L"createForm", formName + L"," + movieFile + L"," + std::to_wstring(x) + L"," + std::to_wstring(y) + L"," +
                                std::to_wstring(width) + L"," + std::to_wstring(height) + L"," + styleName);
        return createFormSucceeds;
    }
    void minimize(int32_t formId) override { note(L"minimize", std::to_wstring(formId)); }
    void restoreAll() override { note(L"restoreAll"); }
    bool minimizeToTray() const override { return minimizeToTray_; }
    void setMinimizeToTray(bool enabled) override {
        minimizeToTray_ = enabled;
        note(L"setMinimizeToTray", enabled ? L"true" : L"false");
    }
    FormInterface* mainForm() const override { return findForm(0); }
    // Goes by the key in forms, not by the form's own id, and gives null for an absent one;
    // mainForm relies on this for id 0.
    FormInterface* findForm(int32_t id) const override {
        auto found = forms.find(id);
        return found == forms.end() ? nullptr : found->second;
    }
    std::vector<std::wstring> formNames() const override {
        std::vector<std::wstring> names;
        // The map is walked by ascending id, so the main form's name comes first whatever the
        // order of insertion.
        for (const auto& entry : forms) names.push_back(entry.second->name);
        return names;
    }
    int showMessage(const std::wstring& text, const std::wstring& caption, uint16_t kind) override {
        // Room for the longest text: 0x, four digits of a 16-bit kind and the closing null make
        // seven characters. A kind of 516 is logged as 0x204.
        wchar_t code[8];
        swprintf(code, 8, L"0x%X", kind);
        note(L"showMessage", text + L"," + caption + L"," + code);
        return messageAnswer;
    }
    HINSTANCE instanceHandle() const override { return GetModuleHandleW(nullptr); }
    const payload::ProjectSettings& settings() const override { return projectSettings; }

    // The pointers are not owned: a form has to outlive its entry here, and a test removes a form
    // by erasing the entry.
    std::map<int32_t, FormInterface*> forms;
    payload::ProjectSettings projectSettings;
    bool createFormSucceeds = true;
    int messageAnswer = 16;  // OK

private:
    void note(const std::wstring& operation, const std::wstring& argument = {}) {
        log_.push_back(operation + L"(" + argument + L")");
    }

    Log& log_;
    std::wstring title_;
    bool minimizeToTray_ = false;
};

// Calls a method as the command execution would: by name, for a calling form, with decoded
// argument texts.
inline std::wstring invoke(RuntimeModule& module, FormInterface& form, const std::wstring& method,
                           const std::vector<std::wstring>& arguments) {
    ModuleMethod* found = module.findMethod(method);
    if (!found) {
        // Marks the test as failed but lets it run on, so a text must still be returned; the
        // marker below also shows up in the caller's comparison.
        ADD_FAILURE() << "no method " << std::string(method.begin(), method.end());
        return L"<no method>";
    }
    return found->invoke(form, arguments);
}

}  // namespace vyn::testing
