// The programs vynpack hands work to (wixl builds installers, msiinfo reads them, osslsigncode
// signs): finding them, and running them with an argument vector, never through a shell, so that
// no name or path of a project can change the command.
#pragma once

#include <string>
#include <vector>

namespace vyn::pack {

// The program's path when command names an executable file (a path), or is found on the PATH
// (on Windows also with ".exe" added); empty when there is none.
std::string findCommand(const std::string& command);

// The program for a job: the one the environment variable names (a path or a command), else
// command on the PATH. Empty when there is none; then problem says which was looked for.
std::string findTool(const char* variable, const std::string& command, std::string& problem);

// What of a program's output runTool keeps.
enum class ToolOutput { Both, StandardOutputOnly };

// Runs the program with the arguments and waits for it. Its standard output and error, together
// (or its standard output alone, the errors dropped), go to output; its standard input is empty.
// It runs in workingDirectory when one is given. The exit code, or -1000 with a reason in error
// when it cannot be started.
int runTool(const std::string& program, const std::vector<std::string>& arguments, std::string& output,
            std::string& error, ToolOutput keep = ToolOutput::Both, const std::string& workingDirectory = {});

// The lines of a program's output that hold something, joined by newlines.
std::string meaningfulLines(const std::string& output);

#ifdef _WIN32
// One argument as the C runtime's command-line splitting reads it back.
std::wstring quoteArgument(const std::wstring& argument);
#endif

}  // namespace vyn::pack
