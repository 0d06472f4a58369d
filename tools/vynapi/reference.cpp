#include "reference.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "bridge/call_texts.h"
#include "bridge/descriptor_classes.h"
#include "bridge/movie_delivery.h"
#include "modules/script_interface.h"
#include "payload/text.h"
#include "util/json_text.h"

namespace vyn::apidoc {

namespace {

using bridge::DescriptorClass;
using bridge::DescriptorProperty;
using bridge::Transport;
using bridge::ValueSource;
using nlohmann::ordered_json;

// The version of the JSON's shape: it grows when a field changes meaning or goes away.
constexpr int kJsonFormat = 1;

std::string utf8(const wchar_t* text) {
    return text == nullptr ? std::string() : payload::toUtf8(payload::fromWide(std::wstring(text)));
}

ordered_json textOrNull(const wchar_t* text) { return text == nullptr ? ordered_json() : ordered_json(utf8(text)); }

// ----- Names of the tables' values, shared by the pages and the JSON ---------------------------

const char* kindName(api::ValueKind kind) {
    switch (kind) {
    case api::ValueKind::Text:
        return "text";
    case api::ValueKind::Integer:
        return "integer";
    case api::ValueKind::Boolean:
        return "boolean";
    case api::ValueKind::List:
        return "list";
    case api::ValueKind::Any:
        return "any";
    }
    return "";
}

const char* resultName(api::ResultKind kind) {
    switch (kind) {
    case api::ResultKind::None:
        return "none";
    case api::ResultKind::Boolean:
        return "boolean";
    case api::ResultKind::String:
        return "string";
    case api::ResultKind::PlainText:
        return "plainText";
    case api::ResultKind::List:
        return "list";
    }
    return "";
}

const char* registrationName(api::Registration registration) {
    switch (registration) {
    case api::Registration::Always:
        return "always";
    case api::Registration::KioskMode:
        return "kiosk";
    case api::Registration::ScreensaverMode:
        return "screensaver";
    }
    return "";
}

const char* targetName(api::EventTarget target) {
    switch (target) {
    case api::EventTarget::TheForm:
        return "theForm";
    case api::EventTarget::EveryForm:
        return "everyForm";
    case api::EventTarget::MainForm:
        return "mainForm";
    case api::EventTarget::StartingForm:
        return "startingForm";
    }
    return "";
}

const char* orderName(api::EventOrder order) {
    return order == api::EventOrder::HandlerThenRecord ? "handlerThenRecord" : "recordThenHandler";
}

const char* transportName(Transport transport) {
    switch (transport) {
    case Transport::CallVariable:
        return "callVariable";
    case Transport::EventCallback:
        return "eventCallback";
    case Transport::Invoke:
        return "invoke";
    }
    return "";
}

const char* computedName(ValueSource source) {
    switch (source) {
    case ValueSource::ApplicationPath:
        return "applicationPath";
    case ValueSource::ApplicationFilename:
        return "applicationFilename";
    case ValueSource::ScreenWidth:
        return "screenWidth";
    case ValueSource::ScreenHeight:
        return "screenHeight";
    case ValueSource::SystemPath:
        return "systemPath";
    default:
        return nullptr;
    }
}

// ----- Words for the pages ----------------------------------------------------------------------

const char* kindWords(api::ValueKind kind) {
    switch (kind) {
    case api::ValueKind::Text:
        return "text";
    case api::ValueKind::Integer:
        return "integer";
    case api::ValueKind::Boolean:
        return "`true`/`false`";
    case api::ValueKind::List:
        return "list";
    case api::ValueKind::Any:
        return "anything";
    }
    return "";
}

const char* resultWords(api::ResultKind kind) {
    switch (kind) {
    case api::ResultKind::None:
        return "nothing";
    case api::ResultKind::Boolean:
        return "`true`/`false`";
    case api::ResultKind::String:
        return "quoted text";
    case api::ResultKind::PlainText:
        return "plain text";
    case api::ResultKind::List:
        return "list";
    }
    return "";
}

const char* registrationWords(api::Registration registration) {
    switch (registration) {
    case api::Registration::Always:
        return "in every application";
    case api::Registration::KioskMode:
        return "only in a kiosk application (`applicationMode` 2)";
    case api::Registration::ScreensaverMode:
        return "only in a screensaver (`applicationMode` 1)";
    }
    return "";
}

const char* targetWords(api::EventTarget target) {
    switch (target) {
    case api::EventTarget::TheForm:
        return "the movie of the form it happened to";
    case api::EventTarget::EveryForm:
        return "the movie of every open form";
    case api::EventTarget::MainForm:
        return "the movie of the main form";
    case api::EventTarget::StartingForm:
        return "the movie of the form that started the timer; nobody once that form is closed";
    }
    return "";
}

const char* transportWords(Transport transport) {
    switch (transport) {
    case Transport::CallVariable:
        return "the variable `vyn.__callFunction`";
    case Transport::EventCallback:
        return "the callback `VYNAS3EVENTCALLBACK`";
    case Transport::Invoke:
        return "an ExternalInterface call of the function";
    }
    return "";
}

// How a call reaches a movie of a kind, the second way included where there is one.
std::string deliveryWords(const std::wstring& function, bool flash9, bool recordsThroughCallback) {
    std::string words = transportWords(bridge::deliveryTransport(function, flash9));
    if (bridge::alsoThroughEventCallback(function, flash9, recordsThroughCallback))
        words += std::string(", and also ") + transportWords(Transport::EventCallback) +
                 " with one text, the function's name and the record's parts joined by `!}}v{}!`: an ActionScript 3 "
                 "movie cannot read the variable, and its library makes the record into an event object for "
                 "the listeners";
    return words;
}

const char* computedWords(ValueSource source) {
    switch (source) {
    case ValueSource::ApplicationPath:
        return "the program's folder, ending with a backslash";
    case ValueSource::ApplicationFilename:
        return "the program's file name";
    case ValueSource::ScreenWidth:
        return "the primary screen's width in pixels";
    case ValueSource::ScreenHeight:
        return "the primary screen's height in pixels";
    case ValueSource::SystemPath:
        return "that special folder, ending with a backslash; `\\` when the system has none";
    default:
        return "";
    }
}

// A text inside a Markdown table cell.
std::string cell(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '|') out += "\\|";
        else out += c;
    }
    return out;
}

