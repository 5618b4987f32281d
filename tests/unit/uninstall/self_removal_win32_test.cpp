// The self-removal batch in Wine's own command interpreter: a copy of this
// program plays the uninstaller, starts the batch and ends; the batch must
// wait for the file, remove the empty folders, spare a folder that still
// holds the user's file, and delete itself. A program that is not the
// recorded uninstaller (an installer started with /u:) deletes the recorded
// one, never itself.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>

#include "core/path.h"
#include "engine/setup_state.h"
#include "uninstall/self_removal.h"

namespace {

const wchar_t kChildSwitch[] = L"--play-uninstaller";
const int kHoldMs = 1500;

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring SelfPath() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

// The uninstaller's last act: the batch is started while its file is still
// held (no sharing of deletion), as a running uninstaller's is. Exit code 0
// when the batch could not take the file while it was held.
int PlayUninstaller(const wchar_t* installDir, const wchar_t* subdir, const wchar_t* recorded) {
  const std::wstring self = SelfPath();
  HANDLE held = CreateFileW(self.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  gSetup.installDirWide = String::FromW(reinterpret_cast<const wchar16*>(installDir));
  gSetup.UninstallSubdir = PathFromWide(reinterpret_cast<const wchar16*>(subdir));
  StartSelfRemoval(gSetup, String::FromW(reinterpret_cast<const wchar16*>(recorded)));
  Sleep(kHoldMs);
  const bool kept = Exists(self);
  CloseHandle(held);
  return held != INVALID_HANDLE_VALUE && kept ? 0 : 2;
}

std::wstring Variable(const wchar_t* name) {
  wchar_t value[MAX_PATH * 2] = {};
  const DWORD n = GetEnvironmentVariableW(name, value, MAX_PATH * 2);
  return n && n < MAX_PATH * 2 ? value : L"";
}

class SelfRemovalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    root_ = std::wstring(temp) + L"ps-self-removal-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(root_.c_str(), nullptr);
    temp_ = root_ + L"\\temp";
    CreateDirectoryW(temp_.c_str(), nullptr);
  }
  void TearDown() override {
    DeleteFileW((temp_ + L"\\delunins.bat").c_str());
    RemoveDirectoryW(temp_.c_str());
    RemoveDirectoryW(root_.c_str());
  }

  // Runs the copy at `exe` with its own temporary folder and `cwd` as its
  // current folder; its exit code, or -1.
  long RunPlayer(const std::wstring& exe, const std::wstring& installDir, const wchar_t* subdir,
                 const std::wstring& cwd, const std::wstring& recorded) {
    std::wstring line = L"\"" + exe + L"\" " + kChildSwitch + L" \"" + installDir + L"\" \"" + subdir + L"\" \"" +
                        recorded + L"\"";
    const std::wstring temp = Variable(L"TEMP"), tmp = Variable(L"TMP");
    SetEnvironmentVariableW(L"TEMP", temp_.c_str());
    SetEnvironmentVariableW(L"TMP", temp_.c_str());
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    const bool started =
        CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, cwd.c_str(), &startup, &process);
    SetEnvironmentVariableW(L"TEMP", temp.empty() ? nullptr : temp.c_str());
    SetEnvironmentVariableW(L"TMP", tmp.empty() ? nullptr : tmp.c_str());
    if (!started) return -1;
    CloseHandle(process.hThread);
    DWORD code = DWORD(-1);
    if (WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    return long(code);
  }

  // The batch deletes itself last.
  bool WaitForBatchToEnd(unsigned timeoutMs = 90000) {
    const std::wstring batch = temp_ + L"\\delunins.bat";
    for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(100))
      if (!Exists(batch)) return true;
    return false;
  }

  std::wstring root_, temp_;
};

