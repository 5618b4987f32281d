// The uninstall data (Uninstall.DAT, the uninstaller, Install.LOG and their
// folder) are what an administrator's uninstallation later reads and runs.
// Whoever may change them may make that uninstallation delete anything or
// run code, and the installation folder may be open to every user. So they
// keep rights of their own, not inherited: Administrators and SYSTEM full
// control, Users read and execute.
#pragma once
#include <windows.h>

#include "core/string.h"

struct SetupState;

// Where the rights are set; replaced in tests, where Wine keeps no ACLs.
class UninstallDataRightsSystem {
 public:
  virtual ~UninstallDataRightsSystem() = default;
  // Whether the installation runs with administrator rights: a user's own
  // installation stays the user's.
  virtual bool IsAdministrator() = 0;
  // Sets `acl` as the protected (not inherited) DACL of `pathW`; the
  // system's error code, ERROR_FILE_NOT_FOUND when there is no such file.
  virtual DWORD SetProtectedAcl(const String& pathW, ACL* acl) = 0;
};
UninstallDataRightsSystem& SystemUninstallDataRights();

// The rights as a descriptor (LocalFree releases it; null without memory):
// handed on to what is made in the folder; a file ignores that part.
PSECURITY_DESCRIPTOR UninstallDataDescriptor();
// The descriptor's DACL, null when there is none.
ACL* DaclOf(PSECURITY_DESCRIPTOR descriptor);

// Sets the rights on the uninstall data folder (when it is a folder of its
// own below the installation folder) and on those of its files that are
// there, when an administrator installs. A failure goes to the log.
void ProtectUninstallData(SetupState& state, UninstallDataRightsSystem& system = SystemUninstallDataRights());
