#include "uninstall/uninstall_data_rights.h"

#include <aclapi.h>
#include <sddl.h>

#include "core/path.h"
#include "engine/install_log.h"
#include "engine/setup_state.h"
#include "engine/user_rights.h"

namespace {

class WindowsUninstallDataRights : public UninstallDataRightsSystem {
 public:
  bool IsAdministrator() override { return ::IsAdministrator(); }
  DWORD SetProtectedAcl(const String& pathW, ACL* acl) override {
    return SetNamedSecurityInfoW(reinterpret_cast<wchar_t*>(const_cast<wchar16*>(pathW.TextW())), SE_FILE_OBJECT,
                                 DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr, acl,
                                 nullptr);
  }
};

}  // namespace

UninstallDataRightsSystem& SystemUninstallDataRights() {
  static WindowsUninstallDataRights system;
  return system;
}

PSECURITY_DESCRIPTOR UninstallDataDescriptor() {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ConvertStringSecurityDescriptorToSecurityDescriptorA(
      "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)", SDDL_REVISION_1, &descriptor, nullptr);
  return descriptor;
}

ACL* DaclOf(PSECURITY_DESCRIPTOR descriptor) {
  BOOL present = FALSE, defaulted = FALSE;
  ACL* acl = nullptr;
  return descriptor && GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted) ? acl : nullptr;
}

void ProtectUninstallData(SetupState& st, UninstallDataRightsSystem& system) {
  if (st.uninstallMode || !system.IsAdministrator()) return;
  PSECURITY_DESCRIPTOR descriptor = UninstallDataDescriptor();
  ACL* acl = DaclOf(descriptor);
  const String folderW = WidePath(st.uninstallDataDir), uninstallerW = WidePath(st.uninstallerName);
  // The installation folder itself keeps the rights the package gives it.
  const wchar16* const names[] = {st.UninstallSubdir.IsEmpty() ? nullptr : u"", u"Uninstall.DAT", u"Install.LOG",
                                  uninstallerW.TextW()};
  for (const wchar16* name : names) {
    if (!name) continue;
    const String pathW = *name ? JoinPathW(folderW.TextW(), name) : folderW;
    const DWORD error = acl ? system.SetProtectedAcl(pathW, acl) : DWORD(ERROR_NOT_ENOUGH_MEMORY);
    // A log not written yet is made later, in the folder, with its rights.
    if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND)
      LogFormat("Failed to protect \"%s\": code %u\r\n", PathFromWide(pathW.TextW()).Text(), unsigned(error));
  }
  LocalFree(descriptor);
}
