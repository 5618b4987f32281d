// The prompt that an earlier version must be uninstalled first.
#include "common/package_format.h"
#include "engine/message_box.h"
#include "engine/messages.h"
#include "engine/setup_state.h"
#include "ui/dialog_ids.h"
#include "ui/page_frame.h"
#include "ui/progress_window.h"

namespace {

INT_PTR CALLBACK MustUninstallProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  SetupState& state = gSetup;
  if (message == WM_INITDIALOG) {
    StartDialog(state, dialog);
    SetWindowTextW(dialog, reinterpret_cast<const wchar_t*>(ErrorCaptionW(state).TextW()));
    SetItemMessage(state, dialog, IDC_TEXT, kMsgNoUninstallCommand);
    SetButton(state, dialog, IDC_NEXT, kMsgUninstallButton, IDB_BUTTON_OK);
    SetButton(state, dialog, IDC_CANCEL, kMsgCancel, IDB_BUTTON_CANCEL);
    return TRUE;
  }
  // Both buttons end the prompt; closing it counts as Cancel.
  INT_PTR result = FALSE;
  return FrameMessage(state, dialog, message, wParam, lParam, result) ? result : FALSE;
}

}  // namespace

bool AskMustUninstall(SetupState& state) { return RunPage(state, L"MUSTUNINSTALL", MustUninstallProc) == IDC_NEXT; }
