// Batches in Wine's own command interpreter: the script sees the installer's
// values, PAUSE lines go when they must, the output lands in the log, and the
// batch file leaves no trace.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core/disk_file.h"
#include "core/path.h"
#include "engine/batches.h"
#include "engine/install_log.h"
#include "engine/setup_state.h"

namespace {

std::string Str(const String& s) { return std::string(s.Data() ? s.Data() : "", size_t(s.Length())); }
const wchar_t* Win(const String& s) { return reinterpret_cast<const wchar_t*>(s.TextW()); }

std::string Content(const String& pathW) {
  String bytes;
  if (LoadFileW(pathW.TextW(), bytes) != kFileOk) return "<unreadable>";
  return Str(bytes);
}

bool Exists(const String& pathW) { return GetFileAttributesW(Win(pathW)) != INVALID_FILE_ATTRIBUTES; }

String TemporaryLogName() {
  auto* file = static_cast<DiskFile*>(CurrentInstallLog().temporary);
  return file ? file->WideName() : String();
}

// An installation folder with a space in its name, as gSetup's.
class BatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    dir_ = std::string(temp) + "ps batch " + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir_.c_str(), nullptr);
    gSetup.installDir = dir_.c_str();
    PathToWide(dir_.c_str(), gSetup.installDirWide);
    gSetup.productName = "Batch Tool";
    gSetup.productNameWide.Clear();
    WidenLatin1("Batch Tool", kToEnd, gSetup.productNameWide);
    gSetup.DisplayVersion = "4.5";
    gSetup.DisplayVersionWide.Clear();
    WidenLatin1("4.5", kToEnd, gSetup.DisplayVersionWide);
    gSetup.automaticMode = true;  // no box may wait for a click
  }
  void TearDown() override {
    CloseInstallLog();
    DeleteFileA((dir_ + "\\vars.txt").c_str());
    RemoveDirectoryA(dir_.c_str());
  }
  String InDir(const char16_t* name) { return JoinPathW(gSetup.installDirWide.TextW(), name); }
  std::string dir_;
};

TEST_F(BatchTest, ScriptSeesTheInstallersValues) {
  String commands(
      "echo [%InstallDir%]>vars.txt\r\n"
      "echo [%ProductName%] [%Version%]>>vars.txt\n"
      "echo [%InstallerDrive%] [%Temp%]>>\"%InstallDir%\\vars.txt\"\r\n"
      "pause\r\n");
  ASSERT_TRUE(RunBatchCommands(gSetup, commands, false, nullptr));
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  // %Temp% has no SET line: the system's own TEMP shows through.
  char temp[MAX_PATH];
  GetEnvironmentVariableA("TEMP", temp, MAX_PATH);
  EXPECT_EQ(Content(InDir(u"vars.txt")), "[" + dir_ + "]\r\n[Batch Tool] [4.5]\r\n[" + std::string(self, 2) + "] [" +
                                             temp + "]\r\n");
  EXPECT_FALSE(Exists(InDir(u"SETUPBAT.BAT")));
}

TEST_F(BatchTest, OutputIsCapturedIntoTheLog) {
  ASSERT_TRUE(OpenInstallLog());
  LogText("before\r\n");
  ASSERT_TRUE(RunBatchCommands(gSetup, String("echo hello from %ProductName%\r\n"), true, "Pre-Installation Batch"));
  ASSERT_TRUE(RunBatchCommands(gSetup, String("rem nothing to say\r\n"), true, "Upgrade Batch"));
  std::string log = Content(TemporaryLogName());
  EXPECT_NE(log.find("\r\nRunning Pre-Installation Batch...\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("hello from Batch Tool\r\n\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("before\r\n"), 0u) << log;
  // The silent batch logs nothing: not even the interpreter's answer to the
  // script's own chcp line, which a capture would take in like any output.
  EXPECT_EQ(log.find("Upgrade Batch"), std::string::npos) << log;
  EXPECT_EQ(log.find("code page"), std::string::npos) << log;
  EXPECT_FALSE(Exists(InDir(u"ps_batch.log")));
  EXPECT_FALSE(Exists(InDir(u"SETUPBAT.BAT")));
}

TEST_F(BatchTest, BlankBatchWritesNothingAndMissingFolderMeansTemp) {
  ASSERT_TRUE(RunBatchCommands(gSetup, String(" \r\n\t\r\n"), false, nullptr));
  EXPECT_FALSE(Exists(InDir(u"SETUPBAT.BAT")));

  // Without its installation folder, a batch runs in the temporary folder.
  RemoveDirectoryA(dir_.c_str());
  ASSERT_TRUE(RunBatchCommands(gSetup, String("cd>\"%TEMP%\\ps-batch-cwd.txt\"\r\n"), true, nullptr));
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::string cwd = std::string(temp) + "ps-batch-cwd.txt";
  String cwdW;
  PathToWide(cwd.c_str(), cwdW);
  std::string folder = temp;
  folder.pop_back();
  EXPECT_EQ(Content(cwdW), folder + "\r\n");
  DeleteFileA(cwd.c_str());
}

TEST_F(BatchTest, UnwritableBatchFileIsAFailure) {
  // A folder in the batch file's place: the file cannot be written.
  ASSERT_TRUE(CreateDirectoryW(Win(InDir(u"SETUPBAT.BAT")), nullptr));
  EXPECT_FALSE(RunBatchCommands(gSetup, String("echo x>vars.txt\r\n"), true, nullptr));
  EXPECT_FALSE(Exists(InDir(u"vars.txt")));
  RemoveDirectoryW(Win(InDir(u"SETUPBAT.BAT")));
}

TEST_F(BatchTest, NamedBatchesTakeTheCommandLineAdditions) {
  gSetup.preInstallBatch = "echo package>vars.txt";
  gSetup.preBatchExtra = "echo one>>vars.txt\r\necho \"two\">>vars.txt";
  ASSERT_TRUE(RunBatch(gSetup, kBatchPreInstall));
  EXPECT_EQ(Content(InDir(u"vars.txt")), "package\r\none\r\n\"two\"\r\n");
  gSetup.UninstallBatch2 = "echo second>vars.txt";
  ASSERT_TRUE(RunBatch(gSetup, kBatchUninstall2));
  EXPECT_EQ(Content(InDir(u"vars.txt")), "second\r\n");
}

}  // namespace
