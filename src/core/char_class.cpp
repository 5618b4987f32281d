/*
 * Classifies UTF-16 characters and maps their case through g_systemChar, a table of function
 * pointers that starts out all null. The letter and case functions ending in W test their own
 * entry on each call and otherwise use the matching Latin-1 rule. They therefore work before
 * InitCharFunctions has run, and entries may be missing singly.
 */
#include "core/char_class.h"

SystemCharFunctions g_systemChar = {nullptr, nullptr, nullptr, nullptr, nullptr};

bool IsLetterLatin1(wchar16 c) { return IsAsciiLetter(c); }

bool IsUpperLatin1(wchar16 c) {
  return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
}

bool IsLowerLatin1(wchar16 c) {
  return (c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFF && c != 0xF7);
}

wchar16 ToLowerLatin1(wchar16 c) {
  // Capitals and small letters lie 0x20 apart, as 0xC9 and 0xE9 do; the multiplication sign 0xD7
  // sits among the capitals and must stay unchanged.
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xDE)) return wchar16(c + 0x20);
  if (c == 0x178) return 0xFF;
  return c;
}

wchar16 ToUpperLatin1(wchar16 c) {
  if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xF6) || (c >= 0xF8 && c <= 0xFE)) return wchar16(c - 0x20);
  // The capital of 0xFF lies outside Latin-1, so the 0x20 step cannot reach it.
  if (c == 0xFF) return 0x178;
  return c;
}

bool IsLetterW(wchar16 c) { return g_systemChar.isAlpha ? g_systemChar.isAlpha(c) : IsLetterLatin1(c); }
bool IsUpperW(wchar16 c) { return g_systemChar.isUpper ? g_systemChar.isUpper(c) : IsUpperLatin1(c); }
bool IsLowerW(wchar16 c) { return g_systemChar.isLower ? g_systemChar.isLower(c) : IsLowerLatin1(c); }
wchar16 ToUpperW(wchar16 c) { return g_systemChar.toUpper ? g_systemChar.toUpper(c) : ToUpperLatin1(c); }
wchar16 ToLowerW(wchar16 c) { return g_systemChar.toLower ? g_systemChar.toLower(c) : ToLowerLatin1(c); }

bool IsWordCharW(wchar16 c) { return c == '_' || IsDigit(c) || IsLetterW(c); }

bool EqualIgnoreCaseAscii(const char* a, const char* b, int32_t length) {
  for (int32_t i = 0; i < length; i++)
    if (ToLowerAscii(a[i]) != ToLowerAscii(b[i])) return false;
  return true;
}
