// The name of a run's workspace directory.
#include <gtest/gtest.h>

#include "util/workspace_name.h"

namespace vyn::util {
namespace {

TEST(WorkspaceName, ValueMixesTimeThreadAndProcess) {
    // P 0x1234, T 0x5678, M 0xABCDE: M^P = 0xAAEEA (high half 0xA), T^P = 0x444C.
    EXPECT_EQ(workspaceValue(0x1234, 0x5678, 0xABCDE), 0xA444Cu);
    EXPECT_EQ(workspaceDirectoryName(0xA444C), L"wrda444c.~lk");
    EXPECT_EQ(workspaceValue(0xFFFF0000u, 0, 0), 0xFFFF0000u) << "the process id reaches the high half";
    EXPECT_EQ(workspaceDirectoryName(0), L"wrd0.~lk");
    EXPECT_EQ(workspaceDirectoryName(0xFFFFFFFFu), L"wrdffffffff.~lk");
}

TEST(WorkspaceName, PathUnderTheTemporaryDirectory) {
    EXPECT_EQ(workspacePathIn(L"C:\\temp\\", 0x1F), L"C:\\temp\\wrd1f.~lk");
    EXPECT_EQ(workspacePathIn(L"C:\\temp", 0x1F), L"C:\\temp\\wrd1f.~lk");
}

}  // namespace
}  // namespace vyn::util
