// The rights of the uninstall data: the descriptor that is built, and which
// paths get it, through the seam (Wine keeps no ACLs for files); and the
// real call, which must take the descriptor.
#include "uninstall/uninstall_data_rights.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/path.h"
#include "engine/setup_state.h"

namespace {

std::string Utf8(const String& w) {
  String a;
  FromWide(w.TextW(), w.LengthW(), a, kCodePageUtf8, true);
  return std::string(a.Text(), size_t(a.Length()));
}

// The DACL as SDDL, protected as it is set.
std::string Sddl(ACL* acl) {
  SECURITY_DESCRIPTOR sd;
  InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE);
  SetSecurityDescriptorControl(&sd, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
  wchar_t* text = nullptr;
  if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(&sd, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text,
                                                            nullptr))
    return "<no SDDL>";
  std::string out = Utf8(String::FromW(reinterpret_cast<const wchar16*>(text)));
  LocalFree(text);
  return out;
}

// SYSTEM and Administrators full control, Users read and execute, handed on
// to what is made in a folder.
const char kRights[] = "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

class RecordingRights : public UninstallDataRightsSystem {
 public:
  bool administrator = true;
  std::set<std::string> existing;
  std::vector<std::string> calls;  // path, a blank, the SDDL, for what is there
  bool IsAdministrator() override { return administrator; }
  DWORD SetProtectedAcl(const String& pathW, ACL* acl) override {
    if (!existing.count(Utf8(pathW))) return ERROR_FILE_NOT_FOUND;
    calls.push_back(Utf8(pathW) + " " + Sddl(acl));
    return ERROR_SUCCESS;
  }
};

TEST(UninstallDataRights, TheFolderAndTheFilesThereGetTheirOwnRights) {
  const std::string data = "C:\\P\\Tool\\Un", plain = "C:\\P\\Tool";
  struct Case {
    const char* name;
    bool administrator, uninstallMode;
    const char* subdir;
    bool withLog;
    std::vector<std::string> calls;
  } cases[] = {
      {"a subfolder", true, false, "Un", true,
       {data + " " + kRights, data + "\\Uninstall.DAT " + kRights, data + "\\Install.LOG " + kRights,
        data + "\\un.exe " + kRights}},
      // The installation folder keeps its rights; a log not yet written is
      // not made.
      {"the installation folder", true, false, "", false,
       {plain + "\\Uninstall.DAT " + kRights, plain + "\\un.exe " + kRights}},
      {"a user's own installation", false, false, "Un", true, {}},
      {"the uninstaller's rewrite", true, true, "Un", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetupState st;
    st.installDir = "C:\\P\\Tool";
    st.UninstallSubdir = c.subdir;
    st.uninstallDataDir = *c.subdir ? JoinPath("C:\\P\\Tool", c.subdir) : st.installDir;
    st.uninstallerName = "un.exe";
    st.uninstallMode = c.uninstallMode;
    RecordingRights rights;
    rights.administrator = c.administrator;
    const std::string folder = *c.subdir ? data : plain;
    rights.existing = {data, plain, folder + "\\Uninstall.DAT", folder + "\\un.exe"};
    if (c.withLog) rights.existing.insert(folder + "\\Install.LOG");
    ProtectUninstallData(st, rights);
    EXPECT_EQ(rights.calls, c.calls);
  }
}

// The system takes the descriptor for a file and for a folder.
TEST(UninstallDataRights, TheSystemTakesTheDescriptor) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"ps-data-rights-" + std::to_wstring(GetCurrentProcessId());
  const std::wstring file = folder + L"\\Uninstall.DAT";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  PSECURITY_DESCRIPTOR descriptor = UninstallDataDescriptor();
  ACL* acl = DaclOf(descriptor);
  ASSERT_TRUE(acl);
  for (const std::wstring& path : {folder, file}) {
    const String pathW = String::FromW(reinterpret_cast<const wchar16*>(path.c_str()));
    EXPECT_EQ(SystemUninstallDataRights().SetProtectedAcl(pathW, acl), DWORD(ERROR_SUCCESS));
  }
  LocalFree(descriptor);
  DeleteFileW(file.c_str());
  RemoveDirectoryW(folder.c_str());
}

}  // namespace
