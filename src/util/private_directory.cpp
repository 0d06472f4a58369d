/*
 * Picks a new directory's access from the process's elevation and creates the directory with that
 * access already in place, so that it never exists with a weaker list. The security object builds
 * its SIDs first, then the access list from them, then the descriptor and attributes, which point
 * into its own members. It must therefore outlive the call that uses them, and the first step that
 * fails leaves it invalid.
 */
#include "util/private_directory.h"

#include <initializer_list>

#include "util/win32_owners.h"

namespace vyn::util {

namespace {

bool makeSid(BYTE (&buffer)[SECURITY_MAX_SID_SIZE], SID_IDENTIFIER_AUTHORITY authority,
             std::initializer_list<DWORD> subAuthorities) {
    // Checked first because InitializeSid is told the number of sub-authorities but not the size
    // of the buffer.
    if (GetSidLengthRequired(static_cast<UCHAR>(subAuthorities.size())) > sizeof buffer) return false;
    if (!InitializeSid(buffer, &authority, static_cast<BYTE>(subAuthorities.size()))) return false;
    DWORD index = 0;
    for (DWORD value : subAuthorities) *GetSidSubAuthority(buffer, index++) = value;
    return IsValidSid(buffer) != 0;
}

}  // namespace

bool processIsElevated() {
    static const bool elevated = [] {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
        OwnedHandle owner(token);
        TOKEN_ELEVATION elevation = {};
        DWORD length = 0;
        return GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &length) &&
               elevation.TokenIsElevated != 0;
    }();
    return elevated;
}

AdministratorsOnlySecurity::AdministratorsOnlySecurity() {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    SID_IDENTIFIER_AUTHORITY creator = SECURITY_CREATOR_SID_AUTHORITY;
    if (!makeSid(system_, nt, {SECURITY_LOCAL_SYSTEM_RID}) ||
        !makeSid(administrators_, nt, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}) ||
        !makeSid(ownerRights_, creator, {SECURITY_CREATOR_OWNER_RIGHTS_RID}))
        return;
    const struct {
        PSID sid;
        DWORD access;
    } entries[] = {{system_, FILE_ALL_ACCESS}, {administrators_, FILE_ALL_ACCESS}, {ownerRights_, READ_CONTROL}};
    DWORD size = sizeof(ACL);
    // ACCESS_ALLOWED_ACE already counts the SID's first DWORD, so that is taken off before the
    // whole SID is added. A 12-byte SID needs 12 - 4 + 12 = 20 bytes; with the 8-byte header the
    // three entries give 8 + 20 + 24 + 20 = 72.
    for (const auto& e : entries) size += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(e.sid);
    size = (size + sizeof(DWORD) - 1) & ~DWORD(sizeof(DWORD) - 1);
    acl_.assign(size, 0);
    auto* acl = reinterpret_cast<PACL>(acl_.data());
    if (!InitializeAcl(acl, size, ACL_REVISION)) return;
    for (const auto& e : entries)
        if (!AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, e.access, e.sid))
            return;
    // The descriptor keeps only a pointer to the list, so acl_ must not be resized or reassigned
    // from here on.
    if (!InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) ||
        !SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
        return;
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = &descriptor_;
    attributes_.bInheritHandle = FALSE;
    valid_ = true;
}

DirectoryAccess privateDirectoryAccess() {
    return processIsElevated() ? DirectoryAccess::AdministratorsOnly : DirectoryAccess::Inherited;
}

bool createPrivateDirectory(const std::wstring& path, DirectoryAccess access) {
    if (access == DirectoryAccess::Inherited) return CreateDirectoryW(path.c_str(), nullptr) != 0;
    AdministratorsOnlySecurity security;
    if (!security.valid()) {
        // Gives the caller an error code distinct from ERROR_ALREADY_EXISTS, since another name
        // would not help here.
        SetLastError(ERROR_INVALID_SECURITY_DESCR);
        return false;
    }
    return CreateDirectoryW(path.c_str(), security.attributes()) != 0;
}

}  // namespace vyn::util
