// Conversions that need no code page: Latin-1 widening, and text read from a
// file or the package, which tells its encoding by its first bytes.
#include <cstring>

#include "core/string.h"

void WidenLatin1(const char* source, int32_t length, String& out) {
  if (!source || length < 0) length = 0;
  if (length == kToEnd) length = int32_t(strlen(source));
  String wide;
  if (length > 0) {
    wide.SetLengthW(length);
    wchar16* w = wide.DataW();
    for (int32_t i = 0; i < length; i++) w[i] = (unsigned char)source[i];
  }
  out = static_cast<String&&>(wide);
}

// The system's own conversion would put U+FFFD in for each fault instead of
// failing.
bool IsWellFormedUtf8(const char* bytes, int32_t length) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
  const unsigned char* end = p + (length > 0 ? length : 0);
  while (p < end) {
    unsigned c = *p++;
    if (c < 0x80) continue;
    int more = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : -1;
    if (more < 0 || end - p < more) return false;
    unsigned second = p[0];
    if ((second & 0xC0) != 0x80 || (c == 0xE0 && second < 0xA0) || (c == 0xED && second > 0x9F) ||
        (c == 0xF0 && second < 0x90) || (c == 0xF4 && second > 0x8F))
      return false;
    for (int i = 1; i < more; i++)
      if ((p[i] & 0xC0) != 0x80) return false;
    p += more;
  }
  return true;
}

bool DecodeText(const char* bytes, int32_t length, String& out, int32_t codePage) {
  if (!bytes || length < 0) length = 0;
  if (length == kToEnd) length = int32_t(strlen(bytes));
  if (DetectEncoding(bytes, length) != kEncoding8Bit) {
    // Big-endian text is not converted; it is read like little-endian.
    out = String(bytes + 2, length - 2);
    return true;
  }
  // A text marked as UTF-8 that is not is read whole in the code page given,
  // as an unmarked one would be: its letters stay readable.
  if (length >= 3 && memcmp(bytes, "\xEF\xBB\xBF", 3) == 0 && IsWellFormedUtf8(bytes + 3, length - 3))
    return ToWide(bytes + 3, length - 3, out, kCodePageUtf8);
  return ToWide(bytes, length, out, codePage);
}

String WideText(const String& text, int32_t codePage) {
  String wide;
  ToWide(text.Data(), text.Length(), wide, codePage);
  return wide;
}
