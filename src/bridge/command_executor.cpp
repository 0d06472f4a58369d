/*
 * Turns one movie request into one encoded reply. handleRequest parses the text and either refuses
 * it or hands its parts to executeCommand, which logs the command, gets the plain answer from
 * resultOf and encodes it for the form. resultOf answers the handshake commands itself and passes
 * the rest to moduleCommandResult, which must find module, method and form before it invokes
 * anything. An Outcome goes down with the call and brings the refusal reason and the secrecy mark
 * back for the trace.
 */
#include "bridge/command_executor.h"

#include <chrono>
#include <vector>

#include "bridge/bridge_trace.h"
#include "bridge/call_texts.h"
#include "bridge/descriptor.h"
#include "bridge/handshake.h"
#include "bridge/platform_services.h"
#include "bridge/protocol.h"
#include "bridge/text_rules.h"
#include "bridge/value_utils.h"
#include "modules/module_registry.h"
#include "modules/script_interface.h"

namespace vyn::bridge {

namespace {

// Decimal text of at least six digits, with leading zeros.
std::wstring sixDigits(uint32_t value) {
    std::wstring digits = std::to_wstring(value);
    // 42 becomes "000042", while 1234567 stays at seven digits. The size test also keeps the
    // unsigned subtraction 6 - size from wrapping round.
    if (digits.size() < 6) digits.insert(0, 6 - digits.size(), L'0');
    return digits;
}

// Whether a movie's "vyn.flash9ready" asks for the event records through its event callback:
// one of its arguments is the request (in quotes that a container left unescaped, too).
bool asksForEventRecords(const std::wstring& argumentText) {
    // Taken by value because decodeArgument rewrites its argument in place.
    for (std::wstring argument : splitArguments(argumentText)) {
        decodeArgument(argument);
        if (unquote(argument) == kEventRecordsRequest) return true;
    }
    return false;
}

}  // namespace

CommandExecutor::CommandExecutor(ModuleRegistry& registry, PlatformServices& platform)
    : registry_(registry), platform_(platform) {}

std::wstring CommandExecutor::handleRequest(const std::wstring& request) {
    ParsedRequest parsed = parseRequest(request);
    // A refused request still gets a well-formed reply, but it never reaches executeCommand, so it
    // leaves no command entry in the debug output or the trace.
    if (parsed.refused) {
        if (BridgeTrace* trace = bridgeTrace()) trace->refusedRequest(request, L"the request names nothing under vyn.");
        return replyText(kRefusalText);
    }
    return replyText(executeCommand(parsed.command, parsed.formIdText, parsed.argumentText));
}

std::wstring CommandExecutor::executeCommand(const std::wstring& command, const std::wstring& formIdText,
                                             const std::wstring& argumentText) {
    platform_.debugOutput(command);
    platform_.debugOutput(L" - ");
    platform_.debugOutput(argumentText);
    platform_.debugOutput(L"\n");

    const int32_t formId = readInteger(formIdText);
    const auto started = std::chrono::steady_clock::now();
    Outcome outcome;
    // The two clock readings enclose only this call, so the traced milliseconds leave out the
    // encoding and the debug output.
    const std::wstring result = resultOf(command, formId, argumentText, outcome);
    const auto finished = std::chrono::steady_clock::now();

    // Looked up after the command has run, so the reply to "vyn.flash9ready" is already encoded by
    // the flag that this command has just set. An id without a form passes false to encodeResult.
    FormInterface* form = registry_.findForm(formId);
    const std::wstring encoded = encodeResult(result, form != nullptr && !form->flash9Ready);
    platform_.debugOutput(L"\n" + encoded + L"\nsize = " + std::to_wstring(utf16Length(encoded)) + L"\n");
    if (BridgeTrace* trace = bridgeTrace()) {
        std::vector<std::wstring> arguments = splitArguments(argumentText);
        // Decoded here a second time, because moduleCommandResult decodes its own local copies.
        // The trace gets these and the plain result, not the encoded one.
        for (std::wstring& argument : arguments) decodeArgument(argument);
        trace->command(formId, command, arguments, result, outcome.secretReply, outcome.refusal,
                       std::chrono::duration<double, std::milli>(finished - started).count());
    }
    return encoded;
}

std::wstring CommandExecutor::resultOf(const std::wstring& command, int32_t formId, const std::wstring& argumentText,
                                       Outcome& outcome) {
    // The counter is read before it grows: the first answer is "000000", and hasEICount() then
    // gives 1.
    if (command == L"vyn.hasEI") return sixDigits(eiCounter_++);
    if (command == L"vyn.initialise") return descriptorText(registry_, computeDescriptorValues(platform_));
    if (command == L"vyn.initforms") return formListText(registry_, formId);
    if (command == L"vyn.initppsv") return L"invalid";
    if (command == L"vyn.flash9ready") {
        if (FormInterface* form = registry_.findForm(formId)) {
            form->flash9Ready = true;
            // Assigned anew on each such command, so a later "vyn.flash9ready" without the request
            // switches the callback records off again.
            form->recordsThroughCallback = asksForEventRecords(argumentText);
        }
        return {};
    }
    return moduleCommandResult(command, formId, argumentText, outcome);
}

std::wstring CommandExecutor::moduleCommandResult(const std::wstring& command, int32_t formId,
                                                  const std::wstring& argumentText, Outcome& outcome) {
    // The last dot divides the command because module names hold dots themselves: "vyn.A.B.run"
    // gives module "vyn.A.B" and method "run".
    const size_t lastDot = command.rfind(L'.');
    if (lastDot == std::wstring::npos) {
        outcome.refusal = L"the command names no module (it has no dot)";
        return {};
    }
    const std::wstring moduleName = command.substr(0, lastDot);
    const std::wstring methodName = command.substr(lastDot + 1);

    RuntimeModule* module = registry_.findModule(moduleName);
    if (module == nullptr) {
        outcome.refusal = L"no module " + moduleName + L" is registered";
        platform_.showMessage(L"Error: couldn't locate runtime module: " + moduleName, kRuntimeErrorCaption,
                              kMessageRuntimeError);
        return {};
    }
    ModuleMethod* method = module->findMethod(methodName);
    if (method == nullptr) {
        outcome.refusal = L"the module " + moduleName + L" has no method " + methodName;
        platform_.showMessage(L"Error: couldn't locate method '" + methodName + L"' in runtime module: " + moduleName,
                              kRuntimeErrorCaption, kMessageRuntimeError);
        return {};
    }

    std::vector<std::wstring> arguments = splitArguments(argumentText);
    // Decoding follows the split, so a separator that appears only through decoding stays part of
    // its argument.
    for (std::wstring& argument : arguments) decodeArgument(argument);

    // Checked after module and method, so an unknown name brings up its message box even when the
    // form id is wrong too. This refusal shows no box.
    FormInterface* form = registry_.findForm(formId);
    if (form == nullptr) {
        outcome.refusal = L"no form has the id " + std::to_wstring(formId);
        return {};
    }
    // The mark comes from the script interface table, not from the registered method. A method
    // without a row there keeps secretReply false, so a new method with a secret answer needs its
    // row marked.
    if (const api::Module* listed = api::findModule(moduleName.c_str()))
        if (const api::Method* row = api::findMethod(*listed, methodName.c_str()))
            outcome.secretReply = row->secretResult;
    // The method's text stays valid only until its next invocation, which a nested command
    // (a modal window inside the method) could bring: copy it now.
    return method->invoke(*form, arguments);
}

}  // namespace vyn::bridge
