/*
 * Checks the offset arithmetic on zone records written out here, then the properties that hold in
 * whatever zone the machine uses. ZoneRulesOffset takes a record and a local time and gives
 * minutes to add to universal time, so its cases need no system zone. The later tests go through
 * DateTime and therefore check ranges and round trips instead of fixed offsets.
 */
#include <gtest/gtest.h>

#include "core/date_time.h"

namespace {

// A recurring change: the year stays 0, and day holds which occurrence of the weekday is meant, 5
// being the last one even in a month with four. Weekday 0 is Sunday.
SystemTime Rule(int month, int weekday, int nth, int hour) {
  SystemTime t = {};
  t.month = uint16_t(month);
  t.dayOfWeek = uint16_t(weekday);
  t.day = uint16_t(nth);
  t.hour = uint16_t(hour);
  return t;
}

// A real date and time. Its nonzero year also makes it a dated transition when it is stored in a
// rule.
SystemTime Local(int year, int month, int day, int hour, int minute) {
  SystemTime t = {};
  t.year = uint16_t(year);
  t.month = uint16_t(month);
  t.day = uint16_t(day);
  t.hour = uint16_t(hour);
  t.minute = uint16_t(minute);
  return t;
}

// The records as the system gives them for three kinds of zone.
const ZoneRules kNewYork = {300, 0, -60, Rule(11, 0, 1, 2), Rule(3, 0, 2, 2)};
// The end of daylight time is given on the daylight clock: at 01:59 on 30 October the offset is
// still 60, at 02:00 it is 0.
const ZoneRules kLondon = {0, 0, -60, Rule(10, 0, 5, 2), Rule(3, 0, 5, 1)};
// Biases count minutes the other way from offsets: -600 gives 600, and the daylight bias of -60
// makes it 660. Daylight time starts in October and ends in April, so it runs across the new year.
const ZoneRules kSydney = {-600, 0, -60, Rule(4, 0, 1, 3), Rule(10, 0, 1, 2)};
// Empty transition dates mean that the standard offset holds all year.
const ZoneRules kIndia = {-330, 0, 0, SystemTime{}, SystemTime{}};

TEST(DateTimeZone, RulesOfTheYear) {
  struct Case {
    const char* what;
    const ZoneRules& rules;
    SystemTime local;
    int32_t offset;
  } cases[] = {
      {"New York winter", kNewYork, Local(2016, 1, 15, 12, 0), -300},
      {"New York summer", kNewYork, Local(2016, 7, 26, 12, 0), -240},
      {"before the second Sunday of March", kNewYork, Local(2016, 3, 13, 1, 59), -300},
      {"on the second Sunday of March", kNewYork, Local(2016, 3, 13, 2, 0), -240},
      {"the Sunday a week before", kNewYork, Local(2016, 3, 6, 12, 0), -300},
      {"before the first Sunday of November", kNewYork, Local(2016, 11, 6, 1, 59), -240},
      {"on the first Sunday of November", kNewYork, Local(2016, 11, 6, 2, 0), -300},
      {"another year's second Sunday", kNewYork, Local(2015, 3, 8, 2, 0), -240},
      {"another year, the day before", kNewYork, Local(2015, 3, 7, 12, 0), -300},
      {"London winter", kLondon, Local(2016, 12, 1, 12, 0), 0},
      {"last Sunday of March, a month of four", kLondon, Local(2016, 3, 27, 0, 59), 0},
      {"last Sunday of March, at the change", kLondon, Local(2016, 3, 27, 1, 0), 60},
      {"last Sunday of October, a month of five", kLondon, Local(2016, 10, 30, 1, 59), 60},
      {"last Sunday of October, at the change", kLondon, Local(2016, 10, 30, 2, 0), 0},
      {"the Sunday before the last", kLondon, Local(2016, 10, 23, 12, 0), 60},
      {"Sydney summer spans the new year", kSydney, Local(2016, 1, 15, 12, 0), 660},
      {"Sydney winter", kSydney, Local(2016, 7, 15, 12, 0), 600},
      {"Sydney, first Sunday of October", kSydney, Local(2016, 10, 2, 2, 0), 660},
      {"Sydney, first Sunday of April", kSydney, Local(2016, 4, 3, 3, 0), 600},
      {"no daylight time", kIndia, Local(2016, 7, 26, 12, 0), 330},
  };
  for (const Case& c : cases) EXPECT_EQ(ZoneRulesOffset(c.rules, c.local), c.offset) << c.what;
}

TEST(DateTimeZone, FixedTransitionDates) {
  // A copy with London's biases, so only the way of giving the dates changes.
  ZoneRules rules = kLondon;
  rules.daylightDate = Local(2016, 4, 2, 0, 0);  // a dated transition counts the day as given
  rules.standardDate = Local(2016, 9, 20, 0, 0);
  EXPECT_EQ(ZoneRulesOffset(rules, Local(2016, 4, 1, 23, 59)), 0);
  EXPECT_EQ(ZoneRulesOffset(rules, Local(2016, 4, 2, 0, 0)), 60);
  EXPECT_EQ(ZoneRulesOffset(rules, Local(2016, 9, 19, 23, 59)), 60);
  EXPECT_EQ(ZoneRulesOffset(rules, Local(2016, 9, 20, 0, 0)), 0);
}

TEST(DateTimeZone, OffsetIsSensible) {
  DateTime d;
  d.SetDate(7, 26, 2016);
  for (int32_t offset : {d.ZoneOffset(), DateTime().ZoneOffset(), DateTime::Now().ZoneOffset()}) {
    EXPECT_GE(offset, -14 * 60);
    EXPECT_LE(offset, 14 * 60);
    EXPECT_EQ(offset % 15, 0);
  }
  // Without a date the offset is the one of now.
  EXPECT_EQ(DateTime().ZoneOffset(), DateTime::Now().ZoneOffset());
}

// July 26 at 13:05 is compared as plain fields: the distance moved must equal the offset of the
// local result, and going back must restore the start.
TEST(DateTimeZone, LocalAndUniversalAreInverse) {
  DateTime start;
  start.SetDate(7, 26, 2016);
  start.SetTime(13, 5, 9);
  DateTime d = start;
  d.ToLocal();
  EXPECT_EQ(d.SecondsSince(start), int64_t(d.ZoneOffset()) * 60);
  d.ToUniversal();
  EXPECT_EQ(d.Compare(start), 0);
}

}  // namespace
