/*
 * Checks the number parsers, which take a cursor by reference, return the value and move the
 * cursor past what they used. The tables give the expected value together with the number of
 * characters consumed, since callers rely on both to read on. The same rows run through the narrow
 * and wide parsers. Flags decide what may surround a number: white space, a sign, digit groups or
 * a trailing comma. The last test chains calls on one cursor to read a list.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/string.h"

namespace {

// The value is held in 64 bits and cut to int32_t when compared. Consumed is the distance the
// cursor moves, and 0 means no number was read.
struct IntCase {
  const char* text;
  uint32_t flags;
  int64_t value;
  int32_t consumed;
};

// If no number is found, the cursor stays where it was, even after a lone "-", and the value is 0
// or, with kParseMinimumIfNone, the smallest one. Eating a comma goes together with skipping white
// space on both sides of it: " 1,234 , x" uses one space, five characters of number, a space, the
// comma and another space, 9 in total.
const IntCase kIntCases[] = {
    {"123abc", 0, 123, 3},
    {"-42", 0, -42, 3},
    {"+7,", 0, 7, 2},
    {" 5", 0, 0, 0},  // no white space skipping unless asked
    {" \t\r\n5 x", kParseSkipWhiteBefore, 5, 5},
    {"5 \t x", kParseSkipWhiteAfter, 5, 4},
    {"-5", kParseNoSign, 0, 0},
    {"-5", kParseNoSign | kParseMinimumIfNone, -2147483648LL, 0},
    {"abc", kParseMinimumIfNone, -2147483648LL, 0},
    {"-", 0, 0, 0},
    {"", 0, 0, 0},
    {"12,34", 0, 12, 2},
    {"12,345,678;", kParseDigitGroups, 12345678, 10},
    {"12,,3", kParseDigitGroups, 12, 2},      // a comma must stand between digits
    {"1,x", kParseDigitGroups | kParseEatComma, 1, 2},
    {"8, 9", kParseEatComma, 8, 2},
    {"8 , 9", kParseEatComma | kParseSkipWhiteAfter, 8, 4},
    {" 1,234 , x", kParseSkipWhiteBefore | kParseSkipWhiteAfter | kParseEatComma | kParseDigitGroups, 1234, 9},
    {"4294967297", 0, 1, 10},  // wraps at 32 bits
    {"-2147483648", 0, -2147483648LL, 11},
    {"007", 0, 7, 3},
};

TEST(StringNumber, IntegersWithFlags) {
  for (const IntCase& c : kIntCases) {
    const char* cursor = c.text;
    EXPECT_EQ(int32_t(c.value), ParseInt(cursor, c.flags)) << '"' << c.text << '"';
    EXPECT_EQ(c.consumed, cursor - c.text) << '"' << c.text << '"';

    String w;
    WidenLatin1(c.text, kToEnd, w);
    const wchar16* wide = w.TextW();
    EXPECT_EQ(int32_t(c.value), ParseIntW(wide, c.flags)) << "wide \"" << c.text << '"';
    EXPECT_EQ(c.consumed, wide - w.TextW());
  }
}

// The value that wraps to 1 in the 32-bit table is kept whole here, and both ends of the 64-bit
// range must parse exactly.
TEST(StringNumber, SixtyFourBit) {
  struct Case {
    const char* text;
    uint32_t flags;
    int64_t value;
  } cases[] = {
      {"9223372036854775807", 0, INT64_MAX},
      {"-9223372036854775808", 0, INT64_MIN},
      {"4294967297", 0, 4294967297LL},
      {"x", kParseMinimumIfNone, INT64_MIN},
      {"x", 0, 0},
      {"1,099,511,627,776", kParseDigitGroups, 1099511627776LL},
  };
  for (const auto& c : cases) {
    const char* cursor = c.text;
    EXPECT_EQ(c.value, ParseInt64(cursor, c.flags)) << c.text;
    String w;
    WidenLatin1(c.text, kToEnd, w);
    const wchar16* wide = w.TextW();
    EXPECT_EQ(c.value, ParseInt64W(wide, c.flags)) << c.text;
  }
}

// A point counts only with a digit after it, though none is needed before it: ".5" uses 2
// characters, "7." only 1. In the longest case the two spaces, the sign, two more spaces, "1.5", a
// space and the comma add up to 10.
TEST(StringNumber, Decimals) {
  struct Case {
    const char* text;
    uint32_t flags;
    double value;
    int32_t consumed;
  } cases[] = {
      {"3.25x", 0, 3.25, 4},
      {"-0.5", 0, -0.5, 4},
      {".5", 0, 0.5, 2},
      {"7.", 0, 7, 1},  // a point without digits is not part of the number
      {"1e5", 0, 1, 1},  // no exponent form
      {"- 2.5", 0, 0, 0},
      {"- 2.5", kParseSpaceAfterSign, -2.5, 5},
      {"  +  1.5 ,", kParseSkipWhiteBefore | kParseSpaceAfterSign | kParseSkipWhiteAfter | kParseEatComma, 1.5, 10},
      {"1,234.5", kParseDigitGroups, 1234.5, 7},
      {"x", kParseMinimumIfNone, -1.7e308, 0},
      {"-1.5", kParseNoSign, 0, 0},
  };
  for (const auto& c : cases) {
    const char* cursor = c.text;
    EXPECT_DOUBLE_EQ(c.value, ParseDecimal(cursor, c.flags)) << '"' << c.text << '"';
    EXPECT_EQ(c.consumed, cursor - c.text) << '"' << c.text << '"';
    String w;
    WidenLatin1(c.text, kToEnd, w);
    const wchar16* wide = w.TextW();
    EXPECT_DOUBLE_EQ(c.value, ParseDecimalW(wide, c.flags)) << '"' << c.text << '"';
  }
}

// Each call eats the separator and the white space behind it, leaving the cursor on the next item.
// At "x" the parser returns 0 and does not move. A loop over a list must therefore test whether
// the cursor moved, because a returned 0 could also be a real value.
TEST(StringNumber, CursorWalksAList) {
  const char* cursor = "10, 20 ,30,  x";
  uint32_t flags = kParseSkipWhiteBefore | kParseSkipWhiteAfter | kParseEatComma;
  EXPECT_EQ(10, ParseInt(cursor, flags));
  EXPECT_EQ(20, ParseInt(cursor, flags));
  EXPECT_EQ(30, ParseInt(cursor, flags));
  EXPECT_STREQ("x", cursor);
  EXPECT_EQ(0, ParseInt(cursor, flags));
  EXPECT_STREQ("x", cursor);
}

}  // namespace
