#include "engine/exit.h"

#include "engine/install_log.h"

#include <windows.h>
#include <ole2.h>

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

}  // namespace

// Steps that belong to windows, the log, the notification worker and the
// firewall are added here, in their places, as those pieces arrive.
void ExitInstaller(int code) {
  PumpPendingMessages();
  CloseInstallLog();
  OleUninitialize();
  ExitProcess(static_cast<UINT>(code));
}
