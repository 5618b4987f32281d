// The host's own conversions: UTF-8, code page 1252 (the host's system ANSI
// code page) and Latin-1 (28591). Invalid UTF-8 fails rather than being
// patched over, so that a wrong guess of the encoding shows.
#include <cstring>

#include "core/string.h"

namespace {

// Code page 1252 at 0x80-0x9F; the five unassigned bytes map to themselves,
// as the system's table does.
const wchar16 k1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

int32_t SystemCodePage(int32_t codePage) { return codePage == -1 || codePage == 0 ? kCodePageWindows1252 : codePage; }

// Appends the units of one UTF-8 sequence; false for an invalid one.
bool DecodeUtf8(const unsigned char*& p, const unsigned char* end, wchar16*& out) {
  unsigned c = *p++;
  if (c < 0x80) {
    *out++ = wchar16(c);
    return true;
  }
  int more;
  unsigned low = 0x80, high = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    more = 1;
    c &= 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    more = 2;
    if (c == 0xE0) low = 0xA0;   // overlong
    if (c == 0xED) high = 0x9F;  // surrogates
    c &= 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    more = 3;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;  // beyond U+10FFFF
    c &= 0x07;
  } else {
    return false;
  }
  if (end - p < more) return false;
  for (int i = 0; i < more; i++, p++) {
    if (*p < low || *p > high) return false;
    low = 0x80;
    high = 0xBF;
    c = c << 6 | (*p & 0x3F);
  }
  if (c >= 0x10000) {
    c -= 0x10000;
    *out++ = wchar16(0xD800 + (c >> 10));
    *out++ = wchar16(0xDC00 + (c & 0x3FF));
  } else {
    *out++ = wchar16(c);
  }
  return true;
}

char To1252(wchar16 c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return char(c);
  for (int i = 0; i < 32; i++)
    if (k1252[i] == c) return char(0x80 + i);
  return '?';
}

void EncodeUtf8(const wchar16* s, int32_t units, String& out) {
  // At most three bytes per unit (a pair of units makes four).
  if (int64_t(units) * 3 > kToEnd - 3) CORE_FATAL();
  out.SetLength(units * 3);
  unsigned char* o = reinterpret_cast<unsigned char*>(out.Data());
  for (int32_t i = 0; i < units; i++) {
    uint32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // a lone surrogate, as the system writes it
    }
    if (c < 0x80) {
      *o++ = (unsigned char)c;
    } else if (c < 0x800) {
      *o++ = (unsigned char)(0xC0 | c >> 6);
      *o++ = (unsigned char)(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *o++ = (unsigned char)(0xE0 | c >> 12);
      *o++ = (unsigned char)(0x80 | (c >> 6 & 0x3F));
      *o++ = (unsigned char)(0x80 | (c & 0x3F));
    } else {
      *o++ = (unsigned char)(0xF0 | c >> 18);
      *o++ = (unsigned char)(0x80 | (c >> 12 & 0x3F));
      *o++ = (unsigned char)(0x80 | (c >> 6 & 0x3F));
      *o++ = (unsigned char)(0x80 | (c & 0x3F));
    }
  }
  out.SetLength(int32_t(o - reinterpret_cast<unsigned char*>(out.Data())));
}

}  // namespace

bool ToWide(const char* source, int32_t length, String& out, int32_t codePage) {
  if (length == kToEnd) length = source ? int32_t(strlen(source)) : 0;
  String wide;
  if (!source || length <= 0) {
    out = static_cast<String&&>(wide);
    return true;
  }
  codePage = SystemCodePage(codePage);
  if (codePage != kCodePageUtf8 && codePage != kCodePageWindows1252 && codePage != kCodePageLatin1) {
    out = static_cast<String&&>(wide);
    return false;
  }
  wide.SetLengthW(length);  // never more units than bytes
  wchar16* w = wide.DataW();
  const unsigned char* p = reinterpret_cast<const unsigned char*>(source);
  const unsigned char* end = p + length;
  while (p < end) {
    if (codePage == kCodePageUtf8) {
      if (!DecodeUtf8(p, end, w)) {
        out = String();
        return false;
      }
      continue;
    }
    unsigned c = *p++;
    *w++ = codePage == kCodePageWindows1252 && c >= 0x80 && c <= 0x9F ? k1252[c - 0x80] : wchar16(c);
  }
  wide.SetLengthW(int32_t(w - wide.DataW()));
  out = static_cast<String&&>(wide);
  return true;
}

bool FromWide(const wchar16* source, int32_t units, String& out, int32_t codePage, bool defaultChar) {
  if (units == kToEnd) units = LengthOfW(source);
  String narrow;
  if (!source || units <= 0) {
    out = static_cast<String&&>(narrow);
    return true;
  }
  codePage = SystemCodePage(codePage);
  if (codePage == 1200) {
    narrow.AssignW(source, units);
  } else if (codePage == kCodePageUtf8) {
    EncodeUtf8(source, units, narrow);
  } else if (codePage == kCodePageWindows1252 || codePage == kCodePageLatin1) {
    // Characters without a byte become '?', with or without the option,
    // as they do through the system.
    narrow.SetLength(units);
    for (int32_t i = 0; i < units; i++) {
      wchar16 c = source[i];
      narrow.Data()[i] = codePage == kCodePageWindows1252 ? To1252(c) : (c <= 0xFF ? char(c) : '?');
    }
  } else {
    out = static_cast<String&&>(narrow);
    return false;
  }
  out = static_cast<String&&>(narrow);
  return true;
}
