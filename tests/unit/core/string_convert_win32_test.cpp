// Conversions through the system's code page functions.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "core/string.h"

namespace {

TEST(StringConvertWin32, Utf8ThroughTheSystem) {
  // Windows refuses MB_PRECOMPOSED for UTF-8 (Wine accepts it), so on Windows
  // this goes through the repeated measure without flags.
  String wide;
  ASSERT_TRUE(ToWide("\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80", kToEnd, wide, 65001));
  EXPECT_TRUE(wide.EqualsW(u"\u00e9t\u00e9 \U0001F600"));
}

TEST(StringConvertWin32, UtfCodePagesTakeNoDefaultCharacter) {
  // Asking for a default character must not pass one to the system, which
  // would refuse it for code pages 65000 and 65001.
  String out;
  ASSERT_TRUE(FromWide(u"\u00e9\u20ac", kToEnd, out, 65001, true));
  EXPECT_STREQ("\xC3\xA9\xE2\x82\xAC", out.Text());
  ASSERT_TRUE(FromWide(u"a\u00e9", kToEnd, out, 65000, true));
  EXPECT_STREQ("a+AOk-", out.Text());
  String back;
  ASSERT_TRUE(ToWide(out.Text(), out.Length(), back, 65000));
  EXPECT_TRUE(back.EqualsW(u"a\u00e9"));
}

TEST(StringConvertWin32, Utf16CopiedUnchangedFor1200) {
  const wchar16 units[] = u"\xD800x\uFFFF";
  String out;
  ASSERT_TRUE(FromWide(units, 3, out, 1200, true));
  EXPECT_EQ(6, out.Length());
  EXPECT_EQ(0, memcmp(units, out.Text(), 6));
}

TEST(StringConvertWin32, SystemAnsiCodePageRoundTrip) {
  UINT acp = GetACP();
  const wchar16 text[] = u"Caf\u00e9 \u00c5ngstr\u00f6m";
  for (int32_t page : {-1, 0, int32_t(acp)}) {
    String narrow;
    ASSERT_TRUE(FromWide(text, kToEnd, narrow, page, true)) << page;
    String wide;
    ASSERT_TRUE(ToWide(narrow.Text(), narrow.Length(), wide, page)) << page;
    EXPECT_TRUE(wide.EqualsW(text)) << page;
  }
  String unmapped;
  ASSERT_TRUE(FromWide(u"x\u4e00", kToEnd, unmapped, 1252, true));
  EXPECT_STREQ("x?", unmapped.Text());
}

TEST(StringConvertWin32, CompositesAreJoinedBeforeConverting) {
  String out;
  ASSERT_TRUE(FromWide(u"e\u0301!", kToEnd, out, 1252));
  EXPECT_STREQ("\xE9!", out.Text());
}

TEST(StringConvertWin32, InvalidCodePageFailsAndEmptiesTheDestination) {
  String out("previous");
  EXPECT_FALSE(ToWide("abc", kToEnd, out, 12345));
  EXPECT_FALSE(out.HasBuffer());
  out = "previous";
  EXPECT_FALSE(FromWide(u"abc", kToEnd, out, 12345, true));
  EXPECT_FALSE(out.HasBuffer());
  out = "previous";
  EXPECT_FALSE(ToWide("abc", kToEnd, out, 1200));  // 1200 is wide on both sides
  EXPECT_FALSE(out.HasBuffer());
}

TEST(StringConvertWin32, InvalidUtf8FailsAsOnTheHost) {
  // The system would put U+FFFD in; asked to refuse, it fails like the
  // host's own decoder, and a marked text falls back to its code page.
  String wide("previous");
  EXPECT_FALSE(ToWide("\xC3(", kToEnd, wide, 65001));
  EXPECT_FALSE(wide.HasBuffer());
  ASSERT_TRUE(DecodeText("\xEF\xBB\xBF\xC3(", kToEnd, wide, 1252));
  EXPECT_TRUE(wide.EqualsW(u"\u00ef\u00bb\u00bf\u00c3("));
}

}  // namespace
