#include "engine/exit.h"

#include <windows.h>

#include "common/exit_codes.h"
#include "core/date_time.h"
#include "engine/install_log.h"
#include "engine/installation_sequence.h"
#include "engine/installer_pages.h"
#include "engine/message_box.h"
#include "engine/setup_state.h"
#include "engine/system_integration.h"
#include "platform/ole_win32.h"

namespace {

// Lets the windows of this thread process what was posted to them before the
// process goes away.
void PumpPendingMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Stays null until SetExitNotice is called; an exit before that skips the wait.
CompletionNotice* gNotice = nullptr;

}  // namespace

void SetExitNotice(CompletionNotice* notice) { gNotice = notice; }

void ExitInstaller(int code) {
  SetupState& st = gSetup;
  if (st.progressWindow) {
    DestroyWindow(static_cast<HWND>(st.progressWindow));
    st.progressWindow = nullptr;
  }
  if (st.backgroundWindow) {
    HWND background = static_cast<HWND>(st.backgroundWindow);
    ShowWindow(background, SW_MINIMIZE);
    DestroyWindow(background);
    st.backgroundWindow = nullptr;
  }
  PumpPendingMessages();
  EndOpenRestorePoint(st);
  FinishLogCopy(st, code, DateTime::Now());
  CloseInstallLog();
  if (gNotice) gNotice->Finish();
  OleDone();
  ExitProcess(static_cast<UINT>(code));
}

void AbortInstallation() {
  ShowCancelledBox(gSetup);
  ExitInstaller(kExitCancelled);
}
