/*
 * Checks how dates, times and plain numbers become text: the pattern language of Format and
 * FormatDate, the default Text, and spelled-out cardinals, ordinals and years. Both formatters
 * share the day, month, year and weekday letters, while time letters work only in Format and Q
 * only in FormatDate. The number-word functions append to the String they are given, so each case
 * starts with a new one.
 */
#include <gtest/gtest.h>

#include "core/date_time.h"

namespace {

DateTime At(int32_t month, int32_t day, int32_t year, int32_t hour, int32_t minute, int32_t second) {
  DateTime d;
  d.SetDate(month, day, year);
  d.SetTime(hour, minute, second);
  return d;
}

// Patterns are read left to right, double letters first: ddd is dd then d, giving 26 and 26, and
// yyy is yy then y, giving 2016 and 16. Letters without a meaning are copied, so "of" passes
// through. An empty or null pattern selects a default layout.
TEST(DateTimeFormat, PatternLetters) {
  DateTime v = At(7, 26, 2016, 13, 5, 9);
  DateTime early = At(3, 5, 2005, 9, 7, 3);
  struct Case {
    const DateTime& value;
    const char* pattern;
    bool withTime;
    const char* expected;
  } cases[] = {
      {v, "d-M-yy h:ii:ssap", true, "26-Jul-2016 1:05:09p"},
      {v, "MM D, yy", true, "July 26th, 2016"},
      {v, "m/d/yy HH:ii:ss", true, "7/26/2016 13:05:09"},
      {v, "m/d/y", true, "7/26/16"},
      {early, "dd.mm.y", false, "05.03.05"},
      {early, "d m w ww", false, "5 3 7 07"},
      {v, "W, WW", false, "Tue, Tuesday"},
      {v, "DD of MM", false, "Twenty Sixth of July"},
      {early, "DD", false, "Fifth"},
      {v, "Y / YY", false, "Sixteen / Twenty Sixteen"},
      {early, "Y / YY", false, "Oh Five / Two Thousand Five"},
      {v, "Q", false, "Q3"},
      {v, "Q", true, "Q"},  // a plain letter in date-and-time patterns
      {early, "H HH h hh i ii s ss", true, "9 09 9 09 7 07 3 03"},
      {v, "AP", true, "p.m."},
      {early, "AP", true, "a.m."},
      {v, "H:i at h a", true, "13:5 at 1 a"},  // lone a / A are letters
      {v, "A:P", true, "A:P"},
      {v, "ddd yyy", false, "2626 201616"},  // doubles take two letters, the rest one
      {v, "H:i:s ap b", false, "H:i:s ap b"},  // time letters are plain in date patterns
      {v, "", true, "7/26/16 1:05:09p"},
      {v, nullptr, false, "7/26/16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern ? c.pattern : "(null)");
    String out = c.withTime ? c.value.Format(c.pattern) : c.value.FormatDate(c.pattern);
    EXPECT_STREQ(out.Text(), c.expected);
  }
}

// Hours 0 and 12 both show as 12, and 13 wraps to 1. The marker changes at hour 12; ap writes one
// letter, AP the dotted form.
TEST(DateTimeFormat, TwelveHourClock) {
  struct Case {
    int32_t hour;
    const char* expected;
  } cases[] = {{0, "12 a a.m."}, {1, "1 a a.m."}, {11, "11 a a.m."},
               {12, "12 p p.m."}, {13, "1 p p.m."}, {23, "11 p p.m."}};
  for (const Case& c : cases) {
    String out = At(1, 1, 2016, c.hour, 0, 0).Format("h ap AP");
    EXPECT_STREQ(out.Text(), c.expected) << c.hour;
  }
}

TEST(DateTimeFormat, InvalidFieldsAreWrittenAsTheyStand) {
  DateTime month13;
  month13.SetDate(13, 1, 2016);
  // There is no name for month 13, so MM and M write nothing between the brackets.
  EXPECT_STREQ(month13.FormatDate("[MM|M]").Text(), "[|]");
  DateTime noTime;
  noTime.SetDate(7, 26, 2016);
  // Hour, minute and second are -1 until a time is set, and they print that way even with the
  // padded letters.
  EXPECT_STREQ(noTime.Format("HH:ii:ss").Text(), "-1:-1:-1");
}

// Only the halves that are set are written, with a space when both are. Month and day are not
// padded; the time fields take two digits.
TEST(DateTimeFormat, TextOfTypedValue) {
  DateTime both = At(7, 5, 2016, 3, 4, 5);
  DateTime dateOnly;
  dateOnly.SetDate(7, 5, 2016);
  DateTime timeOnly;
  timeOnly.SetTime(3, 4, 5);
  EXPECT_STREQ(both.Text().Text(), "7/5/2016 03:04:05");
  EXPECT_STREQ(dateOnly.Text().Text(), "7/5/2016");
  EXPECT_STREQ(timeOnly.Text().Text(), "03:04:05");
  EXPECT_STREQ(DateTime().Text().Text(), "");
}

// Million is the largest group word, so 2147483647 is spelled as 2147 million, 483 thousand and
// 647.
TEST(DateTimeFormat, CardinalWords) {
  struct Case {
    int64_t number;
    const char* expected;
  } cases[] = {
      {0, "Zero"},
      {13, "Thirteen"},
      {19, "Nineteen"},
      {20, "Twenty"},
      {26, "Twenty Six"},
      {99, "Ninety Nine"},
      {100, "One Hundred"},
      {105, "One Hundred Five"},
      {999, "Nine Hundred Ninety Nine"},
      {1000, "One Thousand"},
      {2016, "Two Thousand Sixteen"},
      {1000000, "One Million"},
      {1234567, "One Million Two Hundred Thirty Four Thousand Five Hundred Sixty Seven"},
      {-5, "Negative Five"},
      {2147483647, "Two Thousand One Hundred Forty Seven Million Four Hundred Eighty Three Thousand Six Hundred "
                   "Forty Seven"},
  };
  for (const Case& c : cases) {
    String out;
    AppendCardinalWords(out, c.number);
    EXPECT_STREQ(out.Text(), c.expected) << c.number;
  }
  // INT64_MIN has no positive counterpart in int64_t, so plain negation cannot remove its sign.
  // Its count of millions, 9223372036854, is itself spelled in millions, which is why the text
  // opens with Nine Million.
  String smallest;
  AppendCardinalWords(smallest, INT64_MIN);
  EXPECT_TRUE(smallest.StartsWith("Negative Nine Million Two Hundred Twenty Three Thousand"));
  EXPECT_TRUE(smallest.EndsWith("Eight Hundred Eight"));
}

TEST(DateTimeFormat, OrdinalWords) {
  // The empty first entry lets the number itself serve as the index.
  const char* expected[] = {"",
                            "First",        "Second",       "Third",        "Fourth",       "Fifth",
                            "Sixth",        "Seventh",      "Eighth",       "Ninth",        "Tenth",
                            "Eleventh",     "Twelfth",      "Thirteenth",   "Fourteenth",   "Fifteenth",
                            "Sixteenth",    "Seventeenth",  "Eighteenth",   "Nineteenth",   "Twentieth",
                            "Twenty First", "Twenty Second", "Twenty Third", "Twenty Fourth", "Twenty Fifth",
                            "Twenty Sixth", "Twenty Seventh", "Twenty Eighth", "Twenty Ninth", "Thirtieth",
                            "Thirty First"};
  for (int32_t n = 1; n <= 31; n++) {
    String out;
    AppendOrdinalWords(out, n);
    EXPECT_STREQ(out.Text(), expected[n]) << n;
  }
  struct Case {
    int32_t number;
    const char* expected;
  } more[] = {{40, "Fortieth"}, {90, "Ninetieth"}, {99, "Ninety Ninth"}};
  // Only the last word turns ordinal: 99 is Ninety Ninth, while a round ten changes its one word,
  // as 40 does to Fortieth.
  for (const Case& c : more) {
    String out;
    AppendOrdinalWords(out, c.number);
    EXPECT_STREQ(out.Text(), c.expected) << c.number;
  }
}

// Four-digit years are read in two halves, 2016 as 20 and 16, with Oh before a second half under
// ten, as in 1905. 2000, 2009 and 3009 are read as plain numbers instead, as are 85, 100 and
// 10000, while 101 is already split into One Oh One.
TEST(DateTimeFormat, YearWords) {
  struct Case {
    int32_t year;
    const char* expected;
  } cases[] = {
      {2016, "Twenty Sixteen"},   {1905, "Nineteen Oh Five"},  {1900, "Nineteen Oh Zero"},
      {2000, "Two Thousand"},     {2009, "Two Thousand Nine"}, {85, "Eighty Five"},
      {100, "One Hundred"},       {101, "One Oh One"},         {1010, "Ten Ten"},
      {3009, "Three Thousand Nine"}, {9999, "Ninety Nine Ninety Nine"}, {10000, "Ten Thousand"},
  };
  for (const Case& c : cases) {
    String out;
    AppendYearWords(out, c.year);
    EXPECT_STREQ(out.Text(), c.expected) << c.year;
  }
}

}  // namespace
