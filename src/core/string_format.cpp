// Formatted append and the fixed formats: decimal numbers, sizes, ordinals.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/string.h"

namespace {

// Appends printf-style text and fixed number forms to a String, as 8-bit or UTF-16. The 8-bit path
// leaves the work to vsnprintf; the UTF-16 path parses the format itself, rebuilds a directive for
// each number, formats it through the 8-bit path and widens the result. Decimals, sizes and
// ordinals are made as 8-bit text, which their W versions widen. The limit here caps what one
// format call may append, in characters, and the excess is cut without an error.
const int32_t kFormatLimit = 65535;

}  // namespace

void AppendFormatV(String& out, const char* format, va_list args) {
  // Most texts fit a small buffer: formatted once. A longer one is formatted
  // again into its place, at the length the first pass gave.
  char first[256];
  va_list again;
  va_copy(again, args);
  int n = vsnprintf(first, sizeof first, format, args);
  if (n > 0) {
    if (n > kFormatLimit) n = kFormatLimit;
    if (n < int(sizeof first)) {
      out.Append(first, n);
    } else {
      char* at = out.AppendSpace(n);
      // vsnprintf writes n bytes and its zero onto the String's own terminator.
      vsnprintf(at, size_t(n) + 1, format, again);
    }
  }
  va_end(again);
}

namespace {

void AppendLatin1W(String& out, const char* text, int32_t length) {
  String wide;
  WidenLatin1(text, length, wide);
  out.Append(wide);
}

// The UTF-16 formatter: conversions as in printf, with %s taking UTF-16
// text. Numbers go through the 8-bit formatter and are widened.
class WideFormatter {
 public:
  explicit WideFormatter(String& out) : out_(out) {}

  // The list is passed by pointer so that each argument a helper takes also advances the list
  // here.
  void Run(const wchar16* f, va_list* args) {
    while (*f && room()) {
      if (*f != '%') {
        Put(*f++);
        continue;
      }
      const wchar16* start = f++;
      if (*f == '%') {
        Put(*f++);
        continue;
      }
      // Holds at most 8 characters of `%` and flags, 5 of width, 6 of precision, "ll", the letter
      // and the zero: 23 in all, because both counts are capped before printing.
      char directive[64];
      int used = 0;
      directive[used++] = '%';
      bool left = false;
      // The zero test is needed because strchr also finds the terminator. The test against 128
      // stops a wide character such as 0x012B from being cut down to '+'.
      while (*f && *f < 128 && strchr("-+ #0", char(*f))) {
        left = left || *f == '-';
        if (used < 8) directive[used++] = char(*f);
        f++;
      }
      int width = ReadCount(f, args, &left);
      int precision = -1;
      if (*f == '.') {
        f++;
        if (*f == '*') {
          f++;
          precision = va_arg(*args, int);  // negative: as if omitted
          if (precision < 0) precision = -1;
        } else {
          precision = ReadCount(f, args, &left);
          // A point without digits means precision 0, as in printf.
          if (precision < 0) precision = 0;
        }
      }
      char size = ReadSize(f);
      wchar16 kind = *f ? *f++ : 0;
      if (width > kFormatLimit) width = kFormatLimit;
      if (precision > kFormatLimit) precision = kFormatLimit;
      if (width > 0) used += snprintf(directive + used, sizeof directive - used, "%d", width);
      if (precision >= 0) used += snprintf(directive + used, sizeof directive - used, ".%d", precision);
      switch (kind) {
        case 'd':
        case 'i':
          Number(directive, used, kind, Signed(args, size));
          break;
        case 'u':
        case 'x':
        case 'X':
        case 'o':
          Number(directive, used, kind, Unsigned(args, size));
          break;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A': {
          // The rebuilt directive carries no L, so a long double is converted to double first.
          double v = size == 'L' ? double(va_arg(*args, long double)) : va_arg(*args, double);
          directive[used++] = char(kind);
          directive[used] = 0;
          Narrow(directive, v);
          break;
        }
        case 'p':
          Narrow("%p", va_arg(*args, void*));
          break;
        case 'c': {
          wchar16 c = wchar16(va_arg(*args, int));
          Text(&c, 1, width, -1, left);
          break;
        }
        case 's':
        case 'S':
          // %s takes UTF-16 and %S takes 8-bit text; the size h swaps the two, so %hs is 8-bit and
          // %hS is UTF-16.
          if ((kind == 's') == (size != 'h')) {
            const wchar16* s = va_arg(*args, const wchar16*);
            Text(s ? s : u"(null)", -1, width, precision, left);
          } else {
            const char* s = va_arg(*args, const char*);
            String w;
            WidenLatin1(s ? s : "(null)", kToEnd, w);
            Text(w.TextW(), w.LengthW(), width, precision, left);
          }
          break;
        case 'n':
          // The argument is still taken, so that later conversions read the right ones.
          va_arg(*args, void*);  // never written through
          break;
        default:  // not a conversion: shown as it stands
          for (; start < f; start++) Put(*start);
          if (!kind) return;
      }
    }
  }

