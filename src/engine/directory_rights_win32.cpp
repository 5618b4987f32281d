// Rights on the installation folder for products whose users must write
// there: the folder is taken over, denying entries go, and Everyone gets
// full access that files and subfolders inherit.
#include <windows.h>
#include <aclapi.h>

#include "core/file_system.h"
#include "core/path.h"
#include "engine/install_log.h"
#include "engine/system_integration.h"
#include "platform/guarded_call.h"

namespace {

// This and kCrashed share Grant::result with real system error codes, so the log step treats them
// alike.
const DWORD kNoEveryoneSid = 1319;
const DWORD kCrashed = 1124;

// Taking a folder over needs these two, which an administrator holds but
// does not have switched on.
void SwitchOwnershipPrivileges(HANDLE token, bool on) {
  static const wchar_t* const kNames[2] = {SE_TAKE_OWNERSHIP_NAME, SE_RESTORE_NAME};
  // TOKEN_PRIVILEGES declares room for one entry. This has the same layout with room for two,
  // which is what makes the cast below work.
  struct {
    DWORD count;
    LUID_AND_ATTRIBUTES privileges[2];
  } set = {2, {}};
  for (int i = 0; i < 2; ++i) {
    LookupPrivilegeValueW(nullptr, kNames[i], &set.privileges[i].Luid);
    set.privileges[i].Attributes = on ? SE_PRIVILEGE_ENABLED : 0;
  }
  // Can only switch on what the token already holds; it adds no privilege.
  AdjustTokenPrivileges(token, FALSE, reinterpret_cast<TOKEN_PRIVILEGES*>(&set), 0, nullptr, nullptr);
}

// The current user becomes the owner, as far as the system allows.
void TakeOwnership(wchar_t* directory) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_ADJUST_PRIVILEGES, &token)) return;
  // TOKEN_USER holds just a pointer to the SID, and the system writes the SID itself behind it in
  // the same buffer. The byte array makes room for the longest SID, the union keeps the alignment.
  union {
    TOKEN_USER user;
    BYTE bytes[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  } info;
  DWORD size = 0;
  if (GetTokenInformation(token, TokenUser, &info, sizeof(info), &size)) {
    SwitchOwnershipPrivileges(token, true);
    SetNamedSecurityInfoW(directory, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, info.user.User.Sid, nullptr, nullptr,
                          nullptr);
    SwitchOwnershipPrivileges(token, false);
  }
  CloseHandle(token);
}

// Deletes the denying entries; true when there was any.
bool DeleteDenyingEntries(ACL* acl) {
  ACL_SIZE_INFORMATION sizes;
  if (!acl || !GetAclInformation(acl, &sizes, sizeof(sizes), AclSizeInformation)) return false;
  bool deleted = false;
  // Runs from the last entry down because DeleteAce moves the later ones forward. With entries 0
  // to 3, deleting 1 turns the old 2 into 1; counting up would then step over it, counting down
  // has already seen it.
  for (DWORD i = sizes.AceCount; i-- > 0;) {
    ACE_HEADER* ace = nullptr;
    if (GetAce(acl, i, reinterpret_cast<void**>(&ace)) && ace->AceType == ACCESS_DENIED_ACE_TYPE && DeleteAce(acl, i))
      deleted = true;
  }
  return deleted;
}

// Replaces the whole access list but leaves owner and group alone. The system also carries the
// inheritable entries to files and subfolders already there.
DWORD SetAcl(wchar_t* directory, ACL* acl) {
  return SetNamedSecurityInfoW(directory, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, acl, nullptr);
}

DWORD GrantEveryone(wchar_t* directory) {
  if (!DirectoryExistsW(reinterpret_cast<const wchar16*>(directory))) return ERROR_PATH_NOT_FOUND;
  // Comes before the list is read and written, because an owner may do both even where the present
  // entries refuse it.
  TakeOwnership(directory);
  ACL* acl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // `acl` points into `descriptor`, so it is never freed by itself and the descriptor must live
  // until the last use of the list.
  DWORD error = GetNamedSecurityInfoW(directory, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &acl,
                                      nullptr, &descriptor);
  if (error != ERROR_SUCCESS) return error;
  bool deleted = DeleteDenyingEntries(acl);
  BYTE everyone[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof(everyone);
  if (!CreateWellKnownSid(WinWorldSid, nullptr, everyone, &size)) {
    error = kNoEveryoneSid;
  } else {
    EXPLICIT_ACCESSW access = {};
    access.grfAccessPermissions = GENERIC_ALL;
    // Adds to the rights an existing allowing entry gives Everyone, and keeps the other entries.
    access.grfAccessMode = GRANT_ACCESS;
    access.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    // With TRUSTEE_IS_SID this field carries a pointer to the SID, not a name, hence the cast.
    access.Trustee.ptstrName = reinterpret_cast<LPWSTR>(everyone);
    ACL* granted = nullptr;
    // Leaves `acl` as it is and allocates a merged list, which is released with LocalFree.
    error = SetEntriesInAclW(1, &access, acl, &granted);
    if (error == ERROR_SUCCESS) {
      error = SetAcl(directory, granted);
      LocalFree(granted);
    } else if (deleted) {
      // No merged list could be built, but the old one without its denying entries is still worth
      // writing.
      error = SetAcl(directory, acl);
    }
  }
  LocalFree(descriptor);
  return error;
}

// Carries the folder in and the error code out through the single context pointer of CallGuarded.
struct Grant {
  wchar_t* directory;
  DWORD result;
};

void GrantGuarded(void* context) {
  Grant& grant = *static_cast<Grant*>(context);
  grant.result = GrantEveryone(grant.directory);
}

}  // namespace

void GrantDirectoryRights(SetupState&, const String& directory) {
  LogTexts("Granting rights to directory \"", directory, "\"...");
  String wide = WidePath(directory);
  // The preset result is what gets logged when the wide path is empty, because the guarded call is
  // then skipped.
  Grant grant = {reinterpret_cast<wchar_t*>(wide.DataW()), ERROR_PATH_NOT_FOUND};
  if (!wide.IsEmpty() && !CallGuarded(GrantGuarded, &grant)) grant.result = kCrashed;
  if (grant.result == ERROR_SUCCESS) {
    LogOk();
  } else {
    LogFailedCode(int32_t(grant.result), SystemErrorText(grant.result).Text());
  }
}
