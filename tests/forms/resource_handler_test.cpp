// The load-resource handler: which requests it serves, from where, and what the stream holds.
#include <gtest/gtest.h>

#include <windows.h>
#include <objidl.h>

#include <string>
#include <vector>

#include "forms/movie_loader.h"
#include "forms/movie_rules.h"
#include "test_files.h"
#include "util/shell.h"
#include "util/win32_owners.h"

namespace vyn::forms {
namespace {

class ResourceHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's tree.
        root_ = util::tempDirectory() + L"vyn-resources-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(root_.c_str(), nullptr);
        // CreateDirectoryW makes one level only, so parents come before their children.
        CreateDirectoryW((root_ + L"\\app").c_str(), nullptr);
        CreateDirectoryW((root_ + L"\\app\\images").c_str(), nullptr);
        // A sibling whose name begins with "app": joining root\app and data\b.xml without a
        // separator gives root\appdata\b.xml, so a request can show how the two parts are put
        // together.
        CreateDirectoryW((root_ + L"\\appdata").c_str(), nullptr);
        write(root_ + L"\\app\\images\\a.png", "picture");
        write(root_ + L"\\appdata\\b.xml", "<b/>");
        // One level above the served directory, where a request that climbs with ".." would find a
        // real file.
        write(root_ + L"\\secret.txt", "outside");
    }
    void TearDown() override { util::deleteTree(root_); }

    static void write(const std::wstring& path, const std::string& content) { vyn::testing::writeFile(path, content); }

    // Serves a request with root\app as the current directory; the text of the stream or "".
    HRESULT serve(const std::wstring& url, std::string& content) {
        IStream* stream = nullptr;
        const HRESULT status = serveResource(url, root_ + L"\\app", &stream);
        // Cleared before the stream is looked at, so a declined request leaves "" and not the text
        // of the request before.
        content.clear();
        if (stream) {
            // The loop ends when a read brings no bytes, not at the first short one, so files
            // larger than the buffer are collected whole.
            char buffer[4096];
            ULONG got = 0;
            while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &got)) && got > 0) content.append(buffer, got);
            // The handler passes on a reference that the caller owns.
            stream->Release();
        }
        return status;
    }

    std::wstring root_;
};

TEST_F(ResourceHandlerTest, InternalAndFileRequestsAreServedFromTheCurrentDirectory) {
    std::string content;
    EXPECT_EQ(serve(std::wstring(kInternalUrlPrefix) + L"images/a.png", content), S_OK);
    EXPECT_EQ(content, "picture");
    EXPECT_EQ(serve(L"file:///images/a.png", content), S_OK);
    EXPECT_EQ(content, "picture");
    // No separator is put between the directory and the rest.
    EXPECT_EQ(serve(L"file://data/b.xml", content), S_OK);
    EXPECT_EQ(content, "<b/>");
}

TEST_F(ResourceHandlerTest, PlainPathsAreOpenedAsTheyAre) {
    std::string content;
    EXPECT_EQ(serve(root_ + L"\\secret.txt", content), S_OK);
    EXPECT_EQ(content, "outside");

    // A relative path is opened from the process's current directory.
    wchar_t previous[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW((root_ + L"\\appdata").c_str()));
    // The result is only stored here. The current directory belongs to the whole process, so it is
    // put back before anything is checked.
    const HRESULT relative = serve(L"b.xml", content);
    SetCurrentDirectoryW(previous);
    EXPECT_EQ(relative, S_OK);
    EXPECT_EQ(content, "<b/>");
}

TEST_F(ResourceHandlerTest, EverythingElseIsLeftToThePlayer) {
    // Written as a number, so the test pins the value the player receives and not just the name of
    // a constant.
    const HRESULT refused = static_cast<HRESULT>(0x80004005);
    std::string content;
    EXPECT_EQ(serve(std::wstring(kInternalUrlPrefix) + L"images/missing.png", content), refused);
    EXPECT_EQ(serve(std::wstring(kInternalUrlPrefix) + L"../secret.txt", content), refused);
    EXPECT_EQ(serve(L"file:///..\\secret.txt", content), refused);
    EXPECT_EQ(serve(L"http://elsewhere/images/a.png", content), refused);
    EXPECT_EQ(content, "");

    // A marker address that is only compared, never used. Starting from null would not show
    // whether the handler had written null itself.
    IStream* untouched = reinterpret_cast<IStream*>(0x1);
    EXPECT_EQ(serveResource(L"file:///missing", root_ + L"\\app", &untouched), refused);
    EXPECT_EQ(untouched, reinterpret_cast<IStream*>(0x1)) << "no stream is handed over on failure";
}

