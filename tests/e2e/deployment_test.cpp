// An unattended deployment as a deployment tool runs it: setup.exe with /a
// and /l:"file", every failure kind with its own exit code, no box that could
// hold the run up, the log where the tool asked for it, a notification server
// that misbehaves, and a first installation on a machine without the shared
// files' key.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "message_box_probe.h"
#include "script_server.h"
#include "test_files.h"

namespace {

std::wstring Quoted(const std::wstring& s) { return L"\"" + s + L"\""; }

std::wstring TempRoot() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  return std::wstring(temp) + L"ps-e2e-deploy-" + std::to_wstring(GetCurrentProcessId());
}

// The product: an uninstaller, the single-installer lock, a progress window
// and a batch that keeps it up long enough to be cancelled.
const char kFlags[] = "\"uninstaller\", \"single-installer\", \"show-progress\", \"no-background-window\"";

std::string Project(const std::string& extraProduct, const std::string& extra = "", const std::string& flags = kFlags) {
  return "[product]\n"
         "name = \"Deploy Test\"\n"
         "publisher = \"Parnassel Tests\"\n"
         "version = \"1.2.3\"\n"
         "install_dir = \"Parnassel Tests\\\\Deploy Test\"\n"
         "flags = [" + flags + "]\n" +
         extraProduct + extra +
         "[[files]]\n"
         "source = \"readme.txt\"\n"
         "name = \"readme.txt\"\n";
}

class DeploymentTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new std::wstring(TempRoot());
    CreateDirectoryW(root_->c_str(), nullptr);
    PutText(*root_ + L"\\readme.txt", "deployed\r\n");
    ForgetInstalledProduct(L"Deploy Test");
    setup_ = new std::wstring(Build(L"deploy", Project("")));
    slow_ = new std::wstring(Build(L"slow", Project("", "[batches]\npre_install = \"ping -n 8 127.0.0.1 >nul\"\n")));
    // The other bitness than the machine's: refused, whichever it is.
    BOOL wow64 = FALSE;
    IsWow64Process(GetCurrentProcess(), &wow64);
    wrongBitness_ =
        new std::wstring(Build(L"bitness", Project(std::string("bitness = \"") + (wow64 ? "32-bit" : "64-bit") + "\"\n")));
  }
  static void TearDownTestSuite() {
    ForgetInstalledProduct(L"Deploy Test");
    RemoveTree(*root_);
  }
  void SetUp() override { ForgetInstalledProduct(L"Deploy Test"); }

  static std::wstring Build(const std::wstring& name, const std::string& project) {
    const std::wstring toml = *root_ + L"\\" + name + L".toml";
    const std::wstring setup = *root_ + L"\\" + name + L"-setup.exe";
    PutText(toml, project);
    EXPECT_EQ(RunToEnd(Quoted(WinePath(PS_PSBUILD_EXE)) + L" build -q " + Quoted(toml) + L" -o " + Quoted(setup) +
                       L" --engine " + Quoted(EnginePath())),
              0);
    return setup;
  }

  static std::wstring* root_;
  static std::wstring* setup_;
  static std::wstring* slow_;
  static std::wstring* wrongBitness_;
};

std::wstring* DeploymentTest::root_;
std::wstring* DeploymentTest::setup_;
std::wstring* DeploymentTest::slow_;
std::wstring* DeploymentTest::wrongBitness_;

