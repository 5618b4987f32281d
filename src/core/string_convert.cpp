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
  if (length >= 3 && memcmp(bytes, "\xEF\xBB\xBF", 3) == 0 && ToWide(bytes + 3, length - 3, out, kCodePageUtf8))
    return true;
  return ToWide(bytes, length, out, codePage);
}

String WideText(const String& text, int32_t codePage) {
  String wide;
  ToWide(text.Data(), text.Length(), wide, codePage);
  return wide;
}
