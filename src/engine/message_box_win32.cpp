#include "engine/message_box.h"

#include <windows.h>

#include "common/package_format.h"
#include "common/resource_numbers.h"
#include "core/string.h"
#include "engine/install_log.h"
#include "engine/installation_sequence.h"
#include "engine/messages.h"
#include "engine/setup_state.h"
#include "platform/os_version.h"

namespace {

const wchar_t* AsWin(const String& s) { return reinterpret_cast<const wchar_t*>(s.TextW()); }

// Message 21 of the package once the language table is loaded; until then,
// and when that message is empty, the built-in word.
const char* ErrorCaption() {
  const char* caption = gSetup.languages.names.Count() ? Message(gSetup, kMsgErrorCaption).Text() : "";
  return *caption ? caption : "Error";
}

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

// ---- The one-shot hook that dresses a box in the package's language.

struct BoxButton {
  int id;
  int message;  // -1: the system's own text
  int picture;
};
const BoxButton kBoxButtons[] = {{IDOK, -1, IDB_BUTTON_OK},        {IDYES, kMsgYes, IDB_BUTTON_OK},
                                 {IDNO, kMsgNo, IDB_BUTTON_CANCEL}, {IDCANCEL, kMsgCancel, IDB_BUTTON_CANCEL},
                                 {IDRETRY, kMsgRetry, IDB_BUTTON_RETRY}};

HHOOK gBoxHook;
bool gSystemButtons;  // the greeting's box keeps the system's own buttons

int TextWidth(HWND button, const wchar_t* text) {
  HDC dc = GetDC(button);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0)));
  RECT r = {0, 0, 0, 0};
  DrawTextW(dc, text, -1, &r, DT_CALCRECT | DT_SINGLELINE);
  SelectObject(dc, old);
  ReleaseDC(button, dc);
  return r.right;
}

// New texts, pictures on the systems that draw them well, and buttons wide
// enough for their texts, still in one row inside the box.
void DressBox(SetupState& state, HWND box) {
  if (HasFlag(state.ProductFlags, kFlagPackageIcon)) {
    SendMessageW(box, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(state.largeIcon));
    SendMessageW(box, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(state.smallIcon));
  }
  if (gSystemButtons) {
    EnableMenuItem(GetSystemMenu(box, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_ENABLED);
    return;
  }
  const bool pictures = OsIsServer2003OrLater(CurrentOs()) && (CurrentOs().major >= 6 || CurrentOs().minor >= 2);
  const int margin = 4 * (GetSystemMetrics(SM_CXEDGE) > 2 ? GetSystemMetrics(SM_CXEDGE) : 2);
  HWND buttons[5];
  RECT rects[5];
  int count = 0, widened = 0;
  for (const BoxButton& b : kBoxButtons) {
    // Some systems build every button and hide the ones the box does not use.
    HWND button = GetDlgItem(box, b.id);
    if (!button || !(GetWindowLongW(button, GWL_STYLE) & WS_VISIBLE)) continue;
    String textW;
    if (b.message >= 0) textW = MessageCopy(state, b.message);
    if (textW.IsEmpty()) {
      textW.SetLengthW(64);
      textW.SetLengthW(GetWindowTextW(button, reinterpret_cast<wchar_t*>(textW.DataW()), 64));
    }
    if (pictures) {
      RECT size = {0, 0, 10, 10};
      MapDialogRect(box, &size);
      HANDLE bitmap = LoadImageW(static_cast<HINSTANCE>(state.instance), MAKEINTRESOURCEW(b.picture), IMAGE_BITMAP,
                                 size.right, size.bottom, LR_CREATEDIBSECTION);
      if (bitmap) SendMessageW(button, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
      if (!textW.StartsWithW(u" ")) textW.PrependW(u" ");
    }
    SetWindowTextW(button, AsWin(textW));
    RECT& r = rects[count];
    GetWindowRect(button, &r);
    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&r), 2);
    const int needed = TextWidth(button, AsWin(textW)) + margin + (pictures ? (r.bottom - r.top) : 0);
    if (r.right - r.left < needed) {
      r.right = r.left + needed;
      ++widened;
    }
    buttons[count++] = button;
  }
  if (!widened || count == 0) return;
  // Order by position, then lay the row out again from its old left edge
  // with the old gap, growing the box when the row no longer fits.
  for (int i = 1; i < count; ++i)
    for (int j = i; j > 0 && rects[j].left < rects[j - 1].left; --j) {
      RECT r = rects[j];
      rects[j] = rects[j - 1];
      rects[j - 1] = r;
      HWND h = buttons[j];
      buttons[j] = buttons[j - 1];
      buttons[j - 1] = h;
    }
  const int gap = count > 1 && rects[1].left > rects[0].right ? rects[1].left - rects[0].right : margin;
  RECT client;
  GetClientRect(box, &client);
  int total = 0;
  for (int i = 0; i < count; ++i) total += rects[i].right - rects[i].left;
  total += gap * (count - 1);
  int x = (client.right - total) / 2;
  if (x < gap) {
    RECT frame;
    GetWindowRect(box, &frame);
    SetWindowPos(box, nullptr, 0, 0, frame.right - frame.left + 2 * gap - 2 * x, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    x = gap;
  }
  for (int i = 0; i < count; ++i) {
    const int width = rects[i].right - rects[i].left;
    MoveWindow(buttons[i], x, rects[i].top, width, rects[i].bottom - rects[i].top, TRUE);
    x += width + gap;
  }
}

// The box is dressed once its own initialisation has laid it out: the hook
// sees the box being created and puts this procedure in front of its own
// for that one message.
WNDPROC gBoxProc;

LRESULT CALLBACK DressingProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CallWindowProcW(gBoxProc, box, message, wParam, lParam);
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gBoxProc));
    DressBox(gSetup, box);
  }
  return result;
}

