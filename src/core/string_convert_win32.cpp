// Conversions through the system: measure, convert into a block of exactly
// that size, and accept only the measured count.
#include <windows.h>

#include <cstring>

#include "core/string.h"

namespace {

// Converts between code-page bytes and UTF-16 through two system calls, the first for the size and
// the second for the text. Each direction builds its result in a local String and moves it into
// `out` as the last step, so `source` may point into `out`, and a failure leaves `out` empty. Null
// or empty input counts as success with an empty result. A code page of -1 becomes 0, the system's
// ANSI page.
int32_t SystemCodePage(int32_t codePage) { return codePage == -1 ? 0 : codePage; }

}  // namespace

bool ToWide(const char* source, int32_t length, String& out, int32_t codePage) {
  if (length == kToEnd) length = source ? int32_t(strlen(source)) : 0;
  String wide;
  if (!source || length <= 0) {
    out = static_cast<String&&>(wide);
    return true;
  }
  UINT page = UINT(SystemCodePage(codePage));
  // UTF-8 refuses the composition flag; a fault in it is a failure, as it is
  // on the host, not a replacement character.
  DWORD flags = page == kCodePageUtf8 ? MB_ERR_INVALID_CHARS : MB_PRECOMPOSED;
  int units = MultiByteToWideChar(page, flags, source, length, nullptr, 0);
  // Some code pages (UTF-8 among them) refuse every flag.
  if (units == 0 && GetLastError() == ERROR_INVALID_FLAGS) {
    flags = 0;
    units = MultiByteToWideChar(page, flags, source, length, nullptr, 0);
  }
  if (units <= 0 || units > kToEnd / 2 - 2) {
    out = static_cast<String&&>(wide);
    return false;
  }
  wide.SetLengthW(units);
  int made = MultiByteToWideChar(page, flags, source, length, reinterpret_cast<wchar_t*>(wide.DataW()), units);
  if (made != units) wide.SetLength(0);
  out = static_cast<String&&>(wide);
  return made == units;
}

bool FromWide(const wchar16* source, int32_t units, String& out, int32_t codePage, bool defaultChar) {
  if (units == kToEnd) units = LengthOfW(source);
  String narrow;
  if (!source || units <= 0) {
    out = static_cast<String&&>(narrow);
    return true;
  }
  // 1200 is UTF-16 little-endian, which the system call does not offer to native programs, so the
  // units are copied unchanged.
  if (codePage == 1200) {
    narrow.AssignW(source, units);
    out = static_cast<String&&>(narrow);
    return true;
  }
  UINT page = UINT(SystemCodePage(codePage));
  DWORD flags = defaultChar ? WC_COMPOSITECHECK | WC_DEFAULTCHAR : WC_COMPOSITECHECK;
  const char* fill = defaultChar ? "?" : nullptr;
  // For these two pages the system rejects a default character with an error other than
  // ERROR_INVALID_FLAGS, so the retry below would not catch it.
  if (page == kCodePageUtf7 || page == kCodePageUtf8) {
    flags = 0;
    fill = nullptr;
  }
  const wchar_t* text = reinterpret_cast<const wchar_t*>(source);
  int bytes = WideCharToMultiByte(page, flags, text, units, nullptr, 0, fill, nullptr);
  if (bytes == 0 && GetLastError() == ERROR_INVALID_FLAGS) {
    flags = 0;
    bytes = WideCharToMultiByte(page, flags, text, units, nullptr, 0, fill, nullptr);
  }
  if (bytes <= 0 || bytes > kToEnd - 3) {
    out = static_cast<String&&>(narrow);
    return false;
  }
  narrow.SetLength(bytes);
  int made = WideCharToMultiByte(page, flags, text, units, narrow.Data(), bytes, fill, nullptr);
  if (made != bytes) narrow.SetLength(0);
  out = static_cast<String&&>(narrow);
  return made == bytes;
}
