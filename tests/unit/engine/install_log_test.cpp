// The texts of Install.LOG and what the end of an installation shows, with a
// fixed clock and a fixed Windows.
#include "engine/install_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/package_format.h"
#include "core/date_time.h"
#include "engine/messages.h"
#include "engine/setup_state.h"
#include "platform/os_version.h"

namespace {

// Covers a String whose Data is null. The explicit length keeps embedded zeros.
std::string Str(const String& s) { return std::string(s.Data() ? s.Data() : "", size_t(s.Length())); }
std::u16string Wide(const String& s) { return std::u16string(s.TextW(), size_t(s.LengthW())); }
String W(const char16_t* text) { return String::FromW(text); }

// An hour past noon, so that the header has to turn 13:05:09 into "1:05:09p". SetDate takes month,
// day, year.
DateTime JulyAfternoon() {
  DateTime when;
  when.SetDate(7, 26, 2016);
  when.SetTime(13, 5, 9);
  return when;
}

// The header renders these values as "Windows 7 Professional x64 Service Pack 1", so its system
// line does not depend on the machine running the test.
OsSnapshot SevenProSp1() {
  OsSnapshot os;
  os.platform = kPlatformNt;
  os.major = 6;
  os.minor = 1;
  os.productType = kProductWorkstation;
  os.edition = 48;
  os.native64 = true;
  os.servicePack = String("Service Pack 1");
  return os;
}

class LogRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    os_ = SevenProSp1();
    OverrideCurrentOs(&os_);
    state_.productName = String("Demo Product");
    state_.productNameWide = W(u"Demo Product");
    state_.installDir = String("C:\\Program Files\\Demo");
    // Messages 40 and 41 are the text and caption of the question after failures, 42 and 43 those
    // of the final message. 43 is also the line that ends a successful log.
    SetMessage(state_, 40, String("Errors occurred. See %s? 100%%"));
    SetMessage(state_, 41, String("Setup"));
    SetMessage(state_, 42, String("<product> is installed."));
    SetMessage(state_, 43, String("Installation complete"));
  }
  // The override was given the fixture's own os_, so it is withdrawn before that member goes away.
  void TearDown() override { OverrideCurrentOs(nullptr); }

  OsSnapshot os_;
  SetupState state_;
};

TEST_F(LogRecord, HeaderHasEveryLineInOrder) {
  state_.ProductFlags = FlagMask(kFlagMakeUninstaller);
  state_.DisplayVersion = String("2.1");
  state_.oldVersion = String("1.9");
  EXPECT_EQ(Str(InstallLogHeader(state_, true, JulyAfternoon())),
            "Installation log for: Demo Product\r\n"
            "Install date: 26-Jul-2016 1:05:09p\r\n"
            "Install type: Reinstall\r\n"
            "Install location: C:\\Program Files\\Demo\r\n"
            "Installer version: 28.0.3\r\n"
            "Product version: 2.1\r\n"
            "Overwriting version: 1.9\r\n"
            "Operating system: Windows 7 Professional x64 Service Pack 1\r\n"
            "\r\n");
}

TEST_F(LogRecord, OptionalHeaderLines) {
  // The type line depends on the uninstaller flag alone: the first row is a reinstallation and
  // still has none. The two version lines appear when their strings are not empty.
  struct Case {
    bool uninstaller, reinstall;
    const char* version;
    const char* oldVersion;
    const char* typeLine;  // nullptr: no such line
  } cases[] = {
      {false, true, "", "", nullptr},
      {true, false, "", "", "Install type: New\r\n"},
      {true, true, "3", "", "Install type: Reinstall\r\n"},
      {false, false, "", "0.5", nullptr},
  };
  for (const Case& c : cases) {
    // One state serves the whole table, so each row sets the three fields it depends on, including
    // back to empty.
    state_.ProductFlags = c.uninstaller ? FlagMask(kFlagMakeUninstaller) : 0;
    state_.DisplayVersion = String(c.version);
    state_.oldVersion = String(c.oldVersion);
    std::string header = Str(InstallLogHeader(state_, c.reinstall, JulyAfternoon()));
    SCOPED_TRACE(header);
    EXPECT_EQ(header.find("Install type:") != std::string::npos, c.typeLine != nullptr);
    if (c.typeLine) {
      EXPECT_NE(header.find(c.typeLine), std::string::npos);
    }
    EXPECT_EQ(header.find("Product version:") != std::string::npos, *c.version != 0);
    EXPECT_EQ(header.find("Overwriting version:") != std::string::npos, *c.oldVersion != 0);
  }
}

TEST_F(LogRecord, TailIsSummaryOrSuccessMessage) {
  // The summary goes in exactly as given, and the success message is left out.
  EXPECT_EQ(Str(InstallLogTail(state_, String("Failed A\r\n\r\n"))),
            "\r\n*** FAILURE SUMMARY ***\r\nFailed A\r\n\r\n");
  EXPECT_EQ(Str(InstallLogTail(state_, String())), "\r\nInstallation complete\r\n");
}

