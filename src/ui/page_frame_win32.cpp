#include "ui/page_frame.h"

#include "common/package_format.h"
#include "engine/messages.h"
#include "engine/setup_state.h"
#include "ui/dialog_ids.h"

namespace {

// Only a cast, no copy: the pointer is good as long as the string lives and stays unchanged.
const wchar_t* AsWin(const String& s) { return reinterpret_cast<const wchar_t*>(s.TextW()); }

// A width and height of 0 keep the bitmap's own size. The result is null when the resource cannot
// be loaded; otherwise the handle belongs to the caller.
HBITMAP LoadArtwork(const SetupState& state, int id, int width = 0, int height = 0) {
  return static_cast<HBITMAP>(LoadImageW(static_cast<HINSTANCE>(state.instance), MAKEINTRESOURCEW(id), IMAGE_BITMAP,
                                         width, height, LR_CREATEDIBSECTION));
}

// a + (b - a) * part / whole, for each of the three channels.
COLORREF Mix(COLORREF a, COLORREF b, int part, int whole) {
  COLORREF out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    int x = int(a >> shift & 0xFF), y = int(b >> shift & 0xFF);
    out |= COLORREF(x + (y - x) * part / whole) << shift;
  }
  return out;
}

void Fill(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
  RECT r = {left, top, right, bottom};
  SetDCBrushColor(dc, colour);
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

// The pages' own pictures, drawn to the size of their controls rather than
// carried as bitmaps: the side panel, deep blue to teal from top to bottom
// with a parcel in a lighter frame (on a grid of 32 x 64 cells), and the
// top band, white to pale blue from left to right over a dark bottom line.
// Rows (columns) that look alike are filled together.
void DrawPicture(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  const RECT& r = item.rcItem;
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return;
  const bool panel = item.CtlID == IDC_PANEL;
  const int length = panel ? h : w;
  const int line = r.bottom - (h + 8) / 9;  // the band's bottom line
  auto x = [&](int cell) { return r.left + w * cell / 32; };
  COLORREF runColour = 0;
  int runPart = -1, runStart = 0;
  for (int i = 0; i <= length; ++i) {
    COLORREF colour = 0;
    int part = -1;  // the panel's rows: 0 plain, 1 the frame, 2 and 3 the parcel's top and body
    if (i < length) {
      colour = panel ? Mix(RGB(16, 48, 112), RGB(24, 132, 150), i, h) : Mix(RGB(255, 255, 255), RGB(200, 222, 240), i, w);
      const int cell = i * 64 / h;
      part = !panel ? 0 : cell >= 18 && cell < 30 ? (cell < 21 ? 2 : 3) : cell >= 14 && cell < 34 ? 1 : 0;
    }
    if (i > runStart && (colour != runColour || part != runPart)) {
      if (!panel) {
        Fill(dc, r.left + runStart, r.top, r.left + i, line, runColour);
      } else {
        const int top = r.top + runStart, bottom = r.top + i;
        Fill(dc, r.left, top, r.right, bottom, runColour);
        if (runPart >= 1) Fill(dc, x(6), top, x(26), bottom, Mix(runColour, RGB(255, 255, 255), 16, 100));
        if (runPart >= 2) Fill(dc, x(10), top, x(22), bottom, runPart == 2 ? RGB(255, 206, 84) : RGB(244, 248, 252));
      }
      runStart = i;
    }
    runColour = colour;
    runPart = part;
  }
  if (!panel) Fill(dc, r.left, line, r.right, r.bottom, RGB(24, 96, 150));
}

}  // namespace

// "CHOOSEDIRDLG" becomes "CHOOSEDIRDLG2" for layout 0, stays as it is for 1 and ends in 3
// otherwise. `name` needs room for the base, one digit and the terminator. Characters are widened
// one by one, so the base must be plain ASCII.
void TemplateName(const char* base, int layout, wchar_t* name) {
  int i = 0;
  for (; base[i]; ++i) name[i] = wchar_t(base[i]);
  if (layout != 1) name[i++] = layout == 0 ? L'2' : L'3';
  name[i] = 0;
}

HWND PageOwner(const SetupState& state) {
  return static_cast<HWND>(state.progressWindow ? state.progressWindow : state.backgroundWindow);
}

INT_PTR RunPage(SetupState& state, const wchar_t* name, DLGPROC proc) {
  HINSTANCE instance = static_cast<HINSTANCE>(state.instance);
  INT_PTR result = DialogBoxParamW(instance, name, PageOwner(state), proc, reinterpret_cast<LPARAM>(&state));
  // Only a missing wide function leads to the second try; any other failure returns -1 to the
  // caller. The name is cut to 31 characters and narrowed, so template names must be short ASCII.
  if (result == -1 && GetLastError() == ERROR_CALL_NOT_IMPLEMENTED) {
    char nameA[32];
    int i = 0;
    for (; name[i] && i < 31; ++i) nameA[i] = char(name[i]);
    nameA[i] = 0;
    result = DialogBoxParamA(instance, nameA, PageOwner(state), proc, reinterpret_cast<LPARAM>(&state));
  }
  return result;
}