TEST_F(SelfRemovalTest, UninstallerAndEmptyFoldersGoAUserFileKeepsTheFolder) {
  struct Case {
    const wchar_t* folder;
    bool userFile;
  } cases[] = {{L"Tool Folder", false}, {L"Tool Kept", true}, {L"Caf\u00e9 \u041f\u0440\u043e\u0433 \u65e5", false}};
  // Wine's interpreter keeps reading a batch file in the OEM code page after
  // "chcp 65001": the folder beyond ASCII is reached by its short name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.userFile ? "with a user file" : "empty");
    const std::wstring install = root_ + L"\\" + c.folder;
    const std::wstring data = install + L"\\Uninstall\\Data";
    ASSERT_TRUE(CreateDirectoryW(install.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((install + L"\\Uninstall").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(data.c_str(), nullptr));
    const std::wstring uninstaller = data + L"\\Tool-uninstall.exe";
    ASSERT_TRUE(CopyFileW(SelfPath().c_str(), uninstaller.c_str(), FALSE));
    const std::wstring notes = install + L"\\notes.txt";
    if (c.userFile) {
      HANDLE h = CreateFileW(notes.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      ASSERT_NE(h, INVALID_HANDLE_VALUE);
      CloseHandle(h);
    }

    // Started from inside the folders it removes, as a user might.
    EXPECT_EQ(RunPlayer(uninstaller, install, L"Uninstall\\Data", data, uninstaller), 0);
    ASSERT_TRUE(WaitForBatchToEnd());
    EXPECT_FALSE(Exists(uninstaller));
    EXPECT_FALSE(Exists(data));
    EXPECT_FALSE(Exists(install + L"\\Uninstall"));
    EXPECT_EQ(Exists(install), c.userFile);
    EXPECT_EQ(Exists(notes), c.userFile);

    DeleteFileW(notes.c_str());
    DeleteFileW(uninstaller.c_str());
    RemoveDirectoryW(data.c_str());
    RemoveDirectoryW((install + L"\\Uninstall").c_str());
    RemoveDirectoryW(install.c_str());
  }
}

// The player is an installer outside the folders, started with /u:; the
// record names the uninstaller in the data folder, or (edited by hand) a
// file that is not in it.
TEST_F(SelfRemovalTest, AnotherProgramRemovesOnlyTheRecordedUninstaller) {
  const std::wstring install = root_ + L"\\Tool";
  const std::wstring data = install + L"\\Uninstall";
  const std::wstring setup = root_ + L"\\setup.exe", other = root_ + L"\\other.exe";
  const std::wstring uninstaller = data + L"\\uninstall.exe";
  struct Case {
    const char* name;
    std::wstring recorded;
    bool uninstallerGoes;
  } cases[] = {{"the data folder's uninstaller", uninstaller, true},
               {"a file outside the data folder", other, false},
               {"the data folder's, spelled with ..", data + L"\\..\\Uninstall\\uninstall.exe", true},
               {"the player itself", setup, false}};
  ASSERT_TRUE(CopyFileW(SelfPath().c_str(), setup.c_str(), FALSE));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(CreateDirectoryW(install.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(data.c_str(), nullptr));
    ASSERT_TRUE(CopyFileW(SelfPath().c_str(), uninstaller.c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(SelfPath().c_str(), other.c_str(), FALSE));

    EXPECT_EQ(RunPlayer(setup, install, L"Uninstall", root_, c.recorded), 0);
    ASSERT_TRUE(WaitForBatchToEnd());
    EXPECT_TRUE(Exists(setup));
    EXPECT_TRUE(Exists(other));
    EXPECT_EQ(Exists(uninstaller), !c.uninstallerGoes);
    EXPECT_EQ(Exists(install), !c.uninstallerGoes);

    DeleteFileW(uninstaller.c_str());
    DeleteFileW(other.c_str());
    RemoveDirectoryW(data.c_str());
    RemoveDirectoryW(install.c_str());
  }
  DeleteFileW(setup.c_str());
}

}  // namespace

// A copy of this program started with kChildSwitch plays the uninstaller.
int main(int argc, char** argv) {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (args && count == 5 && std::wstring(args[1]) == kChildSwitch) return PlayUninstaller(args[2], args[3], args[4]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