TEST_F(LogRecord, SeparatorHasFortySixAsterisks) {
  std::string separator = kInstallLogSeparator;
  EXPECT_EQ(separator, "\r\n\r\n" + std::string(46, '*') + "\r\n");
}

TEST(LogMessages, FillMessageTakesOnlyTheFirstPercentS) {
  // With a single argument, "%s and %s" fills the first place and keeps the second as text. "%%"
  // shrinks to one percent sign, while "%d", "%x" and a lone "%" pass through untouched.
  struct Case {
    const char16_t* message;
    const char16_t* expected;
  } cases[] = {
      {u"See %s now", u"See C:\\L now"},
      {u"%s and %s", u"C:\\L and %s"},
      {u"100%% of %s", u"100% of C:\\L"},
      {u"%d %x %", u"%d %x %"},  // a package text is no format for other values
      {u"no path", u"no path"},
      {u"", u""},
  };
  const MessageArg path = MessageArg::Text(W(u"C:\\L"));
  for (const Case& c : cases)
    EXPECT_EQ(Wide(FillMessage(W(c.message), &path, 1)), c.expected) << Str(String::FromW(c.message));
}

TEST(LogMessages, LogPathIsInTheUninstallDataFolder) {
  SetupState state;
  state.uninstallDataDirWide = W(u"C:\\Prog\\\u03A9\\uninst");
  // A backslash is added only where the folder lacks one: this folder gets it, while the narrow
  // one below already ends in it. There the leading bar is dropped and the bytes CE A9 become
  // U+03A9.
  EXPECT_EQ(Wide(InstallLogPathW(state)), u"C:\\Prog\\\u03A9\\uninst\\Install.LOG");
  SetupState narrow;  // only the 8-bit form, with the UTF-8 bar
  narrow.uninstallDataDir = String("|C:\\\xCE\xA9\\");
  EXPECT_EQ(Wide(InstallLogPathW(narrow)), u"C:\\\u03A9\\Install.LOG");
}

TEST(LogMessages, FailureSummaryAndOutcomeTexts) {
  InstallLog& log = CurrentInstallLog();
  // The summary belongs to the process-wide log, so it is emptied before and after; otherwise text
  // would pass between tests.
  log.failureSummary.SetLength(0);
  AddFailure("one\r\n\r\n");
  AddFailureFormat("Failed to save data in registry key \"%s\": %s\r\n", "K", "Denied");
  AddFailure(String("three\r\n"));
  EXPECT_EQ(Str(FailureSummary()),
            "one\r\n\r\nFailed to save data in registry key \"K\": Denied\r\nthree\r\n");
  log.failureSummary.SetLength(0);
  EXPECT_EQ(Str(FailedCodeText(5, "Access is denied.")), "FAILED code 5: Access is denied.\r\n\r\n");
}

// Names the ANSI code page cannot hold read as UTF-8 letters without their
// marker; a bar that marks nothing stays.
TEST(LogMessages, NamesShowWithoutTheirUtf8Marker) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"|C:\\\xD0\x9F\\a.txt >>> |C:\\\xD0\x9F\\b.txt\r\n", "C:\\\xD0\x9F\\a.txt >>> C:\\\xD0\x9F\\b.txt\r\n"},
      {"Registering control panel applet \"|Caf\xC3\xA9 Tool\"...", "Registering control panel applet \"Caf\xC3\xA9 Tool\"..."},
      {"Deleted file: (|C:\\x)\r\n\t|D:\\y\n|E:\\z", "Deleted file: (C:\\x)\r\n\tD:\\y\nE:\\z"},
      {"a | b, a|b, 'x|'", "a | b, a|b, 'x|'"},
      {"C:\\Caf\xE9\r\n", "C:\\Caf\xE9\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Str(ReadableLogText(c.text, int32_t(strlen(c.text)))), c.shown) << c.text;
}

TEST(LogMessages, AppendsWhileClosedAreDropped) {
  // An earlier test in the same process may have left the log open. The calls below must neither
  // fail on a closed log nor open it.
  CloseInstallLog();
  ASSERT_FALSE(IsInstallLogOpen());
  LogText("lost");
  LogFormat("%s %d", "lost", 1);
  LogTexts("a", String("b"));
  LogOk();
  EXPECT_FALSE(WriteInstallLogBytes("x", 1));
  EXPECT_FALSE(IsInstallLogOpen());
}

// What FinishInstallation shows. The uninstall data folder does not exist, so
// no Install.LOG can be written anywhere.
struct Shown {
  int summaryPages = 0;
  int finalMessages = 0;
  int questions = 0;
  std::u16string text, caption;
  bool answer = true;
};
// The callbacks capture nothing and report here, so this must be reset before a run whose counts
// are checked on their own.
Shown gShown;

