// The workspace of a run: its name, creation refusing an existing directory, complete removal,
// and nothing touched when none was created.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "test_files.h"
#include "util/shell.h"
#include "util/workspace.h"
#include "util/workspace_name.h"

namespace vyn::util {
namespace {

using vyn::testing::exists;

class WorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        temp_ = tempDirectory() + L"vyn-workspace-test-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
        CreateDirectoryW(temp_.c_str(), nullptr);
    }
    void TearDown() override { deleteTree(temp_.substr(0, temp_.size() - 1)); }
    std::wstring temp_;
};

TEST_F(WorkspaceTest, CreatedUnderTheTemporaryDirectoryWithTheFormulaName) {
    Workspace workspace;
    EXPECT_TRUE(workspace.path().empty());
    ASSERT_TRUE(workspace.createIn(temp_, 0xA444C));
    EXPECT_EQ(workspace.path(), temp_ + L"wrda444c.~lk");
    EXPECT_TRUE(exists(workspace.path()));
    workspace.clean();
    EXPECT_FALSE(exists(temp_ + L"wrda444c.~lk"));
}

TEST_F(WorkspaceTest, AnExistingDirectoryOfThatNameIsAFailureAndIsLeftAlone) {
    const std::wstring taken = temp_ + L"wrd1234.~lk";
    CreateDirectoryW(taken.c_str(), nullptr);
    vyn::testing::writeFile(taken + L"\\someone else's.txt", "keep");

    Workspace workspace;
    EXPECT_FALSE(workspace.createIn(temp_, 0x1234));
    EXPECT_TRUE(workspace.path().empty());
    workspace.clean();
    EXPECT_TRUE(exists(taken + L"\\someone else's.txt")) << "a failed creation owns nothing to remove";
}

TEST_F(WorkspaceTest, ANameTakenByAnotherRunMovesOnToTheNextValue) {
    // Two copies of an application started together compute the same value.
    Workspace first, second, third;
    ASSERT_TRUE(first.createFrom(temp_, 0xFFFFFFFF));
    ASSERT_TRUE(second.createFrom(temp_, 0xFFFFFFFF));
    EXPECT_EQ(first.path(), temp_ + L"wrdffffffff.~lk");
    EXPECT_EQ(second.path(), temp_ + L"wrd0.~lk") << "the value wraps";
    vyn::testing::writeFile(first.path() + L"\\first.txt", "mine");
    second.clean();
    EXPECT_TRUE(exists(first.path() + L"\\first.txt")) << "each run removes only its own";

    for (uint32_t i = 0; i < Workspace::kNameAttempts; ++i)
        CreateDirectoryW(workspacePathIn(temp_, 0x500 + i).c_str(), nullptr);
    EXPECT_FALSE(third.createFrom(temp_, 0x500)) << "the attempts are bounded";
    EXPECT_TRUE(third.path().empty());
    EXPECT_FALSE(third.createFrom(temp_ + L"no such directory\\", 1));
    first.clean();
}

TEST_F(WorkspaceTest, CleanRemovesFilesAndSubdirectoriesAndIsHarmlessTwice) {
    Workspace workspace;
    ASSERT_TRUE(workspace.createIn(temp_, 0x77));
    const std::wstring root = workspace.path();
    vyn::testing::writeFile(root + L"\\~swd1.dat", "movie");
    workspace.addFile(root + L"\\plugin.dll");
    vyn::testing::writeFile(root + L"\\plugin.dll", "library");
    CreateDirectoryW((root + L"\\made by a plug-in").c_str(), nullptr);
    CreateDirectoryW((root + L"\\made by a plug-in\\deeper").c_str(), nullptr);
    vyn::testing::writeFile(root + L"\\made by a plug-in\\deeper\\state.bin", "x");
    EXPECT_EQ(workspace.files().size(), 1u);

    workspace.clean();
    EXPECT_FALSE(exists(root));
    EXPECT_TRUE(workspace.path().empty());
    workspace.clean();
    EXPECT_TRUE(exists(temp_)) << "the second call touches nothing";
}

TEST_F(WorkspaceTest, CleanWithoutAWorkspaceTouchesNothing) {
    vyn::testing::writeFile(temp_ + L"decoy.txt", "x");
    Workspace workspace;
    workspace.clean();
    EXPECT_TRUE(exists(temp_ + L"decoy.txt"));
}

TEST(Workspace, CreateUsesTheSystemTemporaryDirectory) {
    Workspace workspace;
    ASSERT_TRUE(workspace.create());
    const std::wstring temp = tempDirectory();
    ASSERT_EQ(workspace.path().compare(0, temp.size(), temp), 0);
    const std::wstring name = workspace.path().substr(temp.size());
    EXPECT_EQ(name.compare(0, 3, L"wrd"), 0) << std::string(name.begin(), name.end());
    EXPECT_EQ(name.substr(name.size() - 4), L".~lk");
    EXPECT_EQ(name.find_first_not_of(L"0123456789abcdef", 3), name.size() - 4) << "lowercase hexadecimal";
    if (name != L"wrd0.~lk") {
        EXPECT_NE(name[3], L'0') << "no leading zeros";
    }

    workspace.clean();
    EXPECT_FALSE(exists(temp + name));
}

}  // namespace
}  // namespace vyn::util
