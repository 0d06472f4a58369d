// The private directories a run loads code from: made new, and in an elevated run writable by
// administrators and the system only (what an elevated run's workspace gets: workspace_test.cpp).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "access_list.h"
#include "util/private_directory.h"
#include "util/shell.h"

namespace vyn::util {
namespace {

using namespace vyn::testing;

// Each test gets an empty parent folder under the temporary directory. The process id in its name
// keeps programs running side by side apart. Tests of one process share the name, so TearDown has
// to remove the tree before the next SetUp makes it again.
class PrivateDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = tempDirectory() + L"vyn-private-directory-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(root_.c_str(), nullptr);
    }
    void TearDown() override { deleteTree(root_); }
    std::wstring root_;
};

TEST_F(PrivateDirectory, TheAdministratorsOnlySecurityIsAProtectedListOfSystemAndAdministrators) {
    AdministratorsOnlySecurity security;
    ASSERT_TRUE(security.valid());
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(security.descriptor(), &control, &revision));
    EXPECT_TRUE(control & SE_DACL_PROTECTED) << "nothing inherited from the temporary directory";
    BOOL present = FALSE, defaulted = TRUE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(security.descriptor(), &present, &dacl, &defaulted));
    // The call above also succeeds for a descriptor that has no list at all, so presence and
    // pointer are both checked before the entries are read.
    ASSERT_TRUE(present && dacl) << "a null list would let everyone in";
    const std::vector<Entry> entries = entriesOf(dacl);
    ASSERT_EQ(entries.size(), 3u);
    // Entries are compared by position, so their order is part of what is checked. The owner
    // rights entry matters because without one Windows lets an object's owner rewrite its access
    // list; with READ_CONTROL the owner may only read it.
    const Entry expected[] = {{kSystem, ACCESS_ALLOWED_ACE_TYPE, kInherited, FILE_ALL_ACCESS},
                              {kAdministrators, ACCESS_ALLOWED_ACE_TYPE, kInherited, FILE_ALL_ACCESS},
                              {kOwnerRights, ACCESS_ALLOWED_ACE_TYPE, kInherited, READ_CONTROL}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(entries[i].sid, expected[i].sid);
        EXPECT_EQ(entries[i].type, expected[i].type);
        EXPECT_EQ(entries[i].flags, expected[i].flags) << "inherited by everything written inside";
        EXPECT_EQ(entries[i].access, expected[i].access);
        // FILE_ALL_ACCESS contains no generic bits, so masking kChanges with it drops
        // GENERIC_WRITE and GENERIC_ALL from the expectation. The first two entries must hold each
        // remaining change right, the owner's entry none.
        EXPECT_EQ(entries[i].access & kChanges, i < 2 ? kChanges & FILE_ALL_ACCESS : 0u);
    }
}

TEST_F(PrivateDirectory, AnAdministratorsOnlyDirectoryGetsItsListAndAnOrdinaryOneTheDefault) {
    const std::wstring restricted = root_ + L"\\restricted";
    ASSERT_TRUE(createPrivateDirectory(restricted, DirectoryAccess::AdministratorsOnly));
    expectAdministratorsOnly(restricted, true);
    EXPECT_FALSE(createPrivateDirectory(restricted, DirectoryAccess::AdministratorsOnly));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "a name taken first is never used";

    // An ordinary run's directory is made as it always was: what the parent gives it.
    const std::wstring ordinary = root_ + L"\\ordinary";
    // The comparison directory has the same parent and no security of its own, so the test need
    // not know what the temporary directory passes on, which differs between machines.
    const std::wstring plain = root_ + L"\\plain";
    ASSERT_TRUE(createPrivateDirectory(ordinary, DirectoryAccess::Inherited));
    ASSERT_TRUE(CreateDirectoryW(plain.c_str(), nullptr));
    EXPECT_EQ(ReadBack(ordinary).text(), ReadBack(plain).text());
    EXPECT_FALSE(ReadBack(ordinary).control & SE_DACL_PROTECTED);
}

}  // namespace
}  // namespace vyn::util
