// The progress window: modeless beside the installation, which moves its bar
// and texts (installation_sequence.h) and notices Cancel between items.
#include "ui/progress_window.h"

#include <windows.h>
#include <commctrl.h>

#include "common/package_format.h"
#include "engine/exit.h"
#include "engine/installation_sequence.h"
#include "engine/message_box.h"
#include "engine/messages.h"
#include "engine/setup_state.h"
#include "package/settings_records.h"
#include "ui/dialog_ids.h"
#include "ui/page_frame.h"

namespace {

// Asked twice: Initialise greys the button with it, and ProgressProc asks again before acting,
// because IDCANCEL, as Escape sends it, can arrive while the button is grey.
bool CancelAllowed(const SetupState& state) {
  return !state.uninstallMode && !HasFlag(state.ProductFlags, kFlagCancelDisabled);
}

// Within the screen when the background window is maximized, else within the
// work area: the low two bits place it across, the next two (values 8, 16,
// 24) down; 0 keeps the template's place.
void Place(const SetupState& state, HWND window) {
  RECT area, r;
  if (IsZoomed(static_cast<HWND>(state.backgroundWindow)) || !SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0))
    SetRect(&area, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  GetWindowRect(window, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  int x = r.left, y = r.top;
  // With an area of 1920 by 1040 and a window of 400 by 200, position 27 has 3 in the low bits and
  // 24 above: x = (1920 - 400) / 2 = 760, y = (1040 - 200) / 2 = 420.
  switch (state.progressPosition & 3) {
    case 1: x = area.left; break;
    case 2: x = area.right - width; break;
    case 3: x = area.left + (area.right - area.left - width) / 2; break;
  }
  switch (state.progressPosition & 24) {
    case 8: y = area.top; break;
    case 16: y = area.bottom - height; break;
    case 24: y = area.top + (area.bottom - area.top - height) / 2; break;
  }
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Initialise(SetupState& state, HWND window) {
  EnableMenuItem(GetSystemMenu(window, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_ENABLED);
  if (HasFlag(state.ProductFlags, kFlagPackageIcon)) {
    SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(state.largeIcon));
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(state.smallIcon));
  }
  Place(state, window);
  SetButton(state, window, IDC_CANCEL, kMsgCancel, IDB_BUTTON_CANCEL);
  EnableWindow(GetDlgItem(window, IDC_CANCEL), CancelAllowed(state));
  const bool uninstalling = state.uninstallMode;
  const int layout = state.pageLayouts[kLayoutProgress];
  SetHeader(state, window, layout, uninstalling ? kMsgUninstallCaption : kMsgProgressSubtitle);
  if (layout != 0 && layout != 1)
    SetWindowTextW(window, reinterpret_cast<const wchar_t*>(
                               MessageCopy(state, uninstalling ? kMsgUninstallCaption : kMsgMainTitle).TextW()));
  SetItemMessage(state, window, IDC_TEXT, uninstalling ? kMsgUninstallProgressText : kMsgProgressText);
}

INT_PTR CALLBACK ProgressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  SetupState& state = gSetup;
  INT_PTR result = 0;
  switch (message) {
    case WM_INITDIALOG:
      Initialise(state, window);
      return TRUE;
    case WM_QUERYENDSESSION:
      // A log-off in the middle of the file copy would leave half a product.
      SetWindowLongPtrW(window, DWLP_MSGRESULT, FALSE);
      return TRUE;
    case WM_DESTROY:
      if (state.progressWindow == window) state.progressWindow = nullptr;
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wParam) != IDC_CANCEL && LOWORD(wParam) != IDCANCEL) break;
      // Where no box may appear (automatic mode), the click itself is the
      // answer: nobody is asked whether they meant it.
      if (CancelAllowed(state) &&
          (!BoxesAllowed(state) ||
           AskYesNo(state, MessageCopy(state, kMsgCancelQuestion), MessageCopy(state, kMsgQuestionCaption))))
        AbortInstallation();
      return TRUE;
  }
  return FrameMessage(state, window, message, wParam, lParam, result) && message != WM_COMMAND ? result : FALSE;
}

}  // namespace

void CreateProgressWindow(SetupState& state) {
  // The progress bar's class must be registered first: a template naming an unknown class makes
  // the creation of the dialog fail.
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  const int layout = state.pageLayouts[kLayoutProgress];
  wchar_t name[16];
  TemplateName("PROGRESSDLG", layout, name);
  HINSTANCE instance = static_cast<HINSTANCE>(state.instance);
  HWND owner = static_cast<HWND>(state.backgroundWindow);
  HWND window = CreateDialogParamW(instance, name, owner, ProgressProc, 0);
  // Windows without the Unicode call reports this error, and the template is then opened by its
  // ANSI name. The loop copies the closing zero before it stops.
  if (!window && GetLastError() == ERROR_CALL_NOT_IMPLEMENTED) {
    char nameA[16];
    for (int i = 0; (nameA[i] = char(name[i])) != 0; ++i) {
    }
    window = CreateDialogParamA(instance, nameA, owner, ProgressProc, 0);
  }
  // Null when the creation failed. WM_INITDIALOG has already run by now, so Initialise works from
  // its own window argument.
  state.progressWindow = window;
  if (window) ShowWindow(window, SW_SHOW);
  // A modeless dialog has no message loop of its own; its paint messages wait until they are
  // pumped.
  PumpMessages();
}
