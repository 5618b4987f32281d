// Comparison, prefixes and suffixes, white space, line ends, case and the
// per-character counts.
#include <cstring>

#include "core/char_class.h"
#include "core/string.h"

namespace {

// Answers questions about a String's content and edits it in place where the length stays the
// same. The 8-bit and UTF-16 members share templates or small helpers that work on plain pointers
// and lengths, with null arguments measured as length zero. Reads mostly go through Text and
// TextW, so an absent block behaves as empty text. Trimming is the one operation here that changes
// the length, and it does so through Erase.
int32_t Limited(int32_t length, int32_t limit) { return limit < 0 ? 0 : (length < limit ? length : limit); }

int32_t LengthOf(const char* text) { return text ? int32_t(strlen(text)) : 0; }

bool SameBytes(const char* a, const char* b, int32_t length, bool ignoreCase) {
  return ignoreCase ? EqualIgnoreCaseAscii(a, b, length) : memcmp(a, b, length) == 0;
}

// Widening to size_t before doubling keeps the byte count from overflowing.
bool SameUnits(const wchar16* a, const wchar16* b, int32_t units, bool ignoreCase) {
  return ignoreCase ? EqualIgnoreCaseW(a, units, b, units) : memcmp(a, b, size_t(units) * 2) == 0;
}

template <typename T>
int CompareUnits(const T* a, int32_t aLength, const T* b, int32_t bLength) {
  // The first difference within the shared length decides; otherwise the shorter text sorts first,
  // so "ab" comes before "abc".
  int32_t n = aLength < bLength ? aLength : bLength;
  for (int32_t i = 0; i < n; i++)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return aLength == bLength ? 0 : (aLength < bLength ? -1 : 1);
}

// Line ends at the end of a text: the trailing run of CR and LF read
// forwards, where CR LF and LF CR each count once.
template <typename T>
int32_t TrailingLineEnds(const T* text, int32_t length) {
  int32_t start = length;
  while (start > 0 && IsLineEnd(text[start - 1])) start--;
  int32_t count = 0;
  // Two neighbours that differ are taken as one line end, so CR LF LF counts 2 and LF LF also
  // counts 2.
  for (int32_t i = start; i < length; i++, count++)
    if (i + 1 < length && text[i + 1] != text[i]) i++;
  return count;
}

}  // namespace

// The length test comes first, so memcmp stays inside both contents. Zero bytes within the content
// are compared like any others.
bool String::Equals(const String& s) const { return length_ == s.length_ && memcmp(Text(), s.Text(), length_) == 0; }

bool String::Equals(const char* text) const {
  return LengthOf(text) == length_ && memcmp(Text(), text ? text : "", length_) == 0;
}

bool String::EqualsW(const wchar16* text) const {
  // The product is made in 64 bits so that it can't overflow. Content with an odd byte length
  // doesn't match anything here.
  return int64_t(LengthOfW(text)) * 2 == length_ && memcmp(Text(), text ? text : TextW(), length_) == 0;
}

bool String::EqualsI(const char* text) const {
  return LengthOf(text) == length_ && EqualIgnoreCaseAscii(Text(), text ? text : "", length_);
}

bool String::EqualsIW(const wchar16* text) const {
  int32_t units = LengthOfW(text);
  // With either side empty, the answer depends on the unit counts alone, and an odd last byte is
  // ignored.
  if (units == 0 || LengthW() == 0) return units == LengthW();
  return EqualIgnoreCaseW(TextW(), LengthW(), text, units);
}

int String::Compare(const String& s) const {
  return CompareUnits(reinterpret_cast<const unsigned char*>(Text()), length_,
                      reinterpret_cast<const unsigned char*>(s.Text()), s.length_);
}

int String::CompareW(const String& s) const { return CompareUnits(TextW(), LengthW(), s.TextW(), s.LengthW()); }

// `limit` shortens the prefix, not the text: "config.sys" with limit 6 matches any text starting
// with "config". An empty or null prefix, or a limit of 0, matches everything.
bool String::StartsWith(const char* prefix, bool ignoreCase, int32_t limit) const {
  int32_t n = Limited(LengthOf(prefix), limit);
  return n == 0 || (n <= length_ && SameBytes(Text(), prefix, n, ignoreCase));
}