 private:
  bool room() const { return written_ < kFormatLimit; }

  void Put(wchar16 c) {
    if (room()) {
      out_.AppendCharW(c);
      written_++;
    }
  }

  // Returns -1 if no count is given. A negative `*` argument means left alignment with the
  // positive width; the smallest int has no positive counterpart and becomes the largest.
  static int ReadCount(const wchar16*& f, va_list* args, bool* left) {
    if (*f == '*') {
      f++;
      int n = va_arg(*args, int);
      if (n < 0) {
        *left = true;
        n = n == -2147483647 - 1 ? 2147483647 : -n;
      }
      return n;
    }
    int n = -1;
    // The remainder keeps n below 100000000, so the next multiplication by 10 fits an int however
    // many digits follow.
    for (; *f >= '0' && *f <= '9'; f++) n = (n < 0 ? 0 : n) * 10 % 100000000 + (*f - '0');
    return n;
  }

  // h, l, ll, L, j, z, t and I64 reduced to one letter: 'H' for hh, 'q' for
  // 64-bit, 'z' for pointer-sized.
  static char ReadSize(const wchar16*& f) {
    switch (*f) {
      case 'h':
        if (*++f == 'h') return f++, 'H';
        return 'h';
      case 'l':
        if (*++f == 'l') return f++, 'q';
        return 'l';
      case 'L':
        return f++, 'L';
      case 'j':
        return f++, 'q';
      case 'z':
      case 't':
        return f++, 'z';
      case 'I':
        if (f[1] == '6' && f[2] == '4') return f += 3, 'q';
        if (f[1] == '3' && f[2] == '2') return f += 3, 0;
        return f++, 'z';
    }
    return 0;
  }

  static long long Signed(va_list* args, char size) {
    switch (size) {
      case 'q': return va_arg(*args, long long);
      case 'l': return va_arg(*args, long);
      case 'z': return va_arg(*args, ptrdiff_t);
      // Short types arrive promoted to int and are cut back here: 65537 with %hd prints 1.
      case 'h': return short(va_arg(*args, int));
      case 'H': return static_cast<signed char>(va_arg(*args, int));
    }
    return va_arg(*args, int);
  }

  static unsigned long long Unsigned(va_list* args, char size) {
    switch (size) {
      case 'q': return va_arg(*args, unsigned long long);
      case 'l': return va_arg(*args, unsigned long);
      case 'z': return va_arg(*args, size_t);
      case 'h': return static_cast<unsigned short>(va_arg(*args, unsigned));
      case 'H': return static_cast<unsigned char>(va_arg(*args, unsigned));
    }
    return va_arg(*args, unsigned);
  }

  // Signed and Unsigned have already widened the value to 64 bits, so "ll" fits whatever size the
  // format named.
  template <typename V>
  void Number(char* directive, int used, wchar16 kind, V value) {
    directive[used++] = 'l';
    directive[used++] = 'l';
    directive[used++] = char(kind);
    directive[used] = 0;
    Narrow(directive, value);
  }

  template <typename V>
  void Narrow(const char* directive, V value) {
    String piece;
    piece.AppendFormat(directive, value);
    // The bytes go through Put one at a time, which applies the limit to numbers too.
    for (int32_t i = 0; i < piece.Length(); i++) Put((unsigned char)piece.Text()[i]);
  }

