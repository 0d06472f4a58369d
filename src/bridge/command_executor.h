// Execution of the commands that a movie sends: the handshake commands are answered here, every
// other command by a method of a registered runtime module.
#pragma once

#include <cstdint>
#include <string>

namespace vyn {
class ModuleRegistry;
}

namespace vyn::bridge {

class PlatformServices;

// One per process, owned by the application and used by every form's flash-call handling on the
// user-interface thread. It keeps the counter of "vyn.hasEI".
class CommandExecutor {
public:
    CommandExecutor(ModuleRegistry& registry, PlatformServices& platform);
    CommandExecutor(const CommandExecutor&) = delete;
    CommandExecutor& operator=(const CommandExecutor&) = delete;

    // The whole exchange for one flash-call request of a player: parses it, executes the command
    // and gives the text to hand back as the call's return value ("<string>reply</string>"). A
    // request outside the namespace gets the refusal and executes nothing.
    std::wstring handleRequest(const std::wstring& request);

    // Executes one command for the form whose id the form id text names and returns the encoded
    // reply body. A module or method that is not registered is shown in a "RUNTIME ERROR" message
    // box and gives an empty reply; a form id that names no form invokes nothing.
    std::wstring executeCommand(const std::wstring& command, const std::wstring& formIdText,
                                const std::wstring& argumentText);

    // How many "vyn.hasEI" commands have been answered.
    uint32_t hasEICount() const { return eiCounter_; }

private:
    // What the bridge trace tells about a command besides its answer.
    struct Outcome {
        std::wstring refusal;      // why nothing was invoked; empty when the command ran
        bool secretReply = false;  // the answer is a secure variable's plain text
    };

    std::wstring resultOf(const std::wstring& command, int32_t formId, const std::wstring& argumentText,
                          Outcome& outcome);
    std::wstring moduleCommandResult(const std::wstring& command, int32_t formId, const std::wstring& argumentText,
                                     Outcome& outcome);

    ModuleRegistry& registry_;
    PlatformServices& platform_;
    uint32_t eiCounter_ = 0;
};

}  // namespace vyn::bridge
