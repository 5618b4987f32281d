/*
 * Checks the reading of dates and times from text, mostly through tables of inputs and expected
 * fields. ParseDate reads a date alone and leaves the time as it was, while Parse needs a date
 * followed by a time and may apply a written offset. Both can report through an end pointer where
 * reading stopped. Most Parse calls here ask for universal time, which keeps the expected values
 * independent of the zone of the machine.
 */
#include <gtest/gtest.h>

#include "core/date_time.h"

namespace {

// Expected year as seen from today's clock, because parsing expands against the current year. A
// fixed expectation would go wrong as the years pass.
int32_t Near(int32_t twoDigits) { return ExpandTwoDigitYear(twoDigits, DateTime::Now().Year()); }

// The expanded year is the one nearest to the current year. From 2016, 67 gives 1967 (49 away) and
// not 2067 (51 away). 100 is expanded like 0, while 101 and above stay as given.
TEST(DateTimeParse, TwoDigitYearExpansion) {
  struct Case {
    int32_t year, current, expected;
  } cases[] = {
      {0, 2016, 2000},    {16, 2016, 2016},  {66, 2016, 2066},  // a tie with 1966: the later wins
      {67, 2016, 1967},   {99, 2016, 1999},  {100, 2016, 2000}, {101, 2016, 101},
      {2016, 2016, 2016}, {10, 2060, 2110},  // a tie with 2010: the later wins
      {11, 2060, 2011}, {9, 2060, 2109},    {49, 1999, 2049},  {50, 1999, 1950},  {0, 2099, 2100},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ExpandTwoDigitYear(c.year, c.current), c.expected) << c.year << " in " << c.current;
  DateTime d;
  d.SetDateExpandingYear(7, 26, 16);
  EXPECT_EQ(d.Year(), Near(16));
  EXPECT_TRUE(d.IsDateValid());
  // A year of four digits passes through unchanged, even a century back.
  d.SetDateExpandingYear(7, 26, 1916);
  EXPECT_EQ(d.Year(), 1916);
}

// A leading year or a month name settles the order of the fields, so dayBeforeMonth matters just
// for forms such as 1/2/2016. A month and year without a day give the first of the month.
TEST(DateTimeParse, DateForms) {
  struct Case {
    const char* text;
    bool dayBeforeMonth;
    int32_t month, day, year;
  } cases[] = {
      {"1/2/2016", false, 1, 2, 2016},
      {"1/2/2016", true, 2, 1, 2016},
      {"2016/1/2", false, 1, 2, 2016},
      {"2016-07-26", false, 7, 26, 2016},
      {"2016-07-26", true, 7, 26, 2016},
      {"7.26.2016", false, 7, 26, 2016},
      {"26.07.2016", true, 7, 26, 2016},
      {" 7 / 26 / 2016", false, 7, 26, 2016},
      {"26-Jul-2016", false, 7, 26, 2016},
      {"26 July 2016", true, 7, 26, 2016},
      {"July 26th, 2016", false, 7, 26, 2016},
      {"Jul 26 2016", false, 7, 26, 2016},
      {"Tuesday, July 26, 2016", false, 7, 26, 2016},
      {"tue 26 jul 2016", false, 7, 26, 2016},
      {"FEBRUARY 1ST 2016", false, 2, 1, 2016},
      {"July 2016", false, 7, 1, 2016},
      {"7/2016", false, 7, 1, 2016},
      {"2/29/2000", false, 2, 29, 2000},
      {"10/4/1582", false, 10, 4, 1582},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DateTime d;
    ASSERT_TRUE(d.ParseDate(c.text, c.dayBeforeMonth));
    EXPECT_EQ(d.Month(), c.month);
    EXPECT_EQ(d.Day(), c.day);
    EXPECT_EQ(d.Year(), c.year);
    // The day number must follow the parsed fields and not be left over from an earlier value.
    EXPECT_EQ(d.DayNumber(), DayNumberOf(c.month, c.day, c.year));
    EXPECT_TRUE(d.IsDateValid());
  }
}

TEST(DateTimeParse, TwoDigitYearsAreExpanded) {
  struct Case {
    const char* text;
    int32_t month, day, twoDigits;
  } cases[] = {{"7/26/16", 7, 26, 16}, {"July 26, 99", 7, 26, 99}, {"26-Jul-00", 7, 26, 0}, {"3/67", 3, 1, 67}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DateTime d;
    ASSERT_TRUE(d.ParseDate(c.text));
    EXPECT_EQ(d.Month(), c.month);
    EXPECT_EQ(d.Day(), c.day);
    EXPECT_EQ(d.Year(), Near(c.twoDigits));
  }
}

// Covers impossible days, such as 2/29/1900 in a year that is no leap year, as well as missing
// parts, misspelt months and signs.
TEST(DateTimeParse, FailuresLeaveNoDate) {
  const char* cases[] = {"", "hello", "2016", "13/1/2016", "2/30/2016", "2/29/1900",
                         "July", "Julyx 26 2016", "Monday", "7 26 2016", "-1/2/2016", "26 Jul"};
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    DateTime d;
    // Starts from a valid date and time, so that the checks show the date being cleared and not
    // merely never set.
    d.SetDate(7, 26, 2016);
    d.SetTime(1, 2, 3);
    EXPECT_FALSE(d.ParseDate(text));
    EXPECT_FALSE(d.IsDateValid());
    EXPECT_EQ(d.DayNumber(), 0);
    EXPECT_TRUE(d.IsTimeValid());  // a date alone leaves the time alone
  }
  DateTime d;
  // A null text counts as a failure to parse.
  EXPECT_FALSE(d.ParseDate(nullptr));
}

