// vyn_movie_host: the runtime's side of a movie test. The page in which the movie plays forwards
// every ExternalInterface call of the movie here as the player's request, and the runtime's own
// command execution, descriptor, handshake and module registry answer it; what the runtime sends
// into the movie (handler calls, event records, function calls) comes back out to be handed to
// the player.
//
// The Application and Timer modules of the runtime work with windows, so this portable program
// serves their commands with small stand-ins (see FakeApplication and FakeTimer below); every
// text that travels is made by the runtime's own code.
//
// One JSON object per line, UTF-8, on standard input:
//   {"request": "<invoke ...>"}            answered by {"reply": "<string>...</string>"}
//   {"control": "tick"}                   every running timer ticks once
//   {"control": "event", "name": "resize"|"dragdrop"|"appexit", "form": ID}
//   {"control": "record", "form": ID, "text": "Type{}Class{}{}a<{z}>1"}  an event record
//   {"control": "call", "form": ID, "function": NAME, "arguments": TEXT, "delimiter": D}
// each control answered by {"done": true} once everything it sent is out. What the runtime sends
// into a movie, and its message boxes, go out as they happen:
//   {"invoke": "<invoke ...>", "form": ID}  {"variable": NAME, "value": TEXT, "form": ID}
//   {"message": TEXT, "caption": TEXT}   {"title": TEXT}   {"exitWithCode": TEXT}
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bridge/command_executor.h"
#include "bridge/event_calls.h"
#include "bridge/movie_delivery.h"
#include "bridge/platform_services.h"
#include "bridge/text_rules.h"
#include "bridge/value_utils.h"
#include "forms/form_events.h"
#include "modules/module_registry.h"
#include "modules/script_interface.h"
#include "modules/simple_method.h"
#include "payload/text.h"
#include "sdk/null_form.h"

