// Ending the process and the default error boxes on Windows.
#include <windows.h>

#include <cstdio>

#include "core/fatal.h"

namespace {

// Shows fatal errors in message boxes and ends the process. A box returns only after it is closed,
// so the exit in Die waits for it.
const UINT kBoxStyle = MB_TOPMOST | MB_TASKMODAL | MB_ICONERROR;

void ShowFatalText(const char* text) {
  char caption[300];
  // 14 characters of prefix, at most 255 of name and the zero make 270, within the 300.
  std::snprintf(caption, sizeof caption, "FATAL ERROR - %s", FatalApplicationName());
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  MessageBoxA(nullptr, text, caption, kBoxStyle);
}

void ShowFatalTextWide(const wchar16* text) {
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(text), L"FATAL ERROR", kBoxStyle);
}

}  // namespace

void InstallDefaultFatalDisplays() {
  SetFatalDisplay(ShowFatalText);
  SetFatalDisplayWide(ShowFatalTextWide);
}

void EndProcessAfterFatal() { ExitProcess(UINT(FatalExitCode())); }
