/*
 * Converts text between UTF-8, code page 1252 and UTF-16, with code points as the middle step.
 * Utf8ToCp1252 is strict and gives up on the first character it cannot map, while the conversions
 * to UTF-8 put U+FFFD in place of units that stand for no character. The path functions use a
 * leading bar to tell UTF-8 from 1252 text.
 */
#include "text_encoding.h"

#include <vector>

namespace {

// Code points of bytes 0x80-0x9F in code page 1252; 0 where the byte is unused.
const char32_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Decodes UTF-8; false on any malformed sequence.
bool Decode(const std::string& s, std::vector<char32_t>& out) {
  size_t i = 0;
  while (i < s.size()) {
    uint8_t c = uint8_t(s[i]);
    // The lead byte's high bits give the count of continuation bytes: 0xE2 >> 4 is 14, so two
    // follow; a stray continuation byte such as 0x80 gives -1.
    int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (n < 0) return false;
    char32_t cp = n == 0 ? c : n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k <= n; ++k) {
      if (i + k >= s.size()) return false;
      uint8_t d = uint8_t(s[i + k]);
      if ((d >> 6) != 2) return false;
      cp = cp << 6 | (d & 0x3F);
    }
    static const char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms (C0 80 decodes to 0, below the 0x80 a two-byte form must reach),
    // surrogates and values past U+10FFFF.
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    out.push_back(cp);
    i += size_t(n) + 1;
  }
  return true;
}

void Encode(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | cp >> 6);
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | cp >> 12);
    out += char(0x80 | (cp >> 6 & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | cp >> 18);
    out += char(0x80 | (cp >> 12 & 0x3F));
    out += char(0x80 | (cp >> 6 & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::optional<std::string> Utf8ToCp1252(const std::string& utf8) {
  std::vector<char32_t> cps;
  if (!Decode(utf8, cps)) return std::nullopt;
  std::string out;
  for (char32_t cp : cps) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out += char(cp);
      continue;
    }
    int found = -1;
    for (int k = 0; k < 32; ++k) {
      // The unused slots hold 0 and cannot match here, since code points below 0x80 were copied
      // above.
      if (kHigh[k] == cp) found = k;
    }
    if (found < 0) return std::nullopt;
    out += char(0x80 + found);
  }
  return out;
}

std::string Cp1252ToUtf8(const std::string& text) {
  std::string out;
  for (char ch : text) {
    uint8_t c = uint8_t(ch);
    char32_t cp = c;
    // Byte 0x80 becomes U+20AC, the unused 0x81 becomes U+FFFD.
    if (c >= 0x80 && c < 0xA0) cp = kHigh[c - 0x80] ? kHigh[c - 0x80] : 0xFFFD;
    Encode(cp, out);
  }
  return out;
}

std::string PathText(const std::string& utf8) {
  for (char c : utf8) {
    if (uint8_t(c) >= 0x80) return "|" + utf8;
  }
  return utf8;
}

std::string PathTextToUtf8(const std::string& text) {
  if (!text.empty() && text[0] == '|') return text.substr(1);
  return Cp1252ToUtf8(text);
}

std::string Utf16ToUtf8(const char16_t* p, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    char32_t c = p[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] < 0xE000) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600; the extra step skips the low half.
      c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    Encode(c, out);
  }
  return out;
}
