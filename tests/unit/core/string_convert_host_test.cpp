// The host's own conversions refuse what they cannot convert faithfully.
#include <gtest/gtest.h>

#include "core/string.h"

namespace {

// The byte strings cover distinct ways for UTF-8 to be malformed, from a truncated sequence to the
// five-byte form. Refilling both strings inside the loop matters: without old content, an emptied
// destination could not be told from an untouched one.
TEST(StringConvertHost, InvalidUtf8FailsAndEmptiesTheDestination) {
  const char* invalid[] = {
      "\x80",              // stray continuation byte
      "ab\xC3",            // cut short
      "\xC3(",             // bad continuation
      "\xC0\xAF",          // overlong '/'
      "\xE0\x80\xAF",      // overlong, three bytes
      "\xED\xA0\x80",      // encoded surrogate
      "\xF4\x90\x80\x80",  // beyond U+10FFFF
      "\xF8\x88\x80\x80\x80",
      "\xFF",
  };
  for (const char* bytes : invalid) {
    String out("previous");
    EXPECT_FALSE(ToWide(bytes, kToEnd, out, 65001)) << bytes;
    EXPECT_FALSE(out.HasBuffer());
    String decoded("previous");
    EXPECT_FALSE(DecodeText(bytes, kToEnd, decoded, 65001));
    EXPECT_EQ(0, decoded.Length());
  }
  // These are the accepted neighbours of the refused cases: F4 8F BF BF is U+10FFFF, one below the
  // refused F4 90 80 80, and EF BF BF is U+FFFF, a noncharacter that still converts.
  String edge;
  EXPECT_TRUE(ToWide("\xF4\x8F\xBF\xBF\xEF\xBF\xBF", kToEnd, edge, 65001));
  EXPECT_TRUE(edge.EqualsW(u"\U0010FFFF\uFFFF"));
}

TEST(StringConvertHost, UnknownCodePagesFail) {
  String out("previous");
  EXPECT_FALSE(ToWide("abc", kToEnd, out, 932));
  EXPECT_FALSE(out.HasBuffer());
  out = "previous";
  EXPECT_FALSE(FromWide(u"abc", kToEnd, out, 437));
  EXPECT_FALSE(out.HasBuffer());
  out = "previous";
  // Code page 1200 means UTF-16, so a narrow source cannot be in it and the call fails like an
  // unknown page.
  EXPECT_FALSE(ToWide("abc", kToEnd, out, 1200));
  EXPECT_FALSE(out.HasBuffer());
}

TEST(StringConvertHost, LoneSurrogateBecomesTheReplacementCharacter) {
  String out;
  // The literal is split before "b" because b is a hex digit and would otherwise be read as part
  // of the escape.
  ASSERT_TRUE(FromWide(u"a\xDC00" "b", kToEnd, out, 65001));
  EXPECT_STREQ("a\xEF\xBF\xBD" "b", out.Text());
  ASSERT_TRUE(FromWide(u"\xD800", kToEnd, out, 65001));
  EXPECT_STREQ("\xEF\xBF\xBD", out.Text());
}

TEST(StringConvertHost, Latin1CodePage) {
  String wide;
  ASSERT_TRUE(ToWide("\x80\xE9", kToEnd, wide, 28591));
  EXPECT_TRUE(wide.EqualsW(u"\u0080\u00e9"));
  String narrow;
  // U+00E9 fits in one Latin-1 byte, while U+20AC lies above 0xFF and becomes '?'. The call still
  // succeeds, although no default character was asked for.
  ASSERT_TRUE(FromWide(u"\u00e9\u20ac", kToEnd, narrow, 28591));
  EXPECT_STREQ("\xE9?", narrow.Text());
}

}  // namespace
