/*
 * Registers the methods a movie calls as vyn.Application and holds the helpers behind them. Each
 * call arrives at a small body from the table in registerMethods, which reads the movie's text
 * arguments and goes on to the application services, the calling form, a Windows call or a helper
 * here. Bodies that only act are wrapped in acting; the others return text, in most cases quoted
 * for the movie. Two pieces of state outlast a call: the modal result, which has to be stored
 * before the form hides, and the full-screen flag with the window style saved for leaving that
 * mode.
 */
#include "app_modules/application_module.h"

#include <sapi.h>
#include <shellapi.h>

#include <vector>

#include "bridge/text_rules.h"
#include "bridge/value_utils.h"
#include "modules/builtin_modules.h"
#include "modules/simple_method.h"
#include "app_modules/text_printing.h"
#include "payload/text.h"
#include "sdk/form_interface.h"
#include "util/message_kind.h"
#include "util/win32_owners.h"

namespace vyn::modules {

namespace {

using Arguments = SimpleMethod::Arguments;

// The speech voice: CLSID {96749377-3391-11D2-9EE3-00C04F797396}, ISpVoice
// {6C44DF74-72B9-4992-A1EC-EF996E0422D4}.
const GUID kClsidSpVoice = {0x96749377, 0x3391, 0x11D2, {0x9E, 0xE3, 0x00, 0xC0, 0x4F, 0x79, 0x73, 0x96}};
const GUID kIidSpVoice = {0x6C44DF74, 0x72B9, 0x4992, {0xA1, 0xEC, 0xEF, 0x99, 0x6E, 0x04, 0x22, 0xD4}};

// The value a project variable has when the project has no variable of that name.
const std::wstring kNotFound = L"vyn_notfound";

// SetWindowPos flags: topmost changes leave position, size and activation alone; leaving full
// screen also has the frame of the restored style drawn.
constexpr UINT kTopmostFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE;                             // 0x13
constexpr UINT kLeaveFullScreenFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_FRAMECHANGED;  // 0x33
// This replaces the whole style, so the caption and borders are gone while it lasts. WS_POPUP is
// the top bit, the sign bit of a LONG, hence the cast.
constexpr LONG kFullScreenStyle = static_cast<LONG>(WS_POPUP | WS_VISIBLE);                          // 0x90000000

// Adds the outer quotes and changes nothing between them.
std::wstring quoted(const std::wstring& text) { return L"\"" + text + L"\""; }
std::wstring boolText(bool value) { return value ? L"true" : L"false"; }

constexpr const api::Module& kApplicationList = api::module(L"vyn.Application");

// A method with no effect, kept because movies call it.
std::wstring nothing(FormInterface&, const Arguments&) { return std::wstring(); }

// A project variable as the movie reads it: quoted, its own outer quotes made "@q@", or the
// quoted "vyn_notfound" when the project has none of that name.
std::wstring projectVariable(const payload::Text& value) {
    const std::wstring text = payload::toWide(value);
    // The marker is compared by value: a variable that really holds "vyn_notfound" reads the same
    // as a missing one.
    return quoted(text == kNotFound ? kNotFound : bridge::quoteEscape(text));
}

}  // namespace

std::wstring commandLineArgument(const std::wstring& commandLine, int index) {
    int count = 0;
    // The array and its strings are one block, released by a single LocalFree; the chosen argument
    // is therefore copied into value first. For the line app.exe "a b" c the count is 3: index 1
    // gives a b, index 2 gives c, and 3 or -1 gives the empty text.
    LPWSTR* arguments = CommandLineToArgvW(commandLine.c_str(), &count);
    if (!arguments) return std::wstring();
    std::wstring value = index > 0 && index < count ? arguments[index] : L"";
    LocalFree(arguments);
    return value;
}

std::wstring environmentValue(const std::wstring& name) {
    // A value of any length: the system answers a buffer that is too small with the size it
    // needs (the terminating zero included), and the variable may change between two calls.
    std::vector<wchar_t> buffer(2048);
    for (;;) {
        const DWORD length = GetEnvironmentVariableW(name.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return std::wstring();
        // On success the length leaves out the terminating zero, so it is below the buffer size; a
        // larger number is a size to grow to. A value of 3000 characters answers 3001 to the first
        // call with 2048, and 3000 to the second with 3001.
        if (length < buffer.size()) return quoted(std::wstring(buffer.data(), length));
        buffer.resize(length);
    }
}

// COM must already be initialised on the calling thread. On success the caller owns the reference
// placed in voice and has to release it; speak leaves that to its ComPtr.
HRESULT createSpeechVoice(void** voice) {
    return CoCreateInstance(kClsidSpVoice, nullptr, CLSCTX_ALL, kIidSpVoice, voice);
}

void speak(const std::wstring& text) {
    util::ComPtr<ISpVoice> voice;
    if (FAILED(createSpeechVoice(voice.putVoid())) || !voice) return;
    // SPF_DEFAULT carries no asynchronous flag. An asynchronous call would return at once, and the
    // voice would be released at the end of this function while still speaking.
    voice->Speak(text.c_str(), SPF_DEFAULT, nullptr);
}

ApplicationModule::ApplicationModule(ApplicationServices& services)
    : RuntimeModule(kBuiltInAuthor, L"1.0.0", kApplicationList.name), services_(services) {}

// The bodies run long after this function has returned. Those that capture app refer to the
// services object itself, since app is a reference to it, and switchFullScreen and
// exitWithModalResult capture this; both objects must outlive the registered methods. The local
// lambda number is captured by copy for the same reason.
bool ApplicationModule::registerMethods() {
    ApplicationServices& app = services_;
    auto number = [](const std::wstring& text) { return bridge::readInteger(text); };
    auto executablePath = [&app](FormInterface&, const Arguments&) { return app.executablePath(); };
    auto executableFileName = [&app](FormInterface&, const Arguments&) { return app.executableFileName(); };

    return addListedMethods(
        *this, kApplicationList,
        {
            // ----- Leaving the application --------------------------------------------------------
            {L"exit", acting([&app](FormInterface&, const Arguments& a) {
                 // The question is asked only when a text follows "ask"; "ask" alone exits at
                 // once. Only the Cancel answer keeps the application running.
                 if (a.size() >= 2 && a[0] == L"ask") {
                     const uint16_t kind = util::kButtonsOkCancel | util::kIconInformation;  // 0x204
                     if (app.showMessage(a[1], L"Information", kind) == util::kResultCancel) return;
                 }
                 app.exit();
             })},
            {L"exitWithCode",
             acting([&app, number](FormInterface&, const Arguments& a) { app.exitWithCode(number(a[0])); })},
            {L"exitWithModalResult", acting([this](FormInterface& form, const Arguments& a) {
                 // Stored before hiding, because the code that showed the form modally reads the
                 // result as soon as the form is hidden.
                 modalResult_ = a[0];
                 form.hide();
             })},
            {L"enableExitHandler", acting([](FormInterface& form, const Arguments&) { form.enableExitHandler(); })},

            // ----- The windows ------------------------------------------------------------------------
            {L"settitle", acting([&app](FormInterface&, const Arguments& a) { app.setTitle(a[0]); })},
            {L"gettitle", [&app](FormInterface&, const Arguments&) { return quoted(app.title()); }},
            {L"bringToFront", acting([&app](FormInterface&, const Arguments&) { app.bringToFront(); })},
            {L"sendToBack", acting([&app](FormInterface&, const Arguments&) { app.sendToBack(); })},
            {L"maximize", acting([](FormInterface& form, const Arguments&) { form.maximize(); })},
            {L"minimize", acting([&app](FormInterface& form, const Arguments&) { app.minimize(form.getId()); })},
            {L"restore", acting([&app](FormInterface&, const Arguments&) { app.restoreAll(); })},
            {L"minimizeToTray",
             acting([&app](FormInterface&, const Arguments& a) { app.setMinimizeToTray(a[0] == L"true"); })},
            {L"shake", acting([&app](FormInterface&, const Arguments& a) {
                 if (FormInterface* main = app.mainForm()) main->shake(a[0]);
             })},
            {L"switchFullScreen", acting([this](FormInterface&, const Arguments& a) {
                 // Only the exact words switch: "TRUE" or an empty text leaves the mode as it is.
                 if (a[0] == L"true") switchFullScreen(true);
                 else if (a[0] == L"false") switchFullScreen(false);
             })},
            {L"getisMinimized",
             [&app](FormInterface&, const Arguments&) {
                 FormInterface* main = app.mainForm();
                 // Without a main form the answer is the empty text, neither true nor false.
                 return main ? boolText(main->getWindowState() == L"min") : std::wstring();
             }},
            {L"createForm",
             [&app, number](FormInterface&, const Arguments& a) {
                 // The movie's order differs from the service's: it passes name, style, movie
                 // file, x, y, width, height, so a[1], the style, goes last.
                 return boolText(
                     app.createForm(a[0], a[2], number(a[3]), number(a[4]), number(a[5]), number(a[6]), a[1]));
             }},
            {L"getFormNames",
             [&app](FormInterface&, const Arguments&) {
                 return bridge::arrayText(bridge::joinText(app.formNames(), L"|"), L"|");
             }},

            // ----- The process: command line, environment, executable -----------------------------------
            {L"getCMDParams",
             [number](FormInterface&, const Arguments& a) {
                 // The answer is quoted even when there is no such argument, so the movie then
                 // gets a pair of quotes with nothing between, unlike getEnvVar, which gives a
                 // bare empty text.
                 return quoted(a.empty() ? std::wstring() : commandLineArgument(GetCommandLineW(), number(a[0])));
             }},
            {L"getEnvVar", [](FormInterface&, const Arguments& a) { return environmentValue(a[0]); }},
            {L"setEnvVar",
             acting([](FormInterface&, const Arguments& a) { SetEnvironmentVariableW(a[0].c_str(), a[1].c_str()); })},
            {L"getpath", executablePath},
            {L"getpathUnicode", executablePath},
            {L"getfilename", executableFileName},
            {L"getfilenameUnicode", executableFileName},

            // ----- The project's variables ----------------------------------------------------------------
            {L"getSecureVar",
             [&app](FormInterface&, const Arguments& a) {
                 return projectVariable(app.settings().secureVariable(payload::fromWide(a[0])));
             }},
            {L"getGlobalVar",
             [&app](FormInterface&, const Arguments& a) {
                 return projectVariable(app.settings().globalVariable(payload::fromWide(a[0])));
             }},

            // ----- Waiting, speech and printing -------------------------------------------------------------
            {L"delay", acting([number](FormInterface&, const Arguments& a) {
                 // A negative count would read as weeks of a frozen window (or forever, for -1): it
                 // waits for nothing.
                 const int32_t milliseconds = number(a[0]);
                 if (milliseconds > 0) Sleep(static_cast<DWORD>(milliseconds));
             })},
            {L"say", acting([](FormInterface&, const Arguments& a) { speak(a[0]); })},
            {L"printVar", acting([&app](FormInterface& form, const Arguments& a) {
                 printText(form.getWindow(), form.getInstance(), a[1] == L"true", app.title(), a[0]);
             })},

            // ----- Kept for movies that call them; they do nothing --------------------------------------------
            {L"bArray", nothing},
            {L"deleteForm", nothing},
            {L"doEvents", nothing},
            {L"getfilenameUnix", nothing},
            {L"getpathUnix", nothing},
            {L"showTips", nothing},
            {L"textAreaEnhance", nothing},
        });
}

void ApplicationModule::switchFullScreen(bool on) {
    FormInterface* main = services_.mainForm();
    // Asking for the current mode again must do nothing: a second switch on would save the
    // full-screen style over the window's own, and leaving could no longer bring that back.
    if (!main || on == fullScreen_) return;
    HWND window = main->getWindow();
    if (on) {
        savedWindowStyle_ = GetWindowLongW(window, GWL_STYLE);
        // The frame goes before the form is maximized, so that it is a window without caption or
        // borders that gets maximized.
        SetWindowLongW(window, GWL_STYLE, kFullScreenStyle);
        main->maximize();
        SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, kTopmostFlags);
    } else {
        // Leaving undoes the steps in their own order: the form is restored while it still has the
        // bare style, then gets its saved style back.
        main->restore();
        SetWindowLongW(window, GWL_STYLE, savedWindowStyle_);
        // Windows keeps using the old frame after a style change until SWP_FRAMECHANGED makes it
        // work the frame out again. HWND_NOTOPMOST also ends a topmost state that bringToFront
        // gave the window earlier.
        SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, kLeaveFullScreenFlags);
    }
    fullScreen_ = on;
}

}  // namespace vyn::modules
