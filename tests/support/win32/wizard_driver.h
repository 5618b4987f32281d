// Test helper: drives a running installer through its windows from another
// process, as a person would: finds its dialogs, reads their texts, types,
// presses buttons, and saves pictures of what it sees.
#pragma once
#include <windows.h>

#include <initializer_list>
#include <string>

#include "message_box_probe.h"  // WindowTextOf

class WizardRun {
 public:
  // Starts `commandLine` (program first).
  explicit WizardRun(const std::wstring& commandLine);
  ~WizardRun();  // ends the process if it still runs
  bool started() const { return process_.hProcess != nullptr; }

  // The first visible dialog of the process that has a control `id` (0:
  // any dialog), or null after `timeoutMs`.
  HWND WaitForDialog(int id, unsigned timeoutMs = 20000);
  // A message box: a dialog with the box's text control 0xFFFF.
  HWND WaitForBox(unsigned timeoutMs = 20000) { return WaitForDialog(0xFFFF, timeoutMs); }
  // Waits until `window` is gone; false after `timeoutMs`.
  bool WaitGone(HWND window, unsigned timeoutMs = 20000);
  // The exit code, or -1 when the process did not end in time.
  long WaitExit(unsigned timeoutMs = 60000);

 private:
  PROCESS_INFORMATION process_ = {};
};

std::wstring ItemText(HWND dialog, int id);
// The text of a message box.
std::wstring BoxText(HWND box);
// Replaces an edit control's text (as a paste would).
void SetItemText(HWND dialog, int id, const std::wstring& text);
// Types characters one by one into a control.
void TypeInto(HWND dialog, int id, const std::wstring& text);
// Presses a button the way a click does; nothing happens when it is disabled.
void Press(HWND dialog, int id);
// Brings `window` to the front and types a chord on the real keyboard
// queue, as a person does: the keys go down in order and come up in reverse
// (VK_MENU, 'A' is Alt+A). The window gets the keys through its own message
// loop, so dialog keys (Tab, Enter, Escape, mnemonics) act as they do for a
// person; a posted message would skip that loop.
void PressKeys(HWND window, std::initializer_list<WORD> chord);
// The control of `dialog` that has the keyboard focus, or 0.
int FocusedItem(HWND dialog);
bool ItemEnabled(HWND dialog, int id);
bool ItemVisible(HWND dialog, int id);
// The control's rectangle in the dialog's client area, in dialog units.
RECT ItemDialogUnits(HWND dialog, int id);
// Dialog units of the engine's dialog font in pixels.
SIZE DialogUnitsToPixels(int width, int height);
// Saves the window as it is on the screen as a PNG file under the build's
// screenshot folder; returns false when no picture could be written.
bool SaveScreenshot(HWND window, const std::string& name);
