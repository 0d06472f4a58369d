// Where start-up looks for its payload: behind its own image first, then the companion file in
// the current directory.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "app/payload_search.h"
#include "payload/payload_writer.h"
#include "test_files.h"
#include "util/shell.h"

namespace vyn::app {
namespace {

// An "executable": some image bytes, then (optionally) a payload with this title.
void writePackage(const std::wstring& path, const char16_t* title) {
    std::string bytes = "MZ not really an image, but bytes before the marker";
    if (title) {
        payload::ProjectSettings settings;
        settings.applicationTitle = title;
        payload::MemoryOutput out;
        ASSERT_TRUE(payload::writePayload(out, settings));
        bytes.append(reinterpret_cast<const char*>(out.data.data()), out.data.size());
    }
    ASSERT_TRUE(vyn::testing::writeFile(path, bytes));
}

TEST(PayloadSearch, OwnImageFirstThenTheCompanionFile) {
    const std::wstring dir = util::tempDirectory() + L"vyn-payload-search-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(dir.c_str(), nullptr);
    const std::wstring exe = dir + L"\\app.exe";
    const std::wstring bare = dir + L"\\bare.exe";
    writePackage(exe, u"own payload");
    writePackage(bare, nullptr);

    {
        // The settings keep the package they were read from open: they go before the folder does.
        payload::ProjectSettings settings;
        EXPECT_FALSE(findPayload(bare, dir, settings)) << "no marker and no companion";
        EXPECT_FALSE(findPayload(L"", dir, settings));

        writePackage(dir + L"\\~~~~,~t3.exe", u"companion payload");
        ASSERT_TRUE(findPayload(exe, dir, settings));
        EXPECT_EQ(settings.applicationTitle, u"own payload");
        ASSERT_TRUE(findPayload(bare, dir, settings));
        EXPECT_EQ(settings.applicationTitle, u"companion payload");
        ASSERT_TRUE(findPayload(dir + L"\\missing.exe", dir + L"\\", settings)) << "a directory with its backslash";
        EXPECT_EQ(settings.applicationTitle, u"companion payload");
    }

    EXPECT_EQ(companionFilePath(L"C:\\"), L"C:\\~~~~,~t3.exe");
    EXPECT_EQ(companionFilePath(L"C:\\app"), L"C:\\app\\~~~~,~t3.exe");
    util::deleteTree(dir);
    EXPECT_EQ(GetFileAttributesW(dir.c_str()), INVALID_FILE_ATTRIBUTES) << "nothing of the test stays behind";
}

}  // namespace
}  // namespace vyn::app