// A literal in code quotes that survives a table cell; the empty text and a lone space are named.
std::string literal(const std::string& text) {
    if (text.empty()) return "(empty)";
    if (text == " ") return "(one space)";
    const bool backtick = text.find('`') != std::string::npos;
    return cell(backtick ? "`` " + text + " ``" : "`" + text + "`");
}

std::string capitalised(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = char(text[0] - 'a' + 'A');
    return text;
}

// A heading's anchor as Markdown viewers make it: lower case.
std::string anchor(const std::string& heading) {
    std::string out;
    for (char c : heading) out += c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    return "#" + out;
}

std::string moduleFile(const api::Module& module) { return utf8(module.name) + ".md"; }

// What a numbered or keyed event's name and handler end with.
const char* suffixWords(const api::Event& event) { return event.numbered ? "<id>" : event.keyed ? "<key>" : ""; }

std::string handlerSignature(const api::Event& event) {
    std::string out = utf8(event.handler) + suffixWords(event) + "(";
    for (size_t i = 0; i < event.handlerArguments.size(); ++i)
        out += (i ? ", " : "") + utf8(event.handlerArguments[i].name);
    return out + ")";
}

std::string eventName(const api::Event& event) { return utf8(event.type) + suffixWords(event); }

std::string methodSignature(const api::Method& method) {
    std::string out = utf8(method.name) + "(";
    for (size_t i = 0; i < method.arguments.size(); ++i) {
        const api::Argument& argument = method.arguments[i];
        out += (i ? ", " : "") + std::string(argument.optional ? "[" : "") + utf8(argument.name) +
               (argument.optional ? "]" : "");
    }
    return out + ")";
}

const api::Module* moduleOfClass(const std::wstring& path) {
    for (const api::Module& module : api::kModules)
        if (path == module.classPath) return &module;
    return nullptr;
}

