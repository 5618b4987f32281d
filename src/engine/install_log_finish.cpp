// The end of an installation: the outcome shown to the user and the record
// appended to Install.LOG.
#include "common/package_format.h"
#include "core/date_time.h"
#include "core/path.h"
#include "engine/install_log.h"
#include "engine/messages.h"
#include "engine/setup_state.h"
#include "platform/os_version.h"

namespace {


void NoSummaryPage(SetupState&) {}
void NoFinalMessage(const String&, const String&) {}
bool AnswerNo(const String&, const String&) { return false; }


void Line(String& out, const char* label, const String& value) {
  out.Append(label);
  out.Append(value);
  out.Append("\r\n");
}

}  // namespace

// The order must match the fields of InstallLogUi, as the values are assigned by position.
InstallLogUi SilentInstallLogUi() { return {NoSummaryPage, NoFinalMessage, AnswerNo}; }

String InstallLogPathW(const SetupState& state) {
  String directory = state.uninstallDataDirWide;
  // The UTF-16 directory is preferred; the narrow one is converted only when the wide one is
  // empty.
  if (directory.IsEmpty()) PathToWide(state.uninstallDataDir.Text(), directory);
  String name;
  PathToWide(kInstallLogName, name);
  return JoinPathW(directory.TextW(), name.TextW());
}

String InstallLogHeader(SetupState& state, bool isReinstall, const DateTime& when) {
  String out;
  Line(out, "Installation log for: ", state.productName);
  Line(out, "Install date: ", when.Format("d-M-yy h:ii:ssap"));
  if (HasFlag(state.ProductFlags, kFlagMakeUninstaller))
    Line(out, "Install type: ", String(isReinstall ? "Reinstall" : "New"));
  Line(out, "Install location: ", ReadableLogText(state.installDir.Data(), state.installDir.Length()));
  Line(out, "Installer version: ", String(kInstallerVersion));
  if (!state.DisplayVersion.IsEmpty()) Line(out, "Product version: ", state.DisplayVersion);
  if (!state.oldVersion.IsEmpty()) Line(out, "Overwriting version: ", state.oldVersion);
  Line(out, "Operating system: ", OsName(CurrentOs(), kOsNameFull));
  out.Append("\r\n");
  return out;
}

String InstallLogTail(SetupState& state, const String& summary) {
  String out("\r\n");
  if (!summary.IsEmpty()) {
    out.Append(kFailureSummaryTitle);
    out.Append(ReadableLogText(summary.Data(), summary.Length()));
  } else {
    out.Append(Message(state, kMsgSummarySubtitle));
    out.Append("\r\n");
  }
  return out;
}

String ShowLogQuestion(SetupState& state, const String& logPathW) {
  return MessageWith(state, kMsgFailuresQuestion, MessageArg::Text(logPathW));
}

void FinishInstallation(const String& summary, bool isReinstall, bool interact, const InstallLogUi& ui) {
  // The clock is read before anything is shown, so time spent in the dialogs does not move the
  // install date.
  FinishInstallationAt(gSetup, summary, isReinstall, interact, DateTime::Now(), ui);
}

void FinishInstallationAt(SetupState& state, const String& summary, bool isReinstall, bool interact,
                          const DateTime& now, const InstallLogUi& ui) {
  InstallLog& log = CurrentInstallLog();
  String pathW = InstallLogPathW(state);
  uint64_t& flags = state.ProductFlags;
  log.showLog = false;  // only the question below asks for the log

  // The record is written before anything is shown, so that the question
  // names the file that really holds it.
  bool written = true;
  log.keptW.Clear();
  const String header = InstallLogHeader(state, isReinstall, now);
  const String tail = InstallLogTail(state, summary);
  if (HasFlag(flags, kFlagAlwaysWriteLog) || !summary.IsEmpty()) {
    written = AppendInstallLogRecord(pathW.TextW(), header, tail);
    if (!written) {
      log.keptW = KeepInstallLog(tail);
      if (!log.keptW.IsEmpty()) pathW = log.keptW, written = true;
    }
  }

  if (interact && !state.automaticMode) {
    if (!summary.IsEmpty()) {
      log.showLog = ui.askYesNo(ShowLogQuestion(state, pathW), MessageCopy(state, kMsgFailuresCaption));
    } else if (!HasFlag(flags, kFlagNoFinalMessage)) {
      // Without a kept log there is nothing to offer on the Summary page.
      if (!HasFlag(flags, kFlagAlwaysWriteLog)) flags &= ~FlagMask(kFlagOfferLog);
      bool anyOption = !state.openOnExit1.IsEmpty() || !state.launchOnExit.IsEmpty() ||
                       !state.openOnExit2.IsEmpty() || HasFlag(flags, kFlagOfferLog);
      if (anyOption && !HasFlag(flags, kFlagRestartNeeded))
        ui.showSummaryPage(state);
      else
        ui.showFinalMessage(MessageCopy(state, kMsgSummaryText), MessageCopy(state, kMsgSummarySubtitle));
    }
  }

  if (!written) log.showLog = false;
  // The copy on the command line is written whether Install.LOG is kept or not.
  WriteLogCopyRecord(state, header, tail);
  if (log.showLog) ShowInstallLog();
  CloseInstallLog();
}

bool ShowInstallLog() {
  const String& kept = CurrentInstallLog().keptW;
  String pathW = kept.IsEmpty() ? InstallLogPathW(gSetup) : kept;
  String selfW;
  PathToWide(gSetup.selfPath.Text(), selfW);
  String command;
  command.AppendW(u"notepad.exe \"");
  command.AppendW(pathW.TextW(), pathW.LengthW());
  command.AppendCharW(u'"');
  return OpenForUser(pathW, DirectoryPartW(selfW.TextW()), command);
}

bool AppendToInstallLogFile(SetupState& state, const String& text) {
  // With 100 tries there are at most 99 waits, so a file that stays locked costs about one second
  // on Windows.
  return AppendToFileRetrying(InstallLogPathW(state).TextW(), text, 100, 10);
}
