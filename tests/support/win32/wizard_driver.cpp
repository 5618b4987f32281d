#include "wizard_driver.h"

#include <objidl.h>
#include <gdiplus.h>

#include <vector>

namespace {

// Carries the criteria into the EnumWindows callback and the match back out; `found` stays null
// when no window fits.
struct Search {
  DWORD pid;
  int id;
  HWND found;
};

// TRUE goes on to the next window, FALSE ends the enumeration, so the first match wins.
BOOL CALLBACK FindDialog(HWND hwnd, LPARAM param) {
  Search* s = reinterpret_cast<Search*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != s->pid || !IsWindowVisible(hwnd)) return TRUE;
  // A longer class name is cut to 15 characters and so cannot be mistaken for the dialog class
  // "#32770".
  wchar_t cls[16] = {};
  GetClassNameW(hwnd, cls, 16);
  if (lstrcmpW(cls, L"#32770") != 0) return TRUE;
  if (s->id && !GetDlgItem(hwnd, s->id)) return TRUE;
  s->found = hwnd;
  return FALSE;
}

}  // namespace

WizardRun::WizardRun(const std::wstring& commandLine) {
  // CreateProcessW may write into its command line, so it gets a writable, zero-terminated copy.
  std::vector<wchar_t> cmd(commandLine.begin(), commandLine.end());
  cmd.push_back(0);
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &process_))
    process_ = PROCESS_INFORMATION();
}

WizardRun::~WizardRun() {
  if (!process_.hProcess) return;
  if (WaitForSingleObject(process_.hProcess, 0) != WAIT_OBJECT_0) {
    TerminateProcess(process_.hProcess, 99);  // the process this helper started
    // TerminateProcess only starts the ending; the wait gives the process up to five seconds to be
    // really gone.
    WaitForSingleObject(process_.hProcess, 5000);
  }
  CloseHandle(process_.hThread);
  CloseHandle(process_.hProcess);
}

HWND WizardRun::WaitForDialog(int id, unsigned timeoutMs) {
  // The unsigned difference survives the wrap of the tick counter: from 0xFFFFFFF0 to 0x10 it
  // still gives 32 ms. The body runs before the test, so even a timeout of 0 searches once.
  const DWORD start = GetTickCount();
  do {
    Search s = {process_.dwProcessId, id, nullptr};
    EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&s));
    if (s.found) {
      Sleep(150);  // let it finish painting
      return s.found;
    }
    // This wait is also the pause between two searches; a process that has ended can show no more
    // dialogs, so the search stops early.
    if (WaitForSingleObject(process_.hProcess, 50) == WAIT_OBJECT_0) return nullptr;
  } while (GetTickCount() - start < timeoutMs);
  return nullptr;
}

bool WizardRun::WaitGone(HWND window, unsigned timeoutMs) {
  const DWORD start = GetTickCount();
  // A window that is merely hidden counts as gone too.
  while (IsWindow(window) && IsWindowVisible(window)) {
    if (GetTickCount() - start >= timeoutMs) return false;
    Sleep(20);
  }
  return true;
}

long WizardRun::WaitExit(unsigned timeoutMs) {
  if (!process_.hProcess || WaitForSingleObject(process_.hProcess, timeoutMs) != WAIT_OBJECT_0) return -1;
  DWORD code = 0;
  GetExitCodeProcess(process_.hProcess, &code);
  return long(code);
}

std::wstring ItemText(HWND dialog, int id) { return WindowTextOf(GetDlgItem(dialog, id)); }

std::wstring BoxText(HWND box) { return ItemText(box, 0xFFFF); }

void SetItemText(HWND dialog, int id, const std::wstring& text) {
  DWORD_PTR ignored;
  // Sent with a limit of five seconds, so that a hung installer cannot block the test for good.
  SendMessageTimeoutW(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG,
                      5000, &ignored);
}

void TypeInto(HWND dialog, int id, const std::wstring& text) {
  HWND item = GetDlgItem(dialog, id);
  DWORD_PTR ignored;
  // WM_CHAR passes through the control's own input handling, one character after the other, unlike
  // the WM_SETTEXT of SetItemText. The existing text is not cleared first.
  for (wchar_t c : text) SendMessageTimeoutW(item, WM_CHAR, c, 1, SMTO_ABORTIFHUNG, 5000, &ignored);
}

void Press(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  // Posted, not sent: a handler that opens a modal box would otherwise hold the caller until the
  // box closes. The message goes straight to the dialog, which would act on it even for a disabled
  // button, hence the check.
  if (IsWindowEnabled(button)) PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(button));
}