struct ClassName {
    std::string path;  // without the "@"
    bool instance;
};

ClassName classNameOf(const DescriptorClass& entry) {
    std::string path = utf8(entry.name);
    bool instance = false;
    for (size_t at = 0; (at = path.find('@', at)) != std::string::npos;) {
        path.erase(at, 1);
        instance = true;
    }
    return {path, instance};
}

// ----- The JSON ------------------------------------------------------------------------------

// The document, laid out as nlohmann's dump(2) lays it out, with its texts written by the
// project's one writer of JSON strings.
void writeJson(const ordered_json& value, int indent, std::string& out) {
    const std::string inner(static_cast<size_t>(indent) + 2, ' ');
    if (value.is_string()) {
        out += util::jsonString(value.get_ref<const std::string&>());
    } else if (value.is_object() && !value.empty()) {
        out += "{\n";
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            out += (first ? "" : ",\n") + inner + util::jsonString(key) + ": ";
            writeJson(member, indent + 2, out);
            first = false;
        }
        out += "\n" + std::string(static_cast<size_t>(indent), ' ') + "}";
    } else if (value.is_array() && !value.empty()) {
        out += "[\n";
        bool first = true;
        for (const ordered_json& element : value) {
            out += (first ? "" : ",\n") + inner;
            writeJson(element, indent + 2, out);
            first = false;
        }
        out += "\n" + std::string(static_cast<size_t>(indent), ' ') + "]";
    } else {
        out += value.dump();  // a number, true, false, null, {} or []: no text inside
    }
}

ordered_json methodJson(const api::Method& method) {
    ordered_json arguments = ordered_json::array();
    for (const api::Argument& argument : method.arguments)
        arguments.push_back({{"name", utf8(argument.name)},
                             {"kind", kindName(argument.kind)},
                             {"optional", argument.optional},
                             {"whenOmitted", textOrNull(argument.whenOmitted)},
                             {"text", utf8(argument.text)}});
    return {{"name", utf8(method.name)},
            {"text", utf8(method.text)},
            {"arguments", arguments},
            {"needs", api::argumentsNeeded(method)},
            {"result", {{"kind", resultName(method.result)}, {"text", textOrNull(method.resultText)}}},
            {"fallback", utf8(method.fallback)},
            {"secretResult", method.secretResult}};
}

// The second way a call also reaches a movie, if any.
ordered_json alsoJson(const std::wstring& function, bool flash9, bool recordsThroughCallback) {
    if (!bridge::alsoThroughEventCallback(function, flash9, recordsThroughCallback)) return nullptr;
    return transportName(Transport::EventCallback);
}

ordered_json deliveryJson(const std::wstring& function) {
    return {{"bridged", transportName(bridge::deliveryTransport(function, false))},
            {"flash9", transportName(bridge::deliveryTransport(function, true))},
            {"also",
             {{"bridged", alsoJson(function, false, false)},
              {"flash9", alsoJson(function, true, false)},
              {"flash9Records", alsoJson(function, true, true)}}}};
}

ordered_json eventJson(const api::Event& event) {
    ordered_json handlerArguments = ordered_json::array();
    for (const api::HandlerArgument& argument : event.handlerArguments)
        handlerArguments.push_back({{"name", utf8(argument.name)},
                                    {"kind", kindName(argument.kind)},
                                    {"constant", textOrNull(argument.constant)},
                                    {"field", textOrNull(argument.field)},
                                    {"text", utf8(argument.text)}});
    ordered_json fields = ordered_json::array();
    for (const api::RecordField& field : event.recordFields)
        fields.push_back({{"name", utf8(field.name)},
                          {"kind", kindName(field.kind)},
                          {"constant", textOrNull(field.constant)},
                          {"text", utf8(field.text)}});
    return {{"type", utf8(event.type)},
            {"handler", utf8(event.handler)},
            {"numbered", event.numbered},
            {"keyed", event.keyed},
            {"class", utf8(event.recordClass)},
            {"text", utf8(event.raisedWhen)},
            {"target", targetName(event.target)},
            {"order", orderName(event.order)},
            {"delimiter", utf8(event.delimiter)},
            {"handlerArguments", handlerArguments},
            {"recordFields", fields},
            {"delivery",
             {{"handler", deliveryJson(event.handler)}, {"record", deliveryJson(bridge::kDispatchEventFunction)}}}};
}

