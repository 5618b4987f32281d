// The password prompt of a protected package: it stays open until the
// password matches or the user cancels.
#include "common/package_format.h"
#include "engine/message_box.h"
#include "engine/messages.h"
#include "engine/setup_state.h"
#include "ui/dialog_ids.h"
#include "ui/page_frame.h"
#include "ui/progress_window.h"

namespace {

// Enforced by the edit control alone; Matches has no limit of its own.
const int kPasswordLimit = 64;
const wchar_t kBullet = 0x25CF;

// The typed text is brought to code page 1252 before it is compared with the package's password; a
// failed conversion counts as a wrong password.
bool Matches(const SetupState& state, const String& typedW) {
  String typed;
  if (!FromWide(typedW.TextW(), typedW.LengthW(), typed, kCodePageWindows1252)) return false;
  return typed.Equals(state.packagePassword);
}

INT_PTR CALLBACK PasswordProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  SetupState& state = gSetup;
  switch (message) {
    case WM_INITDIALOG: {
      StartDialog(state, dialog);
      SetWindowTextW(dialog, reinterpret_cast<const wchar_t*>(MessageCopy(state, kMsgPasswordCaption).TextW()));
      SetItemMessage(state, dialog, IDC_TEXT, kMsgPasswordText);
      SetButton(state, dialog, IDC_CANCEL, kMsgCancel, IDB_BUTTON_CANCEL);
      String ok;
      ok.AssignW(u"&OK");
      SetButtonW(state, dialog, IDC_NEXT, ok, IDB_BUTTON_OK);
      HWND edit = GetDlgItem(dialog, IDC_PASSWORD);
      SendMessageW(edit, EM_LIMITTEXT, kPasswordLimit, 0);
      SendMessageW(edit, EM_SETPASSWORDCHAR, kBullet, 0);
      SetFocus(edit);
      // FALSE keeps the focus on the password field; TRUE would let the dialog manager move it to
      // the first control.
      return FALSE;
    }
    case WM_COMMAND:
      if (HIWORD(wParam) != BN_CLICKED) break;
      if (LOWORD(wParam) == IDC_CANCEL || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDC_CANCEL);
        return TRUE;
      }
      // The Enter key can arrive as IDOK, so it is treated like the button.
      if (LOWORD(wParam) == IDC_NEXT || LOWORD(wParam) == IDOK) {
        if (Matches(state, ItemTextW(dialog, IDC_PASSWORD))) {
          EndDialog(dialog, IDC_NEXT);
          return TRUE;
        }
        // The wait makes guessing slow.
        Sleep(500);
        ShowErrorBox(state, MessageCopy(state, kMsgWrongPassword), dialog);
        HWND edit = GetDlgItem(dialog, IDC_PASSWORD);
        SetFocus(edit);
        // Selects the whole entry, so that the next typing replaces it.
        SendMessageW(edit, EM_SETSEL, 0, -1);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

// A package without a password passes with no prompt. Otherwise only IDC_NEXT, which PasswordProc
// gives after a match, counts as yes; Cancel and a dialog that could not be opened (-1) both give
// false.
bool AskPassword(SetupState& state) {
  if (state.packagePassword.IsEmpty()) return true;
  return RunPage(state, L"ENTERPASSWORD", PasswordProc) == IDC_NEXT;
}
