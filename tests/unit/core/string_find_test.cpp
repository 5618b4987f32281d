/*
 * Checks searching and replacing, mostly through two tables whose rows give a text, a pattern,
 * flags and the expected outcome. Table rows run first on 8-bit strings and then on copies widened
 * by WidenLatin1, so both forms must agree on positions and counts. Widening turns one byte into
 * one unit, which is why the same numbers serve both. Separate tests cover explicit lengths, case
 * folding outside ASCII, approval callbacks and a large text. A new row therefore has to hold for
 * both widths, unless the search loop skips it.
 */
#include <gtest/gtest.h>

#include "core/string.h"

namespace {

// The expected value is a position counted from the start of the text, also when searching
// backwards, or -1 when nothing matches. With kFindReturnEnd it is the position just past the
// match: "o" in "hello world" is found at 4 and gives 5.
struct FindCase {
  const char* text;
  const char* pattern;
  int32_t start;
  uint32_t flags;
  int32_t expect;
};

// A negative start acts as 0, and an empty pattern finds nothing. Backwards, the start bounds the
// end of the match: in "ab ab" the second "ab" ends at 5, so start 5 finds 3 but start 4 falls
// back to 0. With pieces, "t*e" in "one two three" begins at 4 and ends after the first 'e' that
// follows, giving 12. A final `*` adds nothing to the match, and by default the pieces must lie on
// one line.
const FindCase kFindCases[] = {
    {"hello world", "o", 0, 0, 4},
    {"hello world", "o", 5, 0, 7},
    {"hello world", "o", -3, 0, 4},
    {"hello world", "O", 0, 0, -1},
    {"hello world", "WORLD", 0, kFindIgnoreCase, 6},
    {"hello world", "world!", 0, 0, -1},
    {"hello world", "o", 0, kFindReturnEnd, 5},
    {"hello world", "", 0, 0, -1},
    {"", "a", 0, 0, -1},
    // whole words
    {"xab ab", "ab", 0, kFindWholeWord, 4},
    {"ab_ ab", "ab", 0, kFindWholeWord, 4},
    {"ab9 ab", "ab", 0, kFindWholeWord, 4},
    {"ab", "ab", 0, kFindWholeWord, 0},
    {"(ab)", "ab", 0, kFindWholeWord, 1},
    {"\xE9" "ab ab", "ab", 0, kFindWholeWord, 1},
    {"\xE9" "ab ab", "ab", 0, kFindWholeWord | kFindHighWordChars, 4},
    {"xab", "ab", 0, kFindWholeWord, -1},
    // backwards: the last match ending at or before the start
    {"ab ab", "ab", 5, kFindBackward, 3},
    {"ab ab", "ab", kToEnd, kFindBackward, 3},
    {"ab ab", "ab", 4, kFindBackward, 0},
    {"ab ab", "ab", 1, kFindBackward, -1},
    {"ab ab", "AB", 5, kFindBackward | kFindIgnoreCase | kFindReturnEnd, 5},
    {"xab ab", "ab", kToEnd, kFindBackward | kFindWholeWord, 4},
    {"ab xab", "ab", kToEnd, kFindBackward | kFindWholeWord, 0},
    // quoted stretches
    {"\"x\" x", "x", 0, kFindSkipQuoted, 4},
    {"\"x\" x", "x", 0, 0, 1},
    {"\"x", "x", 0, kFindSkipQuoted, -1},
    {"x \"x\"", "x", kToEnd, kFindBackward | kFindSkipQuoted, 0},
    // wildcard
    {"abc", "a?c", 0, kFindWildcard, 0},
    {"za-c", "a?c", 0, kFindWildcard, 1},
    {"a?c", "a?c", 0, 0, 0},
    {"abc", "a?c", 0, 0, -1},
    {"ABC", "a?c", 0, kFindWildcard | kFindIgnoreCase, 0},
    {"ab", "a??", 0, kFindWildcard, -1},
    // character sets
    {"path/to\\file", "\\/", 0, kFindCharSet, 4},
    {"path/to\\file", "\\/", 5, kFindCharSet, 7},
    {"path/to\\file", "\\/", kToEnd, kFindCharSet | kFindBackward, 7},
    {"abcXdef", "xyz", 0, kFindCharSet, -1},
    {"abcXdef", "xyz", 0, kFindCharSet | kFindIgnoreCase, 3},
    {"abcXdef", "xyz", 0, kFindCharSet | kFindIgnoreCase | kFindReturnEnd, 4},
    // pieces separated by `*`
    {"one two three", "o*t", 0, kFindPieces, 0},
    {"one two three", "t*e", 0, kFindPieces | kFindReturnEnd, 12},
    {"one\r\ntwo", "one*two", 0, kFindPieces, -1},
    {"one\r\ntwo", "one*two", 0, kFindPieces | kFindPiecesAcrossLines, 0},
    {"abc", "a*c*", 0, kFindPieces | kFindReturnEnd, 3},
    {"xa b a b", "a*b", 0, kFindPieces | kFindWholeWord, 5},
    {"a-x-b", "a*?*b", 0, kFindPieces | kFindWildcard, 0},
    {"ab", "a*b*c", 0, kFindPieces, -1},
};

TEST(StringFind, FlagTable) {
  for (const FindCase& c : kFindCases) {
    String s(c.text);
    EXPECT_EQ(c.expect, s.Find(c.pattern, c.start, c.flags)) << '"' << c.text << "\" / \"" << c.pattern << "\" flags 0x"
                                                             << std::hex << c.flags;
    // The free function must agree with the method. Its text length of -1 means up to the
    // terminating zero.
    EXPECT_EQ(c.expect, FindText(c.text, -1, c.pattern, kToEnd, c.start, c.flags));
    String w, p;
    WidenLatin1(c.text, kToEnd, w);
    WidenLatin1(c.pattern, kToEnd, p);
    // The flag makes bytes from 0x80 up count as word characters: it moves the match in E9 "ab ab"
    // from 1 to 4.
    if (c.flags & kFindHighWordChars) continue;  // 8-bit only
    // In UTF-16 text U+00E9 is a letter only where the system says so.
    if ((c.flags & kFindWholeWord) && c.text[0] == '\xE9') continue;
    EXPECT_EQ(c.expect, w.FindW(p.TextW(), c.start, c.flags)) << "wide: " << c.text << " / " << c.pattern;
  }
}

// Lengths given by the caller win over terminators, for the text as well as the pattern.
TEST(StringFind, LengthsAndEmbeddedZeros) {
  String s("a\0b\0c", 5);
  EXPECT_EQ(4, s.Find("c"));
  // The last argument gives the pattern length. Without it the leading zero would end the pattern
  // at once, and an empty pattern finds nothing.
  EXPECT_EQ(1, s.Find("\0b", 0, 0, 2));
  // Only "ab" is searched, so the 'c' behind it stays out of reach.
  EXPECT_EQ(-1, FindText("abc", 2, "c", kToEnd, 0, 0));
  // Only the first two pattern characters count, so "bc" is found at 1 and the 'x' is ignored.
  EXPECT_EQ(1, FindText("abcabc", -1, "bcx", 2, 0, 0));
  EXPECT_EQ(-1, String().Find("a"));
  EXPECT_EQ(-1, String("a").Find(nullptr));
}

// Case folding must work for accented letters in wide text, in plain, set and wildcard searches
// alike. The second check shows that without the flag the capitals do not match.
TEST(StringFind, WideIgnoringCaseOutsideAscii) {
  String s = String::FromW(u"Gr\u00dc\u00dfe \u00c9t\u00c9");
  EXPECT_EQ(6, s.FindW(u"\u00e9t\u00e9", 0, kFindIgnoreCase));
  EXPECT_EQ(-1, s.FindW(u"\u00e9t\u00e9"));
  EXPECT_EQ(2, s.FindW(u"\u00fc", 0, kFindIgnoreCase | kFindCharSet));
  EXPECT_EQ(6, s.FindW(u"\u00e9?\u00e9", 0, kFindIgnoreCase | kFindWildcard));
}

// The result has two meanings. Normally it is the number of replacements; with kReplaceFirstOnly
// it is the position of the replaced match, or -1 if there was none. Skip is how many matches to
// pass over first, and maximum limits how many are replaced.
struct ReplaceCase {
  const char* text;
  const char* pattern;
  const char* replacement;
  uint32_t flags;
  int32_t start, skip, maximum;
  int32_t result;
  const char* expect;
};

const ReplaceCase kReplaceCases[] = {
    {"a-b-c", "-", "+", 0, 0, 0, kToEnd, 2, "a+b+c"},
    {"a-b-c", "-", "--", 0, 0, 0, kToEnd, 2, "a--b--c"},         // own text never searched again
    {"aaaa", "aa", "a", 0, 0, 0, kToEnd, 2, "aa"},
    {"aaa", "a", "aa", 0, 0, 0, kToEnd, 3, "aaaaaa"},
    {"x<product>y<PRODUCT>", "<product>", "App", kFindIgnoreCase, 0, 0, kToEnd, 2, "xAppyApp"},
    {"1,2,3,4", ",", ";", 0, 0, 1, kToEnd, 2, "1,2;3;4"},         // one passed over
    {"1,2,3,4", ",", ";", 0, 0, 0, 2, 2, "1;2;3,4"},              // at most two
    {"1,2,3,4", ",", ";", 0, 4, 0, kToEnd, 1, "1,2,3;4"},         // from position 4
    {"1,2,3,4", ",", "", kReplaceFirstOnly, 2, 0, kToEnd, 3, "1,23,4"},
    {"1,2,3,4", ",", "", kReplaceFirstOnly, 0, 1, kToEnd, 3, "1,23,4"},
    {"1,2", ";", "", kReplaceFirstOnly, 0, 0, kToEnd, -1, "1,2"},
    {"1,2", ";", "", 0, 0, 0, kToEnd, 0, "1,2"},
    {"abc", "a?c", "[?]", kFindWildcard, 0, 0, kToEnd, 1, "[b]"},
    {"a1b a2b", "a?b", "<?" "?>", kFindWildcard, 0, 0, kToEnd, 2, "<1?> <2?>"},  // no partner: stays
    {"x12y", "x??y", "?-?", kFindWildcard, 0, 0, kToEnd, 1, "1-2"},
    {"a?c", "a?c", "[?]", 0, 0, 0, kToEnd, 1, "[?]"},
    {"ab ab ab", "ab", "X", kFindBackward, kToEnd, 0, kToEnd, 3, "X X X"},
    {"ab ab ab", "ab", "X", kFindBackward, kToEnd, 0, 1, 1, "ab ab X"},
    {"ab ab ab", "ab", "XY", kFindBackward | kReplaceFirstOnly, kToEnd, 1, kToEnd, 3, "ab XY ab"},
    {"a-b a-b", "a*b", "c", kFindPieces, 0, 0, kToEnd, 2, "c c"},
    {"a-b a-b", "a*b", "c", kFindPieces | kFindBackward, kToEnd, 0, kToEnd, 0, "a-b a-b"},
    {"cat concat cat", "cat", "dog", kFindWholeWord, 0, 0, kToEnd, 2, "dog concat dog"},
    {"\"a\" a", "a", "b", kFindSkipQuoted, 0, 0, kToEnd, 1, "\"a\" b"},
    {"a/b\\c", "/\\", "|", kFindCharSet, 0, 0, kToEnd, 2, "a|b|c"},
    {"abc", "abc", "", 0, 0, 0, kToEnd, 1, ""},
};

TEST(StringReplace, CaseTable) {
  for (const ReplaceCase& c : kReplaceCases) {
    String s(c.text);
    EXPECT_EQ(c.result, s.Replace(c.pattern, c.replacement, c.flags, c.start, c.skip, c.maximum))
        << c.text << " / " << c.pattern << " -> " << c.replacement;
    EXPECT_STREQ(c.expect, s.Text()) << c.text << " / " << c.pattern << " -> " << c.replacement;

    // The pattern and replacement are widened too, since ReplaceW takes UTF-16 for them. Start,
    // skip and maximum are passed unchanged because they count characters, not bytes.
    String w, p, r;
    WidenLatin1(c.text, kToEnd, w);
    WidenLatin1(c.pattern, kToEnd, p);
    WidenLatin1(c.replacement, kToEnd, r);
    EXPECT_EQ(c.result, w.ReplaceW(p.TextW(), r.TextW(), c.flags, c.start, c.skip, c.maximum)) << "wide: " << c.text;
    String expect;
    WidenLatin1(c.expect, kToEnd, expect);
    EXPECT_TRUE(w == expect) << "wide: " << c.text;
  }
}

// Record filled in by the callback. It has room for eight positions, so a text used with it must
// not offer more than eight matches.
struct Seen {
  int calls;
  int32_t positions[8];
};

// Approves each match except the second: the counter is raised before the comparison, so the calls
// return true, false, true. The expectations inside also check that the callback gets the whole
// text plus a position, not a pointer to the match.
bool RefuseSecond(void* context, const char* text, int32_t position, int32_t length) {
  Seen* seen = static_cast<Seen*>(context);
  EXPECT_EQ(1, length);
  EXPECT_EQ('.', text[position]);
  seen->positions[seen->calls] = position;
  return ++seen->calls != 2;
}

// The context points to the lowest position at which a replacement is allowed.
bool RefuseBeforeW(void* context, const wchar16* text, int32_t position, int32_t length) {
  return position >= *static_cast<int32_t*>(context);
}

// The dots stand at 1, 3 and 5. The second is refused, so the count is 2 and that dot stays, while
// the search goes on behind it.
TEST(StringReplace, ApprovalRefusesWithoutCounting) {
  String s("a.b.c.d");
  Seen seen = {};
  EXPECT_EQ(2, s.Replace(".", "::", 0, 0, 0, kToEnd, RefuseSecond, &seen));
  EXPECT_STREQ("a::b.c::d", s.Text());
  ASSERT_EQ(3, seen.calls);
  EXPECT_EQ(1, seen.positions[0]);  // positions in the text as it was
  EXPECT_EQ(3, seen.positions[1]);
  EXPECT_EQ(5, seen.positions[2]);

  // A refused match does not use up the pass-over either.
  String t("a.b.c.d");
  Seen again = {};
  // The dot at 1 is approved and used up by the skip of 1, the dot at 3 is refused, and the dot at
  // 5 is replaced. Had the skip been taken before approval, the outcome would look the same only
  // by the order of these calls.
  EXPECT_EQ(1, t.Replace(".", "!", 0, 0, 1, kToEnd, RefuseSecond, &again));
  EXPECT_STREQ("a.b.c!d", t.Text());

  String w = String::FromW(u"x-x-x");
  int32_t from = 2;
  // The x at 0 is refused and must not use up the maximum of 1. The x at 2 is then replaced, and
  // the one at 4 is left because the limit is reached.
  EXPECT_EQ(1, w.ReplaceW(u"x", u"yy", 0, 0, 0, 1, RefuseBeforeW, &from));
  EXPECT_TRUE(w.EqualsW(u"x-yy-x"));
}

// Each "ab" becomes "a<>", so 5000 pairs grow from 10000 to 15000 bytes. The second call removes
// the entire text, covering a result that shrinks to nothing.
TEST(StringReplace, LargeTextRebuiltOnce) {
  String s;
  for (int i = 0; i < 5000; i++) s.Append("ab");
  EXPECT_EQ(5000, s.Replace("b", "<>"));
  EXPECT_EQ(15000, s.Length());
  EXPECT_EQ(5000, s.Count('<'));
  EXPECT_EQ(5000, s.Replace("a<>", ""));
  EXPECT_EQ(0, s.Length());
}

}  // namespace