ordered_json classJson(const DescriptorClass& entry) {
    const ClassName name = classNameOf(entry);
    const api::Module* module = moduleOfClass(std::wstring(entry.name));
    ordered_json properties = ordered_json::array();
    for (const DescriptorProperty& property : entry.properties) {
        const std::wstring access = property.access;
        ordered_json row = {
            {"name", utf8(property.name)}, {"type", utf8(property.type)}, {"access", utf8(property.access)}};
        row["value"] = property.source == ValueSource::Literal ? ordered_json(utf8(property.value)) : ordered_json();
        row["computed"] = computedName(property.source) ? ordered_json(computedName(property.source)) : ordered_json();
        row["getter"] = bridge::readThroughGetter(property) ? ordered_json("get" + utf8(property.name)) : ordered_json();
        row["setter"] = bridge::writtenThroughSetter(property) ? ordered_json("set" + utf8(property.name)) : ordered_json();
        row["constructorParameter"] = !access.empty() && access[0] == L'@';
        properties.push_back(row);
    }
    return {{"path", name.path},
            {"entry", utf8(entry.name)},
            {"instance", name.instance},
            {"form", entry.longForm ? "long" : "short"},
            {"servedBy", module ? ordered_json(utf8(module->name)) : ordered_json()},
            {"properties", properties}};
}

std::string jsonFile() {
    ordered_json modules = ordered_json::array();
    for (const api::Module& module : api::kModules) {
        ordered_json methods = ordered_json::array();
        for (const api::Method& method : module.methods) methods.push_back(methodJson(method));
        modules.push_back({{"name", utf8(module.name)},
                           {"class", utf8(module.classPath)},
                           {"registered", registrationName(module.registered)},
                           {"text", utf8(module.text)},
                           {"methods", methods}});
    }
    ordered_json events = ordered_json::array();
    for (const api::Event& event : api::kEvents) events.push_back(eventJson(event));
    ordered_json classes = ordered_json::array();
    for (const DescriptorClass& entry : bridge::kDescriptorClasses) classes.push_back(classJson(entry));

    ordered_json root;
    root["format"] = kJsonFormat;
    root["modules"] = modules;
    root["events"] = events;
    root["transports"] = {
        {"callVariable",
         "the movie variable vyn.__callFunction is set to the function name and the arguments, joined by !}}v{}!"},
        {"eventCallback",
         "the movie's ExternalInterface callback VYNAS3EVENTCALLBACK gets one string: the function name and the "
         "arguments, joined by !}}v{}!"},
        {"invoke", "the movie's ExternalInterface callback of the function's own name gets one string per argument"}};
    root["classes"] = classes;
    root["extensionEntry"] = "Extensions.<name>";
    std::string out;
    writeJson(root, 0, out);
    return out + "\n";
}

// ----- The pages ---------------------------------------------------------------------------------

const char kGenerated[] =
    "<!-- Written by tools/vynapi from the runtime's own tables; do not edit. Run `vynapi --out docs/api`. -->\n\n";

