// The log's files on Windows: the temporary copy, Install.LOG in the uninstall
// data folder, and appending to it while another program holds it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "common/message_numbers.h"
#include "common/package_format.h"
#include "core/date_time.h"
#include "core/disk_file.h"
#include "core/file_system.h"
#include "core/path.h"
#include "engine/install_log.h"
#include "engine/messages.h"
#include "engine/setup_state.h"
#include "full_disk.h"
#include "platform/os_version.h"

namespace {

const wchar_t* Win(const String& s) { return reinterpret_cast<const wchar_t*>(s.TextW()); }
std::string Str(const String& s) { return std::string(s.Data() ? s.Data() : "", size_t(s.Length())); }

bool Exists(const String& pathW) { return GetFileAttributesW(Win(pathW)) != INVALID_FILE_ATTRIBUTES; }

std::string Content(const String& pathW) {
  String bytes;
  // A missing log thus differs from an empty one, and a failed comparison shows why.
  if (LoadFileW(pathW.TextW(), bytes) != kFileOk) return "<unreadable>";
  return Str(bytes);
}

String TemporaryLogName() {
  auto* file = static_cast<DiskFile*>(CurrentInstallLog().temporary);
  // Without a temporary file there is no name, hence the empty String.
  return file ? file->WideName() : String();
}

DateTime Morning() {
  DateTime when;
  when.SetDate(3, 4, 2021);
  when.SetTime(9, 8, 7);
  return when;
}

class LogFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    os_.platform = kPlatformNt;
    os_.major = 10;
    os_.productType = kProductWorkstation;
    os_.edition = 48;
    os_.native64 = true;
    OverrideCurrentOs(&os_);
    ASSERT_TRUE(MakeTemporaryFileW(nullptr, nullptr, folder_));
    // MakeTemporaryFileW leaves a real file under the unique name. It has to go before a directory
    // can take that name.
    DeleteFileW(Win(folder_));
    ASSERT_TRUE(MakeDirectoryW(folder_.TextW()));
    state_.uninstallDataDirWide = folder_;
    state_.productName = String("Demo");
    state_.installDir = String("C:\\Demo");
    SetMessage(state_, 43, String("Done"));
    logPath_ = InstallLogPathW(state_);
    // Failures recorded by earlier tests in this process would otherwise turn up in
    // FailureSummary.
    CurrentInstallLog().failureSummary.SetLength(0);
  }
  void TearDown() override {
    // Order matters: the log is closed first, and RemoveDirectoryW succeeds only once Install.LOG
    // is gone from the folder.
    CloseInstallLog();
    DeleteFileW(Win(logPath_));
    RemoveDirectoryW(Win(folder_));
    OverrideCurrentOs(nullptr);
  }
  // Built from the current state_, so a test must leave the flags as they were for the run it
  // compares with.
  std::string Header(bool reinstall = false) { return Str(InstallLogHeader(state_, reinstall, Morning())); }
  void Finish(const String& summary, bool reinstall = false, bool interact = false) {
    FinishInstallationAt(state_, summary, reinstall, interact, Morning());
  }

  OsSnapshot os_;
  SetupState state_;
  String folder_;
  String logPath_;
};

TEST_F(LogFiles, TemporaryLogLivesInTheTempFolderUntilClosed) {
  ASSERT_TRUE(OpenInstallLog());
  String first = TemporaryLogName();
  ASSERT_TRUE(Exists(first));
  EXPECT_TRUE(first.StartsWithW(SystemTempDirectoryW().TextW(), true)) << Str(PathFromWide(first.TextW()));
  // Opening again starts a new log and removes the old file.
  ASSERT_TRUE(OpenInstallLog());
  String second = TemporaryLogName();
  EXPECT_FALSE(Exists(first));
  CloseInstallLog();
  EXPECT_FALSE(Exists(second));
  EXPECT_FALSE(IsInstallLogOpen());
  CloseInstallLog();  // harmless when closed
}

