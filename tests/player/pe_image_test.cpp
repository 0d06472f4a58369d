// The kit's own loader of module images from memory, under Wine.
#include "player/pe_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vyn::player {
namespace {

std::vector<uint8_t> readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<IMAGE_SECTION_HEADER> sectionsOf(const std::vector<uint8_t>& image) {
    uint32_t peAt;
    std::memcpy(&peAt, image.data() + 0x3C, 4);
    IMAGE_NT_HEADERS nt;
    std::memcpy(&nt, image.data() + peAt, sizeof nt);
    const size_t table = peAt + offsetof(IMAGE_NT_HEADERS, OptionalHeader) + nt.FileHeader.SizeOfOptionalHeader;
    std::vector<IMAGE_SECTION_HEADER> sections(nt.FileHeader.NumberOfSections);
    std::memcpy(sections.data(), image.data() + table, sections.size() * sizeof(IMAGE_SECTION_HEADER));
    return sections;
}

bool allows(DWORD protection, DWORD characteristics) {
    const bool execute = protection & (PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY);
    const bool write = protection & (PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY);
    return (!(characteristics & IMAGE_SCN_MEM_EXECUTE) || execute) && (!(characteristics & IMAGE_SCN_MEM_WRITE) || write);
}

// Sections that share a page (a library linked with a section alignment below the page size):
// the page gets the most permissive protection any of them asks for, not the last one's.
TEST(PeImage, SectionsSharingAPageKeepWhatEachOfThemNeeds) {
    const std::vector<uint8_t> bytes = readFile(SHARED_PAGE_MODULE_FILE);
    ASSERT_FALSE(bytes.empty()) << SHARED_PAGE_MODULE_FILE;
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const std::vector<IMAGE_SECTION_HEADER> sections = sectionsOf(bytes);
    bool sharing = false;
    for (size_t i = 1; i < sections.size(); ++i) {
        const IMAGE_SECTION_HEADER& a = sections[i - 1];
        const size_t aEnd = a.VirtualAddress + (a.Misc.VirtualSize ? a.Misc.VirtualSize : a.SizeOfRawData);
        sharing = sharing || (aEnd - 1) / system.dwPageSize == sections[i].VirtualAddress / system.dwPageSize;
    }
    ASSERT_TRUE(sharing) << "sections of the library share pages";

    std::string error;
    std::unique_ptr<PeImage> image = PeImage::load(bytes.data(), bytes.size(), &error);
    ASSERT_NE(image, nullptr) << error;
    const auto* base = reinterpret_cast<const uint8_t*>(image->base());
    for (const IMAGE_SECTION_HEADER& s : sections) {
        const size_t size = s.Misc.VirtualSize ? s.Misc.VirtualSize : s.SizeOfRawData;
        for (size_t at = s.VirtualAddress; at < s.VirtualAddress + size; at += system.dwPageSize) {
            MEMORY_BASIC_INFORMATION info{};
            ASSERT_NE(VirtualQuery(base + at, &info, sizeof info), 0u);
            EXPECT_TRUE(allows(info.Protect, s.Characteristics))
                << std::string(reinterpret_cast<const char*>(s.Name), 8) << " at " << at << ": protection "
                << info.Protect;
        }
    }
    auto bump = reinterpret_cast<int (*)()>(image->symbol("bumpSharedPageCounter"));
    ASSERT_NE(bump, nullptr);
    EXPECT_EQ(bump(), 6);
    EXPECT_EQ(bump(), 7);
}

// The image imports a library that is no system library (search_dependency.pe). One of that name
// lies in the current folder; the loader must not take it, whatever the image asks for: it loads
// the stand-in's imports from the system folder only.
TEST(PeImage, ImportsComeFromTheSystemFolderOnly) {
    const std::vector<uint8_t> bytes = readFile(VYN_SEARCH_USER_FILE);
    ASSERT_FALSE(bytes.empty()) << VYN_SEARCH_USER_FILE;
    wchar_t temp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    const std::wstring folder = std::wstring(temp) + L"vyn-pe-imports-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring planted = folder + L"\\search_dependency.pe";
    const std::string source = VYN_SEARCH_DEPENDENCY_FILE;
    ASSERT_TRUE(CopyFileW(std::wstring(source.begin(), source.end()).c_str(), planted.c_str(), FALSE));
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));

    std::string error;
    std::unique_ptr<PeImage> image = PeImage::load(bytes.data(), bytes.size(), &error);
    const HMODULE taken = GetModuleHandleW(L"search_dependency.pe");
    image.reset();
    SetCurrentDirectoryW(previous);
    DeleteFileW(planted.c_str());
    RemoveDirectoryW(folder.c_str());

    EXPECT_EQ(taken, nullptr) << "the library in the current folder was loaded";
    EXPECT_EQ(error, "cannot load search_dependency.pe");
}

}  // namespace
}  // namespace vyn::player
