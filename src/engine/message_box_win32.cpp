#include "engine/message_box.h"

#include <windows.h>

#include "common/package_format.h"
#include "core/string.h"
#include "engine/messages.h"
#include "engine/setup_state.h"

namespace {


const wchar_t* AsWin(const String& s) { return reinterpret_cast<const wchar_t*>(s.TextW()); }

// Message 21 of the package once the language table is loaded; until then,
// and when that message is empty, the built-in word.
const char* ErrorCaption() { return "Error"; }

HWND OwnerOf(const SetupState& state) {
  if (state.progressWindow) return static_cast<HWND>(state.progressWindow);
  return static_cast<HWND>(state.backgroundWindow);
}

bool IsBlankW(const String& textW) {
  for (int32_t i = 0; i < textW.LengthW(); ++i) {
    wchar16 c = textW.AtW(i);
    if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') return false;
  }
  return true;
}

int Show(const SetupState& state, const String& textW, const String& captionW, UINT style) {
  SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)));
  const String& caption = captionW.IsEmpty() ? state.engineTitleWide : captionW;
  return MessageBoxW(OwnerOf(state), AsWin(textW), AsWin(caption), style);
}

}  // namespace

void ShowFatalBox(const char* text) {
  SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)));
  String wideText, wideCaption;
  // Box texts are in code page 1252; the caption is in the system's ANSI code page.
  if (ToWide(text, kToEnd, wideText, kCodePageWindows1252) && ToWide(ErrorCaption(), kToEnd, wideCaption, kCodePageAnsi)) {
    MessageBoxW(nullptr, AsWin(wideText), AsWin(wideCaption), MB_OK | MB_ICONERROR);
    return;
  }
  MessageBoxA(nullptr, text, ErrorCaption(), MB_OK | MB_ICONERROR);
}

void ShowErrorBox(SetupState& state, const String& textW) {
  if (IsBlankW(textW)) return;
  if (state.automaticMode && !HasFlag(state.ProductFlags, kFlagErrorsInAutomatic)) return;
  String caption = MessageCopy(state, kMsgErrorCaption);
  if (caption.IsEmpty()) WidenLatin1("Error", kToEnd, caption);
  Show(state, textW, caption, MB_OK | MB_ICONERROR);
}

bool AskYesNo(SetupState& state, const String& textW, const String& captionW) {
  return Show(state, textW, captionW, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool AskOkCancel(SetupState& state, const String& textW, const String& captionW) {
  return Show(state, textW, captionW, MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

bool AskRetryCancelWarning(SetupState& state, const String& textW, const String& captionW) {
  return Show(state, textW, captionW, MB_RETRYCANCEL | MB_ICONEXCLAMATION) == IDRETRY;
}

void ShowInformationBox(SetupState& state, const String& textW, const String& captionW) {
  Show(state, textW, captionW, MB_OK | MB_ICONINFORMATION);
}

void ShowCancelledBox(SetupState& state) {
  if (state.automaticMode) return;
  const bool uninstalling = state.uninstallMode;
  Show(state, MessageCopy(state, uninstalling ? kMsgUninstallCancelled : kMsgInstallCancelled),
       MessageCopy(state, uninstalling ? kMsgUninstallCaption : kMsgMainTitle), MB_OK | MB_ICONEXCLAMATION);
}
