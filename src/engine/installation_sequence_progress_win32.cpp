// Progress positions and texts, stage waits, and the restart seam.
#include <windows.h>
#include <commctrl.h>

#include "core/path.h"
#include "engine/installation_sequence.h"
#include "engine/messages.h"
#include "engine/setup_state.h"

namespace {

const int kProgressBar = 1007;
const int kProgressDetail = 1011;

// The file walk reports for every record; a round of PeekMessage costs a
// trip to the window system each time. The window stays answering when the
// queue is emptied this often.
const DWORD kPumpInterval = 20;
// What the walk shows, the bar and the record's text, reaches the window this
// often: each change repaints a control, and a walk of small files would pay
// hundreds of repaints a second for a picture nobody can follow.
const DWORD kShowInterval = 100;

DWORD gLastPump = 0;
DWORD gLastShown = 0;
HWND gPositionWindow = nullptr;  // the window whose bar was last given gPosition
int gPosition = -1;
HWND gPendingBar = nullptr;      // the bar that is still to be given gPosition

// The progress window's controls, asked for once per window: finding a
// dialog item costs a trip to the window system on every call.
HWND gControlsOf = nullptr;
HWND gBar = nullptr;
HWND gDetail = nullptr;

// A record's text, like a new position, waits until the window is next shown
// what changed: setting a text costs trips to the window system, and a walk
// of small files would pay them for texts nobody sees.
HWND gPendingDetail = nullptr;
String gPendingText;

HWND ProgressWindow(const SetupState& state) { return static_cast<HWND>(state.progressWindow); }

void FindControls(HWND window) {
  if (window == gControlsOf) return;
  gControlsOf = window;
  gBar = GetDlgItem(window, kProgressBar);
  gDetail = GetDlgItem(window, kProgressDetail);
}

void SetDetail(SetupState& state, const String& textW, bool soon) {
  if (HWND window = ProgressWindow(state)) {
    FindControls(window);
    gPendingDetail = nullptr;
    if (soon) {
      gPendingDetail = gDetail;
      gPendingText = textW;
    } else {
      SetWindowTextW(gDetail, reinterpret_cast<const wchar_t*>(textW.TextW()));
    }
  }
  PumpMessagesWhenDue();
}

String WideProgressText(const String& text) {
  String textW;
  if (text.At(0) == '|')
    PathToWide(text.Text(), textW);
  else
    ToWide(text.Text(), text.Length(), textW, kCodePageWindows1252);
  return textW;
}

bool DispatchMessages() {
  gLastPump = GetTickCount();
  bool ending = false;
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT || msg.message == WM_DESTROY) ending = true;
    // The progress window is modeless, so no dialog loop gives it the keys of
    // a dialog: Escape for Cancel, Tab between its controls, Enter and the
    // mnemonics for its buttons.
    HWND progress = static_cast<HWND>(gSetup.progressWindow);
    if (progress && IsDialogMessageW(progress, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return ending;
}

void EnableShutdownPrivilege() {
  HANDLE token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return;
  TOKEN_PRIVILEGES tp = {};
  if (LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &tp.Privileges[0].Luid)) {
    tp.PrivilegeCount = 1;
    tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    AdjustTokenPrivileges(token, FALSE, &tp, 0, nullptr, nullptr);
  }
  CloseHandle(token);
}

// A planned restart for an application's installation.
bool RestartForReal() {
  EnableShutdownPrivilege();
  return ExitWindowsEx(EWX_REBOOT, SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_MINOR_INSTALLATION |
                                       SHTDN_REASON_FLAG_PLANNED) != FALSE;
}

RestartFunction gRestart = RestartForReal;

}  // namespace

void ShowPendingProgress() {
  gLastShown = GetTickCount();
  if (gPendingBar) {
    SendMessageW(gPendingBar, PBM_SETPOS, gPosition, 0);
    gPendingBar = nullptr;
  }
  if (gPendingDetail) {
    SetWindowTextW(gPendingDetail, reinterpret_cast<const wchar_t*>(gPendingText.TextW()));
    gPendingDetail = nullptr;
  }
}

bool PumpMessages() {
  ShowPendingProgress();
  return DispatchMessages();
}

void PumpMessagesFor(uint32_t milliseconds) {
  const DWORD start = GetTickCount();
  do {
    PumpMessages();
    Sleep(10);
  } while (GetTickCount() - start < milliseconds);
}

void PumpMessagesWhenDue() {
  const DWORD now = GetTickCount();
  if (now - gLastPump < kPumpInterval) return;
  if (now - gLastShown >= kShowInterval) ShowPendingProgress();
  DispatchMessages();
}

void SetProgressPosition(SetupState& state, int position) {
  HWND window = ProgressWindow(state);
  if (window && (window != gPositionWindow || position != gPosition)) {
    FindControls(window);
    gPendingBar = gBar;
    gPositionWindow = window;
    gPosition = position;
  }
  PumpMessagesWhenDue();
}

void SetProgressMessage(SetupState& state, int message) {
  StartStage(state);
  SetDetail(state, MessageCopy(state, message), false);
}

void SetProgressText(SetupState& state, const String& text) { SetDetail(state, WideProgressText(text), false); }

void SetProgressTextSoon(SetupState& state, const String& text) { SetDetail(state, WideProgressText(text), true); }

void StartStage(SetupState& state) {
  state.stageStart = GetTickCount();
  state.stageStarted = true;
}

void WaitStage(SetupState& state) {
  if (state.automaticMode) return;
  if (!state.stageStarted) {
    StartStage(state);
    return;
  }
  for (uint32_t i = 0; i < state.stageMinimumTime; ++i) {
    if (PumpMessages()) return;
    if (GetTickCount() - state.stageStart >= state.stageMinimumTime) return;
    Sleep(50);
  }
}

RestartFunction SetRestartFunction(RestartFunction restart) {
  RestartFunction previous = gRestart;
  gRestart = restart ? restart : RestartForReal;
  return previous;
}

bool RestartComputer() { return gRestart(); }