TEST_F(ResourceHandlerTest, InternalUrlsArriveAsThePlayerWritesThem) {
    // The player hands over canonical URLs: percent-encoded, with queries and fragments.
    write(root_ + L"\\app\\my file.xml", "<spaced/>");
    write(root_ + L"\\app\\caf\u00e9.txt", "accented");
    const std::wstring prefix = kInternalUrlPrefix;
    // Several refused URLs lead to files that exist: cut at the NUL, the name with %00 would be
    // "my file.xml", and the climbing ones would reach secret.txt. Serving them by mistake would
    // therefore succeed and be noticed, not fail for want of a file.
    const struct {
        const wchar_t* urlPath;
        const char* content;  // null: declined
    } cases[] = {
        {L"my%20file.xml", "<spaced/>"},
        {L"images/a.png?v=2#frame", "picture"},
        {L"caf%C3%A9.txt", "accented"},
        {L"images%2Fa.png", "picture"},
        {L"my%20file.xml%00.png", nullptr},
        {L"..%2Fsecret.txt", nullptr},
        {L"images/..%5C..%5Csecret.txt", nullptr},
        {L"nul", nullptr},  // a device opens in any folder and reads as an empty file
        {L"NUL.txt", nullptr},
        {L"images", nullptr},  // a folder is no file
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.urlPath, c.urlPath + wcslen(c.urlPath)));
        std::string content;
        const HRESULT status = serve(prefix + c.urlPath, content);
        if (c.content) {
            EXPECT_EQ(status, S_OK);
            EXPECT_EQ(content, c.content);
        } else {
            EXPECT_EQ(status, kResourceNotServed);
        }
    }
}

TEST_F(ResourceHandlerTest, AFileLargerThanTheKitTakesIsDeclined) {
    // Declined by its size, before anything is read. Sparse: the file costs no disk.
    const std::wstring path = root_ + L"\\app\\huge.bin";
    {
        // The block closes the file before it is requested. It is opened with no sharing, so while
        // this handle lived the request would fail for that reason and not because of the size.
        vyn::util::OwnedFile file(
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file.valid());
        LARGE_INTEGER end;
        // One byte over the limit, the smallest size that has to be declined.
        end.QuadPart = static_cast<LONGLONG>(kMaxServedFileBytes) + 1;
        ASSERT_TRUE(SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN));
        // Moving the pointer alone leaves the file empty; this call sets its length to the
        // pointer's position.
        ASSERT_TRUE(SetEndOfFile(file.get()));
    }
    std::string content;
    EXPECT_EQ(serve(std::wstring(kInternalUrlPrefix) + L"huge.bin", content), kResourceNotServed);
    EXPECT_EQ(serve(L"file:///huge.bin", content), kResourceNotServed);
}

TEST_F(ResourceHandlerTest, LargeFilesArriveWholeAndTheStreamStartsAtTheBeginning) {
    // Larger than two read chunks, with a pattern that shows any lost or repeated chunk.
    std::string big(2 * 0x100000 + 12345, '\0');
    // The term i * 7 repeats every 256 bytes and would make all chunks of 0x100000 bytes alike.
    // Adding the chunk number shifts each one: they start with 0, 1 and 2, so a swapped or
    // repeated chunk is seen.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7 + i / 0x100000) & 0xFF);
    write(root_ + L"\\app\\big.bin", big);
    std::string content;
    // The helper reads without seeking first, so a stream left at its end after filling would come
    // back empty here.
    ASSERT_EQ(serve(std::wstring(kInternalUrlPrefix) + L"big.bin", content), S_OK);
    EXPECT_EQ(content.size(), big.size());
    // Compared as a plain condition, so a failure does not print two texts of over two million
    // bytes.
    EXPECT_TRUE(content == big);

    write(root_ + L"\\app\\empty.bin", "");
    // An empty file is served like any other; only the status tells it from a refusal, since the
    // content is "" in both cases.
    EXPECT_EQ(serve(std::wstring(kInternalUrlPrefix) + L"empty.bin", content), S_OK);
    EXPECT_EQ(content, "");
}

}  // namespace
}  // namespace vyn::forms
