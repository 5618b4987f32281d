#include "ui/message_box.h"

#include <windows.h>

#include "core/string.h"

namespace {

const wchar_t* AsWin(const String& s) { return reinterpret_cast<const wchar_t*>(s.TextW()); }

// Message 21 of the package once the language table is loaded; until then,
// and when that message is empty, the built-in word.
const char* ErrorCaption() { return "Error"; }

}  // namespace

void ShowFatalBox(const char* text) {
  SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)));
  String wideText, wideCaption;
  // Box texts are in code page 1252; the caption is in the system's ANSI code page.
  if (ToWide(text, kToEnd, wideText, 1252) && ToWide(ErrorCaption(), kToEnd, wideCaption, -1)) {
    MessageBoxW(nullptr, AsWin(wideText), AsWin(wideCaption), MB_OK | MB_ICONERROR);
    return;
  }
  MessageBoxA(nullptr, text, ErrorCaption(), MB_OK | MB_ICONERROR);
}