TEST_F(LogFiles, FailuresWriteTheWholeLogWithHeaderAndSummary) {
  LogText("before the log was opened\r\n");
  ASSERT_TRUE(OpenInstallLog());
  // Taken now because finishing closes the log, after which the name can no longer be asked for.
  String temporary = TemporaryLogName();
  LogTexts("Granting rights to directory \"", String("C:\\Demo"), "\"...");
  LogOk();
  LogFormat("Deleted file: %s\r\n", "C:\\Demo\\old.txt");
  LogText(String("Registering x.dll..."));
  LogFailedCode(5, "Access is denied.");
  LogFailed();
  // Only AddFailure feeds the summary. The FAILED lines above go into the log's body, so the
  // expected summary holds just this one entry.
  AddFailure("Failed to save data in registry key \"K\": Denied\r\n");

  // No flag asks for the log to be kept; the non-empty summary alone causes Install.LOG to be
  // written.
  Finish(FailureSummary());
  EXPECT_EQ(Content(logPath_), Header() +
                                   "Granting rights to directory \"C:\\Demo\"...OK\r\n"
                                   "Deleted file: C:\\Demo\\old.txt\r\n"
                                   "Registering x.dll...FAILED code 5: Access is denied.\r\n\r\n"
                                   "FAILED\r\n"
                                   "\r\n*** FAILURE SUMMARY ***\r\n"
                                   "Failed to save data in registry key \"K\": Denied\r\n");
  EXPECT_FALSE(IsInstallLogOpen());
  EXPECT_FALSE(Exists(temporary));
  // Appends after the end are lost.
  LogText("after the end\r\n");
  EXPECT_EQ(Content(logPath_).find("after the end"), std::string::npos);
}

TEST_F(LogFiles, SuccessWritesInstallLogOnlyWhenAlwaysKept) {
  ASSERT_TRUE(OpenInstallLog());
  LogText("Launch on exit: app.exe\r\n");
  Finish(String());
  EXPECT_FALSE(Exists(logPath_));
  EXPECT_FALSE(IsInstallLogOpen());  // closed in any case

  state_.ProductFlags = FlagMask(kFlagAlwaysWriteLog);
  ASSERT_TRUE(OpenInstallLog());
  LogText("Launch on exit: app.exe\r\n");
  Finish(String());
  EXPECT_EQ(Content(logPath_), Header() + "Launch on exit: app.exe\r\n\r\nDone\r\n");
}

TEST_F(LogFiles, SecondInstallationAppendsSeparatorAndNewHeader) {
  // The uninstaller flag is what puts the "Install type" line in the header, which tells the two
  // runs apart.
  state_.ProductFlags = FlagMask(kFlagAlwaysWriteLog) | FlagMask(kFlagMakeUninstaller);
  ASSERT_TRUE(OpenInstallLog());
  LogText("first\r\n");
  Finish(String());
  std::string first = Content(logPath_);
  ASSERT_EQ(first, Header() + "first\r\n\r\nDone\r\n");
  EXPECT_NE(first.find("Install type: New\r\n"), std::string::npos);

  ASSERT_TRUE(OpenInstallLog());
  LogText("second\r\n");
  Finish(String(), true);
  // The earlier content stays untouched. The separator comes between the runs, and the second
  // header says Reinstall.
  EXPECT_EQ(Content(logPath_), first + "\r\n\r\n" + std::string(46, '*') + "\r\n" + Header(true) +
                                   "second\r\n\r\nDone\r\n");
  EXPECT_NE(Header(true).find("Install type: Reinstall\r\n"), std::string::npos);
}

