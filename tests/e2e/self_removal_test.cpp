// The uninstaller's removal of itself, after a real uninstallation: the
// product's recorded uninstaller goes with the emptied folders, whichever
// program ran the uninstallation; an installer started with /u: is not the
// product's and stays where the user keeps it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "message_box_probe.h"
#include "test_files.h"

namespace {

const wchar_t kProduct[] = L"Self Removal Test";

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring TempFolder() {
  wchar_t dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  return dir;
}

TEST(SelfRemoval, TakesOnlyTheRecordedUninstaller) {
  const std::wstring root = TempFolder() + L"ps-e2e-self-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(root.c_str(), nullptr);
  PutText(root + L"\\plain.txt", "plain\r\n");
  PutText(root + L"\\self.toml",
          "[product]\nname = \"Self Removal Test\"\nversion = \"1.0\"\ninstall_dir = \"Parnassel Tests\\\\Self\"\n"
          "uninstall_subdir = \"Uninstall\\\\Data\"\nflags = [\"uninstaller\"]\n"
          "[[files]]\nsource = \"plain.txt\"\nname = \"plain.txt\"\n");
  const std::wstring setup = root + L"\\setup.exe";
  ASSERT_EQ(RunToEnd(L"\"" + WinePath(PS_PSBUILD_EXE) + L"\" build -q \"" + root + L"\\self.toml\" -o \"" + setup +
                     L"\" --engine \"" + EnginePath() + L"\""),
            0);
  const std::string setupBytes = LoadBytes(setup);
  const std::wstring selfRemoval = TempFolder() + L"delunins.bat";

  struct Case {
    const char* name;
    bool bySetup;  // the installer with /u:, else the recorded uninstaller
  } cases[] = {{"the recorded uninstaller", false}, {"setup.exe /u:", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring folder = root + L"\\installed";
    const std::wstring uninstaller = folder + L"\\Uninstall\\Data\\uninstall.exe";
    ASSERT_EQ(RunToEnd(L"\"" + setup + L"\" /a /d:\"" + folder + L"\""), 1);
    ASSERT_TRUE(Exists(uninstaller));
    const std::wstring by = c.bySetup ? setup : uninstaller;
    EXPECT_EQ(RunToEnd(L"\"" + by + L"\" /a /u:\"Self Removal Test\""), 0);
    for (DWORD start = GetTickCount(); (Exists(selfRemoval) || Exists(folder)) && GetTickCount() - start < 60000;)
      Sleep(200);
    EXPECT_FALSE(Exists(selfRemoval));
    EXPECT_FALSE(Exists(uninstaller));
    EXPECT_FALSE(Exists(folder));
    EXPECT_TRUE(LoadBytes(setup) == setupBytes) << "setup.exe is gone or changed";
    ForgetInstalledProduct(kProduct);
  }
  RemoveTree(root);
}

}  // namespace
