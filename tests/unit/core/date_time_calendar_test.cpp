/*
 * Tests the conversions between month/day/year and a running day number, and what rests on them:
 * weekdays, arithmetic, differences, comparison, file times and system times. Helpers build values
 * through the setters and read them back field by field. Date and time are two separate halves of
 * a DateTime, and either may be absent or invalid, so the tests cover each half alone as well as
 * both together.
 */
#include <gtest/gtest.h>

#include "core/date_time.h"

namespace {

// SetDate takes impossible dates such as 2/30/2016 without complaint; IsDateValid reports them
// afterwards, and several tests below rely on that.
DateTime Date(int32_t month, int32_t day, int32_t year) {
  DateTime d;
  d.SetDate(month, day, year);
  return d;
}

DateTime At(int32_t month, int32_t day, int32_t year, int32_t hour, int32_t minute, int32_t second) {
  DateTime d = Date(month, day, year);
  d.SetTime(hour, minute, second);
  return d;
}

void ExpectDate(const DateTime& d, int32_t month, int32_t day, int32_t year) {
  EXPECT_EQ(d.Month(), month);
  EXPECT_EQ(d.Day(), day);
  EXPECT_EQ(d.Year(), year);
}

// Day numbers run one below the astronomers' Julian day number: 1 January 2000 is 2451544 here and
// 2451545 there. Weekdays count from Sunday = 1 to Saturday = 7. There is no year 0, so -1 is 1
// BC.
TEST(DateTimeCalendar, KnownDayNumbersAndWeekdays) {
  struct Case {
    int32_t month, day, year, dayNumber, weekday;
  } cases[] = {
      {1, 1, 2000, 2451544, 7},    // Saturday
      {7, 26, 2016, 2457595, 3},   // Tuesday
      {1, 1, 1970, 2440587, 5},    // Thursday
      {7, 4, 1776, 2369915, 5},    // Thursday
      {10, 15, 1582, 2299160, 6},  // first Gregorian day, a Friday
      {10, 4, 1582, 2299159, 5},   // last Julian day, a Thursday
      {1, 1, 1601, 2305813, 2},    // where file times start, a Monday
      {1, 1, 1, 1721423, 7},       // Julian calendar, a Saturday
      {12, 31, -1, 1721422, 6},    // 1 BC, the year before 1 AD
      {1, 1, -4713, -1, 2},        // Julian day 0, a Monday
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
    DateTime d = Date(c.month, c.day, c.year);
    EXPECT_EQ(d.DayNumber(), c.dayNumber);
    EXPECT_EQ(d.Weekday(), c.weekday);
    DateTime back;
    back.SetDayNumber(c.dayNumber);
    ExpectDate(back, c.month, c.day, c.year);
    EXPECT_EQ(back.Weekday(), c.weekday);
  }
}

// Walking every day from 4712 BC to AD 3000 catches any slip of the two
// conversions: each day number must give the day after the previous one,
// and must convert back to itself.
TEST(DateTimeCalendar, ConsecutiveDaysAcrossCalendars) {
  DateTime prev;
  // Starting at -4712 keeps the walk above 0, the number a DateTime without a date reports.
  int32_t first = int32_t(DayNumberOf(1, 1, -4712));
  int32_t last = int32_t(DayNumberOf(12, 31, 3000));
  prev.SetDayNumber(first);
  ExpectDate(prev, 1, 1, -4712);
  int failures = 0;
  // Stops after five failures, as the walk covers about 2.8 million days and a broken rule could
  // fail on a great many of them.
  for (int32_t n = first + 1; n <= last && failures < 5; n++) {
    DateTime d;
    d.SetDayNumber(n);
    int32_t m = prev.Month(), day = prev.Day() + 1, y = prev.Year();
    // 4 October 1582 is followed by the 15th, where the calendar changes from Julian to Gregorian.
    if (y == 1582 && m == 10 && day == 5) day = 15;
    if (day > MonthLength(m, y)) {
      day = 1;
      if (++m > 12) {
        m = 1;
        // 1 BC is followed directly by AD 1.
        y = y == -1 ? 1 : y + 1;
      }
    }
    // The weekday steps from 1 to 7 and wraps: 3 % 7 + 1 is 4, and 7 % 7 + 1 is 1.
    bool ok = d.Month() == m && d.Day() == day && d.Year() == y && d.IsDateValid() &&
              DayNumberOf(m, day, y) == n && d.Weekday() == prev.Weekday() % 7 + 1;
    if (!ok) {
      ADD_FAILURE() << "day number " << n << " gave " << d.Year() << "-" << d.Month() << "-" << d.Day()
                    << ", expected " << y << "-" << m << "-" << day;
      failures++;
    }
    // Continues from the value just read, even a wrong one, so a single slip does not fail all the
    // later days.
    prev = d;
  }
}

TEST(DateTimeCalendar, ExtremeDayNumbersRoundTrip) {
  // 0 is not in the list: it is also what a value without a date reports.
  for (int32_t n : {INT32_MAX, INT32_MAX - 1000, 1, -1, -1000000, -2000000000, INT32_MIN + 1}) {
    DateTime d;
    d.SetDayNumber(n);
    ASSERT_TRUE(d.IsDateValid()) << n;
    EXPECT_EQ(DayNumberOf(d.Month(), d.Day(), d.Year()), n);
  }
  // Beyond 32 bits of day number there is no date to keep.
  DateTime far = Date(1, 1, 2000000000);
  // Two billion years are about 730 billion days, far over the 2,147,483,647 an int32_t can hold,
  // so the value counts as having no date.
  EXPECT_EQ(far.DayNumber(), 0);
  EXPECT_FALSE(far.IsDateValid());
}

// From the Gregorian switch on, century years must divide by 400, so 1900 fails, while 1500 is
// still Julian and passes. BC years shift by one because year 0 is missing: -1 and -5 are leap
// years, as 0 and -4 would be on an unbroken count, and -4 is not.
TEST(DateTimeCalendar, LeapYearsAndValidity) {
  struct Case {
    int32_t month, day, year;
    bool valid;
  } cases[] = {
      {2, 29, 2000, true},  {2, 29, 1600, true},  {2, 29, 1900, false}, {2, 29, 2100, false},
      {2, 29, 1500, true},  {2, 29, 2016, true},  {2, 29, 2015, false}, {2, 29, -1, true},
      {2, 29, -5, true},    {2, 29, -4, false},   {2, 28, 2015, true},  {4, 31, 2016, false},
      {12, 31, 2016, true}, {13, 1, 2016, false}, {0, 1, 2016, false},  {1, 0, 2016, false},
      {1, 32, 2016, false}, {1, 1, kNoYear, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Date(c.month, c.day, c.year).IsDateValid(), c.valid) << c.year << "-" << c.month << "-" << c.day;
  DateTime fresh;
  EXPECT_FALSE(fresh.IsDateValid());
  EXPECT_FALSE(fresh.IsTimeValid());
  EXPECT_EQ(fresh.Weekday(), 0);
}

// The upper limits are exclusive, so hour 24 and a leap second's 60 are both refused.
TEST(DateTimeCalendar, TimeValidity) {
  struct Case {
    int32_t hour, minute, second;
    bool valid;
  } cases[] = {{0, 0, 0, true},   {23, 59, 59, true}, {24, 0, 0, false},
               {0, 60, 0, false}, {0, 0, 60, false},  {-1, 0, 0, false}};
  for (const Case& c : cases) {
    DateTime d;
    d.SetTime(c.hour, c.minute, c.second);
    EXPECT_EQ(d.IsTimeValid(), c.valid) << c.hour << ":" << c.minute << ":" << c.second;
  }
}

TEST(DateTimeCalendar, NamesAndQuarters) {
  EXPECT_STREQ(WeekdayName(1), "Sunday");
  EXPECT_STREQ(WeekdayName(7), "Saturday");
  // Numbers outside the range give an empty string, not null.
  EXPECT_STREQ(WeekdayName(0), "");
  EXPECT_STREQ(WeekdayName(8), "");
  EXPECT_STREQ(MonthName(1), "January");
  EXPECT_STREQ(MonthName(12), "December");
  EXPECT_STREQ(MonthName(13), "");
  int32_t quarters[] = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
  for (int32_t m = 1; m <= 12; m++) EXPECT_EQ(Date(m, 1, 2016).Quarter(), quarters[m - 1]) << m;
}

// Each row sets one amount, so days, hours and minutes are tested apart. 23:00 plus 26 hours is
// hour 49, two days on at 1:00; -1441 minutes are one day and one minute back.
TEST(DateTimeCalendar, Arithmetic) {
  struct Case {
    const char* what;
    DateTime start;
    int32_t days;
    int64_t hours, minutes;
    DateTime expected;
  } cases[] = {
      {"day after the switch", Date(10, 4, 1582), 1, 0, 0, Date(10, 15, 1582)},
      {"back over the switch", Date(10, 15, 1582), -1, 0, 0, Date(10, 4, 1582)},
      {"into a leap day", Date(2, 28, 2016), 1, 0, 0, Date(2, 29, 2016)},
      {"a year of days", Date(1, 1, 2016), 366, 0, 0, Date(1, 1, 2017)},
      {"1 BC to AD 1", Date(12, 31, -1), 1, 0, 0, Date(1, 1, 1)},
      {"an hour back over midnight", At(3, 1, 2016, 0, 30, 0), 0, -1, 0, At(2, 29, 2016, 23, 30, 0)},
      {"hours over two days", At(12, 31, 1999, 23, 0, 0), 0, 26, 0, At(1, 2, 2000, 1, 0, 0)},
      {"minutes carry into hours and days", At(12, 31, 1999, 23, 45, 7), 0, 0, 30, At(1, 1, 2000, 0, 15, 7)},
      {"minutes back one day and a minute", At(1, 1, 2000, 0, 0, 0), 0, 0, -1441, At(12, 30, 1999, 23, 59, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DateTime d = c.start;
    if (c.days) d.AddDays(c.days);
    if (c.hours) d.AddHours(c.hours);
    if (c.minutes) d.AddMinutes(c.minutes);
    ExpectDate(d, c.expected.Month(), c.expected.Day(), c.expected.Year());
    EXPECT_EQ(d.DayNumber(), c.expected.DayNumber());
    EXPECT_EQ(d.Weekday(), c.expected.Weekday());
    EXPECT_EQ(d.Hour(), c.expected.Hour());
    EXPECT_EQ(d.Minute(), c.expected.Minute());
    EXPECT_EQ(d.Second(), c.expected.Second());
  }
}

TEST(DateTimeCalendar, ArithmeticWithoutDateOrTime) {
  DateTime timeOnly;
  timeOnly.SetTime(23, 0, 0);
  // 23 + 2 wraps to 1, and the carried day is dropped, as there is no date to take it.
  timeOnly.AddHours(2);
  EXPECT_EQ(timeOnly.Hour(), 1);
  EXPECT_FALSE(timeOnly.IsDateValid());

  DateTime dateOnly = Date(7, 26, 2016);
  dateOnly.AddMinutes(-30);  // from midnight
  ExpectDate(dateOnly, 7, 25, 2016);
  EXPECT_EQ(dateOnly.Hour(), 23);
  EXPECT_EQ(dateOnly.Minute(), 30);
  EXPECT_EQ(dateOnly.Second(), 0);

  DateTime none;
  none.AddDays(5);
  EXPECT_EQ(none.DayNumber(), 0);
}

TEST(DateTimeCalendar, SecondsAndDifferences) {
  DateTime a = At(7, 26, 2016, 13, 5, 9);
  DateTime b = At(7, 25, 2016, 13, 5, 8);
  EXPECT_EQ(a.Seconds(), int64_t(2457595) * 86400 + 13 * 3600 + 5 * 60 + 9);
  EXPECT_EQ(a.SecondsSince(b), 86401);
  EXPECT_EQ(b.SecondsSince(a), -86401);
  // 86401 seconds hold 1440 whole minutes; the odd second is dropped.
  EXPECT_EQ(a.MinutesSince(b), 1440);
  EXPECT_EQ(Date(7, 26, 2016).Seconds(), int64_t(2457595) * 86400);  // no time: midnight
  DateTime timeOnly;
  timeOnly.SetTime(1, 0, 0);
  EXPECT_EQ(timeOnly.Seconds(), 3600);  // no date contributes nothing
  // The clock moves on between the two reads, hence a margin instead of an exact 0.
  EXPECT_GT(DateTime::Now().MinutesUntilNow(), -2);
  // 24 * 365 * 60 is 525,600, the minutes in one year of 365 days.
  EXPECT_GE(Date(1, 1, 2000).MinutesUntilNow(), 24 * 365 * 60);
}

// CompareDate looks at the dates alone; Compare goes on to the time when the days are equal.
// Invalid dates rank below valid ones and equal each other, so 2/30/2016 compares equal to a value
// that was never set.
TEST(DateTimeCalendar, Comparisons) {
  DateTime invalid = Date(2, 30, 2016);
  DateTime none;
  DateTime early = Date(7, 25, 2016);
  DateTime late = Date(7, 26, 2016);
  DateTime lateMidnight = At(7, 26, 2016, 0, 0, 0);
  DateTime lateNoon = At(7, 26, 2016, 12, 0, 0);
  DateTime lateNoonAndASecond = At(7, 26, 2016, 12, 0, 1);
  struct Case {
    const char* what;
    const DateTime& a;
    const DateTime& b;
    int date, full;
  } cases[] = {
      {"invalid below valid", invalid, early, -1, -1},
      {"valid above invalid", early, none, 1, 1},
      {"two invalid dates are equal", invalid, none, 0, 0},
      {"by day number", early, late, -1, -1},
      {"missing time is midnight", late, lateMidnight, 0, 0},
      {"time decides on the same day", lateMidnight, lateNoon, 0, -1},
      {"seconds count", lateNoonAndASecond, lateNoon, 0, 1},
      {"date beats time", early, lateMidnight, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.a.CompareDate(c.b), c.date);
    EXPECT_EQ(c.a.Compare(c.b), c.full);
  }
}

// Ticks are units of 100 ns, 10,000,000 to a second, counted from 1 January 1601. 1970 lies
// 2440587 - 2305813 = 134774 days later; times 86400 that is 11644473600 seconds, the leading
// digits of its row.
TEST(DateTimeCalendar, FileTimes) {
  struct Case {
    uint64_t ticks;
    int32_t month, day, year, hour, minute, second;
  } cases[] = {
      {0, 1, 1, 1601, 0, 0, 0},
      {116444736000000000ull, 1, 1, 1970, 0, 0, 0},
      {131140119090000000ull, 7, 26, 2016, 13, 5, 9},
      {131140119099999999ull, 7, 26, 2016, 13, 5, 9},  // fractions of a second dropped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticks);
    DateTime d = DateTime::FromFileTime(c.ticks);
    ExpectDate(d, c.month, c.day, c.year);
    EXPECT_EQ(d.Hour(), c.hour);
    EXPECT_EQ(d.Minute(), c.minute);
    EXPECT_EQ(d.Second(), c.second);
    // Starts nonzero, so the 0 expected in the first row shows that the result was really written.
    uint64_t back = 1;
    ASSERT_TRUE(d.ToFileTime(&back));
    EXPECT_EQ(back, c.ticks - c.ticks % 10000000);
  }
  // A refusal must leave the caller's variable alone, so the 7 has to survive all three: a date
  // before 1601, a missing time and a day that does not exist.
  uint64_t ticks = 7;
  EXPECT_FALSE(At(12, 31, 1600, 23, 59, 59).ToFileTime(&ticks));
  EXPECT_FALSE(Date(7, 26, 2016).ToFileTime(&ticks));
  EXPECT_FALSE(At(2, 30, 2016, 0, 0, 0).ToFileTime(&ticks));
  EXPECT_EQ(ticks, 7u);
}

TEST(DateTimeCalendar, SystemTimes) {
  SystemTime st = {};
  ASSERT_TRUE(At(7, 26, 2016, 13, 5, 9).ToSystemTime(&st));
  EXPECT_EQ(st.year, 2016);
  EXPECT_EQ(st.month, 7);
  EXPECT_EQ(st.day, 26);
  EXPECT_EQ(st.dayOfWeek, 2);  // Tuesday, counted from Sunday = 0
  EXPECT_EQ(st.hour, 13);
  EXPECT_EQ(st.minute, 5);
  EXPECT_EQ(st.second, 9);
  EXPECT_EQ(st.milliseconds, 0);
  // dayOfWeek counts from 0 and Weekday() from 1, so Tuesday goes out as 2 and comes back as 3.
  DateTime back = DateTime::FromSystemTime(st);
  EXPECT_EQ(back.Compare(At(7, 26, 2016, 13, 5, 9)), 0);
  EXPECT_EQ(back.Weekday(), 3);

  EXPECT_FALSE(Date(7, 26, 2016).ToSystemTime(&st));         // no time
  EXPECT_FALSE(At(2, 30, 2016, 1, 0, 0).ToSystemTime(&st));  // no such day
  EXPECT_FALSE(At(1, 1, 1600, 1, 0, 0).ToSystemTime(&st));   // before the record's range
}

TEST(DateTimeCalendar, ClockGivesValidValues) {
  DateTime local = DateTime::Now();
  DateTime universal = DateTime::NowUniversal();
  ASSERT_TRUE(local.IsDateValid());
  ASSERT_TRUE(local.IsTimeValid());
  ASSERT_TRUE(universal.IsDateValid());
  ASSERT_TRUE(universal.IsTimeValid());
  EXPECT_GE(local.Year(), 2024);
  // The two clocks differ by the zone's offset (a little slack for the tick).
  int64_t apart = local.SecondsSince(universal) - int64_t(local.ZoneOffset()) * 60;
  EXPECT_LE(apart < 0 ? -apart : apart, 5);
}

}  // namespace