namespace {

using nlohmann::json;
using vyn::FormInterface;
using vyn::SimpleMethod;
using Arguments = SimpleMethod::Arguments;

std::wstring wide(const std::string& utf8) {
    vyn::payload::Text text;
    if (!vyn::payload::utf8ToUtf16(utf8, text)) return L"\uFFFD";
    return vyn::payload::toWide(text);
}

std::string utf8(const std::wstring& text) { return vyn::payload::toUtf8(vyn::payload::fromWide(text)); }

void emit(const json& message) {
    std::string line = message.dump(-1, ' ', false, json::error_handler_t::replace);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// The row of a built-in module's method in the runtime's list, so that a stand-in method has the
// real one's name, the arguments it needs and its answer with fewer.
const vyn::api::Method& listed(const wchar_t* module, const wchar_t* method) {
    const vyn::api::Module* found = vyn::api::findModule(module);
    const vyn::api::Method* row = found ? vyn::api::findMethod(*found, method) : nullptr;
    if (row == nullptr) {
        std::fprintf(stderr, "vyn_movie_host: the list has no method %ls.%ls\n", module, method);
        std::exit(3);
    }
    return *row;
}

// A form whose movie is the page's: what the runtime sends into it goes out as a line.
class PageForm : public vyn::NullForm {
public:
    PageForm(int id, const std::wstring& formName, bool isTransparent) : id_(id) {
        name = formName;
        transparent = isTransparent;
    }
    int getId() override { return id_; }
    bool sendInvokeText(const std::wstring& invokeText) override {
        emit({{"invoke", utf8(invokeText)}, {"form", id_}});
        return true;
    }
    bool setCallVariable(const std::wstring& functionName, const std::wstring& joinedArguments) override {
        emit({{"variable", utf8(functionName)}, {"value", utf8(joinedArguments)}, {"form", id_}});
        return true;
    }

private:
    int id_;
};

// Fixed run-time values for the descriptor, and message boxes written out.
class HostPlatform : public vyn::bridge::NullPlatformServices {
public:
    int showMessage(const std::wstring& text, const std::wstring& caption, uint16_t) override {
        emit({{"message", utf8(text)}, {"caption", utf8(caption)}});
        return vyn::util::kResultOk;
    }
    std::wstring modulePath() override { return L"C:\\Apps\\demo.exe"; }
    int screenWidth() override { return 1024; }
    int screenHeight() override { return 768; }
    std::wstring specialFolderPath(int) override { return L"C:\\Users\\demo"; }
    std::wstring tempDirectory() override { return L"C:\\Temp\\"; }
};

struct Forms {
    vyn::ModuleRegistry& registry;
    std::vector<std::unique_ptr<PageForm>> owned;
    int nextId = 0;

    PageForm& add(const std::wstring& formName, bool isTransparent) {
        owned.push_back(std::make_unique<PageForm>(nextId, formName, isTransparent));
        registry.addForm(nextId++, owned.back().get());
        return *owned.back();
    }
};

// vyn.Application for a page: the methods of the runtime's module that a movie test needs, with
// the same names and answers (settitle and gettitle, getFormNames, createForm, getpath), and
// exitWithCode, which is only written out.
class FakeApplication : public vyn::RuntimeModule {
public:
    explicit FakeApplication(Forms& forms) : RuntimeModule(L"tests", L"1.0.0", L"vyn.Application"), forms_(forms) {}
    bool registerMethods() override {
        addMethod(new SimpleMethod(listed(L"vyn.Application", L"settitle"), [this](FormInterface&, const Arguments& a) {
            title_ = a[0];
            emit({{"title", utf8(a[0])}});
            return std::wstring();
        }));
        addMethod(new SimpleMethod(listed(L"vyn.Application", L"gettitle"), [this](FormInterface&, const Arguments&) {
            return L"\"" + title_ + L"\"";
        }));
        addMethod(new SimpleMethod(listed(L"vyn.Application", L"getFormNames"), [this](FormInterface&, const Arguments&) {
            std::wstring names;
            for (const auto& form : forms_.owned) names += (names.empty() ? L"" : L"|") + form->name;
            return vyn::bridge::arrayText(names, L"|");
        }));
        addMethod(new SimpleMethod(listed(L"vyn.Application", L"createForm"), [this](FormInterface&, const Arguments& a) {
            if (forms_.registry.findFormByName(a[0]) != nullptr) return std::wstring(L"false");
            forms_.add(a[0], a[1] == L"transparent");
            return std::wstring(L"true");
        }));
        // Like the runtime's: the executable's path as plain text, not in the value notation.
        addMethod(new SimpleMethod(listed(L"vyn.Application", L"getpath"), [](FormInterface&, const Arguments&) {
            return std::wstring(L"C:\\Apps\\demo.exe");
        }));
        addMethod(new SimpleMethod(listed(L"vyn.Application", L"exitWithCode"), [](FormInterface&, const Arguments& a) {
            emit({{"exitWithCode", utf8(a[0])}});
            return std::wstring();
        }));
        return true;
    }
    void pulse() override {}

private:
    Forms& forms_;
    std::wstring title_ = L"Demo";  // the project's title until settitle
};

// Both calls of an event, in the event's order.
void deliver(FormInterface& form, const vyn::bridge::EventCalls& calls) {
    const vyn::bridge::EventCall& first = calls.order == vyn::api::EventOrder::HandlerThenRecord ? calls.handler : calls.record;
    const vyn::bridge::EventCall& second = &first == &calls.handler ? calls.record : calls.handler;
    vyn::bridge::deliverToMovie(form, first.function, first.argumentText, first.delimiter);
    vyn::bridge::deliverToMovie(form, second.function, second.argumentText, second.delimiter);
}

// vyn.Application.Timer for a page: timers tick when the test says so, and each tick raises the
// timer event of the runtime's list.
class FakeTimer : public vyn::RuntimeModule {
public:
    explicit FakeTimer(vyn::ModuleRegistry& registry)
        : RuntimeModule(L"tests", L"1.0.0", L"vyn.Application.Timer"), registry_(registry) {}
    bool registerMethods() override {
        addMethod(new SimpleMethod(listed(L"vyn.Application.Timer", L"start"), [this](FormInterface& form, const Arguments& a) {
            timers_[a[0]] = Timer{form.getId(), 0, a[2] != L"false"};
            return std::wstring();
        }));
        addMethod(new SimpleMethod(listed(L"vyn.Application.Timer", L"stop"), [this](FormInterface&, const Arguments& a) {
            timers_.erase(a[0]);
            return std::wstring();
        }));
        addMethod(new SimpleMethod(listed(L"vyn.Application.Timer", L"stopAll"), [this](FormInterface&, const Arguments&) {
            timers_.clear();
            return std::wstring();
        }));
        return true;
    }
    void pulse() override {}

    void tick() {
        for (auto it = timers_.begin(); it != timers_.end();) {
            const std::wstring& id = it->first;
            Timer& timer = it->second;
            const std::wstring count = std::to_wstring(timer.count++);
            if (FormInterface* form = registry_.findForm(timer.formId))
                deliver(*form, vyn::bridge::eventCalls(*vyn::api::findEvent(L"Timer"), {count}, {count}, id));
            it = timer.repeat ? std::next(it) : timers_.erase(it);
        }
    }

private:
    struct Timer {
        int formId;
        int count;
        bool repeat;
    };
    vyn::ModuleRegistry& registry_;
    std::map<std::wstring, Timer> timers_;
};

// An extension-like module, named in the descriptor as every extension is: `echo` answers its
// first argument as the reply (the movie chooses the reply text), `args` answers the arguments it
// received as a list.
class EchoMethod : public vyn::ModuleMethod {
public:
    EchoMethod(const wchar_t* name, std::function<std::wstring(const Arguments&)> body) : name_(name), body_(body) {}
    const std::wstring& invoke(FormInterface&, const Arguments& arguments) override {
        return setResult(body_(arguments));
    }
    std::wstring name() const override { return name_; }

private:
    std::wstring name_;
    std::function<std::wstring(const Arguments&)> body_;
};

class EchoModule : public vyn::RuntimeModule {
public:
    EchoModule() : RuntimeModule(L"tests", L"1.0.0", L"vyn.Extensions.Echo") {}
    bool registerMethods() override {
        addMethod(new EchoMethod(L"echo", [](const Arguments& a) { return a.empty() ? std::wstring() : a[0]; }));
        addMethod(new EchoMethod(L"args", [](const Arguments& a) {
            std::wstring list = L"[";
            for (size_t i = 0; i < a.size(); ++i) {
                std::wstring element = a[i];
                vyn::bridge::replaceAll(element, L"\"", L"@q@");
                list += (i ? L",\"" : L"\"") + element + L"\"";
            }
            return list + L"]";
        }));
        return true;
    }
    void pulse() override {}
};

// An instance class of the descriptor (@HTTP), served as a runtime module serves one: `create`
// answers the new object's id, and `args`, like Echo's, answers the arguments it received, the
// object's id first.
class HttpModule : public vyn::RuntimeModule {
public:
    HttpModule() : RuntimeModule(L"tests", L"1.0.0", L"vyn.HTTP") {}
    bool registerMethods() override {
        addMethod(new EchoMethod(L"create", [](const Arguments&) { return std::wstring(L"3"); }));
        addMethod(new EchoMethod(L"args", [](const Arguments& a) {
            std::wstring list = L"[";
            for (size_t i = 0; i < a.size(); ++i) list += (i ? L",\"" : L"\"") + a[i] + L"\"";
            return list + L"]";
        }));
        return true;
    }
    void pulse() override {}
};

// Raises what the test asks for; false when the request names nothing known.
bool control(const json& message, vyn::ModuleRegistry& registry, FakeTimer& timer) {
    const std::string what = message.value("control", "");
    if (what == "tick") {
        timer.tick();
        return true;
    }
    FormInterface* form = registry.findForm(message.value("form", 0));
    if (form == nullptr) return false;
    if (what == "event") {
        const std::string name = message.value("name", "");
        if (name == "resize")
            deliver(*form, vyn::forms::sizeEventCalls(vyn::forms::SizeEvent::Resize, form->name, {800, 600, 816, 639}));
        else if (name == "dragdrop")
            deliver(*form, vyn::forms::dragDropEventCalls({L"C:\\in\\a.txt", L"b c.txt"}));
        else if (name == "appexit")
            deliver(*form, vyn::forms::appExitEventCalls());
        else
            return false;
        return true;
    }
    if (what == "record") {
        vyn::bridge::deliverToMovie(*form, L"vyn.__dispatchEvent", wide(message.value("text", "")), L"{}");
        return true;
    }
    if (what == "call") {
        vyn::bridge::deliverToMovie(*form, wide(message.value("function", "")), wide(message.value("arguments", "")),
                                    wide(message.value("delimiter", ",")));
        return true;
    }
    return false;
}

const char kHelp[] =
    "Usage: vyn_movie_host [--form NAME[:transparent]]...\n"
    "\n"
    "Answers a movie's ExternalInterface calls with the runtime's command execution, one JSON\n"
    "object per line on standard input and output (see the top of movie_host.cpp). The forms\n"
    "get ids from 0 in the order given; without --form there is one, \"main\".\n";

}  // namespace

int main(int argc, char** argv) {
    vyn::ModuleRegistry registry;
    Forms forms{registry, {}, 0};
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (option == "--form" && i + 1 < argc) {
            std::wstring name = wide(argv[++i]);
            const std::wstring suffix = L":transparent";
            const bool isTransparent =
                name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
            if (isTransparent) name.resize(name.size() - suffix.size());
            forms.add(name, isTransparent);
            continue;
        }
        std::fprintf(stderr, "vyn_movie_host: unknown argument %s\n%s", option.c_str(), kHelp);
        return 2;
    }
    if (forms.owned.empty()) forms.add(L"main", false);

    FakeApplication application(forms);
    FakeTimer timer(registry);
    EchoModule echo;
    HttpModule http;
    for (vyn::RuntimeModule* module : std::vector<vyn::RuntimeModule*>{&application, &timer, &echo, &http}) {
        module->registerMethods();
        registry.registerModule(module->name, module);
    }
    HostPlatform platform;
    vyn::bridge::CommandExecutor executor(registry, platform);

    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.empty()) continue;
        const json message = json::parse(line, nullptr, false);
        if (message.is_discarded() || !message.is_object()) {
            emit({{"error", "not a JSON object: " + line}});
            continue;
        }
        if (message.contains("request")) {
            emit({{"reply", utf8(executor.handleRequest(wide(message.value("request", ""))))}});
        } else if (control(message, registry, timer)) {
            emit({{"done", true}});
        } else {
            emit({{"error", "unknown control: " + line}});
        }
    }
    registry.shutdownModules();
    return 0;
}