std::string indexPage() {
    std::string out = kGenerated;
    out +=
        "# The vyn scripting interface\n"
        "\n"
        "What a movie can ask of the runtime and what the runtime tells the movie. A movie calls a\n"
        "command as `vyn.<class>.<method>(arguments)`; the runtime runs the method of the module of that\n"
        "name and hands its answer back. Events go the other way: the runtime calls a function of the movie.\n"
        "\n"
        "## Modules of the runtime\n"
        "\n"
        "| module | registered | what it is for |\n"
        "|---|---|---|\n";
    for (const api::Module& module : api::kModules)
        out += "| [`" + utf8(module.name) + "`](" + moduleFile(module) + ") | " + registrationWords(module.registered) +
               " | " + cell(utf8(module.text)) + " |\n";
    out +=
        "\n"
        "The other classes a movie finds under `vyn` (file system, dialogs, menus, forms, system\n"
        "information and more) are served by extension libraries; without one, a call to them shows a\n"
        "\"RUNTIME ERROR\" box and answers nothing. All classes, their properties and constants:\n"
        "[classes.md](classes.md). The events: [events.md](events.md).\n"
        "\n"
        "## Arguments and answers\n"
        "\n"
        "Every argument travels as text and every answer is one text:\n"
        "\n"
        "- **text** is used as given; **integer** is read as a base-10 number, from leading white space\n"
        "  and a sign to the first character that is no digit (no digits read as 0); **`true`/`false`**\n"
        "  is compared with the exact lower-case text, so `TRUE` is neither; **anything** is ignored.\n"
        "- A method called with fewer arguments than it needs does nothing and gives its default answer\n"
        "  (nothing, unless the page says otherwise). Further arguments are ignored.\n"
        "- Answers: **nothing** (the empty text); **`true`/`false`**; **quoted text**, a text in double\n"
        "  quotes in which a double quote is written `@q@`; **plain text**, a text without quotes that\n"
        "  the movie takes as it is; **list**, quoted texts in `[` and `]`.\n"
        "- Names are compared exactly: `settitle`, `getpath` and `getfilename` are written in lower case,\n"
        "  `getisMinimized` with a capital M.\n"
        "\n"
        "## The machine-readable form\n"
        "\n"
        "[vyn-api.json](vyn-api.json) holds the same tables for tools (the ActionScript 3 library's\n"
        "typed declarations are generated from it). Its shape, format 1:\n"
        "\n"
        "```\n"
        "{\n"
        "  \"format\": 1,\n"
        "  \"modules\": [ { \"name\": \"vyn.Application\", \"class\": \"Application\",\n"
        "                 \"registered\": \"always\" | \"kiosk\" | \"screensaver\", \"text\": ...,\n"
        "                 \"methods\": [ { \"name\", \"text\",\n"
        "                     \"arguments\": [ { \"name\", \"kind\", \"optional\": bool,\n"
        "                                    \"whenOmitted\": text | null, \"text\" } ],\n"
        "                     \"needs\": the arguments before the first optional one,\n"
        "                     \"result\": { \"kind\", \"text\": text | null },\n"
        "                     \"fallback\": the answer with fewer arguments than needed,\n"
        "                     \"secretResult\": bool } ] } ],\n"
        "  \"events\": [ { \"type\": \"FormResize\", \"handler\": \"onFormResize\",\n"
        "                \"numbered\": bool (type and handler end with a number the movie chose),\n"
        "                \"keyed\": bool (type and handler end with the chosen menu item's key; the\n"
        "                         handler call is made only in the menu's mode \"function\"),\n"
        "                \"class\": the record's class, \"text\": when it is raised,\n"
        "                \"target\": \"theForm\" | \"everyForm\" | \"mainForm\" | \"startingForm\",\n"
        "                \"order\": \"handlerThenRecord\" | \"recordThenHandler\",\n"
        "                \"delimiter\": what joins the handler arguments into one text,\n"
        "                \"handlerArguments\": [ { \"name\", \"kind\", \"constant\": text | null,\n"
        "                                        \"field\": the record field with the same value | null, \"text\" } "
        "],\n"
        "                \"recordFields\": [ { \"name\", \"kind\", \"constant\": text | null, \"text\" } ],\n"
        "                \"delivery\": { \"handler\" | \"record\": { \"bridged\": transport, \"flash9\": transport,\n"
        "                                 \"also\": { \"bridged\": transport | null,\n"
        "                                           \"flash9\": transport | null,\n"
        "                                           \"flash9Records\": transport | null } } } } ],\n"
        "  \"transports\": { \"callVariable\" | \"eventCallback\" | \"invoke\": what it is },\n"
        "  \"classes\": [ { \"path\": \"Application.Timer\", \"entry\": the descriptor's own spelling (\"@Forms\"),\n"
        "                 \"instance\": bool, \"form\": \"long\" | \"short\",\n"
        "                 \"servedBy\": the built-in module | null,\n"
        "                 \"properties\": [ { \"name\", \"type\", \"access\", \"value\": text | null,\n"
        "                                   \"computed\": \"applicationPath\" | \"applicationFilename\" |\n"
        "                                               \"screenWidth\" | \"screenHeight\" | \"systemPath\" | null,\n"
        "                                   \"getter\": method | null, \"setter\": method | null,\n"
        "                                   \"constructorParameter\": bool } ] } ],\n"
        "  \"extensionEntry\": \"Extensions.<name>\"\n"
        "}\n"
        "```\n"
        "\n"
        "Kinds of arguments and fields: `text`, `integer`, `boolean`, `list`, `any`. Kinds of answers:\n"
        "`none`, `boolean`, `string` (quoted text), `plainText`, `list`. A `bridged` movie is one the\n"
        "runtime plays inside its bridge movie (movies older than Flash 9); a `flash9` movie is one that\n"
        "has sent `vyn.flash9ready`, and a `flash9Records` movie one whose `vyn.flash9ready` carried the\n"
        "argument `eventRecords`, as the ActionScript 3 library's does. Classes are listed in the order of the descriptor text, whose entries\n"
        "for extension modules (`extensionEntry`, one per module named `vyn.Extensions.<name>`) follow the\n"
        "first class. Fields are only ever added to this shape; `format` grows when one changes meaning.\n";
    return out;
}

