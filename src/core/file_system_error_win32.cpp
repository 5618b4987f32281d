// The system's text for an error number.
#include <windows.h>

#include "core/char_class.h"
#include "core/file_system.h"

String SystemErrorTextW(uint32_t code) {
  String text;
  // These three read better in our own words than in the system's.
  if (code == 0) return text;
  if (code == 1124) {
    text.AssignW(u"Unknown");
    return text;
  }
  if (code == 86) {
    text.AssignW(u"Incorrect password.");
    return text;
  }
  wchar_t* message = nullptr;
  DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  DWORD n = FormatMessageW(flags, nullptr, code, LANG_USER_DEFAULT, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  // No text in the user's language: take whichever the system has.
  if (n == 0) n = FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  if (n == 0 || !message) return text;
  text.AssignW(reinterpret_cast<const wchar16*>(message), int32_t(n));
  LocalFree(message);
  text.TrimRightW();
  return text;
}

String SystemErrorText(uint32_t code) {
  String wide = SystemErrorTextW(code), text;
  FromWide(wide.TextW(), wide.LengthW(), text, kCodePageAnsi, true);
  return text;
}