TEST_F(LogFiles, CrashReportEndsTheSummaryAndIsWrittenWithoutAsking) {
  state_.ProductFlags = FlagMask(kFlagMakeUninstaller);
  static int questions;
  // Static so that the callbacks can reach it without a capture, and therefore set back to zero by
  // hand for repeated runs.
  questions = 0;
  InstallLogUi ui = {[](SetupState&) { ++questions; }, [](const String&, const String&) { ++questions; },
                     [](const String&, const String&) { return ++questions, true; }};
  ASSERT_TRUE(OpenInstallLog());
  LogText("Installing files...\r\n");
  AddFailure("Failed earlier\r\n\r\n");
  AddFailure("\r\n\r\nINSTALLER CRASHED!\r\n");
  AddFailure("Exception 0xC0000005 at 0x00401000\r\n");
  FinishInstallationAt(state_, String(FailureSummary()), false, false, Morning(), ui);

  std::string log = Content(logPath_);
  EXPECT_EQ(questions, 0);
  EXPECT_NE(log.find("Install type: New\r\n"), std::string::npos);
  const std::string ending =
      "Installing files...\r\n\r\n*** FAILURE SUMMARY ***\r\nFailed earlier\r\n\r\n"
      "\r\n\r\nINSTALLER CRASHED!\r\nException 0xC0000005 at 0x00401000\r\n";
  // With a shorter log the unsigned subtraction below would wrap and substr would throw, so the
  // test stops here instead.
  ASSERT_GE(log.size(), ending.size());
  EXPECT_EQ(log.substr(log.size() - ending.size()), ending);
  EXPECT_FALSE(CurrentInstallLog().showLog);
}

TEST_F(LogFiles, AppendAfterTheEndWaitsForALockedFile) {
  ASSERT_TRUE(AppendToInstallLogFile(state_, String("one\r\n")));
  // Share mode 0 keeps others from opening the file until this handle is closed.
  HANDLE held = CreateFileW(Win(logPath_), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // The handle stays open for the whole call, so the retries run out and "lost" never reaches the
  // file.
  EXPECT_FALSE(AppendToFileRetrying(logPath_.TextW(), String("lost\r\n"), 3, 1));
  // The thread owns the handle from here on and closes it after 100 ms; the append below has to
  // keep trying until then.
  std::thread release([held] {
    Sleep(100);
    CloseHandle(held);
  });
  EXPECT_TRUE(AppendToInstallLogFile(state_, String("two\r\n")));
  // Destroying a std::thread that was not joined ends the process.
  release.join();
  EXPECT_EQ(Content(logPath_), "one\r\ntwo\r\n");
}

// A full disk loses neither the summary nor the earlier records: the record
// Install.LOG could not take whole is taken back, the temporary log is kept
// with the summary at its end, and the question names that file.
TEST_F(LogFiles, SummaryThatInstallLogCannotTakeStaysInTheTemporaryLog) {
  static std::string asked;
  InstallLogUi ui = SilentInstallLogUi();
  ui.askYesNo = [](const String& textW, const String&) {
    asked = Str(PathFromWide(textW.TextW()));
    return false;
  };
  SetMessage(state_, kMsgFailuresQuestion, String("See %s?"));
  for (bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "over an earlier record" : "no Install.LOG yet");
    std::string before = "<unreadable>";
    if (earlier) {
      ASSERT_TRUE(AppendToInstallLogFile(state_, String("the earlier record\r\n")));
      before = Content(logPath_);
    }
    ASSERT_TRUE(OpenInstallLog());
    String temporary = TemporaryLogName();
    LogText("Installing files...\r\n");
    AddFailure("Disk full\r\n\r\n");
    {
      FullDisk disk(20);  // the record is cut short in its header
      FinishInstallationAt(state_, String(FailureSummary()), false, true, Morning(), ui);
    }

    EXPECT_EQ(Content(logPath_), before);
    EXPECT_EQ(Content(temporary), "Installing files...\r\n\r\n*** FAILURE SUMMARY ***\r\nDisk full\r\n\r\n");
    EXPECT_EQ(asked, "See " + Str(PathFromWide(temporary.TextW())) + "?");
    EXPECT_FALSE(IsInstallLogOpen());
    DeleteFileW(Win(temporary));
    CurrentInstallLog().failureSummary.SetLength(0);
  }
}

}  // namespace