std::string modulePage(const api::Module& module) {
    std::string out = kGenerated;
    out += "# " + utf8(module.name) + "\n\n" + capitalised(utf8(module.text)) + ". Registered " +
           registrationWords(module.registered) + "; the movie calls it as `vyn." + utf8(module.classPath) +
           ".<method>`.\n\n";
    std::string raised;
    for (const api::Event& event : api::kEvents)
        if (std::wstring(event.recordClass) == module.classPath)
            raised += (raised.empty() ? "" : ", ") +
                      ("[`" + eventName(event) + "`](events.md" + anchor(utf8(event.type)) + ")");
    if (!raised.empty()) out += "Events of the module: " + raised + ".\n\n";
    out += "| method | answer | what it does |\n|---|---|---|\n";
    for (const api::Method& method : module.methods)
        out += "| [`" + cell(methodSignature(method)) + "`](" + anchor(utf8(method.name)) + ") | " +
               resultWords(method.result) + " | " + cell(utf8(method.text)) + " |\n";
    for (const api::Method& method : module.methods) {
        out += "\n## " + utf8(method.name) + "\n\n`" + methodSignature(method) + "`: " + utf8(method.text) + ".\n";
        if (!method.arguments.empty()) {
            out += "\n| argument | read as | |\n|---|---|---|\n";
            for (const api::Argument& argument : method.arguments) {
                std::string text = utf8(argument.text);
                if (argument.optional)
                    text +=
                        argument.whenOmitted ? "; optional: without it " + utf8(argument.whenOmitted) : "; optional";
                out += "| `" + utf8(argument.name) + "` | " + kindWords(argument.kind) + " | " + cell(text) + " |\n";
            }
        }
        out += "\nAnswer: " + std::string(resultWords(method.result));
        if (method.resultText) out += ", " + utf8(method.resultText);
        out += ".";
        const size_t needs = api::argumentsNeeded(method);
        if (needs > 0) {
            const std::string fallback = utf8(method.fallback);
            out += (needs == 1 ? std::string(" Without an argument")
                               : " With fewer than " + std::to_string(needs) + " arguments") +
                   " it does nothing" + (fallback.empty() ? "" : " and answers " + literal(fallback)) + ".";
        }
        if (method.secretResult) out += " A trace of the bridge never shows the answer.";
        out += "\n";
    }
    return out;
}

