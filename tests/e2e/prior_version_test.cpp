// An earlier version that must be uninstalled first: installers made by
// psbuild.exe with uninstall_first_version 3.0 meet a recorded earlier
// installation. Below 3.0 the MustUninstall prompt comes (also with /a); its
// Uninstall runs the earlier uninstaller through a batch that then starts
// the installer again with its own command line; Cancel and closing end the
// installer; 3.0 itself installs over the earlier folder without a prompt.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>

#include "message_box_probe.h"
#include "test_files.h"
#include "wizard_driver.h"

namespace {

const int kNext = 1001, kCancel = 1003, kText = 1009;
const wchar_t kProduct[] = L"Prior Test";
const wchar_t kKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Prior Test";

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring TempFolder() {
  wchar_t dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  return dir;
}

// The batch's text as the interpreter reads it.
std::string Oem(const std::wstring& w) {
  std::string a(w.size() * 2 + 1, '\0');
  a.resize(WideCharToMultiByte(CP_OEMCP, 0, w.c_str(), int(w.size()), &a[0], int(a.size()), nullptr, nullptr));
  return a;
}

// The uninstall entry an earlier installation left, without a program
// behind it: folder, version and, when given, the quiet uninstall command.
void RecordEarlierInstallation(const std::wstring& folder, const wchar_t* version, const std::wstring& quietCommand) {
  ForgetInstalledProduct(kProduct);
  CreateDirectoryW(folder.c_str(), nullptr);
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_WRITE | KEY_WOW64_32KEY, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  auto put = [key](const wchar_t* name, const std::wstring& text) {
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   DWORD((text.size() + 1) * sizeof(wchar_t)));
  };
  put(L"InstallLocation", folder);
  put(L"DisplayVersion", version);
  if (!quietCommand.empty()) put(L"QuietUninstallString", quietCommand);
  RegCloseKey(key);
}

class PriorVersionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new std::wstring(TempFolder() + L"ps-e2e-prior-" + std::to_wstring(GetCurrentProcessId()));
    CreateDirectoryW(root_->c_str(), nullptr);
    const std::wstring project = *root_ + L"\\prior.toml";
    PutText(*root_ + L"\\plain.txt", "version 3.0\r\n");
    std::ofstream(Ansi(project)) << "[product]\nname = \"Prior Test\"\npublisher = \"Parnassel Tests\"\n"
                                 << "version = \"3.0\"\nuninstall_first_version = \"3.0\"\n"
                                 << "install_dir = '" << Ansi(*root_) << "\\default'\n"
                                 << "flags = [\"uninstaller\", \"uninstall-earlier-first\", \"no-greeting\"]\n"
                                 << "[[files]]\nsource = '" << Ansi(*root_) << "\\plain.txt'\nname = \"plain.txt\"\n";
    setup_ = new std::wstring(*root_ + L"\\prior.exe");
    ASSERT_EQ(RunToEnd(L"\"" + WinePath(PS_PSBUILD_EXE) + L"\" build -q \"" + project + L"\" -o \"" + *setup_ +
                       L"\" --engine \"" + EnginePath() + L"\""),
              0);
  }
  static void TearDownTestSuite() {
    ForgetInstalledProduct(kProduct);
    RemoveTree(*root_);
  }
  void SetUp() override { DeleteFileW(Batch().c_str()); }
  void TearDown() override { ForgetInstalledProduct(kProduct); }

  static std::wstring Batch() { return TempFolder() + L"utrri.bat"; }
  static std::wstring In(const std::wstring& name) { return *root_ + L"\\" + name; }
  // The installer, silent on its command line, into `folder`.
  static std::wstring InstallerLine(const std::wstring& folder) {
    return L"\"" + *setup_ + L"\" /a /d:\"" + In(folder) + L"\"";
  }

  static std::wstring* root_;
  static std::wstring* setup_;
};

std::wstring* PriorVersionTest::root_;
std::wstring* PriorVersionTest::setup_;