void StartDialog(SetupState& state, HWND dialog) {
  EnableMenuItem(GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_ENABLED);
  if (HasFlag(state.ProductFlags, kFlagPackageIcon)) {
    SendMessageW(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(state.largeIcon));
    SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(state.smallIcon));
  }
  RECT r;
  GetWindowRect(dialog, &r);
  // On a screen 1024 wide a dialog of 500 starts at 262. One larger than the screen starts at 0,
  // which keeps its top left corner visible.
  int x = (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2;
  int y = (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2;
  SetWindowPos(dialog, nullptr, x < 0 ? 0 : x, y < 0 ? 0 : y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void SetItemTextW(HWND dialog, int id, const String& textW) {
  // When the wide call fails, the text is converted to code page 1252 and set through the 8-bit
  // function.
  if (!SetDlgItemTextW(dialog, id, AsWin(textW))) {
    String text;
    FromWide(textW.TextW(), textW.LengthW(), text, kCodePageWindows1252, true);
    SetDlgItemTextA(dialog, id, text.Text());
  }
}

void SetItemMessage(SetupState& state, HWND dialog, int id, int message) {
  SetItemTextW(dialog, id, MessageCopy(state, message));
}

void SetButton(SetupState& state, HWND dialog, int id, int message, int picture) {
  SetButtonW(state, dialog, id, MessageCopy(state, message), picture);
}

// A button's picture, loaded once for the whole run at the pages' size (all
// pages share one font): the pages are relabelled (each language change does
// it), and a fresh copy each time would leave the one before behind, as a
// button never frees its image.
static HBITMAP ButtonPicture(const SetupState& state, HWND dialog, int picture) {
  static HBITMAP pictures[IDB_BUTTON_RETRY - IDB_BUTTON_OK + 1];
  const int slot = picture - IDB_BUTTON_OK;
  if (!pictures[slot]) {
    RECT size = {0, 0, 10, 10};
    MapDialogRect(dialog, &size);
    pictures[slot] = LoadArtwork(state, picture, size.right, size.bottom);
  }
  return pictures[slot];
}

void SetButtonW(SetupState& state, HWND dialog, int id, String textW, int picture) {
  if (HasFlag(state.ProductFlags2, kFlags2ButtonPictures)) {
    if (HBITMAP bitmap = ButtonPicture(state, dialog, picture))
      SendDlgItemMessageW(dialog, id, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
    textW.PrependW(u" ");
  }
  SetItemTextW(dialog, id, textW);
}

void CentreTextVertically(HWND dialog, int id, const RECT& box) {
  HWND item = GetDlgItem(dialog, id);
  const String textW = ItemTextW(dialog, id);
  HDC dc = GetDC(item);
  HGDIOBJ font = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(item, WM_GETFONT, 0, 0)));
  RECT need = {0, 0, box.right - box.left, 0};
  DrawTextW(dc, AsWin(textW), -1, &need, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  SelectObject(dc, font);
  ReleaseDC(item, dc);
  const int room = box.bottom - box.top;
  const int height = need.bottom < room ? need.bottom : room;
  MoveWindow(item, box.left, box.top + (room - height) / 2, box.right - box.left, height, TRUE);
}

// In the band layouts the caption is the main title and `subtitle` goes into the band; in layouts
// 0 and 1 the `subtitle` message is itself the caption.
void SetHeader(SetupState& state, HWND dialog, int layout, int subtitle) {
  const bool band = layout != 0 && layout != 1;
  SetWindowTextW(dialog, AsWin(MessageCopy(state, band ? kMsgMainTitle : subtitle)));
  if (layout == 1 && state.pictureFrame) {
    HWND panel = GetDlgItem(dialog, IDC_PANEL);
    if (state.pictureFrame == 1)
      SetWindowLongW(panel, GWL_EXSTYLE, GetWindowLongW(panel, GWL_EXSTYLE) | WS_EX_CLIENTEDGE);
    else
      SetWindowLongW(panel, GWL_STYLE, GetWindowLongW(panel, GWL_STYLE) | WS_BORDER);
    // Windows caches the frame, so a changed border style shows only after SWP_FRAMECHANGED.
    SetWindowPos(panel, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  }
  if (band) {
    String titleW;
    DecodeText(state.headerTitle.Data(), state.headerTitle.Length(), titleW, kCodePageWindows1252);
    ReplacePlaceholdersW(state, titleW);
    SetItemTextW(dialog, IDC_BAND_TITLE, titleW);
    SetItemMessage(state, dialog, IDC_BAND_SUBTITLE, subtitle);
  }
  InvalidateRect(dialog, nullptr, TRUE);
}

bool FrameMessage(SetupState& state, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) {
  switch (message) {
    case WM_DRAWITEM: {
      const DRAWITEMSTRUCT& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item.CtlID != IDC_PANEL && item.CtlID != IDC_BAND) return false;
      DrawPicture(item);
      result = TRUE;
      return true;
    }
    case WM_CTLCOLORSTATIC: {
      const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
      if (id != IDC_BAND_TITLE && id != IDC_BAND_SUBTITLE) return false;
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, RGB(0, 0, 0));
      SetBkMode(dc, TRANSPARENT);
      result = reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
      return true;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (HIWORD(wParam) != BN_CLICKED || (id != IDC_NEXT && id != IDC_CANCEL && id != IDCANCEL)) return false;
      EndDialog(dialog, id == IDC_NEXT ? IDC_NEXT : IDC_CANCEL);
      result = TRUE;
      return true;
    }
  }
  return false;
}

String ItemTextW(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  String textW;
  const int length = GetWindowTextLengthW(item);
  textW.SetLengthW(length);
  // The length asked for beforehand may be larger than the text, so the string is cut to the count
  // really copied. The extra 1 is for the terminator.
  if (length > 0) textW.SetLengthW(GetWindowTextW(item, reinterpret_cast<wchar_t*>(textW.DataW()), length + 1));
  return textW;
}