  // Negative `units` means zero-terminated, and the scan stops at the precision, so a text limited
  // that way needs no terminator. Width 6 and precision 3 turn "abcdef" into three spaces and
  // "abc".
  void Text(const wchar16* s, int32_t units, int width, int precision, bool left) {
    if (units < 0) {
      units = 0;
      while (s[units] && (precision < 0 || units < precision)) units++;
    }
    if (precision >= 0 && units > precision) units = precision;
    int pad = width > units ? width - units : 0;
    if (!left)
      while (pad-- > 0 && room()) Put(' ');
    for (int32_t i = 0; i < units && room(); i++) Put(s[i]);
    if (left)
      while (pad-- > 0 && room()) Put(' ');
  }

  String& out_;
  int32_t written_ = 0;
};

// Drops the sign of a text that reads as zero ("-0", "-0.00").
void DropSignOfZero(String& t) {
  if (t.At(0) != '-') return;
  // Any other character keeps the sign, so "-0.01" and "-inf" stay as they are.
  for (int32_t i = 1; i < t.Length(); i++)
    if (t.At(i) != '0' && t.At(i) != '.') return;
  t.Erase(0, 1);
}

// Formats into an empty `t`.
void Decimal(String& t, double value, int precision) {
  if (precision >= 0) {
    t.AppendFormat("%.*f", precision, value);
  } else {
    t.AppendFormat("%.6f", value);
    // A negative precision means up to six decimals without trailing zeros: 2.500000 becomes 2.5,
    // and 3.000000 loses its point as well. Infinity has no point and is left alone.
    if (t.Contains('.')) {
      int32_t n = t.Length();
      while (t.At(n - 1) == '0') n--;
      if (t.At(n - 1) == '.') n--;
      t.Erase(n);
    }
  }
  // Runs after rounding and trimming, since these can make a zero: -0.0000001 gives "-0.000000",
  // then "-0", then "0".
  DropSignOfZero(t);
}

void Size(String& t, int64_t size) {
  if (size < 1024)
    t.AppendFormat("%d bytes", int32_t(uint32_t(uint64_t(size))));
  else if (size < 1048576)
    t.AppendFormat("%.2f KB", double(size) / 1024);
  else if (size < 1073741824)
    t.AppendFormat("%.2f MB", double(size) / 1048576);
  else if (size < (int64_t(1) << 40))
    t.AppendFormat("%.2f GB", double(size) / 1073741824);
  else
    t.AppendFormat("%.2f TB", double(size) / double(int64_t(1) << 40));
}

void Ordinal(String& t, int64_t number) {
  // Negated as unsigned, because the smallest int64_t has no positive counterpart.
  uint64_t magnitude = number < 0 ? uint64_t(0) - uint64_t(number) : uint64_t(number);
  unsigned lastTwo = unsigned(magnitude % 100);
  unsigned last = lastTwo % 10;
  const char* suffix = "th";
  // 11, 12 and 13 keep "th" in every hundred: 111 gives "111th", but 121 gives "121st".
  if (lastTwo < 11 || lastTwo > 13) {
    if (last == 1) suffix = "st";
    if (last == 2) suffix = "nd";
    if (last == 3) suffix = "rd";
  }
  t.AppendFormat("%lld%s", static_cast<long long>(number), suffix);
}

}  // namespace

void String::AppendFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  AppendFormatV(*this, format ? format : "", args);
  va_end(args);
}

void String::AppendFormatW(const wchar16* format, ...) {
  if (!format) return;
  va_list args;
  va_start(args, format);
  WideFormatter(*this).Run(format, &args);
  va_end(args);
}

void AppendDecimal(String& out, double value, int precision) {
  // Decimal trims the end and checks the first character of its String, so it needs an empty one
  // rather than `out`, which may already hold text.
  String t;
  Decimal(t, value, precision);
  out.Append(t);
}

void AppendDecimalW(String& out, double value, int precision) {
  String t;
  Decimal(t, value, precision);
  AppendLatin1W(out, t.Text(), t.Length());
}

void AppendSize(String& out, int64_t size) { Size(out, size); }

void AppendSizeW(String& out, int64_t size) {
  String t;
  Size(t, size);
  AppendLatin1W(out, t.Text(), t.Length());
}

void AppendOrdinal(String& out, int64_t number) { Ordinal(out, number); }

void AppendOrdinalW(String& out, int64_t number) {
  String t;
  Ordinal(t, number);
  AppendLatin1W(out, t.Text(), t.Length());
}

// The mask keeps the low four bits, so any value gives a digit: 0x1F gives 'F'.
char HexDigit(int value) { return "0123456789ABCDEF"[value & 15]; }
