/*
 * Checks how String compares, trims, counts, replaces and changes the case of text, in its 8-bit
 * form and in its UTF-16 form, whose calls end in W. The helper W builds a String from a UTF-16
 * literal for the second kind. The two forms differ in case folding: the 8-bit comparison folds
 * ASCII only, while the UTF-16 one also folds accented letters. Other tests call the character
 * functions directly, without a String.
 */
#include <gtest/gtest.h>

#include "core/char_class.h"
#include "core/string.h"

namespace {

String W(const wchar16* text) { return String::FromW(text); }

TEST(StringCompare, EqualityAndOrdering) {
  EXPECT_TRUE(String("abc") == String("abc"));
  EXPECT_FALSE(String("abc") == String("abcd"));
  EXPECT_TRUE(String("a\0b", 3) != String("a\0c", 3));  // bytes, not C strings
  EXPECT_TRUE(String().Equals(""));
  // A null pointer compares as empty text.
  EXPECT_TRUE(String().Equals(nullptr));
  EXPECT_TRUE(String("x").Equals("x"));
  EXPECT_TRUE(String().EqualsW(u""));

  EXPECT_LT(String().Compare(String("a")), 0);
  EXPECT_EQ(0, String().Compare(String("")));
  // As a signed char 0xE9 would be negative and sort before the a.
  EXPECT_LT(String("a").Compare(String("\xE9")), 0);  // unsigned bytes
  EXPECT_LT(String("ab").Compare(String("abc")), 0);
  EXPECT_GT(String("b").Compare(String("abc")), 0);
  EXPECT_LT(W(u"z").CompareW(W(u"\u00e9")), 0);
  // The first unit decides, and it is compared unsigned: as a signed 16-bit number 0xFFFF would be
  // -1 and sort first.
  EXPECT_GT(W(u"\uFFFF").CompareW(W(u"a\uFFFF")), 0);
}

TEST(StringCompare, IgnoringCase) {
  EXPECT_TRUE(String("Setup.EXE").EqualsI("setup.exe"));
  EXPECT_FALSE(String("\xC9").EqualsI("\xE9"));  // 8-bit folding is ASCII only
  EXPECT_FALSE(String("abc").EqualsI("ab"));
  EXPECT_TRUE(String().EqualsI(""));
  // Unlike the 8-bit comparison above, the UTF-16 one matches U+00C9 with U+00E9.
  EXPECT_TRUE(W(u"Caf\u00c9").EqualsIW(u"caf\u00e9"));
  EXPECT_FALSE(W(u"Caf\u00c9").EqualsIW(u"cafe"));
  EXPECT_TRUE(String().EqualsIW(u""));
  EXPECT_FALSE(String().EqualsIW(u"a"));
}

TEST(StringCompare, PrefixesAndSuffixes) {
  String s("Program Files");
  EXPECT_TRUE(s.StartsWith("Prog"));
  EXPECT_FALSE(s.StartsWith("prog"));
  EXPECT_TRUE(s.StartsWith("prog", true));
  EXPECT_TRUE(s.StartsWith("Progress", false, 4));  // only the first 4 bytes count
  EXPECT_FALSE(s.StartsWith("Program Files and more"));
  EXPECT_TRUE(s.StartsWith(""));
  EXPECT_TRUE(s.EndsWith("FILES", true));
  // With a count of 0 nothing of the suffix is left to compare, so the answer is true for this
  // text.
  EXPECT_TRUE(s.EndsWith("Fil", false, 0));
  EXPECT_FALSE(s.EndsWith("Files", false, 3));  // "Fil" is not at the end
  // A suffix longer than the text is refused.
  EXPECT_FALSE(String("es").EndsWith("Files"));

  String w = W(u"\u00c9cole Files");
  EXPECT_TRUE(w.StartsWithW(u"\u00e9COLE", true));
  EXPECT_FALSE(w.StartsWithW(u"\u00e9cole"));
  EXPECT_TRUE(w.EndsWithW(u"files", true));
  EXPECT_TRUE(w.EndsWithW(u"Files"));
  EXPECT_TRUE(w.StartsWithW(u"\u00c9xyz", false, 1));
  EXPECT_FALSE(W(u"a").EndsWithW(u"ba"));
}

TEST(StringCompare, TrimTouchesOnlyTheFourWhiteSpaceCharacters) {
  String s(" \t\r\n\v text \xA0\n ");
  s.Trim();
  // The vertical tab stops the trimming on the left and the byte 0xA0 on the right, so the white
  // space inside them stays too.
  EXPECT_STREQ("\v text \xA0", s.Text());
  String all(" \t ");
  all.Trim();
  EXPECT_EQ(0, all.Length());
  String w = W(u"\r\n \u3000x y\u00a0\t ");
  w.TrimW();
  // The ideographic space U+3000 and the no-break space U+00A0 do not count as white space either.
  EXPECT_TRUE(w.EqualsW(u"\u3000x y\u00a0"));
  String left = W(u"  a ");
  left.TrimLeftW();
  EXPECT_TRUE(left.EqualsW(u"a "));
  String right = W(u"  a ");
  right.TrimRightW();
  EXPECT_TRUE(right.EqualsW(u"  a"));
}

TEST(StringCompare, LineEndsAtTheEnd) {
  // A CR and an LF side by side count as one line end in either order, while two equal characters
  // count as two. So CR LF LF at the end gives 2.
  struct Case {
    const char* text;
    int32_t count;
  } cases[] = {
      {"line", 0},          {"line\r\n", 1},     {"line\n\r", 1},   {"line\r\r", 2},
      {"line\n\n", 2},      {"line\r\n\r\n", 2}, {"a\r\n\n", 2},    {"\n\r\n", 2},
      {"line\r\nx", 0},     {"", 0},             {"\r", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.count, String(c.text).CountLineEndsAtEnd()) << c.text;
    String w;
    // Widening the same bytes lets one table check both counting functions.
    WidenLatin1(c.text, kToEnd, w);
    EXPECT_EQ(c.count, w.CountLineEndsAtEndW()) << c.text;
  }
}

TEST(StringCompare, CaseMapping) {
  String s("Mixed \xC9t\xE9 9_z");
  s.MakeUpper();
  EXPECT_STREQ("MIXED \xC9T\xE9 9_Z", s.Text());
  s.MakeLower();
  EXPECT_STREQ("mixed \xC9t\xE9 9_z", s.Text());
}

TEST(StringCompare, Latin1CaseRule) {
  // The pairs sit at the edges of the ranges: 0xD6 and 0xD8 enclose the multiplication sign at
  // 0xD7. 0xFF is the odd one, as its upper case, U+0178, lies outside Latin-1.
  struct Case {
    wchar16 upper, lower;
  } pairs[] = {{u'A', u'a'}, {u'Z', u'z'}, {0xC0, 0xE0}, {0xD6, 0xF6}, {0xD8, 0xF8}, {0xDE, 0xFE}, {0x178, 0xFF}};
  for (const Case& c : pairs) {
    EXPECT_EQ(c.lower, ToLowerLatin1(c.upper)) << int(c.upper);
    EXPECT_EQ(c.upper, ToUpperLatin1(c.lower)) << int(c.lower);
    EXPECT_TRUE(IsLowerLatin1(c.lower) || c.lower == 0xFF);
  }
  // 0xD7 and 0xF7 are 0x20 apart like a pair of letters, but they are the signs for multiplication
  // and division. The sharp s, 0xDF, has no single upper-case unit in Latin-1.
  for (wchar16 same : {wchar16(0xD7), wchar16(0xF7), wchar16(0xDF), wchar16(0x100), wchar16('1'), wchar16('@')}) {
    EXPECT_EQ(same, ToLowerLatin1(same)) << int(same);
    EXPECT_EQ(same, ToUpperLatin1(same)) << int(same);
  }
  EXPECT_FALSE(IsLowerLatin1(0xDF));  // the rule starts at U+00E0
  EXPECT_TRUE(IsLowerLatin1(0xE0));
  EXPECT_TRUE(IsLowerLatin1(0xFF));
  EXPECT_FALSE(IsLowerLatin1(0xF7));
  EXPECT_FALSE(IsLowerLatin1(u'A'));
  EXPECT_FALSE(IsLetterLatin1(0xE9));  // the fallback knows only ASCII letters
  EXPECT_TRUE(IsLetterLatin1(u'q'));
}

TEST(StringCompare, CharacterClasses) {
  for (unsigned c = 0; c < 256; c++) {
    // Tab, LF, CR and space. Running through all byte values shows that nothing else counts, such
    // as the vertical tab, 11.
    bool white = c == 9 || c == 10 || c == 13 || c == 32;
    EXPECT_EQ(white, IsWhite(c)) << c;
  }
  EXPECT_TRUE(IsHexDigit('f') && IsHexDigit('F') && IsHexDigit('0'));
  EXPECT_FALSE(IsHexDigit('g') || IsHexDigit('G'));
  EXPECT_TRUE(IsWordChar('_', false) && IsWordChar('7', false));
  EXPECT_FALSE(IsWordChar('\xE9', false));
  // The second argument decides whether this byte counts as part of a word.
  EXPECT_TRUE(IsWordChar('\xE9', true));
  EXPECT_FALSE(IsWordChar('-', true));
}

TEST(StringCompare, CharacterCountsAndReplacement) {
  String s("a.b.C.c");
  EXPECT_EQ(3, s.Count('.'));
  EXPECT_TRUE(s.Contains('C'));
  EXPECT_FALSE(s.Contains('x'));
  // The terminator is not part of the text.
  EXPECT_FALSE(String().Contains('\0'));
  // The result is the number of characters replaced. Without the third argument case matters, so
  // the C stays until the next call.
  EXPECT_EQ(1, s.ReplaceChar('c', 'k'));
  EXPECT_STREQ("a.b.C.k", s.Text());
  EXPECT_EQ(1, s.ReplaceChar('c', 'k', true));
  EXPECT_STREQ("a.b.k.k", s.Text());
  EXPECT_EQ(3, s.ReplaceChar('.', '\\'));
  EXPECT_STREQ("a\\b\\k\\k", s.Text());

  String w = W(u"\u00e9/x/X/\u00c9");
  EXPECT_EQ(3, w.CountW(u'/'));
  EXPECT_TRUE(w.ContainsW(0xC9));
  // Both the small and the capital x are replaced, each by the y exactly as given.
  EXPECT_EQ(2, w.ReplaceCharW(u'x', u'y', true));
  EXPECT_EQ(1, w.ReplaceCharW(0xE9, u'e', true));  // ASCII folding only: U+00C9 stays
  EXPECT_TRUE(w.EqualsW(u"e/y/y/\u00c9"));
}

}  // namespace
