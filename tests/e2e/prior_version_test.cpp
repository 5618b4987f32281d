// An earlier version that must be uninstalled first: installers made by
// psbuild.exe with uninstall_first_version 3.0 meet a recorded earlier
// installation. Below 3.0 the MustUninstall prompt comes (also with /a); its
// Uninstall runs the earlier uninstaller through a batch that then starts
// the installer again with its own command line; Cancel and closing end the
// installer; 3.0 itself installs over the earlier folder without a prompt.
// Two real versions run the whole chain, the earlier uninstaller's removal
// of itself included.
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
    const std::string flags = "flags = [\"uninstaller\", \"uninstall-earlier-first\", \"no-greeting\"";
    setup_ = new std::wstring(BuildVersion(L"prior", "3.0", "uninstall_first_version = \"3.0\"\n" + flags + "]\n"));
    // Two real versions for the whole chain. The later one tells when it
    // has made its folders and then waits a while before it writes into
    // them: the time a large payload takes.
    earlier_ = new std::wstring(
        BuildVersion(L"earlier", "2.5", "uninstall_subdir = \"Uninstall\"\nflags = [\"uninstaller\", \"no-greeting\"]\n"));
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring wait = self;
    wait = wait.substr(0, wait.find_last_of(L'\\') + 1) + L"ps_wait.exe";
    later_ = new std::wstring(BuildVersion(
        L"later", "3.0",
        "uninstall_subdir = \"Uninstall\"\nuninstall_first_version = \"3.0\"\n" + flags +
            ", \"hidden-pre-install-batch\"]\n[batches]\npre_install = '''echo made>\"" + Ansi(FoldersMade()) +
            "\"\n\"" + Ansi(wait) + "\" 6'''\n"));
  }
  static void TearDownTestSuite() {
    ForgetInstalledProduct(kProduct);
    RemoveTree(*root_);
  }
  void SetUp() override { DeleteFileW(Batch().c_str()); }
  void TearDown() override { ForgetInstalledProduct(kProduct); }

  static std::wstring Batch() { return TempFolder() + L"utrri.bat"; }
  static std::wstring FoldersMade() { return *root_ + L"\\folders-made.txt"; }
  static std::wstring In(const std::wstring& name) { return *root_ + L"\\" + name; }
  // The installer, silent on its command line, into `folder`.
  static std::wstring InstallerLine(const std::wstring& folder) {
    return L"\"" + *setup_ + L"\" /a /d:\"" + In(folder) + L"\"";
  }

  // An installer of `version` with the file plain.txt that names it; `more`
  // is the rest of [product] and any table after it.
  static std::wstring BuildVersion(const std::wstring& name, const std::string& version, const std::string& more) {
    const std::wstring folder = *root_ + L"\\" + name;
    CreateDirectoryW(folder.c_str(), nullptr);
    PutText(folder + L"\\plain.txt", "version " + version + "\r\n");
    const std::wstring project = folder + L"\\prior.toml";
    std::ofstream(Ansi(project)) << "[product]\nname = \"Prior Test\"\npublisher = \"Parnassel Tests\"\n"
                                 << "version = \"" << version << "\"\n"
                                 << "install_dir = '" << Ansi(*root_) << "\\default'\n"
                                 << more << "[[files]]\nsource = 'plain.txt'\nname = \"plain.txt\"\n";
    const std::wstring setup = folder + L"\\setup.exe";
    EXPECT_EQ(RunToEnd(L"\"" + WinePath(PS_PSBUILD_EXE) + L"\" build -q \"" + project + L"\" -o \"" + setup +
                       L"\" --engine \"" + EnginePath() + L"\""),
              0);
    return setup;
  }

  static std::wstring* root_;
  static std::wstring* setup_;
  static std::wstring* earlier_;
  static std::wstring* later_;
};

std::wstring* PriorVersionTest::root_;
std::wstring* PriorVersionTest::setup_;
std::wstring* PriorVersionTest::earlier_;
std::wstring* PriorVersionTest::later_;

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
  EXPECT_EQ(LoadBytes(seen), Oem(L"call \"" + uninstaller + L"\" /a /u:\"Prior Test\"\r\nfor /L %%i in (1,1,120) do if exist \"" +
                                 TempFolder() + L"delunins.bat\" ping -n 2 127.0.0.1 >nul\r\n" + line +
                                 L"\r\ndel \"" + Batch() + L"\"\r\n"));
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

// The whole chain with real versions: the earlier uninstaller's own
// self-removal (delunins.bat) runs while utrri.bat goes on, and the later
// installer has to find its folders where it made them. The test holds the
// earlier uninstaller's file until the later installer has made its folders
// (or for 5 s when none comes): the self-removal's deletions then meet them,
// as they do on Windows, where the batch pauses 3 s after the file is gone
// while a large payload takes longer.
TEST_F(PriorVersionTest, TheLaterVersionStaysInstalledAfterTheEarlierOneRemovedItself) {
  ForgetInstalledProduct(kProduct);
  DeleteFileW(FoldersMade().c_str());
  const std::wstring folder = In(L"chain");
  const std::wstring uninstaller = folder + L"\\Uninstall\\uninstall.exe";
  const std::wstring selfRemoval = TempFolder() + L"delunins.bat";
  ASSERT_EQ(RunToEnd(L"\"" + *earlier_ + L"\" /a /d:\"" + folder + L"\""), 1);
  HANDLE held = CreateFileW(uninstaller.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  WizardRun run(L"\"" + *later_ + L"\" /a /d:\"" + folder + L"\"");
  HWND prompt = run.WaitForDialog(kNext);
  ASSERT_TRUE(prompt);
  Press(prompt, kNext);
  // The prompt hands over to the batch: this run ends as one refused for the earlier version.
  EXPECT_EQ(run.WaitExit(), 1638);
  for (DWORD start = GetTickCount(); !Exists(FoldersMade()) && GetTickCount() - start < 5000;) Sleep(50);
  CloseHandle(held);
  // utrri.bat deletes itself once the later installer has ended.
  const DWORD start = GetTickCount();
  while ((Exists(Batch()) || Exists(selfRemoval)) && GetTickCount() - start < 120000) Sleep(200);
  ASSERT_FALSE(Exists(Batch()));
  EXPECT_FALSE(Exists(selfRemoval));

  EXPECT_EQ(UninstallCommand(kProduct, L"DisplayVersion"), L"3.0");
  EXPECT_EQ(UninstallCommand(kProduct, L"InstallLocation"), folder);
  EXPECT_EQ(LoadBytes(folder + L"\\plain.txt"), "version 3.0\r\n");
  EXPECT_TRUE(Exists(uninstaller));
  EXPECT_TRUE(Exists(folder + L"\\Uninstall\\Uninstall.DAT"));

  // And the later version can itself be removed.
  const std::wstring quiet = UninstallCommand(kProduct, L"QuietUninstallString");
  ASSERT_EQ(RunToEnd(quiet), 0) << Ansi(quiet);
  for (DWORD at = GetTickCount(); Exists(folder) && GetTickCount() - at < 60000;) Sleep(200);
  EXPECT_FALSE(Exists(folder));
}

}  // namespace
