// Making the private directories a run loads code from: its workspace (extension libraries, the
// locking library) and the player kit's directory (a player control's file copy).
//
// They lie in the user's temporary directory, which every process of the user may write. For an
// ordinary run that changes nothing: those processes run with the same rights anyway. A process
// running elevated is another matter: a process of the same user without elevation could replace
// a library between its writing and its loading, and so run code with the administrator's rights.
// So an elevated run makes its directories with an access list of their own, protected from the
// temporary directory's, that lets only administrators and the system write in them; the files
// written inside inherit it. And a directory that exists already is never used, elevated or not:
// a name someone else took first may hold anything, so the caller picks another name.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace vyn::util {

// True when this process runs elevated (its token says so); asked once, then kept.
bool processIsElevated();

// The security of a directory only administrators and the system may change: a protected access
// list (nothing inherited from the parent) granting full access to the local system and the
// administrators, each entry inherited by everything made inside, and read-control only to
// whoever owns an object there, which takes from an owner who is no administrator the implicit
// right to change its access list.
class AdministratorsOnlySecurity {
public:
    AdministratorsOnlySecurity();
    AdministratorsOnlySecurity(const AdministratorsOnlySecurity&) = delete;
    AdministratorsOnlySecurity& operator=(const AdministratorsOnlySecurity&) = delete;

    // False when the system could not build it.
    bool valid() const { return valid_; }
    SECURITY_ATTRIBUTES* attributes() { return valid_ ? &attributes_ : nullptr; }
    PSECURITY_DESCRIPTOR descriptor() { return valid_ ? &descriptor_ : nullptr; }

private:
    BYTE system_[SECURITY_MAX_SID_SIZE] = {};
    BYTE administrators_[SECURITY_MAX_SID_SIZE] = {};
    BYTE ownerRights_[SECURITY_MAX_SID_SIZE] = {};
    std::vector<BYTE> acl_;
    SECURITY_DESCRIPTOR descriptor_ = {};
    SECURITY_ATTRIBUTES attributes_ = {};
    bool valid_ = false;
};

// How a private directory is made: with the default security (the parent's, inherited), or for
// administrators and the system only.
enum class DirectoryAccess { Inherited, AdministratorsOnly };

// What this process's directories get: AdministratorsOnly when it runs elevated.
DirectoryAccess privateDirectoryAccess();

// Creates a new directory. False when a file or directory of that name exists already
// (GetLastError is then ERROR_ALREADY_EXISTS) or it cannot be made; with AdministratorsOnly, also
// when that security cannot be built: such a directory is never made with a weaker one.
bool createPrivateDirectory(const std::wstring& path, DirectoryAccess access = privateDirectoryAccess());

}  // namespace vyn::util