// `limit` keeps the start of the suffix, so "abc" with limit 2 asks whether the text ends in "ab".
bool String::EndsWith(const char* suffix, bool ignoreCase, int32_t limit) const {
  int32_t n = Limited(LengthOf(suffix), limit);
  return n == 0 || (n <= length_ && SameBytes(Text() + length_ - n, suffix, n, ignoreCase));
}

bool String::StartsWithW(const wchar16* prefix, bool ignoreCase, int32_t limit) const {
  int32_t n = Limited(LengthOfW(prefix), limit);
  return n == 0 || (n <= LengthW() && SameUnits(TextW(), prefix, n, ignoreCase));
}

bool String::EndsWithW(const wchar16* suffix, bool ignoreCase, int32_t limit) const {
  int32_t n = Limited(LengthOfW(suffix), limit);
  return n == 0 || (n <= LengthW() && SameUnits(TextW() + LengthW() - n, suffix, n, ignoreCase));
}

void String::TrimLeft() {
  int32_t n = 0;
  while (n < length_ && IsWhite((unsigned char)buffer_[n])) n++;
  // Counting first and erasing once moves the remaining text a single time.
  if (n) Erase(0, n);
}

void String::TrimRight() {
  int32_t n = length_;
  while (n > 0 && IsWhite((unsigned char)buffer_[n - 1])) n--;
  // The default count of kToEnd is cut by ReplaceRange to the bytes after `n`.
  if (n < length_) Erase(n);
}

void String::TrimLeftW() {
  // This pointer is used only before EraseW edits the block.
  const wchar16* t = TextW();
  int32_t n = 0;
  while (n < LengthW() && IsWhite(t[n])) n++;
  if (n) EraseW(0, n);
}

void String::TrimRightW() {
  const wchar16* t = TextW();
  int32_t n = LengthW();
  while (n > 0 && IsWhite(t[n - 1])) n--;
  // An odd trailing byte goes with the trimmed units.
  if (n < LengthW()) Erase(n * 2);
}

int32_t String::CountLineEndsAtEnd() const { return TrailingLineEnds(Text(), length_); }
int32_t String::CountLineEndsAtEndW() const { return TrailingLineEnds(TextW(), LengthW()); }

// Each byte is replaced by one byte, so length and terminator stay valid. Without a block the
// length is 0 and the loop doesn't touch the null pointer.
void String::MakeUpper() {
  for (int32_t i = 0; i < length_; i++) buffer_[i] = ToUpperAscii(buffer_[i]);
}

void String::MakeLower() {
  for (int32_t i = 0; i < length_; i++) buffer_[i] = ToLowerAscii(buffer_[i]);
}

void String::MakeUpperW() {
  wchar16* t = DataW();
  for (int32_t i = 0; i < LengthW(); i++) t[i] = ToUpperW(t[i]);
}

void String::MakeLowerW() {
  wchar16* t = DataW();
  for (int32_t i = 0; i < LengthW(); i++) t[i] = ToLowerW(t[i]);
}

int32_t String::Count(char c) const {
  int32_t n = 0;
  for (int32_t i = 0; i < length_; i++) n += buffer_[i] == c;
  return n;
}

int32_t String::CountW(wchar16 c) const {
  const wchar16* t = TextW();
  int32_t n = 0;
  for (int32_t i = 0; i < LengthW(); i++) n += t[i] == c;
  return n;
}

int32_t String::ReplaceChar(char from, char to, bool ignoreCase) {
  int32_t n = 0;
  // Folding `from` once lets 'a' or 'A' match both cases when case is ignored; `to` is written as
  // given, whatever the case of the character it replaces.
  char folded = ToLowerAscii(from);
  for (int32_t i = 0; i < length_; i++) {
    if (buffer_[i] == from || (ignoreCase && ToLowerAscii(buffer_[i]) == folded)) {
      buffer_[i] = to;
      n++;
    }
  }
  return n;
}

int32_t String::ReplaceCharW(wchar16 from, wchar16 to, bool ignoreCase) {
  wchar16* t = DataW();
  // Only units below 128 are folded, which also keeps the cast to char lossless; other characters
  // match just their exact unit, even when case is ignored.
  auto fold = [](wchar16 c) { return c < 128 ? wchar16(ToLowerAscii(char(c))) : c; };
  wchar16 folded = fold(from);
  int32_t n = 0;
  for (int32_t i = 0; i < LengthW(); i++) {
    if (t[i] == from || (ignoreCase && fold(t[i]) == folded)) {
      t[i] = to;
      n++;
    }
  }
  return n;
}
