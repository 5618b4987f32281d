// Rights on a folder, read back through the system: the denying entry is
// gone, Everyone holds full access that files and subfolders inherit, and
// the log says so; a missing folder is logged with code 3.
#include <windows.h>
#include <aclapi.h>

#include <gtest/gtest.h>

#include <string>

#include "core/disk_file.h"
#include "core/path.h"
#include "engine/install_log.h"
#include "engine/setup_state.h"
#include "engine/system_integration.h"
#include "test_files.h"

namespace {

// Reads the temporary file of the current log while the log is still open. Without a log or a
// readable file it returns a marker text, so a comparison fails with a visible cause.
std::string LogSoFar() {
  auto* file = static_cast<DiskFile*>(CurrentInstallLog().temporary);
  String bytes;
  if (!file || LoadFileW(file->WideName().TextW(), bytes) != kFileOk) return "<unreadable>";
  return std::string(bytes.Data() ? bytes.Data() : "", size_t(bytes.Length()));
}

// The size goes in as the room available, so the parameter is a reference to the whole array,
// whose sizeof a plain pointer would lose. The result points into the caller's buffer, which must
// outlive it.
PSID WellKnown(WELL_KNOWN_SID_TYPE type, BYTE (&sid)[SECURITY_MAX_SID_SIZE]) {
  DWORD size = sizeof(sid);
  return CreateWellKnownSid(type, nullptr, sid, &size) ? sid : nullptr;
}

// Merges one denying entry for the given SID into the folder's present access list, so the entries
// already there are carried over. ASSERT_EQ needs a void function and ends only this helper, not
// the test that called it.
void Deny(const std::string& directory, PSID who) {
  EXPLICIT_ACCESSA deny = {};
  deny.grfAccessPermissions = FILE_WRITE_DATA;
  deny.grfAccessMode = DENY_ACCESS;
  deny.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  deny.Trustee.ptstrName = static_cast<LPSTR>(who);
  ACL* old = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(GetNamedSecurityInfoA(directory.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                  &old, nullptr, &descriptor),
            DWORD(ERROR_SUCCESS));
  ACL* acl = nullptr;
  ASSERT_EQ(SetEntriesInAclA(1, &deny, old, &acl), DWORD(ERROR_SUCCESS));
  ASSERT_EQ(SetNamedSecurityInfoA(const_cast<char*>(directory.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, acl, nullptr),
            DWORD(ERROR_SUCCESS));
  // The list in old lies inside descriptor and must not be freed by itself; SetEntriesInAclA
  // allocated acl separately, so these two calls release everything.
  LocalFree(acl);
  LocalFree(descriptor);
}

struct Entries {
  int denied = 0;
  bool everyoneFull = false;  // allowed, all rights, inherited by files and folders
};

// Returns the defaults, no denial and no full access, when the list cannot be read or the folder
// has none.
Entries Read(const std::string& directory, PSID everyone) {
  Entries e;
  ACL* acl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoA(directory.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &acl,
                            nullptr, &descriptor) != ERROR_SUCCESS || !acl)
    return e;
  for (DWORD i = 0; i < acl->AceCount; ++i) {
    ACE_HEADER* ace = nullptr;
    if (!GetAce(acl, i, reinterpret_cast<void**>(&ace))) continue;
    // Denials are counted whoever they name, so a leftover entry for any account shows.
    if (ace->AceType == ACCESS_DENIED_ACE_TYPE) ++e.denied;
    if (ace->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    auto* allowed = reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace);
    const DWORD inherit = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    // Both inheritance bits are required, one for files and one for subfolders. The rights may
    // read back as GENERIC_ALL or already mapped to the file rights, so either form counts.
    if (EqualSid(&allowed->SidStart, everyone) && (ace->AceFlags & inherit) == inherit &&
        (allowed->Mask == GENERIC_ALL || (allowed->Mask & FILE_ALL_ACCESS) == FILE_ALL_ACCESS))
      e.everyoneFull = true;
  }
  LocalFree(descriptor);
  return e;
}

class DirectoryRights : public ::testing::Test {
 protected:
  // The process id in the name keeps test programs running at the same time out of each other's
  // folder.
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    dir_ = std::string(temp) + "ps rights " + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir_.c_str(), nullptr);
    ASSERT_TRUE(OpenInstallLog());
  }
  void TearDown() override {
    CloseInstallLog();
    RemoveDirectoryA(dir_.c_str());
  }
  std::string dir_;
  SetupState state_;
};

TEST_F(DirectoryRights, EveryoneGetsInheritedFullAccessAndDenialsGo) {
  BYTE everyone[SECURITY_MAX_SID_SIZE], guests[SECURITY_MAX_SID_SIZE];
  ASSERT_TRUE(WellKnown(WinWorldSid, everyone));
  ASSERT_TRUE(WellKnown(WinBuiltinGuestsSid, guests));
  Deny(dir_, guests);
  // Wine answers success but keeps no ACL of its own on some file systems:
  // there the outcome can only be read from the log.
  const bool kept = Read(dir_, everyone).denied == 1;

  GrantDirectoryRights(state_, String(dir_.c_str()));
  // The log is compared whole, and before the skip below, so this much is checked even where the
  // access list cannot be read back.
  EXPECT_EQ(LogSoFar(), "Granting rights to directory \"" + dir_ + "\"...OK\r\n");
  if (!kept) GTEST_SKIP() << "this system keeps no ACL on the folder; the rights cannot be read back";
  Entries after = Read(dir_, everyone);
  EXPECT_EQ(after.denied, 0);
  EXPECT_TRUE(after.everyoneFull);
}

TEST_F(DirectoryRights, AMissingFolderIsLoggedWithItsCode) {
  // The parent exists and only the last part is missing, yet the expected code is 3, path not
  // found, rather than 2, file not found.
  const std::string missing = dir_ + "\\not here";
  GrantDirectoryRights(state_, String(missing.c_str()));
  EXPECT_EQ(LogSoFar(), "Granting rights to directory \"" + missing + "\"...FAILED code 3: " +
                            ErrorText(ERROR_PATH_NOT_FOUND) + "\r\n\r\n");
}

}  // namespace
