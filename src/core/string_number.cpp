// Number parsing from a text cursor, in 8-bit and UTF-16 text.
#include "core/char_class.h"
#include "core/string.h"

namespace {

// The step through unsigned char keeps bytes above 0x7F positive: where char is signed, 0xE9 would
// otherwise reach IsWhite and IsDigit as a huge number instead of 233.
inline unsigned Unit(char c) { return (unsigned char)c; }
inline unsigned Unit(wchar16 c) { return c; }

template <typename T>
void SkipWhite(const T*& p) {
  while (IsWhite(Unit(*p))) p++;
}

template <typename T>
bool ReadSign(const T*& p, uint32_t flags) {
  if (flags & kParseNoSign) return false;
  if (*p != '+' && *p != '-') return false;
  // Steps over either sign, but only a minus gives true. A caller that must know whether there was
  // a sign at all compares p before and after.
  return *p++ == '-';
}

// Digits, with `,` between two digits skipped when asked for.
template <typename T, typename V>
bool ReadDigits(const T*& p, uint32_t flags, V& value) {
  if (!IsDigit(Unit(*p))) return false;
  for (;;) {
    if (IsDigit(Unit(*p))) {
      value = value * 10 + V(Unit(*p++) - '0');
    } else if ((flags & kParseDigitGroups) && *p == ',' && IsDigit(Unit(p[1]))) {
      // The digit after the comma is checked first, so "1,234" gives 1234, while "1,,2" stops at
      // the first comma with 1.
      p++;
    } else {
      return true;
    }
  }
}

// With both flags, "12 , 7" leaves the cursor on the 7. Without the white space flag, a comma is
// eaten only directly after the number.
template <typename T>
void Finish(const T*& p, uint32_t flags) {
  if (flags & kParseSkipWhiteAfter) SkipWhite(p);
  if ((flags & kParseEatComma) && *p == ',') {
    p++;
    if (flags & kParseSkipWhiteAfter) SkipWhite(p);
  }
}

template <typename T, typename U>
U ParseInteger(const T*& cursor, uint32_t flags, U minimum) {
  if (!cursor) return (flags & kParseMinimumIfNone) ? minimum : 0;
  // Works on a copy, so that text without a number leaves the caller's cursor where it was, even
  // if blanks or a sign were passed.
  const T* p = cursor;
  if (flags & kParseSkipWhiteBefore) SkipWhite(p);
  bool negative = ReadSign(p, flags);
  U value = 0;
  if (!ReadDigits(p, flags, value)) return (flags & kParseMinimumIfNone) ? minimum : 0;
  Finish(p, flags);
  cursor = p;
  return negative ? U(0) - value : value;  // wraps, as unsigned arithmetic does
}

template <typename T>
double ParseDecimalNumber(const T*& cursor, uint32_t flags) {
  const double none = (flags & kParseMinimumIfNone) ? -1.7e308 : 0;
  if (!cursor) return none;
  const T* p = cursor;
  if (flags & kParseSkipWhiteBefore) SkipWhite(p);
  const T* signAt = p;
  bool negative = ReadSign(p, flags);
  if ((flags & kParseSpaceAfterSign) && p != signAt)
    while (*p == ' ') p++;
  double value = 0;
  bool any = ReadDigits(p, flags, value);
  // Needs a digit after the point: ".5" is a number, while "5." gives 5 and leaves the point
  // unread.
  if (*p == '.' && IsDigit(Unit(p[1]))) {
    p++;
    double scale = 10;
    for (; IsDigit(Unit(*p)); p++, scale *= 10) value += (Unit(*p) - '0') / scale;
    any = true;
  }
  if (!any) return none;
  Finish(p, flags);
  cursor = p;
  return negative ? -value : value;
}

}  // namespace

int32_t ParseInt(const char*& cursor, uint32_t flags) {
  return int32_t(ParseInteger<char, uint32_t>(cursor, flags, 0x80000000u));
}

int64_t ParseInt64(const char*& cursor, uint32_t flags) {
  return int64_t(ParseInteger<char, uint64_t>(cursor, flags, 0x8000000000000000ull));
}

int32_t ParseIntW(const wchar16*& cursor, uint32_t flags) {
  return int32_t(ParseInteger<wchar16, uint32_t>(cursor, flags, 0x80000000u));
}

int64_t ParseInt64W(const wchar16*& cursor, uint32_t flags) {
  return int64_t(ParseInteger<wchar16, uint64_t>(cursor, flags, 0x8000000000000000ull));
}

double ParseDecimal(const char*& cursor, uint32_t flags) { return ParseDecimalNumber(cursor, flags); }

double ParseDecimalW(const wchar16*& cursor, uint32_t flags) { return ParseDecimalNumber(cursor, flags); }