TEST_F(PriorVersionTest, CancelOrClosingThePromptEndsTheInstaller) {
  struct Case {
    const char* name;
    bool close;
  } cases[] = {{"cancel", false}, {"close", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordEarlierInstallation(In(L"old"), L"2.5", L"\"C:\\nowhere\\uninstall.exe\" /a /u:\"Prior Test\"");
    WizardRun run(InstallerLine(L"new"));
    HWND prompt = run.WaitForDialog(kNext);
    ASSERT_TRUE(prompt);
    EXPECT_EQ(WindowTextOf(prompt), L"Prior Test Setup - Error");
    EXPECT_EQ(ItemText(prompt, kText),
              L"The installed copy of Prior Test has to be removed before this version can be installed.");
    EXPECT_EQ(ItemText(prompt, kNext), L"&Uninstall");
    EXPECT_EQ(ItemText(prompt, kCancel), L"Cancel");
    if (c.close) {
      EXPECT_TRUE(SaveScreenshot(prompt, "must-uninstall"));
      PostMessageW(prompt, WM_SYSCOMMAND, SC_CLOSE, 0);
    } else {
      Press(prompt, kCancel);
    }
    // The earlier version stays and this one is not installed.
    EXPECT_EQ(run.WaitExit(), 1638);
    EXPECT_FALSE(Exists(Batch()));
    EXPECT_FALSE(Exists(In(L"new\\plain.txt")));
    EXPECT_FALSE(Exists(In(L"old\\plain.txt")));
  }
}

TEST_F(PriorVersionTest, WithoutAnUninstallCommandTheInstallerStops) {
  RecordEarlierInstallation(In(L"old"), L"2.5", L"");
  WizardRun run(InstallerLine(L"new"));
  HWND box = run.WaitForBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(BoxText(box), L"The installed copy of Prior Test has to be removed before this version can be installed.");
  Press(box, IDOK);
  EXPECT_EQ(run.WaitExit(), 1638);
  EXPECT_FALSE(Exists(Batch()));
  EXPECT_FALSE(Exists(In(L"new\\plain.txt")));
}

// The earlier "uninstaller" is a batch in a folder whose name the ANSI and
// the OEM code page spell differently; it keeps a copy of the batch that
// called it, notes its arguments and removes the uninstall entry, as an
// uninstaller would.
TEST_F(PriorVersionTest, UninstallRunsTheEarlierUninstallerAndThenThisInstallerAgain) {
  const std::wstring oldFolder = In(L"\u00e4ltere Version");
  const std::wstring uninstaller = oldFolder + L"\\uninstall.bat";
  const std::wstring seen = In(L"utrri-seen.txt"), args = In(L"uninstall-args.txt");
  RecordEarlierInstallation(oldFolder, L"2.5", L"call \"" + uninstaller + L"\" /a /u:\"Prior Test\"");
  PutText(uninstaller, "@echo off\r\ncopy \"" + Ansi(Batch()) + "\" \"" + Ansi(seen) + "\"\r\necho %*>\"" + Ansi(args) +
                           "\"\r\nreg delete \"HKLM\\" + Ansi(kKey) + "\" /f\r\n");

  const std::wstring line = InstallerLine(L"new");
  WizardRun run(line);
  HWND prompt = run.WaitForDialog(kNext);
  ASSERT_TRUE(prompt);
  Press(prompt, kNext);
  // This run installs nothing itself: the second one, after the earlier
  // uninstaller, does.
  EXPECT_EQ(run.WaitExit(), 1638);

  // The batch ends with the second installer and then deletes itself.
  const DWORD start = GetTickCount();
  while ((Exists(Batch()) || !Exists(In(L"new\\plain.txt"))) && GetTickCount() - start < 120000) Sleep(200);
  EXPECT_EQ(LoadBytes(seen), Oem(L"call \"" + uninstaller + L"\" /a /u:\"Prior Test\"\r\n" + line + L"\r\ndel \"" +
                                 Batch() + L"\"\r\n"));
  EXPECT_EQ(LoadBytes(args), "/a /u:\"Prior Test\"\r\n");
  EXPECT_EQ(LoadBytes(In(L"new\\plain.txt")), "version 3.0\r\n");
  EXPECT_FALSE(Exists(Batch()));
}

TEST_F(PriorVersionTest, TheThresholdVersionItselfInstallsWithoutThePrompt) {
  RecordEarlierInstallation(In(L"old30"), L"3.0", L"\"C:\\nowhere\\uninstall.exe\" /a /u:\"Prior Test\"");
  WizardRun run(InstallerLine(L"new30"));
  EXPECT_EQ(run.WaitExit(), 1);
  // A reinstallation goes into the earlier folder.
  EXPECT_EQ(LoadBytes(In(L"old30\\plain.txt")), "version 3.0\r\n");
  EXPECT_FALSE(Exists(Batch()));
}

}  // namespace
