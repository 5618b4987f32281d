// What every page and dialog of the wizard does alike: the template of its
// layout, the common start, the texts from the language table, the pictures.
#pragma once
#include <windows.h>

#include "core/string.h"

struct SetupState;

// The template of `base` ("CHOOSEDIRDLG") for a layout setting: 0 the plain
// form "…2", 1 the picture panel, any other the band "…3".
void TemplateName(const char* base, int layout, wchar_t* name);
// The window that owns a page: the progress window while there is one,
// else the background window.
HWND PageOwner(const SetupState& state);
// Runs a modal page through the UTF-16 dialog functions (the 8-bit ones on
// systems without them); `proc` receives the state as its parameter.
INT_PTR RunPage(SetupState& state, const wchar_t* name, DLGPROC proc);

// Close item, package icons, centring on the screen.
void StartDialog(SetupState& state, HWND dialog);
// The header: caption, panel frame, band title and subtitle.
void SetHeader(SetupState& state, HWND dialog, int layout, int subtitle);
void SetItemMessage(SetupState& state, HWND dialog, int id, int message);
void SetItemTextW(HWND dialog, int id, const String& textW);
// A button's text with the picture and the leading space of the button look.
void SetButton(SetupState& state, HWND dialog, int id, int message, int picture);
void SetButtonW(SetupState& state, HWND dialog, int id, String textW, int picture);
// Static controls draw their text from the top: this one is made as high as
// its wrapped text and put in the middle of `box` (client pixels, the
// rectangle its template gives it), so that one line or three stand centred.
void CentreTextVertically(HWND dialog, int id, const RECT& box);
// The default answers and the painting of panel, band and their texts;
// true when the message was handled.
bool FrameMessage(SetupState& state, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result);
// The text of a control as UTF-16.
String ItemTextW(HWND dialog, int id);