void PressCancel(void* window) {
  PostMessageW(static_cast<HWND>(window), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

std::string ExitLine(unsigned long code) { return "\r\nExit code: " + std::to_string(code) + "\r\n"; }

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Each way an installation or uninstallation can fail, with the code a
// deployment tool reads, in /a: no box may appear, and the log of /l: holds
// the reason and the code.
TEST_F(DeploymentTest, EveryFailureHasItsCodeAndNoBox) {
  // A damaged copy: the package's magic word (the last one in the file).
  std::string image = LoadBytes(*setup_);
  const size_t magic = image.rfind(std::string("\xE5\x3D\xF2\xA4", 4));
  ASSERT_NE(magic, std::string::npos);
  image[magic] ^= 1;
  const std::wstring damaged = *root_ + L"\\damaged-setup.exe";
  PutText(damaged, image);

  const std::wstring dir = *root_ + L"\\installed";
  struct Case {
    const char* name;
    std::wstring setup;
    std::wstring arguments;  // after /l:
    unsigned long code;
    const char* logHolds;
    bool cancel;
    bool holdLock;
  } cases[] = {
      {"a corrupt package", damaged, L"/a", 1620, "Error code: 20", false, false},
      {"a usage error", *setup_, L"/a /bogus", 1639, "Illegal command line atom:\nbogus", false, false},
      {"a cancel on the progress window", *slow_, L"/a /d:" + Quoted(dir + L"-cancel"), 1602,
       "Installation log for: Deploy Test", true, false},
      {"another installer running", *setup_, L"/a /d:" + Quoted(dir + L"-lock"), 1618,
       "Another installation is running.", false, true},
      {"the wrong bitness", *wrongBitness_, L"/a /d:" + Quoted(dir + L"-bits"), 1633,
       "Installation log for: Deploy Test", false, false},
      {"an uninstallation without a record", *setup_, L"/a /u:\"No Such Deploy Product\"", 1605,
       "No product named 'No Such Deploy Product' is installed.", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring log = *root_ + L"\\tool.log";
    DeleteFileW(log.c_str());
    // Another installer holds the lock (one that ended without letting it go
    // leaves it abandoned: owned all the same).
    HANDLE held = nullptr;
    if (c.holdLock) {
      held = CreateMutexA(nullptr, FALSE, "Parnassel GCS");
      const DWORD taken = WaitForSingleObject(held, 5000);
      EXPECT_TRUE(taken == WAIT_OBJECT_0 || taken == WAIT_ABANDONED) << taken;
    }
    WatchedRun run = RunWatched(Quoted(c.setup) + L" /l:" + Quoted(log) + L" " + c.arguments, 60000,
                                c.cancel ? PressCancel : nullptr);
    if (held) {
      ReleaseMutex(held);
      CloseHandle(held);
    }
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, c.code);
    EXPECT_TRUE(run.boxes.empty()) << run.boxes[0];
    const std::string text = LoadBytes(log);
    EXPECT_TRUE(EndsWith(text, ExitLine(c.code))) << text;
    EXPECT_NE(text.find(c.logHolds), std::string::npos) << text;
    EXPECT_EQ(text.find("Installation complete"), std::string::npos) << text;
  }
}

// A completed installation ends with 1 and its /l: copy holds all that
// Install.LOG holds, then the code; an uninstallation that must leave a file
// in use ends with 1603 and keeps the record, the second one with 0.
TEST_F(DeploymentTest, SuccessAndAFileInUse) {
  const std::wstring dir = *root_ + L"\\ok";
  const std::wstring log = *root_ + L"\\ok.log";
  WatchedRun install = RunWatched(Quoted(*setup_) + L" /a /d:" + Quoted(dir) + L" /l:" + Quoted(log));
  ASSERT_TRUE(install.exited);
  EXPECT_EQ(install.exitCode, 1u);
  EXPECT_TRUE(install.boxes.empty()) << install.boxes[0];
  const std::string copy = LoadBytes(log);
  EXPECT_EQ(copy.rfind("Installation log for: Deploy Test\r\n", 0), 0u) << copy;
  EXPECT_TRUE(EndsWith(copy, "Installation complete\r\n" + ExitLine(1))) << copy;
  // Without always-write-log no Install.LOG is kept: the copy does not change that.
  EXPECT_EQ(GetFileAttributesW((dir + L"\\Install.LOG").c_str()), INVALID_FILE_ATTRIBUTES);

  const std::wstring uninstall = UninstallCommand(L"Deploy Test", L"QuietUninstallString");
  ASSERT_FALSE(uninstall.empty());
  HANDLE inUse = CreateFileW((dir + L"\\readme.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(inUse, INVALID_HANDLE_VALUE);
  const std::wstring uninstallLog = *root_ + L"\\uninstall.log";
  WatchedRun first = RunWatched(uninstall + L" /l:" + Quoted(uninstallLog));
  CloseHandle(inUse);
  ASSERT_TRUE(first.exited);
  EXPECT_EQ(first.exitCode, 1603u);
  EXPECT_TRUE(first.boxes.empty()) << first.boxes[0];
  const std::string firstLog = LoadBytes(uninstallLog);
  EXPECT_NE(firstLog.find("readme.txt"), std::string::npos) << firstLog;
  EXPECT_TRUE(EndsWith(firstLog, ExitLine(1603))) << firstLog;

  WatchedRun second = RunWatched(UninstallCommand(L"Deploy Test", L"QuietUninstallString"));
  ASSERT_TRUE(second.exited);
  EXPECT_EQ(second.exitCode, 0u);
  EXPECT_TRUE(UninstallCommand(L"Deploy Test", L"UninstallString").empty());
}

// The folder of /d: arrives in every character from the UTF-16 command line.
TEST_F(DeploymentTest, AFolderOutsideTheCodePage) {
  const std::wstring dir = *root_ + L"\\\u041F\u0440\u043E\u0433\\App";
  WatchedRun run = RunWatched(Quoted(*setup_) + L" /a /d:" + Quoted(dir));
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 1u);
  EXPECT_EQ(LoadBytes(dir + L"\\readme.txt"), "deployed\r\n");
  // The uninstaller finds the folder through the key's UTF-16 InstallLocation.
  EXPECT_EQ(RunToEnd(Quoted(dir + L"\\uninstall.exe") + L" /a /u:\"Deploy Test\""), 0);
  EXPECT_EQ(GetFileAttributesW((dir + L"\\readme.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  ForgetInstalledProduct(L"Deploy Test");
}

// A notification server that never answers properly cannot hold the
// finished installer beyond the exit routine's bound, nor fill its memory.
TEST_F(DeploymentTest, AMisbehavingNotificationServerCannotHoldTheInstaller) {
  Reply silent = Answer("", 120000);
  Reply trickle = Answer("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + std::string(100, 't'));
  trickle.trickleMs = 2000;
  Reply flood = Answer("HTTP/1.1 200 OK\r\n");
  flood.fill = "X-Flood: 1\r\n";
  flood.fillBytes = 64LL << 20;
  Reply huge = Answer("HTTP/1.1 200 OK\r\nContent-Length: 1073741824\r\n\r\n");
  huge.fill = std::string(4096, 'h');
  huge.fillBytes = 1LL << 30;
  const struct {
    const char* name;
    Reply reply;
  } cases[] = {{"silent", silent}, {"trickling", trickle}, {"flooding headers", flood}, {"a huge body", huge}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ForgetInstalledProduct(L"Deploy Test");
    ScriptServer server({c.reply});
    const std::wstring setup = Build(L"notify", Project("", "[notify]\ninstall = \"" + server.Url("/done") + "\"\n"));
    WatchedRun run = RunWatched(Quoted(setup) + L" /a /d:" + Quoted(*root_ + L"\\notified"), 90000);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_LT(run.milliseconds, 45000u);
    EXPECT_LT(run.peakBytes, 256ull << 20);
    EXPECT_TRUE(run.boxes.empty()) << run.boxes[0];
    EXPECT_EQ(server.Connections() > 0, true);
  }
}

// A machine as Windows sets it up may lack the shared files' counts key
// altogether: the first installation makes it and reports no failure.
TEST_F(DeploymentTest, AFirstInstallationWithoutTheSharedCountsKey) {
  const wchar_t kShared[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
  // The counts other tests keep there are put back afterwards.
  std::vector<std::pair<std::wstring, DWORD>> kept;
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kShared, 0, KEY_READ | KEY_WOW64_32KEY, &key) == ERROR_SUCCESS) {
    for (DWORD i = 0;; ++i) {
      wchar_t name[1024];
      DWORD length = 1024, value = 0, size = sizeof value;
      if (RegEnumValueW(key, i, name, &length, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) !=
          ERROR_SUCCESS)
        break;
      kept.emplace_back(name, value);
    }
    RegCloseKey(key);
    ASSERT_EQ(RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kShared, KEY_WOW64_32KEY, 0), ERROR_SUCCESS);
  }
  const std::wstring setup =
      Build(L"shared", Project("shared_folder = \"Parnassel Tests\\\\Deploy Shared\"\n",
                               "[[files]]\nsource = \"readme.txt\"\nname = \"shared.txt\"\nkind = \"shared\"\n",
                               "\"uninstaller\", \"always-write-log\", \"no-background-window\""));
  const std::wstring dir = *root_ + L"\\shared";
  WatchedRun run = RunWatched(Quoted(setup) + L" /a /d:" + Quoted(dir));
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 1u);
  const std::string log = LoadBytes(dir + L"\\Install.LOG");
  EXPECT_EQ(log.find("FAILURE SUMMARY"), std::string::npos) << log;
  EXPECT_EQ(RunToEnd(UninstallCommand(L"Deploy Test", L"QuietUninstallString")), 0);
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kShared, 0, nullptr, 0, KEY_WRITE | KEY_WOW64_32KEY, nullptr, &key,
                      nullptr) == ERROR_SUCCESS) {
    for (const auto& v : kept)
      RegSetValueExW(key, v.first.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v.second), sizeof v.second);
    RegCloseKey(key);
  }
}

}  // namespace
