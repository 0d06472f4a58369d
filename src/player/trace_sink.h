// Where recorded player operations go, besides a test's observer: the debugger output (prefixed
// "vyn-player") and, when the environment variable VYN_PLAYER_TRACE names a file, that file, one
// line per operation with the process id in front. Both the kit (its own settings) and the
// stand-in control (everything it receives) record through this.
#pragma once

#include <string>

namespace vyn::player {

// line: UTF-8 fields joined by tabs ("P<n>\t<Operation>..."), already escaped, without the
// process id and the line end. Safe to call from any thread. Each line is written with one
// append, so that lines of several players and processes never mix and a process that is killed
// leaves whole lines only.
void recordTraceLine(const std::string& line);

}  // namespace vyn::player