TEST(DateTimeParse, EndIsWhereReadingStopped) {
  DateTime d;
  const char* text = "7/26/2016 rest";
  const char* end = nullptr;
  ASSERT_TRUE(d.ParseDate(text, false, &end));
  EXPECT_STREQ(end, " rest");
  text = "July 2016 13:05";  // the number after the year belongs to the time
  ASSERT_TRUE(d.ParseDate(text, false, &end));
  EXPECT_STREQ(end, " 13:05");
  text = "7/26/2016 1:05pm, then";
  ASSERT_TRUE(d.Parse(text, false, kOffsetToUniversal, &end));
  EXPECT_STREQ(end, ", then");
}

// 12 am is hour 0 and 12 pm stays 12; pm adds twelve to 1:05 but leaves 13:00 alone. A comma or a
// colon may stand between date and time.
TEST(DateTimeParse, DateTimeForms) {
  struct Case {
    const char* text;
    int32_t month, day, year, hour, minute, second;
  } cases[] = {
      {"1/1/2016 12:00 am", 1, 1, 2016, 0, 0, 0},
      {"1/1/2016 12:30 p.m.", 1, 1, 2016, 12, 30, 0},
      {"1/1/2016 1:05:09pm", 1, 1, 2016, 13, 5, 9},
      {"1/1/2016 1:05:09 PM", 1, 1, 2016, 13, 5, 9},
      {"1/1/2016 11:59 A.M.", 1, 1, 2016, 11, 59, 0},
      {"1/1/2016 13:00 pm", 1, 1, 2016, 13, 0, 0},
      {"July 26, 2016, 13:05", 7, 26, 2016, 13, 5, 0},
      {"July 2016 13:05", 7, 1, 2016, 13, 5, 0},
      {"26-Jul-2016 13:05:09", 7, 26, 2016, 13, 5, 9},
      {"7/26/2016:13:05", 7, 26, 2016, 13, 5, 0},
      {"Tue, 26 Jul 2016 00:00:00", 7, 26, 2016, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DateTime d;
    ASSERT_TRUE(d.Parse(c.text, false, kOffsetToUniversal));
    EXPECT_EQ(d.Month(), c.month);
    EXPECT_EQ(d.Day(), c.day);
    EXPECT_EQ(d.Year(), c.year);
    EXPECT_EQ(d.Hour(), c.hour);
    EXPECT_EQ(d.Minute(), c.minute);
    EXPECT_EQ(d.Second(), c.second);
  }
}

// The offset is subtracted to reach universal time: 13:05 -0530 becomes 18:35, and 23:30 -01
// becomes 00:30 on the 27th. The offset may be hours alone, four digits or have a colon.
TEST(DateTimeParse, GivenOffsetToUniversal) {
  struct Case {
    const char* text;
    int32_t day, hour, minute;
  } cases[] = {
      {"7/26/2016 13:05:09 +0200", 26, 11, 5},
      {"7/26/2016 13:05:09 -0530", 26, 18, 35},
      {"7/26/2016 00:30:09 +0100", 25, 23, 30},  // back over midnight
      {"7/26/2016 23:30:09 -01", 27, 0, 30},
      {"7/26/2016 13:05:09 +00:30", 26, 12, 35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DateTime d;
    ASSERT_TRUE(d.Parse(c.text, false, kOffsetToUniversal));
    EXPECT_EQ(d.Day(), c.day);
    EXPECT_EQ(d.Hour(), c.hour);
    EXPECT_EQ(d.Minute(), c.minute);
    EXPECT_EQ(d.Second(), 9);
  }
}

TEST(DateTimeParse, TimeFailures) {
  const char* cases[] = {"1/1/2016", "1/1/2016 13", "1/1/2016 25:00", "1/1/2016 12:60",
                         "1/1/2016 1:00:60", "1/1/2016 :30", "1/1/2016 x"};
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    DateTime d;
    // A valid time beforehand proves that the failed Parse clears it, unlike a failed ParseDate.
    d.SetTime(1, 2, 3);
    EXPECT_FALSE(d.Parse(text));
    EXPECT_FALSE(d.IsTimeValid());
    EXPECT_TRUE(d.IsDateValid());  // the date part was read
  }
  DateTime d;
  d.SetTime(1, 2, 3);
  // Without a readable date the time is not accepted either, although 12:00 alone is well formed.
  EXPECT_FALSE(d.Parse("nonsense 12:00"));
  EXPECT_FALSE(d.IsDateValid());
  EXPECT_FALSE(d.IsTimeValid());
}

}  // namespace
