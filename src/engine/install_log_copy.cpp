// The copy of the log for a deployment tool (/l:"file"): the tool reads the
// outcome where it asked for it, whatever the installation folder.
#include "core/date_time.h"
#include "engine/install_log.h"
#include "engine/setup_state.h"

namespace {

String gNotes;
bool gRecordWritten = false;

}  // namespace

void WriteLogCopyRecord(SetupState& state, const String& header, const String& tail) {
  if (state.logCopyPathW.IsEmpty() || !StartLogCopyFile(state.logCopyPathW.TextW())) return;
  gRecordWritten = AppendInstallLogRecord(state.logCopyPathW.TextW(), header, tail);
}

void NoteInLogCopy(const String& text) {
  gNotes.Append(text);
  gNotes.Append("\r\n");
}

void FinishLogCopy(SetupState& state, int exitCode, const DateTime& now) {
  const wchar16* pathW = state.logCopyPathW.TextW();
  if (state.logCopyPathW.IsEmpty()) return;
  if (!gRecordWritten) {
    if (!StartLogCopyFile(pathW)) return;
    // A run that stopped early: what it did so far, never the success line.
    String tail;
    if (!FailureSummary().IsEmpty()) {
      tail.Append("\r\n");
      tail.Append(kFailureSummaryTitle);
      tail.Append(FailureSummary());
    }
    String header;
    if (!state.uninstallMode) header = InstallLogHeader(state, state.isReinstall, now);
    else header.AppendFormat("Uninstallation of: %s\r\n\r\n", state.uninstallProductName.Text());
    AppendInstallLogRecord(pathW, header, tail);
    gRecordWritten = true;
  }
  String end;
  if (!gNotes.IsEmpty()) {
    end.Append("\r\n");
    end.Append(gNotes);
  }
  end.AppendFormat("\r\nExit code: %d\r\n", exitCode);
  AppendToFileRetrying(pathW, end, 100, 10);
}
