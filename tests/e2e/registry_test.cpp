// A silent installation that writes registry data and runs batches, under
// Wine: the product key, the package's registry lines and a file
// association appear in the real registry, the association keeps the value
// it replaced, and the batches see the installer's own values.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "message_box_probe.h"
#include "test_files.h"

namespace {

const char kProductKey[] = "Software\\Parnassel Tests\\Registry Test";

std::wstring TempRoot() {
  wchar_t dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  std::wstring root = std::wstring(dir) + L"ps-e2e-registry-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(root.c_str(), nullptr);
  return root;
}

bool Exists(HKEY root, const std::string& key) {
  HKEY h;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

// Type and bytes; type -1 when missing. Text types lose the terminator
// that the system's 8-bit interface adds.
std::pair<DWORD, std::string> Value(HKEY root, const std::string& key, const char* name) {
  char data[512];
  DWORD type = 0, size = sizeof data;
  HKEY h;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return {DWORD(-1), ""};
  LONG result = RegQueryValueExA(h, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(h);
  if (result != ERROR_SUCCESS) return {DWORD(-1), ""};
  if ((type == REG_SZ || type == REG_EXPAND_SZ) && size && !data[size - 1]) --size;
  return {type, std::string(data, size)};
}

void RemoveRegistryTraces() {
  RegDeleteTreeA(HKEY_CURRENT_USER, kProductKey);
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, kProductKey);
  RegDeleteTreeA(HKEY_CLASSES_ROOT, ".pstreg");
  RegDeleteTreeA(HKEY_CLASSES_ROOT, "ParnasselTests.RegFile");
}

class RegistryInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = TempRoot();
    RemoveRegistryTraces();
  }
  void TearDown() override {
    RemoveRegistryTraces();
    RemoveTree(root_);
  }
  std::wstring root_;
};

TEST_F(RegistryInstall, RegistryLinesAssociationAndBatches) {
  const std::wstring setup = root_ + L"\\registry-setup.exe";
  ASSERT_EQ(RunToEnd(L"\"" + WinePath(PS_PSBUILD_EXE) + L"\" build -q \"" + WinePath(PS_REGISTRY_PROJECT) + L"\" -o \"" +
                     setup + L"\" --engine \"" + EnginePath() + L"\""),
            0);
  // Another program owns the extension before the installation.
  HKEY h;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, ".pstreg", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr), 0);
  RegSetValueExA(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("Other.Program"), 14);
  RegCloseKey(h);

  const std::wstring dirW = root_ + L"\\Registry Test";
  // The project's one illegal line is a failure of the installation: it
  // ends with 1603, and the log copy tells which line.
  ASSERT_EQ(RunToEnd(L"\"" + setup + L"\" /a /d:\"" + dirW + L"\" /l:\"" + root_ + L"\\copy.log\""), 1603)
      << LoadBytes(root_ + L"\\copy.log");
  EXPECT_NE(LoadBytes(root_ + L"\\copy.log").find("Illegal registry entry: "), std::string::npos);
  const std::string dir = Ansi(dirW);

  // The product key in the machine and in the user's profile.
  EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, kProductKey));
  const std::string settings = std::string(kProductKey) + "\\Settings";
  EXPECT_EQ(Value(HKEY_CURRENT_USER, settings, "Folder"), std::make_pair(DWORD(REG_SZ), dir + "\\bin"));
  EXPECT_EQ(Value(HKEY_CURRENT_USER, settings, "Count, \"quoted\""),
            std::make_pair(DWORD(REG_DWORD), std::string("\xff\xff\xff\xff")));
  EXPECT_EQ(Value(HKEY_CURRENT_USER, settings, "Bytes"), std::make_pair(DWORD(REG_BINARY), std::string("\x0a\x0b\xff")));
  EXPECT_EQ(Value(HKEY_CURRENT_USER, settings, "Skipped").first, DWORD(-1));
  EXPECT_TRUE(Exists(HKEY_CURRENT_USER, std::string(kProductKey) + "\\Profiles"));

  // The association, with the other program's type kept for the uninstaller.
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, ".pstreg", "").second, "ParnasselTests.RegFile");
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, ".pstreg", "Registry Test Backup").second, "Other.Program");
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, "ParnasselTests.RegFile", "").second, "Registry test file");
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, "ParnasselTests.RegFile\\DefaultIcon", "").second, dir + "\\readme.txt,0");
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, "ParnasselTests.RegFile\\shell", "").second, "open");
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, "ParnasselTests.RegFile\\shell\\open", "").second, "&Open");
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, "ParnasselTests.RegFile\\shell\\open\\command", "").second,
            "\"" + dir + "\\readme.txt\" \"%1\"");

  // The batches ran in the installation folder with the installer's values.
  wchar_t self[MAX_PATH];
  GetFullPathNameW(setup.c_str(), MAX_PATH, self, nullptr);
  BOOL wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow64);
  EXPECT_EQ(LoadBytes(dirW + L"\\pre.txt"), "InstallDir=" + dir + "\r\n");
  EXPECT_EQ(LoadBytes(dirW + L"\\vars.txt"),
            "InstallDir=" + dir + "\r\nInstallDrive=" + dir.substr(0, 2) + "\r\nInstallerDrive=" +
                Ansi(std::wstring(self, 2)) + "\r\nInstallerFilename=registry-setup.exe\r\nProductName=Registry Test\r\n"
                "Version=3.1\r\nUninstallDir=" + dir + "\\uninstall\r\nBits=" + (wow64 ? "64" : "32") + "\r\n");
  for (const wchar_t* gone : {L"\\SETUPBAT.BAT", L"\\ps_batch.log"})
    EXPECT_EQ(GetFileAttributesW((dirW + gone).c_str()), INVALID_FILE_ATTRIBUTES) << ToUtf8(gone);

  // The captured output and the line the installation could not apply.
  const std::string log = LoadBytes(dirW + L"\\uninstall\\Install.LOG");
  EXPECT_NE(log.find("\r\nRunning Post-Installation Batch...\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("post-installation output\r\n\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Illegal registry entry: \\HKCU\\Software\\Parnassel Tests\\Registry Test,five,1,fields,1\r\n"),
            std::string::npos)
      << log;
}

}  // namespace