void PressKeys(HWND window, std::initializer_list<WORD> chord) {
  SetForegroundWindow(window);
  for (int i = 0; i < 50 && GetForegroundWindow() != window; ++i) Sleep(20);
  std::vector<INPUT> inputs;
  for (WORD key : chord) {
    INPUT in = {};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = key;
    inputs.push_back(in);
  }
  for (auto key = chord.end(); key != chord.begin();) {
    INPUT in = {};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = *--key;
    in.ki.dwFlags = KEYEVENTF_KEYUP;
    inputs.push_back(in);
  }
  SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT));
  Sleep(300);  // the installer's loop takes them in its own time
}

int FocusedItem(HWND dialog) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info) || !info.hwndFocus) return 0;
  if (GetParent(info.hwndFocus) != dialog) return 0;
  return GetDlgCtrlID(info.hwndFocus);
}

bool ItemEnabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
bool ItemVisible(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }

// The pixels of 400 x 800 dialog units in a dialog of this process with the
// engine's font: MapDialogRect answers only for dialogs of its own process.
INT_PTR CALLBACK QuietDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

RECT ReferenceUnits() {
  static RECT unit;
  if (unit.right) return unit;
  // Lays out in memory what a dialog template with DS_SETFONT holds after its header: empty menu,
  // class and title, then point size and face name. The order and the 16-bit fields must stay;
  // `face` fits the 12 letters and the terminator exactly.
  struct {
    DLGTEMPLATE head;
    WORD menu, windowClass, title, points;
    wchar_t face[13];
  } templ = {};
  templ.head.style = WS_POPUP | DS_SETFONT;
  templ.points = 10;
  lstrcpyW(templ.face, L"MS Shell Dlg");
  HWND dialog = CreateDialogIndirectW(nullptr, &templ.head, nullptr, QuietDialog);
  // A horizontal unit is a quarter of the font's base width, a vertical one an eighth of its
  // height, so 400 x 800 yields 100 times both: base units of 6 x 13 give 600 x 1300. Without a
  // dialog the units remain equal to pixels.
  unit = {0, 0, 400, 800};
  if (dialog) {
    MapDialogRect(dialog, &unit);
    DestroyWindow(dialog);
  }
  return unit;
}

RECT ItemDialogUnits(HWND dialog, int id) {
  RECT r;
  GetWindowRect(GetDlgItem(dialog, id), &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  const RECT unit = ReferenceUnits();
  // Rounds to the nearest unit by adding half the divisor: with 600 pixels for 400 units, 76
  // pixels give (60800 + 600) / 1200 = 51.
  auto du = [](LONG px, LONG units, LONG pixels) { return LONG((px * units * 2 + pixels) / (2 * pixels)); };
  return RECT{du(r.left, 400, unit.right), du(r.top, 800, unit.bottom), du(r.right, 400, unit.right),
              du(r.bottom, 800, unit.bottom)};
}

SIZE DialogUnitsToPixels(int width, int height) {
  const RECT unit = ReferenceUnits();
  return SIZE{MulDiv(width, unit.right, 400), MulDiv(height, unit.bottom, 800)};
}

bool SaveScreenshot(HWND window, const std::string& name) {
  RECT r;
  if (!GetWindowRect(window, &r)) return false;
  const int width = r.right - r.left, height = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  // Copies from the screen and not from the window, so whatever covers the window is in the
  // picture.
  BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
  // The bitmap must be out of the device context before GDI+ reads it below.
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);

  std::string dir = PS_SCREENSHOT_DIR;
  for (char& c : dir)
    if (c == '/') c = '\\';
  // The build's path is reached through drive Z:, which Wine maps to the root of the host's file
  // system by default.
  std::wstring path = L"Z:";
  for (char c : dir) path += wchar_t(static_cast<unsigned char>(c));
  CreateDirectoryW(path.c_str(), nullptr);
  for (char c : "\\" + name + ".png") path += wchar_t(static_cast<unsigned char>(c));

  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  bool saved = false;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok) {
    // GDI+ chooses the format by this encoder id, not by the file's extension.
    const CLSID png = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
    Gdiplus::GpBitmap* image = nullptr;
    if (Gdiplus::DllExports::GdipCreateBitmapFromHBITMAP(bitmap, nullptr, &image) == Gdiplus::Ok) {
      saved = Gdiplus::DllExports::GdipSaveImageToFile(image, path.c_str(), &png, nullptr) == Gdiplus::Ok;
      // The image has to be released before GdiplusShutdown.
      Gdiplus::DllExports::GdipDisposeImage(image);
    }
    Gdiplus::GdiplusShutdown(token);
  }
  DeleteObject(bitmap);
  return saved;
}
