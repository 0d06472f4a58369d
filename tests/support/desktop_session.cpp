// Under Wine the desktop window belongs to a process of its own (explorer.exe /desktop), started
// by the first program that needs the desktop. Wine hands every process it starts the Unix
// standard error of its parent, whatever Windows handles the parent gave it, so a desktop
// process started by a test program (or by any helper that program starts) holds the test
// runner's output pipe for as long as it lives, and the runner waits for that test long after it
// ended. The Wine environment of the tests (scripts/wine-env.sh) therefore starts the desktop
// process itself and keeps it for the whole session; a test program only joins it, before its
// first test, and stays a user of the desktop while it runs.
#include <gtest/gtest.h>

#include <windows.h>

namespace {

class DesktopSession : public ::testing::Environment {
public:
    void SetUp() override { GetDesktopWindow(); }
};

::testing::Environment* const desktopSession = ::testing::AddGlobalTestEnvironment(new DesktopSession);

}  // namespace
