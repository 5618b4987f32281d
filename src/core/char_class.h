// Character classes and case mapping for 8-bit and UTF-16 text.
#pragma once
#include "core/types.h"

// Looks up the user32 case and class functions once at start-up (Windows);
// any that is missing leaves the built-in Latin-1 rule in force.
void InitCharFunctions();

inline bool IsWhite(unsigned c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
inline bool IsLineEnd(unsigned c) { return c == '\n' || c == '\r'; }
inline bool IsDigit(unsigned c) { return c >= '0' && c <= '9'; }
inline bool IsHexDigit(unsigned c) {
  return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
inline bool IsAsciiLetter(unsigned c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline char ToLowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }
inline char ToUpperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

// 8-bit: letters are ASCII only; bytes 128-255 are word characters on request.
inline bool IsLetter(char c) { return IsAsciiLetter((unsigned char)c); }
inline bool IsWordChar(char c, bool highBytes) {
  unsigned u = (unsigned char)c;
  return u == '_' || IsDigit(u) || IsAsciiLetter(u) || (highBytes && u >= 128);
}

// UTF-16: the system's answers where offered, else the Latin-1 rule.
bool IsLetterW(wchar16 c);
bool IsWordCharW(wchar16 c);
bool IsUpperW(wchar16 c);
bool IsLowerW(wchar16 c);
wchar16 ToUpperW(wchar16 c);
wchar16 ToLowerW(wchar16 c);
// The fixed rules used when user32 does not offer a function.
bool IsLetterLatin1(wchar16 c);
bool IsUpperLatin1(wchar16 c);
bool IsLowerLatin1(wchar16 c);
wchar16 ToUpperLatin1(wchar16 c);
wchar16 ToLowerLatin1(wchar16 c);

// Case-insensitive equality of two UTF-16 ranges: the invariant locale on
// Windows, a simple case folding on the host.
bool EqualIgnoreCaseW(const wchar16* a, int32_t aUnits, const wchar16* b, int32_t bUnits);
bool EqualIgnoreCaseAscii(const char* a, const char* b, int32_t length);

// Set by InitCharFunctions; a null entry means "use the Latin-1 rule".
struct SystemCharFunctions {
  wchar16 (*toUpper)(wchar16);
  wchar16 (*toLower)(wchar16);
  bool (*isAlpha)(wchar16);
  bool (*isUpper)(wchar16);
  bool (*isLower)(wchar16);
};
extern SystemCharFunctions g_systemChar;