std::string eventsPage() {
    std::string out = kGenerated;
    out +=
        "# Events\n"
        "\n"
        "The runtime raises an event in a movie with two calls: the **handler call** of the function\n"
        "`on` + the event's name with the handler arguments, and the **record call** of\n"
        "`vyn.__dispatchEvent` with the event record: the event's name, its class, an empty instance id\n"
        "and the parameters as `name<{z}>value` joined by `<{!z!}>`. The bridge movie turns a record\n"
        "into calls of the class object's `<type>Handler` and `on<Type>` methods and of the listeners\n"
        "added with `addEventListener(type, listener)`.\n"
        "\n"
        "## How each call reaches a movie\n"
        "\n"
        "| call | movie played in the bridge movie (older than Flash 9) | movie that has sent `vyn.flash9ready` |\n"
        "|---|---|---|\n";
    const std::wstring anyHandler = L"onFormResize";
    out += std::string("| handler call | ") + transportWords(bridge::deliveryTransport(anyHandler, false)) +
           ": the bridge calls the function of the root timeline, or the global one | " +
           transportWords(bridge::deliveryTransport(anyHandler, true)) +
           " with one text: the function's name and the arguments, joined by `!}}v{}!` |\n";
    out += std::string("| record call | ") + deliveryWords(bridge::kDispatchEventFunction, false, false) + " | " +
           deliveryWords(bridge::kDispatchEventFunction, true, false) + " |\n";
    out += std::string(
               "\n"
               "A movie whose `vyn.flash9ready` carries the argument `eventRecords` (the ActionScript 3 library\n"
               "sends it) gets the record call as ") +
           deliveryWords(bridge::kDispatchEventFunction, true, true) +
           ". A movie that does not ask never gets a record through its callback, which may know only\n"
           "handler names.\n";
    out +=
        "\n"
        "The handler arguments travel as one text joined by the event's delimiter, and arrive as\n"
        "separate texts. Every value is a text: numbers in decimal, `true` and `false` as words.\n"
        "\n"
        "| event | handler | raised when |\n"
        "|---|---|---|\n";
    for (const api::Event& event : api::kEvents)
        out += "| [`" + cell(eventName(event)) + "`](" + anchor(utf8(event.type)) + ") | `" +
               cell(handlerSignature(event)) + "` | " + cell(utf8(event.raisedWhen)) + " |\n";
    for (const api::Event& event : api::kEvents) {
        out += "\n## " + utf8(event.type) + "\n\nRaised when " + utf8(event.raisedWhen) + ". Heard by " +
               targetWords(event.target) + ".";
        if (event.numbered)
            out += " `<id>` is the timer's number: the timer 3 raises `Timer3` and calls `onAppTimer3`.";
        if (event.keyed)
            out += " `<key>` is the item's name without `&`, each of `( ) , \" . { }` and the space written `_`: "
                   "the item `&Save As...` raises `" +
                   utf8(event.type) + "Save_As___`.";
        out += "\n\nHandler call: `" + handlerSignature(event) + "`";
        out += event.handlerArguments.size() == 1
                   ? std::string(", one argument")
                   : ", its arguments joined by " + literal(utf8(event.delimiter)) + " on the way";
        out += ".\n\n";
        out += "| argument | value | record field | |\n|---|---|---|---|\n";
        for (const api::HandlerArgument& argument : event.handlerArguments)
            out += "| `" + utf8(argument.name) + "` | " +
                   (argument.constant ? "always " + literal(utf8(argument.constant))
                                      : std::string(kindWords(argument.kind))) +
                   " | " + (argument.field ? "`" + utf8(argument.field) + "`" : std::string("—")) + " | " +
                   cell(utf8(argument.text)) + " |\n";
        out += "\nRecord: `" + eventName(event) + "{}" + utf8(event.recordClass) + "{}{}";
        for (size_t i = 0; i < event.recordFields.size(); ++i)
            out += (i ? "<{!z!}>" : "") + utf8(event.recordFields[i].name) + "<{z}>…";
        out += "`, class `" + utf8(event.recordClass) + "`.\n\n| field | value | |\n|---|---|---|\n";
        for (const api::RecordField& field : event.recordFields)
            out += "| `" + utf8(field.name) + "` | " +
                   (field.constant ? "always " + literal(utf8(field.constant)) : std::string(kindWords(field.kind))) +
                   " | " + cell(utf8(field.text)) + " |\n";
        if (event.keyed)
            out += "\nThe record comes first. Then the menu's mode, set through the form interface, decides: "
                   "mode `function` (the first) makes the handler call, mode `variable` sets the movie variable "
                   "`menu_<key>` to `true`, mode `frame` goes to the frame label `<key>`, and any other mode does "
                   "nothing more.\n";
        else
            out += event.order == api::EventOrder::HandlerThenRecord
                       ? "\nThe handler call comes first, then the record.\n"
                       : "\nThe record comes first, then the handler call.\n";
    }
    return out;
}

