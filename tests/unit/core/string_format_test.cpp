#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/string.h"

namespace {

// Widens a Latin-1 literal so that wide results can be compared with the same expected text as
// narrow ones.
String W(const char* latin1) {
  String w;
  WidenLatin1(latin1, kToEnd, w);
  return w;
}

TEST(StringFormat, AppendFormatAppends) {
  String s("n=");
  s.AppendFormat("%d, %s, %05.1f, %x, %lld, %c", -12, "txt", 3.14159, 255u, -5000000000LL, 'Z');
  EXPECT_STREQ("n=-12, txt, 003.1, ff, -5000000000, Z", s.Text());
  s.AppendFormat("%s", "");
  EXPECT_EQ(37, s.Length());
  String empty;
  // Appending nothing to an empty string must not allocate a block.
  empty.AppendFormat("%s", "");
  EXPECT_FALSE(empty.HasBuffer());
}

// The limit holds for what one call appends, not for the whole string, hence 1 + 65535. The full
// output would be 69999 spaces and a 7, so after the cut the last character is a space. A zero
// still follows it.
TEST(StringFormat, AppendFormatStopsAt65535) {
  String s("<");
  s.AppendFormat("%70000d", 7);
  EXPECT_EQ(1 + 65535, s.Length());
  EXPECT_EQ(' ', s.At(65535));
  EXPECT_EQ(0, s.Text()[65536]);
  String big;
  big.SetLength(65535);
  memset(big.Data(), 'a', 65535);
  String t;
  // The first argument alone fills the limit, so "tail" is dropped and the text ends in 'a'.
  t.AppendFormat("%s%s", big.Text(), "tail");
  EXPECT_EQ(65535, t.Length());
  EXPECT_EQ('a', t.At(65534));
}

// Short texts are formatted once through a small buffer, longer ones again
// at their measured length: every length around the buffer's comes out whole.
TEST(StringFormat, AppendFormatKeepsEveryLength) {
  for (int n : {1, 200, 254, 255, 256, 257, 511, 512, 513, 1500, 40000}) {
    std::string text(size_t(n), 'x');
    for (int i = 0; i < n; i += 97) text[size_t(i)] = char('a' + i % 26);
    String s("[");
    s.AppendFormat("%s|%d", text.c_str(), n);
    std::string want = "[" + text + "|" + std::to_string(n);
    ASSERT_EQ(int32_t(want.size()), s.Length()) << n;
    EXPECT_EQ(want, std::string(s.Text(), size_t(s.Length()))) << n;
  }
}

// In a wide format plain %s and %c take UTF-16, and %hs takes narrow text. Passing a narrow string
// to %s here would misread it.
TEST(StringFormat, WideFormatTakesWideText) {
  String s = W("[");
  s.AppendFormatW(u"%s|%hs|%c|%d|%5s|%-4s|%.2s|%u|%X|%%|%03d|%I64d|%lld|%ls", u"\u00e9t\u00e9", "narrow", u'\u0100', -3,
                  u"ab", u"cd", u"xyz", 4000000000u, 0xBEEFu, 7, 1234567890123LL, -1LL, u"w");
  String expect = String::FromW(u"[\u00e9t\u00e9|narrow|\u0100|-3|   ab|cd  |xy|4000000000|BEEF|%|007|1234567890123|-1|w");
  EXPECT_TRUE(s == expect) << s.LengthW();
  String t;
  // A `*` takes its number from the arguments, before the value it applies to: 4 is the width for
  // 9, 1 the precision for "abc", and 3 the left-aligned width for 5.
  t.AppendFormatW(u"%*d|%.*s|%-*d|%.3f|%g", 4, 9, 1, u"abc", 3, 5, 2.5, 0.125);
  EXPECT_TRUE(t.EqualsW(u"   9|a|5  |2.500|0.125"));
  String odd;
  odd.AppendFormatW(u"100%");  // a lone % at the end stays as it is
  EXPECT_TRUE(odd.EqualsW(u"100%"));
}

TEST(StringFormat, WideFormatStopsAt65535Units) {
  String s;
  s.AppendFormatW(u"%70000d", 1);
  EXPECT_EQ(65535, s.LengthW());
  String t;
  t.AppendFormatW(u"%-70000s!", u"x");
  EXPECT_EQ(65535, t.LengthW());
  EXPECT_EQ(u'x', t.AtW(0));
}

// Precision -1 rounds to at most six decimals and drops trailing zeros, so 1/3 gives "0.333333"
// and 1e-7 gives "0". A precision of 0 or more keeps exactly that many digits. A value that rounds
// to zero loses its minus sign: -0.001 with two digits is "0.00".
TEST(StringFormat, Decimals) {
  struct Case {
    double value;
    int precision;
    const char* expect;
  } cases[] = {
      {0.25, -1, "0.25"},  {3.0, -1, "3"},      {-0.0, -1, "0"},     {1.5, -1, "1.5"},
      {2.0, -1, "2"},      {100.0, -1, "100"},  {-2.125, -1, "-2.125"}, {1e-7, -1, "0"},
      {-1e-7, -1, "0"},    {1.0 / 3, -1, "0.333333"}, {2.4, 0, "2"},  {2.5, 2, "2.50"},
      {-0.0, 2, "0.00"},   {-0.001, 2, "0.00"}, {-1.26, 1, "-1.3"},
  };
  for (const Case& c : cases) {
    String s("=");
    AppendDecimal(s, c.value, c.precision);
    EXPECT_EQ(std::string("=") + c.expect, s.Text()) << c.value << " " << c.precision;
    String w = W("=");
    AppendDecimalW(w, c.value, c.precision);
    EXPECT_TRUE(w == W((std::string("=") + c.expect).c_str())) << c.value;
  }
}

TEST(StringFormat, Sizes) {
  struct Case {
    int64_t size;
    const char* expect;
  } cases[] = {
      {0, "0 bytes"},
      {1023, "1023 bytes"},
      {1024, "1.00 KB"},
      {1536, "1.50 KB"},
      {1048575, "1024.00 KB"},
      {1048576, "1.00 MB"},
      {1073741823, "1024.00 MB"},
      {1073741824LL, "1.00 GB"},
      {(1LL << 40) - 1, "1024.00 GB"},
      {1LL << 40, "1.00 TB"},
      {5LL << 40, "5.00 TB"},
      {-1, "-1 bytes"},
      {-4294967296LL, "0 bytes"},  // low 32 bits
  };
  for (const Case& c : cases) {
    String s;
    AppendSize(s, c.size);
    EXPECT_STREQ(c.expect, s.Text()) << c.size;
    String w;
    AppendSizeW(w, c.size);
    EXPECT_TRUE(w == W(c.expect));
  }
}

// The last two digits decide before the last one does: 11, 12, 13 and 111 to 113 take "th", while
// 21 and 101 take "st". The sign plays no part, so -1 is "-1st" and -12 is "-12th".
TEST(StringFormat, Ordinals) {
  const char* expect[] = {"0th", "1st", "2nd", "3rd", "4th", "11th", "12th", "13th", "20th", "21st", "22nd",
                          "23rd", "101st", "111th", "112th", "113th", "1002nd", "-1st", "-12th"};
  int64_t numbers[] = {0, 1, 2, 3, 4, 11, 12, 13, 20, 21, 22, 23, 101, 111, 112, 113, 1002, -1, -12};
  for (size_t i = 0; i < sizeof numbers / sizeof numbers[0]; i++) {
    String s;
    AppendOrdinal(s, numbers[i]);
    EXPECT_STREQ(expect[i], s.Text());
    String w;
    AppendOrdinalW(w, numbers[i]);
    EXPECT_TRUE(w == W(expect[i]));
  }
  for (int n = 4; n <= 20; n++) {
    String s;
    AppendOrdinal(s, n);
    EXPECT_TRUE(s.EndsWith("th")) << n;
  }
}

TEST(StringFormat, HexDigits) {
  String s;
  for (int i = 0; i < 16; i++) s.AppendChar(HexDigit(i));
  EXPECT_STREQ("0123456789ABCDEF", s.Text());
}

}  // namespace
