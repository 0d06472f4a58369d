// The workspace of a run: its name, creation refusing an existing directory, complete removal,
// and nothing touched when none was created.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "access_list.h"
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

    // A workspace whose run ended without its clean-up, as a killed process leaves it: the lock
    // file is there, and no one holds it any more.
    std::wstring abandonedWorkspace(uint32_t value) {
        Workspace workspace;
        EXPECT_TRUE(workspace.createIn(temp_, value));
        EXPECT_TRUE(workspace.locked());
        return workspace.path();
    }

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

TEST_F(WorkspaceTest, OnlyAbandonedWorkspacesAreRemoved) {
    // One in use: its run holds the lock.
    Workspace running;
    ASSERT_TRUE(running.createIn(temp_, 0x100));
    ASSERT_TRUE(running.locked());
    vyn::testing::writeFile(running.path() + L"\\~swd1.dat", "movie");

    // One whose run was killed: the lock file is there, no one holds it.
    const std::wstring killedPath = abandonedWorkspace(0x200);
    CreateDirectoryW((killedPath + L"\\plugin-data").c_str(), nullptr);
    vyn::testing::writeFile(killedPath + L"\\plugin-data\\state.bin", "state");
    vyn::testing::writeFile(killedPath + L"\\0.vyd", "library");
    SetFileAttributesW((killedPath + L"\\0.vyd").c_str(), FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(exists(killedPath + L"\\" + kWorkspaceLockName));

    // One made by an older runtime (no lock file), and directories that are no workspaces.
    const std::wstring older = temp_ + L"wrd300.~lk";
    CreateDirectoryW(older.c_str(), nullptr);
    vyn::testing::writeFile(older + L"\\~swd1.swf", "older");
    CreateDirectoryW((temp_ + L"wrd400.tmp").c_str(), nullptr);
    vyn::testing::writeFile(temp_ + L"wrd500.~lk", "a file of that name");

    EXPECT_EQ(removeAbandonedWorkspaces(temp_), 1u);
    EXPECT_FALSE(exists(killedPath));
    EXPECT_TRUE(exists(running.path() + L"\\~swd1.dat"));
    EXPECT_TRUE(exists(older + L"\\~swd1.swf"));
    EXPECT_TRUE(exists(temp_ + L"wrd400.tmp"));
    EXPECT_TRUE(exists(temp_ + L"wrd500.~lk"));

    // A stop asked for before the first workspace leaves even an abandoned one for the next run.
    const std::wstring secondPath = abandonedWorkspace(0x600);
    EXPECT_EQ(removeAbandonedWorkspaces(temp_, [] { return false; }), 0u);
    EXPECT_TRUE(exists(secondPath));

    running.clean();
    EXPECT_FALSE(exists(running.path()));
}

// The player kit's own directory is marked and swept as a workspace is.
TEST_F(WorkspaceTest, AbandonedPlayerDirectoriesAreRemovedAsWorkspacesAre) {
    auto kitDirectory = [&](const wchar_t* name) {
        const std::wstring path = temp_ + name;
        EXPECT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
        vyn::testing::writeFile(path + L"\\resource0.bin", "served");
        return path;
    };
    const std::wstring inUse = kitDirectory(L"vynkit-10-1-0");
    OwnedFile held(holdDirectoryLock(inUse));
    ASSERT_TRUE(held.valid());
    const std::wstring killed = kitDirectory(L"vynkit-20-1-0");
    OwnedFile(holdDirectoryLock(killed)).reset();  // its process ended without removing it
    const std::wstring unmarked = kitDirectory(L"vynkit-30-1-0");
    EXPECT_FALSE(OwnedFile(holdDirectoryLock(inUse)).valid()) << "one lock per directory";

    EXPECT_EQ(removeAbandonedWorkspaces(temp_), 1u);
    EXPECT_TRUE(exists(inUse + L"\\resource0.bin"));
    EXPECT_FALSE(exists(killed));
    EXPECT_TRUE(exists(unmarked + L"\\resource0.bin"));
}

TEST_F(WorkspaceTest, RemovingAnAbandonedWorkspaceNeverFollowsALinkOutOfIt) {
    const std::wstring outside = temp_ + L"outside";
    CreateDirectoryW(outside.c_str(), nullptr);
    vyn::testing::writeFile(outside + L"\\keep.txt", "keep");

    const std::wstring path = abandonedWorkspace(0x700);
    const std::wstring link = path + L"\\link";
    if (!CreateSymbolicLinkW(link.c_str(), outside.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY))
        GTEST_SKIP() << "this system makes no directory links (error " << GetLastError() << ")";
    ASSERT_TRUE(GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);

    EXPECT_EQ(removeAbandonedWorkspaces(temp_), 1u);
    EXPECT_FALSE(exists(path));
    EXPECT_TRUE(exists(outside + L"\\keep.txt")) << "what the link pointed to stays";
}

TEST_F(WorkspaceTest, AWorkspaceThatCannotBeEmptiedKeepsItsLockForTheNextSweep) {
    // A file of the killed run is still open somewhere (a process of its own that outlived it):
    // it cannot go yet. Without its lock the workspace would never be recognised again.
    const std::wstring path = abandonedWorkspace(0x800);
    vyn::testing::writeFile(path + L"\\~swd1.dat", "movie");
    vyn::testing::writeFile(path + L"\\busy.bin", "in use");
    OwnedFile busy(CreateFileW((path + L"\\busy.bin").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(busy.valid());

    EXPECT_EQ(removeAbandonedWorkspaces(temp_), 0u);
    EXPECT_TRUE(exists(path + L"\\" + kWorkspaceLockName)) << "the lock went with the workspace still there";
    EXPECT_FALSE(exists(path + L"\\~swd1.dat")) << "what could go, went";

    busy.reset();
    EXPECT_EQ(removeAbandonedWorkspaces(temp_), 1u);
    EXPECT_FALSE(exists(path));
}

TEST_F(WorkspaceTest, AWorkspaceStillInUseAtCleanKeepsItsLockAndALaterSweepRemovesIt) {
    Workspace workspace;
    ASSERT_TRUE(workspace.createIn(temp_, 0xA00));
    const std::wstring root = workspace.path();
    vyn::testing::writeFile(root + L"\\~swd1.dat", "movie");
    vyn::testing::writeFile(root + L"\\0.vyd", "library");
    // A library still mapped, or a scanner reading it: the file cannot go yet.
    OwnedFile busy(CreateFileW((root + L"\\0.vyd").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(busy.valid());

    workspace.clean();
    EXPECT_TRUE(workspace.path().empty());
    EXPECT_FALSE(exists(root + L"\\~swd1.dat")) << "what could go, went";
    ASSERT_TRUE(exists(root + L"\\" + kWorkspaceLockName)) << "without its lock the workspace is never found again";
    EXPECT_EQ(removeAbandonedWorkspaces(temp_), 0u) << "the file is still in use";

    busy.reset();
    EXPECT_EQ(removeAbandonedWorkspaces(temp_), 1u) << "the next start's sweep";
    EXPECT_FALSE(exists(root));
}

TEST_F(WorkspaceTest, CleanRemovesALinkInsideWithoutFollowingIt) {
    const std::wstring outside = temp_ + L"outside";
    CreateDirectoryW(outside.c_str(), nullptr);
    vyn::testing::writeFile(outside + L"\\keep.txt", "keep");

    Workspace workspace;
    ASSERT_TRUE(workspace.createIn(temp_, 0x900));
    const std::wstring root = workspace.path();
    vyn::testing::writeFile(root + L"\\~swd1.dat", "movie");
    const std::wstring link = root + L"\\made by a plug-in";
    if (!CreateSymbolicLinkW(link.c_str(), outside.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY))
        GTEST_SKIP() << "this system makes no directory links (error " << GetLastError() << ")";

    workspace.clean();
    EXPECT_FALSE(exists(root));
    EXPECT_TRUE(exists(outside + L"\\keep.txt")) << "what the link pointed to stays";
}

// The workspace holds code the run loads (extension libraries, the locking library). Wine runs
// every program as an elevated administrator, so there this test sees what an elevated run's
// workspace gets: an access list that lets only administrators and the system change anything.
TEST_F(WorkspaceTest, AnElevatedRunsWorkspaceAndItsFilesAreForAdministratorsOnly) {
    if (!vyn::testing::tokenIsElevated()) GTEST_SKIP() << "this process does not run elevated";
    Workspace workspace;
    ASSERT_TRUE(workspace.createIn(temp_, 0x51));
    vyn::testing::expectAdministratorsOnly(workspace.path(), true);
    // A file written inside inherits the directory's list. Wine gives a new file the Unix
    // permissions of the process's file mask instead; the directory's own permissions keep
    // everyone else out of it there.
    ASSERT_TRUE(vyn::testing::writeFile(workspace.path() + L"\\0.vyd", "library"));
    if (!vyn::testing::underWine()) vyn::testing::expectAdministratorsOnly(workspace.path() + L"\\0.vyd", false);
    workspace.clean();
    EXPECT_FALSE(exists(temp_ + L"wrd51.~lk"));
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