std::string propertyValueWords(const DescriptorProperty& property) {
    switch (property.source) {
    case ValueSource::Literal:
        return literal(utf8(property.value));
    case ValueSource::NoValue:
        return "—";
    default:
        return computedWords(property.source);
    }
}

std::string classesPage() {
    std::string out = kGenerated;
    out +=
        "# Classes\n"
        "\n"
        "The classes a movie finds under `vyn`, from the class descriptor that answers `vyn.initialise`,\n"
        "in its order. A property `P` is read by calling the class's method `getP` and written by calling\n"
        "`setP` (reading a write-only property gives back the answer of the last write); a constant\n"
        "(`ppsv`) is a value the movie gets with the descriptor: its value field; the value fields of\n"
        "the other properties are not used. A class marked *instances* is one whose\n"
        "objects the movie makes; its `@set` and `@getset` properties are the constructor's parameters.\n"
        "A class that no module serves answers every call with a \"RUNTIME ERROR\" box, unless an\n"
        "extension library serves it; so does a method marked *(not served)*, which the class's module\n"
        "lacks.\n"
        "\n"
        "Each extension module named `vyn.Extensions.<name>` adds a class `Extensions.<name>` without\n"
        "properties right after the first class.\n";
    for (const DescriptorClass& entry : bridge::kDescriptorClasses) {
        const ClassName name = classNameOf(entry);
        const api::Module* module = moduleOfClass(std::wstring(entry.name));
        out += "\n## " + name.path + "\n\n";
        std::vector<std::string> notes;
        if (name.instance) notes.push_back("*instances*");
        if (module) notes.push_back("served by [`" + utf8(module->name) + "`](" + moduleFile(*module) + ")");
        if (!entry.longForm) notes.push_back("listed by its name only");
        else if (entry.properties.empty()) notes.push_back("no properties");
        for (size_t i = 0; i < notes.size(); ++i) out += (i ? "; " : "") + (i ? notes[i] : capitalised(notes[i]));
        if (!notes.empty()) out += ".\n";
        if (entry.properties.empty()) continue;
        out += std::string(notes.empty() ? "" : "\n") +
               "| property | type | access | value field | methods |\n|---|---|---|---|---|\n";
        for (const DescriptorProperty& property : entry.properties) {
            std::string methods;
            for (bool write : {false, true}) {
                if (write ? !bridge::writtenThroughSetter(property) : !bridge::readThroughGetter(property)) continue;
                const std::string accessor = (write ? "set" : "get") + utf8(property.name);
                const bool missing =
                    module && !api::findMethod(*module, std::wstring(accessor.begin(), accessor.end()).c_str());
                methods += (methods.empty() ? "" : ", ") + ("`" + accessor + "`") + (missing ? " (not served)" : "");
            }
            out += "| " + (utf8(property.name).empty() ? std::string("(no name)") : "`" + utf8(property.name) + "`") +
                   " | " + utf8(property.type) + " | " + utf8(property.access) + " | " +
                   cell(propertyValueWords(property)) + " | " + (methods.empty() ? "—" : methods) + " |\n";
        }
    }
    return out;
}

}  // namespace

std::map<std::string, std::string> referenceFiles() {
    std::map<std::string, std::string> files;
    files["README.md"] = indexPage();
    for (const api::Module& module : api::kModules) files[moduleFile(module)] = modulePage(module);
    files["events.md"] = eventsPage();
    files["classes.md"] = classesPage();
    files[kJsonFileName] = jsonFile();
    return files;
}

}  // namespace vyn::apidoc
