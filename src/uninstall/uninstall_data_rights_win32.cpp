#include "uninstall/uninstall_data_rights.h"

#include <aclapi.h>

#include "core/file_system.h"
#include "core/path.h"
#include "engine/install_log.h"
#include "engine/setup_state.h"
#include "engine/user_rights.h"

namespace {

const wchar_t* Win(const String& w) { return reinterpret_cast<const wchar_t*>(w.TextW()); }

class WindowsUninstallDataRights : public UninstallDataRightsSystem {
 public:
  bool IsAdministrator() override { return ::IsAdministrator(); }
  bool Exists(const String& pathW) override { return GetFileAttributesW(Win(pathW)) != INVALID_FILE_ATTRIBUTES; }
  DWORD SetProtectedAcl(const String& pathW, ACL* acl) override {
    return SetNamedSecurityInfoW(const_cast<wchar_t*>(Win(pathW)), SE_FILE_OBJECT,
                                 DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr, acl,
                                 nullptr);
  }
};

}  // namespace

UninstallDataRightsSystem& SystemUninstallDataRights() {
  static WindowsUninstallDataRights system;
  return system;
}

ACL* UninstallDataAcl(bool inheritable) {
  static const struct {
    WELL_KNOWN_SID_TYPE who;
    DWORD rights;
  } kEntries[] = {{WinLocalSystemSid, FILE_ALL_ACCESS},
                  {WinBuiltinAdministratorsSid, FILE_ALL_ACCESS},
                  {WinBuiltinUsersSid, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE}};
  const DWORD size = sizeof(ACL) + 3 * (sizeof(ACCESS_ALLOWED_ACE) + SECURITY_MAX_SID_SIZE);
  ACL* acl = static_cast<ACL*>(LocalAlloc(LPTR, size));
  if (!acl || !InitializeAcl(acl, size, ACL_REVISION)) return acl;
  for (const auto& entry : kEntries) {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof sid;
    // An entry that cannot be made is left out: the others still close
    // the data to everyone else.
    if (CreateWellKnownSid(entry.who, nullptr, sid, &sidSize))
      AddAccessAllowedAceEx(acl, ACL_REVISION, inheritable ? OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE : 0,
                            entry.rights, sid);
  }
  return acl;
}

namespace {

void Protect(UninstallDataRightsSystem& system, const String& pathW, bool inheritable) {
  ACL* acl = UninstallDataAcl(inheritable);
  const DWORD error = acl ? system.SetProtectedAcl(pathW, acl) : DWORD(ERROR_NOT_ENOUGH_MEMORY);
  LocalFree(acl);
  if (error != ERROR_SUCCESS)
    LogTexts("Failed to protect \"", PathFromWide(pathW.TextW()), "\": ", SystemErrorText(error), "\r\n");
}

}  // namespace

void ProtectUninstallData(SetupState& st, UninstallDataRightsSystem& system) {
  if (st.uninstallMode || !system.IsAdministrator()) return;
  const String folderW = WidePath(st.uninstallDataDir);
  // The installation folder itself keeps the rights the package gives it.
  if (!st.UninstallSubdir.IsEmpty()) Protect(system, folderW, true);
  const String names[] = {WidePath("Uninstall.DAT"), WidePath(kInstallLogName), WidePath(st.uninstallerName)};
  for (const String& name : names) {
    const String pathW = JoinPathW(folderW.TextW(), name.TextW());
    if (system.Exists(pathW)) Protect(system, pathW, false);
  }
}
