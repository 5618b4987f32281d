// Conversions that give the same result through our own tables (host) and
// through the system (Windows, where the ANSI code page is 1252 in our prefix).
#include <gtest/gtest.h>

#include <cstring>

#include "core/string.h"

namespace {

// Each text goes to UTF-16 and back, and must return byte for byte. The way back passes LengthW(),
// a count of code units, so the emoji counts as two.
TEST(StringConvert, Utf8ToWideAndBack) {
  struct Case {
    const char* utf8;
    const wchar16* wide;
  } cases[] = {
      {"A", u"A"},
      {"caf\xC3\xA9", u"caf\u00e9"},
      {"\xE2\x82\xAC 5", u"\u20ac 5"},
      {"\xE6\x97\xA5\xE6\x9C\xAC", u"\u65e5\u672c"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},  // a surrogate pair
      {"\xEF\xBB\xBF" "A", u"\uFEFFA"},     // the mark is data to the conversion itself
  };
  for (const Case& c : cases) {
    String wide;
    ASSERT_TRUE(ToWide(c.utf8, kToEnd, wide, 65001)) << c.utf8;
    EXPECT_TRUE(wide.EqualsW(c.wide)) << c.utf8;
    String back;
    ASSERT_TRUE(FromWide(wide.TextW(), wide.LengthW(), back, 65001, true));
    EXPECT_STREQ(c.utf8, back.Text());
  }
}

// Bytes 0x80, 0x8A and 0x9F tell 1252 from Latin-1: here 0x80 is the euro sign U+20AC, not U+0080.
// Page -1 stands for the ANSI code page and must give the same result as 1252 in both directions.
TEST(StringConvert, CodePage1252) {
  const char bytes[] = "\x80\x8A\x9F\xA0\xE9\xFF abc";
  const wchar16 units[] = u"\u20ac\u0160\u0178\u00a0\u00e9\u00ff abc";
  for (int32_t page : {1252, -1}) {
    String wide;
    ASSERT_TRUE(ToWide(bytes, kToEnd, wide, page));
    EXPECT_TRUE(wide.EqualsW(units)) << page;
    String back;
    ASSERT_TRUE(FromWide(wide.TextW(), kToEnd, back, page));
    EXPECT_STREQ(bytes, back.Text());
  }
  String narrow;
  // U+4E00 has no place in 1252, so one '?' takes its place and the neighbouring letters stay.
  ASSERT_TRUE(FromWide(u"x\u4e00y", kToEnd, narrow, 1252, true));
  EXPECT_STREQ("x?y", narrow.Text());
}

// Length() counts bytes, so four units give 8. Unit 4, just past the content, must read as zero
// for callers that rely on termination.
TEST(StringConvert, Utf16IsCopiedForCodePage1200) {
  const wchar16 units[] = u"\u00e9\u4e00\xD800z";  // even a lone surrogate is copied
  String out("old");
  ASSERT_TRUE(FromWide(units, 4, out, 1200, true));
  EXPECT_EQ(8, out.Length());
  EXPECT_EQ(0, memcmp(out.Text(), units, 8));
  EXPECT_EQ(0, out.TextW()[4]);
}

// An empty source is a success with an empty result, unlike a failed conversion, which also
// empties the destination but returns false. A null source counts as empty even when the given
// length is 5.
TEST(StringConvert, EmptySourceEmptiesAndSucceeds) {
  String out("something");
  EXPECT_TRUE(ToWide("", kToEnd, out, 65001));
  EXPECT_FALSE(out.HasBuffer());
  out = "something";
  EXPECT_TRUE(ToWide("abc", 0, out, 1252));
  EXPECT_EQ(0, out.Length());
  out = "something";
  EXPECT_TRUE(FromWide(u"", kToEnd, out, -1));
  EXPECT_EQ(0, out.Length());
  out = "something";
  EXPECT_TRUE(FromWide(nullptr, 5, out, 65001));
  EXPECT_EQ(0, out.Length());
}

// An explicit length counts source bytes and overrides the zero terminator. Five bytes of "ab\0cd"
// give five units with 'd' at index 4. Three bytes of the UTF-8 text give only two units, since C3
// A9 joins into one.
TEST(StringConvert, ExplicitLengthStopsEarlyAndKeepsZeros) {
  String wide;
  ASSERT_TRUE(ToWide("ab\0cd", 5, wide, 1252));
  EXPECT_EQ(5, wide.LengthW());
  EXPECT_EQ(u'd', wide.AtW(4));
  ASSERT_TRUE(ToWide("\xC3\xA9xyz", 3, wide, 65001));
  EXPECT_TRUE(wide.EqualsW(u"\u00e9x"));
}

// Here the source pointer lies inside the string being written, so the old content must stay
// readable until the conversion is done. The three units take 6 bytes as UTF-16 and 5 as UTF-8, so
// the size changes both ways.
TEST(StringConvert, SourceMayBeTheDestination) {
  String s = String::FromW(u"\u00e9t\u00e9");
  ASSERT_TRUE(FromWide(s.TextW(), s.LengthW(), s, 65001));
  EXPECT_STREQ("\xC3\xA9t\xC3\xA9", s.Text());
  ASSERT_TRUE(ToWide(s.Text(), s.Length(), s, 65001));
  EXPECT_TRUE(s.EqualsW(u"\u00e9t\u00e9"));
}

TEST(StringConvert, Latin1Widening) {
  String out("x");
  WidenLatin1("<product>\xE9\x80", kToEnd, out);
  EXPECT_TRUE(out.EqualsW(u"<product>\u00e9\u0080"));  // no code page: 0x80 stays U+0080
  WidenLatin1("ab", 1, out);
  EXPECT_TRUE(out.EqualsW(u"a"));
  // A null source empties the destination and releases its block, even though the length says
  // kToEnd.
  WidenLatin1(nullptr, kToEnd, out);
  EXPECT_FALSE(out.HasBuffer());
}

TEST(StringConvert, DecodeTextByItsMark) {
  struct Case {
    const char* bytes;
    int32_t length;
    int32_t codePage;
    const wchar16* expect;
  } cases[] = {
      {"\xEF\xBB\xBF" "A", 4, 1252, u"A"},
      {"\xEF\xBB\xBF\xC3\xA9", 5, 1252, u"\u00e9"},
      {"\xFF\xFE" "A\0\xE9\0", 6, 1252, u"A\u00e9"},
      {"\xE9t\xE9", 3, 1252, u"\u00e9t\u00e9"},
      {"\xC3\xA9", 2, 1252, u"\u00c3\u00a9"},
      {"\xC3\xA9", 2, 65001, u"\u00e9"},
      // Marked but not UTF-8 (a Latin-1 letter, a cut sequence, an encoded
      // surrogate): the whole text in the code page given.
      {"\xEF\xBB\xBF" "Caf\xE9", 7, 1252, u"\u00ef\u00bb\u00bfCaf\u00e9"},
      {"\xEF\xBB\xBF" "a\xE2\x82", 6, 1252, u"\u00ef\u00bb\u00bfa\u00e2\u201a"},
      {"\xEF\xBB\xBF\xED\xA0\x80", 6, 1252, u"\u00ef\u00bb\u00bf\u00ed\u00a0\u20ac"},
  };
  for (const Case& c : cases) {
    String out;
    ASSERT_TRUE(DecodeText(c.bytes, c.length, out, c.codePage)) << c.length;
    EXPECT_TRUE(out.EqualsW(c.expect)) << c.length;
  }
  String big;  // big-endian is not converted, only stripped of its mark
  ASSERT_TRUE(DecodeText("\xFE\xFF\0A", 4, big, 1252));
  EXPECT_EQ(0x4100, big.AtW(0));
}

}  // namespace
