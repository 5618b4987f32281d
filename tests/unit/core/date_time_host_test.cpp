// The host's zone rules, driven through TZ rule strings (no zone database
// needed), so that offsets of given dates are known.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>
#include <time.h>

#include "core/date_time.h"

namespace {

// Puts the process into the zone of a TZ rule for one scope and restores the earlier state on
// exit, so that a rule doesn't leak into later tests. TZ belongs to the whole process, so two of
// these must nest and never overlap.
class InZone {
 public:
  explicit InZone(const char* rule) {
    const char* old = getenv("TZ");
    // Kept apart from the text, since an unset TZ and an empty one are different states to
    // restore.
    had_ = old != nullptr;
    // Copied before setenv below, which may invalidate the pointer that getenv gave.
    if (had_) old_ = old;
    setenv("TZ", rule, 1);
    tzset();
  }
  ~InZone() {
    if (had_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

// In TZ rules the hours count westward, the reverse of ZoneOffset: EST5 expects -300 minutes and
// AEST-10 expects 600. M3.2.0 is the second Sunday of March, at 02:00 unless a time follows.
const char* const kNewYork = "EST5EDT,M3.2.0,M11.1.0";
const char* const kSydney = "AEST-10AEDT,M10.1.0,M4.1.0/3";
const char* const kIndia = "IST-5:30";

DateTime At(int32_t month, int32_t day, int32_t year, int32_t hour, int32_t minute, int32_t second) {
  DateTime d;
  d.SetDate(month, day, year);
  // A negative hour leaves the time unset.
  if (hour >= 0) d.SetTime(hour, minute, second);
  return d;
}

TEST(DateTimeHost, OffsetOfTheValuesDate) {
  struct Case {
    const char* zone;
    DateTime value;
    int32_t offset;
  } cases[] = {
      {kNewYork, At(7, 26, 2016, 13, 5, 9), -240},
      {kNewYork, At(1, 15, 2016, 13, 5, 9), -300},
      {kNewYork, At(3, 13, 2016, 1, 59, 0), -300},
      {kNewYork, At(3, 13, 2016, 3, 0, 0), -240},
      {kNewYork, At(3, 13, 2016, -1, 0, 0), -240},  // no time: noon
      {kSydney, At(1, 15, 2016, 12, 0, 0), 660},
      {kSydney, At(7, 15, 2016, 12, 0, 0), 600},
      {kIndia, At(7, 26, 2016, 12, 0, 0), 330},
      {"UTC0", At(7, 26, 2016, 12, 0, 0), 0},
  };
  for (const Case& c : cases) {
    InZone zone(c.zone);
    EXPECT_EQ(c.value.ZoneOffset(), c.offset) << c.zone << " " << c.value.Text().Text();
  }
}

TEST(DateTimeHost, OffsetLetter) {
  {
    InZone zone(kNewYork);
    EXPECT_STREQ(At(7, 26, 2016, 13, 5, 9).Format("HH:ii b").Text(), "13:05 -0400");
  }
  {
    InZone zone(kIndia);
    EXPECT_STREQ(At(7, 26, 2016, 13, 5, 9).Format("b").Text(), "+0530");
  }
}

TEST(DateTimeHost, LocalAndUniversal) {
  InZone zone(kNewYork);
  DateTime d = At(1, 1, 2016, 2, 0, 0);
  // Winter offset -300: 02:00 less five hours is 21:00 on the day before, which also changes the
  // month and year.
  d.ToLocal();
  EXPECT_STREQ(d.Text().Text(), "12/31/2015 21:00:00");
  d.ToUniversal();
  EXPECT_STREQ(d.Text().Text(), "1/1/2016 02:00:00");
  DateTime summer = At(7, 26, 2016, 13, 5, 9);
  summer.ToLocal();
  EXPECT_STREQ(summer.Text().Text(), "7/26/2016 09:05:09");
}

TEST(DateTimeHost, ParsedOffsetToLocal) {
  InZone zone(kNewYork);
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"7/26/2016 13:05:09 +0000", "7/26/2016 09:05:09"},
      {"7/26/2016 13:05:09 +0200", "7/26/2016 07:05:09"},
      {"1/15/2016 13:05:09 -0500", "1/15/2016 13:05:09"},
      {"1/1/2016 02:00:00 +0000", "12/31/2015 21:00:00"},
      {"7/26/2016 13:05:09", "7/26/2016 13:05:09"},  // no offset: as given
  };
  for (const Case& c : cases) {
    DateTime d;
    // With no mode given, Parse ends in local time: 13:05:09 +0200 is 11:05:09 universal, then
    // 07:05:09 at -240.
    ASSERT_TRUE(d.Parse(c.text)) << c.text;
    EXPECT_STREQ(d.Text().Text(), c.expected) << c.text;
  }
}

TEST(DateTimeHost, ClocksDifferByTheZone) {
  InZone zone(kIndia);
  DateTime local = DateTime::Now();
  DateTime universal = DateTime::NowUniversal();
  int64_t apart = local.SecondsSince(universal) - 330 * 60;
  // The two clocks are read one after the other, so a few seconds of difference are allowed.
  EXPECT_LE(apart < 0 ? -apart : apart, 5);
}

}  // namespace
