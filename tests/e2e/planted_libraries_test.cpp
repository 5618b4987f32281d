// Libraries planted beside an installer, as a download folder may hold
// them: a copy of one library is put there under the names of system
// libraries the engine uses, and Wine is told to prefer such native copies
// (what Windows' search order does for libraries that are not KnownDLLs).
// Each copy leaves a marker when it is loaded; no marker may appear, and the
// work those libraries do for the engine must still be done.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "message_box_probe.h"
#include "script_server.h"
#include "test_files.h"

namespace {

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring BesideTests(const wchar_t* name) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring dir = self;
  return dir.substr(0, dir.find_last_of(L'\\') + 1) + name;
}

std::wstring TempRoot(const wchar_t* what) {
  wchar_t dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  std::wstring root = std::wstring(dir) + L"ps-e2e-planted-" + what + L"-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(root.c_str(), nullptr);
  return root;
}

// Copies the planted library beside `installer` under each name and has
// Wine prefer native copies of those names for programs of the installer's
// file name (Wine reads WINEDLLOVERRIDES only from the environment it was
// started with); the names whose marker is there afterwards.
class Planted {
 public:
  Planted(const std::wstring& installer, std::vector<std::wstring> names)
      : folder_(installer.substr(0, installer.find_last_of(L'\\'))), names_(std::move(names)) {
    key_ = L"Software\\Wine\\AppDefaults\\" + installer.substr(folder_.size() + 1);
    HKEY overrides = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (key_ + L"\\DllOverrides").c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, &overrides, nullptr),
              ERROR_SUCCESS);
    const wchar_t nativeFirst[] = L"native,builtin";
    for (const std::wstring& name : names_) {
      EXPECT_TRUE(CopyFileW(BesideTests(L"ps_planted.dll").c_str(), (folder_ + L"\\" + name).c_str(), FALSE))
          << Ansi(name);
      RegSetValueExW(overrides, name.substr(0, name.size() - 4).c_str(), 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(nativeFirst), sizeof nativeFirst);
    }
    RegCloseKey(overrides);
  }
  ~Planted() { RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str()); }

  std::vector<std::string> Loaded() const {
    std::vector<std::string> loaded;
    for (const std::wstring& name : names_)
      if (Exists(folder_ + L"\\" + name + L".loaded")) loaded.push_back(Ansi(name));
    return loaded;
  }

 private:
  std::wstring folder_, key_;
  std::vector<std::wstring> names_;
};

std::wstring Build(const std::wstring& root, const std::string& project, const std::wstring& engine) {
  PutText(root + L"\\project.toml", project);
  const std::wstring installer = root + L"\\planted-setup.exe";
  EXPECT_EQ(RunToEnd(L"\"" + WinePath(PS_PSBUILD_EXE) + L"\" build -q \"" + root + L"\\project.toml\" -o \"" +
                     installer + L"\" --engine \"" + engine + L"\""),
            0);
  return installer;
}

// An installation with a notification, which the engine sends through the
// system's Internet library: the notice still arrives. version.dll, which
// the engine no longer imports (win.engine_imports), cannot be planted here:
// Wine's own user32 imports it, so under a native-first rule Wine would load
// a planted copy for user32 before any code of the engine runs.
TEST(PlantedLibraries, AnInstallationLoadsNoneOfThemAndStillNotifies) {
  ScriptServer server({Answer("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")});
  const std::wstring root = TempRoot(L"install");
  PutText(root + L"\\readme.txt", "planted\r\n");
  const std::wstring installer = Build(root,
                                       "[product]\nname = \"Planted Test\"\nversion = \"1.0\"\n"
                                       "install_dir = \"Parnassel Tests\\\\Planted Test\"\n"
                                       "[notify]\ninstall = \"" + server.Url("/installed") + "\"\n"
                                       "[[files]]\nsource = \"readme.txt\"\nname = \"readme.txt\"\n",
                                       EnginePath());
  {
    Planted planted(installer, {L"wininet.dll", L"rasapi32.dll"});
    ASSERT_EQ(RunToEnd(L"\"" + installer + L"\" /a /d:\"" + root + L"\\installed\""), 1);
    EXPECT_EQ(planted.Loaded(), std::vector<std::string>{});
  }
  EXPECT_EQ(LoadBytes(root + L"\\installed\\readme.txt"), "planted\r\n");
  EXPECT_EQ(server.RequestLines(), std::vector<std::string>{"GET /installed HTTP/1.1"});
  ForgetInstalledProduct(L"Planted Test");
  RemoveTree(root);
}

// The crash report walks the call stack with the system's debugging help
// library; the report is complete by the time its dialog shows.
TEST(PlantedLibraries, TheCrashReportLoadsNoneOfThem) {
  const std::wstring root = TempRoot(L"crash");
  PutText(root + L"\\before.txt", "before\r\n");
  const std::wstring installer = Build(root,
                                       "[product]\nname = \"Planted Crash\"\nversion = \"1.0\"\n"
                                       "install_dir = \"Parnassel Tests\\\\Planted Crash\"\n"
                                       "[notify]\ninstall = \"http://127.0.0.1:9/installed\"\n"
                                       "[[files]]\nsource = \"before.txt\"\nname = \"before.txt\"\n",
                                       WinePath(PS_ENGINE_CRASHTEST_EXE));
  Planted planted(installer, {L"dbghelp.dll"});
  SetEnvironmentVariableW(L"PS_CRASH_TRIGGER", L"read");
  std::wstring cmd = L"\"" + installer + L"\" /a /d:\"" + root + L"\\installed\"";
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  BOOL started = CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
  SetEnvironmentVariableW(L"PS_CRASH_TRIGGER", nullptr);
  ASSERT_TRUE(started);
  void* dialog = nullptr;
  for (DWORD start = GetTickCount(); !dialog && GetTickCount() - start < 30000;) {
    dialog = VisibleWindowOf(pi.dwProcessId, L"Illegal Operation");
    if (WaitForSingleObject(pi.hProcess, 50) == WAIT_OBJECT_0) break;
  }
  EXPECT_TRUE(dialog);
  EXPECT_EQ(planted.Loaded(), std::vector<std::string>{});
  TerminateProcess(pi.hProcess, 99);  // the process this test started, in its crash dialog
  WaitForSingleObject(pi.hProcess, 10000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  ForgetInstalledProduct(L"Planted Crash");
  RemoveTree(root);
}

}  // namespace
