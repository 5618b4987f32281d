// Files that cannot be written, under Wine: one silent installation meets a
// file where a folder should be, a read-only folder, a read-only file, a full
// drive and a link to the null device where a file should be. Each
// fault ends in the failure summary of Install.LOG, the installation goes on
// to its end, and what was there before is left alone.
//
// The fixture (faults_fixture.sh) makes what Windows programs cannot make:
// the read-only folder "locked", the link "damaged.txt" to the null device
// and, where mounting is allowed, "full" as a small drive already full.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <iterator>
#include <string>
#include <vector>

#include "message_box_probe.h"
#include "test_files.h"

namespace {

// The error the system gives for creating and writing a file at `path`;
// 0 when that works (the file is then removed again).
DWORD WriteError(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD written = 0, error = 0;
  if (!WriteFile(h, "probe", 5, &written, nullptr)) error = GetLastError();
  CloseHandle(h);
  DeleteFileW(path.c_str());
  return error;
}

long BuildInstaller(const char* project, const std::wstring& output) {
  return RunToEnd(L"\"" + WinePath(PS_PSBUILD_EXE) + L"\" build -q \"" + WinePath(project) + L"\" -o \"" + output +
                  L"\" --engine \"" + EnginePath() + L"\"");
}

const char kWriteFailed[] = "This file could not be written:";  // message 31
const char kFolderFailed[] = "This folder could not be created:";  // message 25
const char kSummaryMark[] = "*** FAILURE SUMMARY ***\r\n";

class FaultsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new std::wstring(WinePath(PS_FAULTS_DIR));
    const std::wstring& dir = *dir_;
    ASSERT_NE(GetFileAttributesW((dir + L"\\locked").c_str()), INVALID_FILE_ATTRIBUTES)
        << "the fixture did not prepare " << ToUtf8(dir);
    // What an earlier run of this program left.
    for (const wchar_t* name : {L"Install.LOG", L"first.txt", L"last.txt", L"blocked", L"readonly.txt"}) {
      SetFileAttributesW((dir + L"\\" + name).c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW((dir + L"\\" + name).c_str());
    }
    PutText(dir + L"\\blocked", "A file where the installer wants a folder.\r\n");
    PutText(dir + L"\\readonly.txt", "The earlier, read-only file.\r\n");
    SetFileAttributesW((dir + L"\\readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY);

    // The errors the system gives for these targets, found before the
    // installer meets them.
    errors_ = new std::vector<DWORD>{WriteError(dir + L"\\locked\\new.txt"), WriteError(dir + L"\\readonly.txt"),
                                     WriteError(dir + L"\\full\\small.txt")};
    ULARGE_INTEGER available = {}, total = {}, free = {};
    fullDrive_ = GetDiskFreeSpaceExW((dir + L"\\full\\").c_str(), &available, &total, &free) &&
                 available.QuadPart == 0 && total.QuadPart <= 65536 && (*errors_)[2] == ERROR_DISK_FULL;

    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    installer_ = new std::wstring(std::wstring(temp) + L"ps-e2e-faults-" + std::to_wstring(GetCurrentProcessId()) +
                                  L".exe");
    ASSERT_EQ(BuildInstaller(PS_FAULTS_PROJECT, *installer_), 0);
    exitCode_ = RunToEnd(L"\"" + *installer_ + L"\" /a /d:\"" + dir + L"\"");
    log_ = new std::string(LoadBytes(dir + L"\\Install.LOG"));
  }
  static void TearDownTestSuite() {
    DeleteFileW(installer_->c_str());
    SetFileAttributesW((*dir_ + L"\\readonly.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
  }

  static std::string Path(const wchar_t* name) { return Ansi(*dir_ + L"\\" + name); }

  // The failure summary ends Install.LOG.
  static std::string Summary() {
    size_t at = log_->find(kSummaryMark);
    return at == std::string::npos ? std::string() : log_->substr(at + sizeof kSummaryMark - 1);
  }

  static std::string WriteFailure(const wchar_t* name, DWORD error) {
    return std::string("\r\n") + kWriteFailed + " " + Path(name) + "\r\n" + ErrorText(error) + "\r\n\r\n";
  }

  static std::wstring* dir_;
  static std::wstring* installer_;
  static std::vector<DWORD>* errors_;
  static bool fullDrive_;
  static long exitCode_;
  static std::string* log_;
};

std::wstring* FaultsTest::dir_;
std::wstring* FaultsTest::installer_;
std::vector<DWORD>* FaultsTest::errors_;
bool FaultsTest::fullDrive_;
long FaultsTest::exitCode_;
std::string* FaultsTest::log_;

TEST_F(FaultsTest, InstallationGoesOnAndKeepsWhatWasThere) {
  // The installation runs to its end, and a deployment tool learns from the
  // code that some of it failed.
  EXPECT_EQ(exitCode_, 1603);
  EXPECT_EQ(LoadBytes(*dir_ + L"\\first.txt"), "First file, installed before the faults.\r\n");
  EXPECT_EQ(LoadBytes(*dir_ + L"\\last.txt"), "Last file, installed after the faults.\r\n");
  EXPECT_EQ(LoadBytes(*dir_ + L"\\blocked"), "A file where the installer wants a folder.\r\n");
  EXPECT_EQ(LoadBytes(*dir_ + L"\\readonly.txt"), "The earlier, read-only file.\r\n");
  EXPECT_NE(GetFileAttributesW((*dir_ + L"\\readonly.txt").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(GetFileAttributesW((*dir_ + L"\\locked\\new.txt").c_str()), INVALID_FILE_ATTRIBUTES);

  // The log names the written files only, in package order.
  const size_t body = log_->find("\r\n\r\n");
  const size_t mark = log_->find(kSummaryMark);
  ASSERT_NE(body, std::string::npos) << *log_;
  ASSERT_NE(mark, std::string::npos) << *log_;
  std::string expected = "first.txt >>> " + Path(L"first.txt") + "\r\n";
  if (!fullDrive_) expected += "small.txt >>> " + Path(L"full\\small.txt") + "\r\n";
  expected += "last.txt >>> " + Path(L"last.txt") + "\r\n\r\n";
  EXPECT_EQ(log_->substr(body + 4, mark - body - 4), expected) << *log_;
}

TEST_F(FaultsTest, EachFaultIsInTheSummaryInPackageOrder) {
  ASSERT_EQ((*errors_)[0], DWORD(ERROR_ACCESS_DENIED)) << "the folder \"locked\" is not read-only";
  ASSERT_EQ((*errors_)[1], DWORD(ERROR_ACCESS_DENIED)) << "readonly.txt is not read-only";
  std::string expected = std::string(kFolderFailed) + " " + Path(L"blocked") +
                         "\r\nCannot create directory because there is a file with the same name.\r\n\r\n"
                         "Not installed: " +
                         Path(L"blocked\\inner.txt") + "\r\n\r\n";
  expected += WriteFailure(L"locked\\new.txt", (*errors_)[0]);
  expected += WriteFailure(L"readonly.txt", (*errors_)[1]);
  if (fullDrive_) expected += WriteFailure(L"full\\small.txt", ERROR_DISK_FULL);
  // The link to the null device is not written through: the new file is
  // made beside it and cannot take the place of a device (the system's
  // reason is its own).
  expected += "\r\n" + std::string(kWriteFailed) + " " + Path(L"damaged.txt") + "\r\n";
  const std::string summary = Summary();
  EXPECT_EQ(summary.substr(0, expected.size()), expected) << *log_;
  EXPECT_EQ(summary.find("\r\n\r\n", expected.size()) + 4, summary.size()) << *log_;
}

// The files below `folder` (names relative to it, with their sizes).
void ListFiles(const std::wstring& folder, const std::wstring& prefix, std::vector<std::string>& out) {
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      ListFiles(folder + L"\\" + name, prefix + name + L"\\", out);
    } else {
      out.push_back(ToUtf8(prefix + name) + " " + std::to_string(found.nFileSizeLow));
    }
  } while (FindNextFileW(h, &found));
  FindClose(h);
}

// A file the full drive could not take is not left behind empty, and no
// temporary file of the writing stays.
TEST_F(FaultsTest, FullDrive) {
  if (!fullDrive_) GTEST_SKIP() << "no small full drive at \"full\": mounting one needs root";
  const std::string summary = Summary();
  EXPECT_NE(summary.find(WriteFailure(L"full\\small.txt", ERROR_DISK_FULL)), std::string::npos) << summary;
  EXPECT_EQ(log_->find("small.txt >>> "), std::string::npos) << *log_;
  std::vector<std::string> files;
  ListFiles(*dir_ + L"\\full", L"", files);
  EXPECT_EQ(files, std::vector<std::string>{"filler 16384"});
}

// A whole installation onto the full drive: no file is left empty, the
// product is not registered with an uninstaller that is not there, and the
// summary Install.LOG could not take is kept in the temporary log.
TEST_F(FaultsTest, InstallationOntoAFullDrive) {
  if (!fullDrive_) GTEST_SKIP() << "no small full drive at \"full\": mounting one needs root";
  const wchar_t kProduct[] = L"Full Drive Test";
  ForgetInstalledProduct(kProduct);
  wchar_t tempFolder[MAX_PATH];
  GetTempPathW(MAX_PATH, tempFolder);
  std::vector<std::string> tempBefore;
  ListFiles(tempFolder, L"", tempBefore);
  const std::wstring installer = std::wstring(tempFolder) + L"ps-e2e-full-" + std::to_wstring(GetCurrentProcessId()) + L".exe";
  ASSERT_EQ(BuildInstaller(PS_FAULTS_FULL_PROJECT, installer), 0);
  RunToEnd(L"\"" + installer + L"\" /a /d:\"" + *dir_ + L"\\full\\prod\"");
  DeleteFileW(installer.c_str());

  std::vector<std::string> files;
  ListFiles(*dir_ + L"\\full", L"", files);
  EXPECT_EQ(files, std::vector<std::string>{"filler 16384"});
  EXPECT_EQ(UninstallCommand(kProduct, L"UninstallString"), L"");

  // The kept log: the new file of the temporary folder with this summary.
  std::vector<std::string> tempAfter;
  ListFiles(tempFolder, L"", tempAfter);
  std::string kept;
  for (const std::string& entry : tempAfter) {
    if (std::find(tempBefore.begin(), tempBefore.end(), entry) != tempBefore.end()) continue;
    std::string name = entry.substr(0, entry.rfind(' '));
    std::string text = LoadBytes(std::wstring(tempFolder) + std::wstring(name.begin(), name.end()));
    if (text.find(kSummaryMark) == std::string::npos || text.find(Path(L"full\\prod")) == std::string::npos) continue;
    kept = text;
    DeleteFileW((std::wstring(tempFolder) + std::wstring(name.begin(), name.end())).c_str());
  }
  EXPECT_NE(kept.find("The uninstaller could not be written"), std::string::npos) << kept;
  EXPECT_NE(kept.find(ErrorText(ERROR_DISK_FULL)), std::string::npos) << kept;
  ForgetInstalledProduct(kProduct);
}

// Every file below `folder` with its content.
std::map<std::string, std::string> Snapshot(const std::wstring& folder) {
  std::vector<std::string> files;
  ListFiles(folder, L"", files);
  std::map<std::string, std::string> out;
  for (const std::string& entry : files) {
    std::string name = entry.substr(0, entry.rfind(' '));
    out[name] = LoadBytes(folder + L"\\" + std::wstring(name.begin(), name.end()));
  }
  return out;
}

// Writes to `path` until the drive is full.
void FillDrive(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  static char block[4096];
  DWORD written = 1;
  while (WriteFile(h, block, sizeof block, &written, nullptr) && written == sizeof block) {
  }
  CloseHandle(h);
}

// An upgrade that meets a full drive leaves the earlier version working:
// its files, its Install.LOG, its uninstaller and its entry as they were,
// and its uninstaller still removes it.
TEST_F(FaultsTest, UpgradeOntoAFullDriveKeepsTheEarlierVersion) {
  const std::wstring roomy = *dir_ + L"\\roomy";
  if (!fullDrive_) GTEST_SKIP() << "no small drive at \"roomy\": mounting one needs root";
  const wchar_t kProduct[] = L"Upgrade Test";
  ForgetInstalledProduct(kProduct);
  wchar_t tempFolder[MAX_PATH];
  GetTempPathW(MAX_PATH, tempFolder);
  const std::wstring stem = std::wstring(tempFolder) + L"ps-e2e-upgrade-" + std::to_wstring(GetCurrentProcessId());
  ASSERT_EQ(BuildInstaller(PS_FAULTS_UPGRADE1_PROJECT, stem + L"-1.exe"), 0);
  ASSERT_EQ(BuildInstaller(PS_FAULTS_UPGRADE2_PROJECT, stem + L"-2.exe"), 0);
  const std::wstring prod = roomy + L"\\prod";
  RunToEnd(L"\"" + stem + L"-1.exe\" /a /d:\"" + prod + L"\"");
  ASSERT_EQ(LoadBytes(prod + L"\\app.txt"), LoadBytes(WinePath(PS_FAULTS_DATA "/first.txt")));
  const std::wstring uninstall = UninstallCommand(kProduct, L"QuietUninstallString");
  ASSERT_NE(uninstall, L"");

  FillDrive(roomy + L"\\filler");
  std::map<std::string, std::string> before = Snapshot(prod);
  RunToEnd(L"\"" + stem + L"-2.exe\" /a /d:\"" + prod + L"\"");
  std::map<std::string, std::string> after = Snapshot(prod);
  // Install.LOG keeps the earlier record; the new one is there only whole
  // (the drive's last page may still take it), with the summary at its end.
  const std::string log = after["Install.LOG"], earlier = before["Install.LOG"];
  EXPECT_EQ(log.substr(0, earlier.size()), earlier);
  if (log.size() > earlier.size()) {
    EXPECT_NE(log.find(kSummaryMark, earlier.size()), std::string::npos) << log;
    EXPECT_NE(log.find("The uninstaller could not be written", earlier.size()), std::string::npos) << log;
  }
  after.erase("Install.LOG"), before.erase("Install.LOG");
  std::string names;
  for (const auto& file : after) names += file.first + " ";
  EXPECT_TRUE(after == before) << "files now: " << names;
  EXPECT_EQ(UninstallCommand(kProduct, L"QuietUninstallString"), uninstall);
  EXPECT_EQ(UninstallCommand(kProduct, L"DisplayVersion"), L"1.0");

  DeleteFileW((roomy + L"\\filler").c_str());
  RunToEnd(uninstall);
  // The uninstaller's self-removal runs on after it ends.
  for (int i = 0; i < 100 && GetFileAttributesW(prod.c_str()) != INVALID_FILE_ATTRIBUTES; ++i) Sleep(100);
  EXPECT_EQ(Snapshot(prod), (std::map<std::string, std::string>{}));
  EXPECT_EQ(UninstallCommand(kProduct, L"QuietUninstallString"), L"");
  DeleteFileW((stem + L"-1.exe").c_str());
  DeleteFileW((stem + L"-2.exe").c_str());
  ForgetInstalledProduct(kProduct);
}

}  // namespace
