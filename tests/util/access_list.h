// Reading back the access list a directory or file got, and what one made for administrators
// only must show.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "util/text_conversion.h"

namespace vyn::testing {

using util::toMultibyte;

inline std::wstring sidText(PSID sid) {
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text)) return L"?";
    std::wstring out = text;
    LocalFree(text);
    return out;
}

struct Entry {
    std::wstring sid;
    BYTE type;
    BYTE flags;
    ACCESS_MASK access;
};

inline std::vector<Entry> entriesOf(PACL acl) {
    std::vector<Entry> entries;
    for (DWORD i = 0; acl && i < acl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(acl, i, &ace)) break;
        const auto* header = static_cast<ACE_HEADER*>(ace);
        const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);  // allowed and denied share the layout
        entries.push_back({sidText(const_cast<DWORD*>(&allowed->SidStart)), header->AceType, header->AceFlags,
                           allowed->Mask});
    }
    return entries;
}

inline constexpr wchar_t kSystem[] = L"S-1-5-18";
inline constexpr wchar_t kAdministrators[] = L"S-1-5-32-544";
inline constexpr wchar_t kOwnerRights[] = L"S-1-3-4";
inline constexpr BYTE kInherited = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
inline constexpr ACCESS_MASK kChanges = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                                 FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

// The security a directory got, as the system reads it back.
struct ReadBack {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PACL dacl = nullptr;
    PSID owner = nullptr;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD error = 0;

    explicit ReadBack(const std::wstring& path) {
        HANDLE directory = CreateFileW(path.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (directory == INVALID_HANDLE_VALUE) {
            error = GetLastError();
            return;
        }
        error = GetSecurityInfo(directory, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                &owner, nullptr, &dacl, nullptr, &descriptor);
        CloseHandle(directory);
        DWORD revision = 0;
        if (descriptor) GetSecurityDescriptorControl(descriptor, &control, &revision);
    }
    ~ReadBack() {
        if (descriptor) LocalFree(descriptor);
    }
    std::string text() const {
        wchar_t* sddl = nullptr;
        if (!descriptor || !ConvertSecurityDescriptorToStringSecurityDescriptorW(
                               descriptor, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                               &sddl, nullptr))
            return "?";
        const std::string out = toMultibyte(sddl).value_or("?");
        LocalFree(sddl);
        return out;
    }
};

inline bool underWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// What a directory made for administrators only, or a file written inside it, must show when read
// back: no one but the system and the administrators may change anything, and an object's owner
// may read its list and nothing more. A system that keeps files' access lists shows the directory
// with exactly the protected list it was made with. Wine keeps none: it maps the list onto the
// file's Unix permissions and reads back entries for the system, the owner (the Unix user) and
// what everyone else may do; there the owner's entry stands for the Unix user's rights.
inline void expectAdministratorsOnly(const std::wstring& path, bool directory) {
    const ReadBack back(path);
    ASSERT_EQ(back.error, 0u);
    const std::vector<Entry> entries = entriesOf(back.dacl);
    ASSERT_FALSE(entries.empty()) << back.text();
    const bool listsKept = !underWine();
    if (listsKept && directory) {
        EXPECT_TRUE(back.control & SE_DACL_PROTECTED) << back.text();
        ASSERT_EQ(entries.size(), 3u) << back.text();
        const Entry expected[] = {{kSystem, ACCESS_ALLOWED_ACE_TYPE, kInherited, FILE_ALL_ACCESS},
                                  {kAdministrators, ACCESS_ALLOWED_ACE_TYPE, kInherited, FILE_ALL_ACCESS},
                                  {kOwnerRights, ACCESS_ALLOWED_ACE_TYPE, kInherited, READ_CONTROL}};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(entries[i].sid, expected[i].sid) << back.text();
            EXPECT_EQ(entries[i].type, expected[i].type) << back.text();
            EXPECT_EQ(entries[i].flags & ~INHERITED_ACE, expected[i].flags) << back.text();
            EXPECT_EQ(entries[i].access, expected[i].access) << back.text();
        }
    }
    const std::wstring owner = back.owner ? sidText(back.owner) : L"";
    for (const Entry& e : entries) {
        if (e.type != ACCESS_ALLOWED_ACE_TYPE) continue;
        if (e.sid == kSystem || e.sid == kAdministrators) continue;
        if (!listsKept && e.sid == owner) continue;
        const ACCESS_MASK allowed = e.sid == kOwnerRights ? READ_CONTROL : 0;
        EXPECT_EQ(e.access & ~allowed, 0u) << "access for " << toMultibyte(e.sid).value_or("?") << ": " << back.text();
    }
}

// Whether this process runs elevated, as its token says.
inline bool tokenIsElevated() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    TOKEN_ELEVATION elevation = {};
    DWORD length = 0;
    const bool elevated =
        GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &length) && elevation.TokenIsElevated;
    CloseHandle(token);
    return elevated;
}

}  // namespace vyn::testing
