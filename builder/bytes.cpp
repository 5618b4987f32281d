/*
 * Turns Unix seconds into a calendar date and prints dates, including those without a time or
 * without any date.
 */
#include "bytes.h"

#include <cstdio>

// Civil date from a day count (Howard Hinnant's algorithm): no time zone,
// no dependence on the C library's gmtime, so all platforms agree.
FileDate FileDate::FromUnix(int64_t seconds) {
  int64_t days = seconds / 86400;
  int64_t rem = seconds % 86400;
  // Division truncates toward zero, so -1 gives day 0 and remainder -1; this makes it day -1 at
  // 23:59:59.
  if (rem < 0) { rem += 86400; --days; }
  // Counts the days from 0000-03-01, so that a leap day is the last day of its year.
  days += 719468;
  int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  int64_t doe = days - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t y = yoe + era * 400;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int64_t d = doy - (153 * mp + 2) / 5 + 1;
  int64_t m = mp < 10 ? mp + 3 : mp - 9;
  FileDate r;
  // January and February belong to the March-based year before, hence the added 1.
  r.year = int32_t(y + (m <= 2));
  r.month = int32_t(m);
  r.day = int32_t(d);
  r.hour = int32_t(rem / 3600);
  r.minute = int32_t(rem / 60 % 60);
  r.second = int32_t(rem % 60);
  return r;
}

std::string FileDate::Text() const {
  if (!HasDate()) return "no date";
  char buf[80];
  if (!HasTime()) {
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", int(year), int(month), int(day));
  } else {
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d UTC", int(year), int(month), int(day),
                  int(hour), int(minute), int(second));
  }
  return buf;
}