class Finish : public LogRecord {
 protected:
  void SetUp() override {
    // The base comes first: it supplies the messages and the fixed Windows that the runs rely on.
    LogRecord::SetUp();
    gShown = Shown();
    ui_.showSummaryPage = [](SetupState&) { ++gShown.summaryPages; };
    ui_.showFinalMessage = [](const String& text, const String& caption) {
      ++gShown.finalMessages;
      // The final message and the question share text and caption, so the later one wins; the
      // counters tell which was shown.
      gShown.text = Wide(text);
      gShown.caption = Wide(caption);
    };
    ui_.askYesNo = [](const String& text, const String& caption) {
      ++gShown.questions;
      gShown.text = Wide(text);
      gShown.caption = Wide(caption);
      return gShown.answer;
    };
    state_.uninstallDataDirWide = W(u"no-such-folder-7q\\deeper");
  }
  void Run(const char* summary, bool interact = true) {
    FinishInstallationAt(state_, String(summary), false, interact, JulyAfternoon(), ui_);
  }

  InstallLogUi ui_;
};

TEST_F(Finish, SuccessShowsSummaryPageOrFinalMessage) {
  // A program to launch brings up the summary page instead of the final message. A needed restart
  // turns that back into the final message, and kFlagNoFinalMessage suppresses both.
  struct Case {
    uint64_t flags;
    const char* launch;
    int pages, messages;
    // FinishInstallationAt changes ProductFlags itself: it clears the offer unless
    // kFlagAlwaysWriteLog is set too.
    bool offerLogAfter;
  } cases[] = {
      {0, "", 0, 1, false},
      {0, "app.exe", 1, 0, false},
      {FlagMask(kFlagRestartNeeded), "app.exe", 0, 1, false},
      {FlagMask(kFlagNoFinalMessage), "app.exe", 0, 0, false},
      // The log is offered only when it is kept.
      {FlagMask(kFlagOfferLog), "", 0, 1, false},
      {FlagMask(kFlagOfferLog) | FlagMask(kFlagAlwaysWriteLog), "", 1, 0, true},
  };
  for (const Case& c : cases) {
    gShown = Shown();
    state_.ProductFlags = c.flags;
    state_.launchOnExit = String(c.launch);
    Run("");
    SCOPED_TRACE(testing::Message() << std::hex << c.flags << " " << c.launch);
    EXPECT_EQ(gShown.summaryPages, c.pages);
    EXPECT_EQ(gShown.finalMessages, c.messages);
    EXPECT_EQ(gShown.questions, 0);
    EXPECT_EQ(HasFlag(state_.ProductFlags, kFlagOfferLog), c.offerLogAfter);
  }
  state_.ProductFlags = 0;
  state_.launchOnExit = String();
  // A file to open on exit leads to the summary page just as a program to launch does.
  state_.openOnExit2 = String("readme.txt");
  gShown = Shown();
  Run("");
  EXPECT_EQ(gShown.summaryPages, 1);
  state_.openOnExit2 = String();
  gShown = Shown();
  Run("");
  // With nothing to launch or open, message 42 is shown, its "<product>" replaced by the product
  // name.
  EXPECT_EQ(gShown.text, u"Demo Product is installed.");
  EXPECT_EQ(gShown.caption, u"Installation complete");
}

TEST_F(Finish, FailuresAskWhetherToShowTheLog) {
  Run("Failed\r\n");
  EXPECT_EQ(gShown.questions, 1);
  EXPECT_EQ(gShown.summaryPages + gShown.finalMessages, 0);
  // The "%s" of message 40 receives the log's path, and "100%%" ends as "100%".
  EXPECT_EQ(gShown.text, u"Errors occurred. See no-such-folder-7q\\deeper\\Install.LOG? 100%");
  EXPECT_EQ(gShown.caption, u"Setup");
  // Install.LOG could not be opened: there is nothing to show.
  EXPECT_FALSE(CurrentInstallLog().showLog);
}

TEST_F(Finish, NothingIsShownSilentlyOrWithoutInteraction) {
  state_.launchOnExit = String("app.exe");
  state_.automaticMode = true;
  Run("");
  Run("Failed\r\n");
  state_.automaticMode = false;
  Run("", false);
  Run("Failed\r\n", false);
  // The counters are not reset between the four runs, so a zero sum covers both outcomes under
  // both ways of being silent, even with a program to launch.
  EXPECT_EQ(gShown.summaryPages + gShown.finalMessages + gShown.questions, 0);
}

TEST_F(Finish, DefaultUiShowsNothingAndDeclines) {
  // Replaces the recording callbacks that SetUp installed.
  ui_ = SilentInstallLogUi();
  Run("Failed\r\n");
  EXPECT_FALSE(CurrentInstallLog().showLog);
  EXPECT_EQ(gShown.questions, 0);
}

}  // namespace
