#include <windows.h>

#include "crash/crash_dialog_ids.h"
#include "crash/crash_filter.h"
#include "crash/crash_handler.h"
#include "crash/crash_report_system.h"
#include "engine/install_log.h"
#include "engine/setup_state.h"

namespace {

const CrashIdentity* gIdentity = nullptr;
CrashReportSender* gSender = nullptr;
// What the user typed; kept for the life of the process.
String gEmail;
// No lock is needed for these: the filter lets one report run at a time.
String gComments;

String ControlText(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  String text;
  int length = GetWindowTextLengthA(control);
  if (length <= 0) return text;
  char* p = text.AppendSpace(length + 1);
  // The length asked for beforehand can be larger than the text really copied, so the string takes
  // its final length from the copy's own result.
  text.SetLength(GetWindowTextA(control, p, length + 1));
  return text;
}

void CopyToClipboard(HWND dialog) {
  String report = ControlText(dialog, IDC_CRASH_REPORT);
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, SIZE_T(report.Length()) + 1);
  if (block) {
    char* p = static_cast<char*>(GlobalLock(block));
    // The extra byte carries the terminating zero, by which readers of CF_TEXT find the end.
    CopyMemory(p, report.Text(), SIZE_T(report.Length()) + 1);
    GlobalUnlock(block);
    // Once SetClipboardData succeeds, the block belongs to the system and must not be freed; only
    // a refused block is still ours.
    if (!SetClipboardData(CF_TEXT, block)) GlobalFree(block);
  }
  CloseClipboard();
}

// Centred on the screen, no larger than it, its corner on it.
void Centre(HWND dialog) {
  RECT r;
  GetWindowRect(dialog, &r);
  const int screenW = GetSystemMetrics(SM_CXSCREEN);
  const int screenH = GetSystemMetrics(SM_CYSCREEN);
  int w = r.right - r.left;
  int h = r.bottom - r.top;
  if (w > screenW) w = screenW;
  if (h > screenH) h = screenH;
  int x = (screenW - w) / 2;
  int y = (screenH - h) / 2;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  MoveWindow(dialog, x, y, w, h, FALSE);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      // Points at the local string of HandleInstallerCrash, which stays alive because the dialog
      // is modal.
      const String& report = *reinterpret_cast<const String*>(lParam);
      SetDlgItemTextA(dialog, IDC_CRASH_REPORT, report.Text());
      SendDlgItemMessageA(dialog, IDC_CRASH_REPORT, WM_SETFONT, WPARAM(GetStockObject(ANSI_FIXED_FONT)), TRUE);
      String apology;
      apology.AppendFormat(
          "We apologize for the inconvenience, but the program has performed an illegal operation and must close.  "
          "Please report this problem to %s by clicking the \"Inform Us\" button below.",
          gIdentity->organizationName);
      SetDlgItemTextA(dialog, IDC_CRASH_APOLOGY, apology.Text());
      SetWindowTextA(dialog, "Illegal Operation");
      if (!gIdentity->supportAddress[0]) EnableWindow(GetDlgItem(dialog, IDC_CRASH_INFORM), FALSE);
      Centre(dialog);
      return TRUE;  // the system focuses the first tab stop: the e-mail field
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_CRASH_INFORM:
          // The texts must be fetched before EndDialog, since the controls are gone by the time
          // Send runs.
          gEmail = ControlText(dialog, IDC_CRASH_EMAIL);
          gComments = ControlText(dialog, IDC_CRASH_COMMENTS);
          EndDialog(dialog, IDC_CRASH_INFORM);
          return TRUE;
        case IDC_CRASH_COPY:
          CopyToClipboard(dialog);
          return TRUE;
        case IDC_CRASH_EXIT:
          EndDialog(dialog, IDC_CRASH_EXIT);
          return TRUE;
      }
      return FALSE;
    case WM_SYSCOMMAND:
      // The system uses the low four bits of the command itself, so they are masked off before
      // comparing. Closing the window counts as the exit button.
      if ((wParam & 0xFFF0) == SC_CLOSE) {
        EndDialog(dialog, IDC_CRASH_EXIT);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

String ProgramName() {
  // One byte more than the call is told about, and zeroed, so the path ends in a zero even when it
  // is cut off.
  char path[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/') name = p + 1;
  return String(name);
}

void Send(const String& report) {
  CrashForm form;
  PrepareCrashForm(report, gEmail, gComments, ProgramName().Text(), form);
  if (!gIdentity->reportFormUrl[0]) return;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const String from(gIdentity->supportAddress);
  const String url(gIdentity->reportFormUrl);
  CrashFormField fields[kCrashFormFields];
  CrashFormFields(form, from, fields);
  const bool sent = gSender->Send(url, fields, kCrashFormFields);
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  // The user who chose to inform us must not believe that a report arrived
  // when none did.
  if (!sent) MessageBoxA(nullptr, "The report could not be sent.", "Illegal Operation", MB_OK | MB_ICONWARNING);
}

int HandleInstallerCrash(const CrashRecord& record) {
  String report;
  BuildCrashReport(record, report);
  // Added before FailureSummary is called below, and logged before the dialog opens, so the log
  // does not depend on the dialog working.
  AddFailure("\r\n\r\nINSTALLER CRASHED!\r\n");
  AddFailure(report);
  // The log goes into the uninstall data folder; before there is one (a
  // crash while the package is read, or in uninstall mode) there is no
  // Install.LOG to write, and a file in the current folder would be a
  // stranger's.
  if (!gSetup.uninstallDataDir.IsEmpty() || !gSetup.uninstallDataDirWide.IsEmpty()) {
    String summary = FailureSummary();
    FinishInstallation(summary, false, false, SilentInstallLogUi());
  }
  INT_PTR result = DialogBoxParamW(GetModuleHandleW(nullptr), L"ExceptionDlg", nullptr, DialogProc,
                                   reinterpret_cast<LPARAM>(&report));
  // A dialog that could not be created returns 0 or -1 and lands here too, so the system's own
  // crash handling follows, as after the exit button.
  if (result != IDC_CRASH_INFORM) return kCrashContinueSearch;
  Send(report);
  return kCrashExecuteHandler;
}

}  // namespace

void InstallInstallerCrashHandler(const CrashIdentity& identity, CrashReportSender& sender) {
  gIdentity = &identity;
  gSender = &sender;
  SetCrashHandler(HandleInstallerCrash);
}
