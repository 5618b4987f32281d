// The clock and the zone: current time, offsets from universal time.
#include "core/date_time.h"

namespace {

// Day of the month of a zone transition in `year`: the n-th given weekday
// (n = 5 is the last one), or the fixed day of a dated transition.
int32_t TransitionDay(const SystemTime& t, int32_t year) {
  if (t.year != 0) return t.day;
  DateTime first;
  first.SetDate(t.month, 1, year);
  int32_t firstWeekday = first.Weekday() - 1;  // 0 = Sunday, as the record counts
  int32_t day = 1 + (int32_t(t.dayOfWeek) - firstWeekday + 7) % 7 + (int32_t(t.day) - 1) * 7;
  while (day > MonthLength(t.month, year)) day -= 7;
  return day;
}

// A moment within a year as one comparable number: month, day, minute.
int64_t YearKey(int32_t month, int32_t day, int32_t hour, int32_t minute) {
  return ((int64_t(month) * 32 + day) * 24 + hour) * 60 + minute;
}

}  // namespace

int32_t ZoneRulesOffset(const ZoneRules& rules, const SystemTime& local) {
  if (rules.standardDate.month == 0 || rules.daylightDate.month == 0) return -rules.bias;
  const SystemTime& on = rules.daylightDate;
  const SystemTime& off = rules.standardDate;
  int64_t start = YearKey(on.month, TransitionDay(on, local.year), on.hour, on.minute);
  int64_t end = YearKey(off.month, TransitionDay(off, local.year), off.hour, off.minute);
  int64_t now = YearKey(local.month, local.day, local.hour, local.minute);
  // South of the equator daylight time spans the turn of the year.
  bool daylight = start < end ? now >= start && now < end : now >= start || now < end;
  return -(rules.bias + (daylight ? rules.daylightBias : rules.standardBias));
}

DateTime DateTime::Now() {
  SystemTime st;
  ReadSystemClock(false, &st);
  return FromSystemTime(st);
}

DateTime DateTime::NowUniversal() {
  SystemTime st;
  ReadSystemClock(true, &st);
  return FromSystemTime(st);
}

int32_t DateTime::ZoneOffset() const {
  SystemTime at;
  if (!IsDateValid() || year_ < 1 || year_ > 30827) {
    ReadSystemClock(false, &at);
    return PlatformZoneOffset(at);
  }
  at.year = uint16_t(year_);
  at.month = uint16_t(month_);
  at.dayOfWeek = uint16_t(weekday_ - 1);
  at.day = uint16_t(day_);
  bool timed = IsTimeValid();
  at.hour = uint16_t(timed ? hour_ : 12);
  at.minute = uint16_t(timed ? minute_ : 0);
  at.second = uint16_t(timed ? second_ : 0);
  at.milliseconds = 0;
  return PlatformZoneOffset(at);
}
