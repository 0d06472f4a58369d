#include "bridge/command_executor.h"

#include <vector>

#include "bridge/descriptor.h"
#include "bridge/handshake.h"
#include "bridge/platform_services.h"
#include "bridge/protocol.h"
#include "bridge/text_rules.h"
#include "modules/module_registry.h"

namespace vyn::bridge {

namespace {

// Decimal text of at least six digits, with leading zeros.
std::wstring sixDigits(uint32_t value) {
    std::wstring digits = std::to_wstring(value);
    if (digits.size() < 6) digits.insert(0, 6 - digits.size(), L'0');
    return digits;
}

}  // namespace

CommandExecutor::CommandExecutor(ModuleRegistry& registry, PlatformServices& platform)
    : registry_(registry), platform_(platform) {}

std::wstring CommandExecutor::handleRequest(const std::wstring& request) {
    ParsedRequest parsed = parseRequest(request);
    if (parsed.refused) return replyText(kRefusalText);
    return replyText(executeCommand(parsed.command, parsed.formIdText, parsed.argumentText));
}

std::wstring CommandExecutor::executeCommand(const std::wstring& command, const std::wstring& formIdText,
                                             const std::wstring& argumentText) {
    platform_.debugOutput(command);
    platform_.debugOutput(L" - ");
    platform_.debugOutput(argumentText);
    platform_.debugOutput(L"\n");

    const int32_t formId = readInteger(formIdText);
    const std::wstring result = resultOf(command, formId, argumentText);

    FormInterface* form = registry_.findForm(formId);
    const std::wstring encoded = encodeResult(result, form != nullptr && !form->flash9Ready);
    platform_.debugOutput(L"\n" + encoded + L"\nsize = " + std::to_wstring(utf16Length(encoded)) + L"\n");
    return encoded;
}

std::wstring CommandExecutor::resultOf(const std::wstring& command, int32_t formId, const std::wstring& argumentText) {
    if (command == L"vyn.hasEI") return sixDigits(eiCounter_++);
    if (command == L"vyn.initialise") return descriptorText(registry_, computeDescriptorValues(platform_));
    if (command == L"vyn.initforms") return formListText(registry_, formId);
    if (command == L"vyn.initppsv") return L"invalid";
    if (command == L"vyn.flash9ready") {
        if (FormInterface* form = registry_.findForm(formId)) form->flash9Ready = true;
        return {};
    }
    return moduleCommandResult(command, formId, argumentText);
}

std::wstring CommandExecutor::moduleCommandResult(const std::wstring& command, int32_t formId,
                                                  const std::wstring& argumentText) {
    const size_t lastDot = command.rfind(L'.');
    if (lastDot == std::wstring::npos) return {};
    const std::wstring moduleName = command.substr(0, lastDot);
    const std::wstring methodName = command.substr(lastDot + 1);

    RuntimeModule* module = registry_.findModule(moduleName);
    if (module == nullptr) {
        platform_.showMessage(L"Error: couldn't locate runtime module: " + moduleName, kRuntimeErrorCaption,
                              kMessageRuntimeError);
        return {};
    }
    ModuleMethod* method = module->findMethod(methodName);
    if (method == nullptr) {
        platform_.showMessage(L"Error: couldn't locate method '" + methodName + L"' in runtime module: " + moduleName,
                              kRuntimeErrorCaption, kMessageRuntimeError);
        return {};
    }

    std::vector<std::wstring> arguments = splitArguments(argumentText);
    for (std::wstring& argument : arguments) decodeArgument(argument);

    FormInterface* form = registry_.findForm(formId);
    if (form == nullptr) return {};
    // The method's text stays valid only until its next invocation, which a nested command
    // (a modal window inside the method) could bring: copy it now.
    return method->invoke(*form, arguments);
}

}  // namespace vyn::bridge
