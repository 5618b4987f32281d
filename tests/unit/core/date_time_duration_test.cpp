/*
 * Pins the text for elapsed times around the points where the units change: plain seconds below
 * 100, then minutes and seconds, hours and minutes, days and hours. What is left below the second
 * unit is cut off, not rounded.
 */
#include <gtest/gtest.h>

#include "core/date_time.h"

namespace {

// Days begin only above 1,440 whole minutes, so 86459 seconds still read as 24 hours, and 86460,
// which is 1,441 minutes, as 1 day. The second unit stays plural even for 1, as in "1 minutes".
TEST(DateTimeDuration, WholeSeconds) {
  struct Case {
    int64_t seconds;
    const char* expected;
  } cases[] = {
      {-5, "-5 seconds"},
      {0, "0 seconds"},
      {99, "99 seconds"},
      {100, "1 minute, 40 seconds"},
      {120, "2 minutes, 0 seconds"},
      {3599, "59 minutes, 59 seconds"},
      {3600, "1 hour, 0 minutes"},
      {7260, "2 hours, 1 minutes"},
      {86400, "24 hours, 0 minutes"},
      {86459, "24 hours, 0 minutes"},  // still 1,440 minutes
      {86460, "1 day, 0 hours"},
      {2 * 86400 + 5 * 3600 + 59, "2 days, 5 hours"},
      {int64_t(5000000000), "57870 days, 8 hours"},
  };
  for (const Case& c : cases) {
    String out;
    AppendDuration(out, c.seconds);
    EXPECT_STREQ(out.Text(), c.expected) << c.seconds;
  }
}

// Below 1000 the count stays in milliseconds, and below 100000 it becomes seconds with one
// decimal. From there on the units match the version for seconds, except that days start at
// exactly 86400000.
TEST(DateTimeDuration, Milliseconds) {
  struct Case {
    int64_t ms;
    const char* expected;
  } cases[] = {
      {-1, "-1 milliseconds"},
      {0, "0 milliseconds"},
      {1, "1 millisecond"},
      {999, "999 milliseconds"},
      {1000, "1.0 seconds"},
      {1500, "1.5 seconds"},
      {99949, "99.9 seconds"},
      {100000, "1 minute, 40 seconds"},
      {3599999, "59 minutes, 59 seconds"},
      {3600000, "1 hour, 0 minutes"},
      {86399999, "23 hours, 59 minutes"},
      {86400000, "1 day, 0 hours"},  // one day earlier than in whole seconds
      {int64_t(5000000000000), "57870 days, 8 hours"},
  };
  for (const Case& c : cases) {
    String out;
    AppendDurationMs(out, c.ms);
    EXPECT_STREQ(out.Text(), c.expected) << c.ms;
  }
}

TEST(DateTimeDuration, AppendsToExistingText) {
  String out("took ");
  AppendDuration(out, 100);
  EXPECT_STREQ(out.Text(), "took 1 minute, 40 seconds");
}

}  // namespace
