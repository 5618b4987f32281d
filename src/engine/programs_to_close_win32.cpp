#include "engine/programs_to_close.h"

#include <windows.h>

#include "common/exit_codes.h"
#include "core/path.h"
#include "engine/exit.h"
#include "engine/message_box.h"
#include "engine/messages.h"
#include "engine/setup_state.h"

namespace {

BOOL CALLBACK CloseProgramWindow(HWND window, LPARAM context) {
  SetupState& state = *reinterpret_cast<SetupState*>(context);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == GetCurrentProcessId()) return TRUE;
  String windowClass, windowTitle;
  ReadWindowClassAndTitle(window, windowClass, windowTitle);
  for (int32_t i = 0; i < state.programsToClose.Count(); ++i) {
    const ProgramToClose& record = state.programsToClose[i];
    if (!(record.when & kCloseBeforeInstalling) || !ProgramMatchesWindow(record, windowClass, windowTitle)) continue;
    if (record.action == kAskTheUser) {
      String text = MessageWith(state, kMsgCloseProgram, MessageArg::Text(WidePath(record.displayName)));
      ReplacePlaceholdersW(state, text);
      const String caption = MessageCopy(state, state.uninstallMode ? kMsgUninstallCaption : kMsgMainTitle);
      while (IsWindow(window)) {
        if (AskRetryCancelWarning(state, text, caption)) continue;
        // Unasked (automatic mode), the program in the way is a failure;
        // nobody cancelled.
        if (!BoxesAllowed(state)) ExitInstaller(kExitFailed);
        AbortInstallation();
      }
    } else {
      if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
      ShowWindow(window, SW_SHOW);
      SetForegroundWindow(window);
      PostMessageW(window, record.action == kQuitRequest ? WM_QUIT : WM_CLOSE, 0, 0);
    }
    break;
  }
  return TRUE;
}

}  // namespace

void ReadWindowClassAndTitle(void* window, String& windowClass, String& windowTitle) {
  // Both counts include the terminating zero, so the whole buffer is given:
  // a class name of 255 characters, the longest there is, fits.
  char className[256] = {}, title[1024] = {};
  GetClassNameA(static_cast<HWND>(window), className, sizeof className);
  GetWindowTextA(static_cast<HWND>(window), title, sizeof title);
  windowClass = String(className);
  windowTitle = String(title);
}

void CloseRunningPrograms(SetupState& state) {
  EnumWindows(CloseProgramWindow, reinterpret_cast<LPARAM>(&state));
  // Backwards, so a removal does not shift the records still to be checked.
  for (int32_t i = state.programsToClose.Count() - 1; i >= 0; --i)
    if (!(state.programsToClose[i].when & kCloseBeforeUninstalling)) state.programsToClose.Remove(i);
}