LRESULT CALLBACK BoxHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) {
    HWND window = reinterpret_cast<HWND>(wParam);
    wchar_t name[8] = {};
    GetClassNameW(window, name, 8);
    if (lstrcmpW(name, L"#32770") == 0) {
      UnhookWindowsHookEx(gBoxHook);
      gBoxHook = nullptr;
      gBoxProc = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DressingProc)));
      return 0;
    }
  }
  return CallNextHookEx(gBoxHook, code, wParam, lParam);
}

// The answer of a box that is not shown: the one that changes nothing.
int UnshownAnswer(UINT style) {
  switch (style & MB_TYPEMASK) {
    case MB_OK: return IDOK;
    case MB_YESNO: return IDNO;
    default: return IDCANCEL;
  }
}

enum BoxRule { kBoxByMode, kBoxAskedByPackage };

int Show(const SetupState& state, const String& textW, const String& captionW, UINT style, HWND owner = nullptr,
         BoxRule rule = kBoxByMode) {
  // An unattended run must never wait for a person: the text goes to the
  // log copy instead.
  if (rule == kBoxByMode && !BoxesAllowed(state)) {
    String text;
    FromWide(textW.TextW(), textW.LengthW(), text, kCodePageAnsi, true);
    NoteInLogCopy(text);
    return UnshownAnswer(style);
  }
  // The window behind the box shows what it is about.
  ShowPendingProgress();
  SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)));
  const String& caption = captionW.IsEmpty() ? state.engineTitleWide : captionW;
  if (!gBoxHook) gBoxHook = SetWindowsHookExW(WH_CBT, BoxHook, nullptr, GetCurrentThreadId());
  const int answer = MessageBoxW(owner ? owner : OwnerOf(state), AsWin(textW), AsWin(caption), style);
  if (gBoxHook) {
    UnhookWindowsHookEx(gBoxHook);
    gBoxHook = nullptr;
  }
  return answer;
}

}  // namespace

bool BoxesAllowed(const SetupState& state) {
  return !state.automaticMode || HasFlag(state.ProductFlags, kFlagErrorsInAutomatic);
}

bool AskGreeting(SetupState& state, const String& textW, const String& captionW) {
  gSystemButtons = true;
  const bool ok = Show(state, textW, captionW, MB_OKCANCEL, nullptr, kBoxAskedByPackage) != IDCANCEL;
  gSystemButtons = false;
  return ok;
}

void ShowFatalBox(const char* text) {
  if (!BoxesAllowed(gSetup)) return;
  SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)));
  String wideText, wideCaption;
  // Box texts are in code page 1252; the caption is in the system's ANSI code page.
  if (ToWide(text, kToEnd, wideText, kCodePageWindows1252) && ToWide(ErrorCaption(), kToEnd, wideCaption, kCodePageWindows1252)) {
    MessageBoxW(nullptr, AsWin(wideText), AsWin(wideCaption), MB_OK | MB_ICONERROR);
    return;
  }
  MessageBoxA(nullptr, text, ErrorCaption(), MB_OK | MB_ICONERROR);
}

String ErrorCaptionW(SetupState& state) {
  String caption = MessageCopy(state, kMsgErrorCaption);
  if (caption.IsEmpty()) WidenLatin1("Error", kToEnd, caption);
  return caption;
}

void ShowErrorBox(SetupState& state, const String& textW, void* owner) {
  if (IsBlankW(textW)) return;
  Show(state, textW, ErrorCaptionW(state), MB_OK | MB_ICONERROR, static_cast<HWND>(owner));
}

bool AskYesNo(SetupState& state, const String& textW, const String& captionW) {
  return Show(state, textW, captionW, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool AskPackageQuestion(SetupState& state, const String& textW, const String& captionW) {
  return Show(state, textW, captionW, MB_YESNO | MB_ICONQUESTION, nullptr, kBoxAskedByPackage) == IDYES;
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

void ShowWarningBox(SetupState& state, const String& textW, const String& captionW) {
  Show(state, textW, captionW, MB_OK | MB_ICONEXCLAMATION);
}

void ShowCancelledBox(SetupState& state) {
  if (state.automaticMode) return;
  const bool uninstalling = state.uninstallMode;
  Show(state, MessageCopy(state, uninstalling ? kMsgUninstallCancelled : kMsgInstallCancelled),
       MessageCopy(state, uninstalling ? kMsgUninstallCaption : kMsgMainTitle), MB_OK | MB_ICONEXCLAMATION);
}
