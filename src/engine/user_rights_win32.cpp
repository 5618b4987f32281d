/*
 * Asks Windows whether the caller belongs to the Administrators group, finding the membership
 * function at run time. Each step that fails answers true, so false means a definite no.
 */
#include "engine/user_rights.h"

#include <windows.h>

bool IsAdministrator() {
  typedef BOOL(WINAPI * CheckMembership)(HANDLE, PSID, PBOOL);
  HMODULE advapi = GetModuleHandleW(L"advapi32.dll");
  CheckMembership check =
      advapi ? reinterpret_cast<CheckMembership>(reinterpret_cast<void*>(GetProcAddress(advapi, "CheckTokenMembership")))
             : nullptr;
  if (!check) return true;
  SID_IDENTIFIER_AUTHORITY nt = {SECURITY_NT_AUTHORITY};
  PSID administrators = nullptr;
  if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                &administrators))
    return true;
  BOOL member = TRUE;
  // The null token stands for the calling thread's own identity.
  if (!check(nullptr, administrators, &member)) member = TRUE;
  FreeSid(administrators);
  return member != FALSE;
}
