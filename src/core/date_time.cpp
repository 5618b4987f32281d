// Calendar: day numbers, validity, arithmetic, comparison, system records.
#include "core/date_time.h"

namespace {

const char* const kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

// Day number of 1601-01-01, where file times start.
const int64_t kFileTimeEpoch = 2305813;
const int64_t kTicksPerSecond = 10000000;
const int32_t kGregorianStart = 2299160;  // day number of 1582-10-15

// Division and remainder rounding towards minus infinity: the calendar
// formulas are floors, and they must hold for negative years too.
int64_t FloorDiv(int64_t a, int64_t b) {
  // C++ division truncates towards zero: -1 / 4 gives 0 with remainder -1, and the differing signs
  // lower the quotient to -1.
  int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// For a positive b the result lies in 0 to b - 1, so -1 modulo 7 is 6.
int64_t FloorMod(int64_t a, int64_t b) { return a - FloorDiv(a, b) * b; }

}  // namespace

bool IsLeapYear(int32_t year) {
  // Before 1582 every fourth year is a leap year. With no year 0, negative years move up by one
  // first: -1 becomes 0 and -5 becomes -4, both leap years.
  if (year < 1582) return FloorMod(year < 0 ? int64_t(year) + 1 : year, 4) == 0;
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int32_t MonthLength(int32_t month, int32_t year) {
  static const int8_t kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kLengths[month - 1];
}

const char* WeekdayName(int32_t weekday) { return weekday >= 1 && weekday <= 7 ? kWeekdays[weekday - 1] : ""; }

const char* MonthName(int32_t month) { return month >= 1 && month <= 12 ? kMonths[month - 1] : ""; }

int64_t DayNumberOf(int32_t month, int32_t day, int32_t year) {
  // Year -1 (1 BC) is year 0 of the astronomers' count that the formula uses.
  int64_t y = year < 0 ? int64_t(year) + 1 : year;
  int64_t m = month;
  // January and February count as months 13 and 14 of the year before, which puts the leap day at
  // the end of the counted year. For 2000-01-01, y is 1999 and m is 13: 730134 + 428 + 1 + 1720994
  // = 2451557, and the Gregorian correction of 2 - 19 + 4 = -13 gives 2451544.
  if (m <= 2) {
    y -= 1;
    m += 12;
  }
  int64_t n = FloorDiv(1461 * y, 4) + FloorDiv(306001 * (m + 1), 10000) + day + 1720994;
  // The date is compared as one decimal number, built from the original year and month because y
  // and m may have been shifted. In October 1582 the correction is 2 - 15 + 3 = -10, so the 15th
  // directly follows the 4th.
  if (int64_t(year) * 10000 + int64_t(month) * 100 + day >= 15821015)
    n += 2 - FloorDiv(y, 100) + FloorDiv(y, 400);
  return n;
}

void DateTime::ClearDate() {
  dayNumber_ = 0;
  month_ = 0;
  day_ = 0;
  year_ = kNoYear;
  weekday_ = 0;
}

void DateTime::ClearTime() {
  hour_ = -1;
  minute_ = -1;
  second_ = -1;
}

void DateTime::SetFields(int32_t month, int32_t day, int32_t year) {
  month_ = month;
  day_ = day;
  year_ = year;
  // The weekday comes from dayNumber_, so callers must set that first. Day number 2451544 gives
  // remainder 6 and thus weekday 7, a Saturday; day number 0 means no date and gets weekday 0.
  weekday_ = dayNumber_ == 0 ? 0 : int32_t(FloorMod(int64_t(dayNumber_) + 2, 7)) + 1;
}

// Nothing is rejected here: 30 February 2023 gets the day number of 2 March but keeps its fields,
// and IsDateValid turns it down later.
void DateTime::SetDate(int32_t month, int32_t day, int32_t year) {
  int64_t n = year == kNoYear ? 0 : DayNumberOf(month, day, year);
  // A day number beyond 32 bits cannot be kept: the value has no date then.
  dayNumber_ = n > INT32_MAX || n < INT32_MIN ? 0 : int32_t(n);
  SetFields(month, day, year);
}

void DateTime::SetDayNumber(int32_t dayNumber) {
  if (dayNumber == 0) return ClearDate();
  // The standard conversion back from a Julian day number, in integers.
  int64_t z = int64_t(dayNumber) + 1;
  int64_t a = z;
  if (dayNumber >= kGregorianStart) {
    int64_t alpha = FloorDiv(4 * z - 7468865, 146097);
    a = z + 1 + alpha - FloorDiv(alpha, 4);
  }
  // Undoes DayNumberOf, again with years that start in March. Day number 2451544 gives a =
  // 2451558, b = 2453082, c = 6715, d = 2452653 and e = 14, hence day 1, month 1 and year 2000.
  int64_t b = a + 1524;
  int64_t c = FloorDiv(20 * b - 2442, 7305);
  int64_t d = FloorDiv(1461 * c, 4);
  int64_t e = FloorDiv((b - d) * 10000, 306001);
  int64_t day = b - d - FloorDiv(306001 * e, 10000);
  int64_t month = e < 14 ? e - 1 : e - 13;
  int64_t year = month > 2 ? c - 4716 : c - 4715;
  // The formula counts a year 0; it becomes -1, and earlier years shift with it.
  if (year <= 0) year -= 1;
  dayNumber_ = dayNumber;
  SetFields(int32_t(month), int32_t(day), int32_t(year));
}

void DateTime::SetTime(int32_t hour, int32_t minute, int32_t second) {
  hour_ = hour;
  minute_ = minute;
  second_ = second;
}

bool DateTime::IsDateValid() const {
  // The weekday test also catches dates whose day number did not fit in 32 bits, since those carry
  // weekday 0.
  return year_ != kNoYear && month_ >= 1 && month_ <= 12 && weekday_ >= 1 && weekday_ <= 7 && day_ >= 1 &&
         day_ <= MonthLength(month_, year_);
}

bool DateTime::IsTimeValid() const {
  return hour_ >= 0 && hour_ <= 23 && minute_ >= 0 && minute_ <= 59 && second_ >= 0 && second_ <= 59;
}

void DateTime::AddDays(int32_t days) {
  if (dayNumber_ == 0) return;
  int64_t n = int64_t(dayNumber_) + days;
  // A sum of exactly 0 would read as "no date", so it clears the date just as an overflow does.
  if (n > INT32_MAX || n < INT32_MIN || n == 0) return ClearDate();
  SetDayNumber(int32_t(n));
}

void DateTime::AddHours(int64_t hours) {
  if (!IsTimeValid()) SetTime(0, 0, 0);
  int64_t total = hour_ + hours;
  // Floored division keeps the hour in 0 to 23 in both directions: 1 o'clock minus 3 hours is -2,
  // which becomes 22 with a carry of -1 day. Without a date the hour simply wraps.
  hour_ = int32_t(FloorMod(total, 24));
  int64_t days = FloorDiv(total, 24);
  if (days != 0 && dayNumber_ != 0) {
    if (days > INT32_MAX || days < INT32_MIN) return ClearDate();
    AddDays(int32_t(days));
  }
}

void DateTime::AddMinutes(int64_t minutes) {
  // The time must be made valid before minute_ is read, because a cleared minute is -1 and would
  // enter the sum.
  if (!IsTimeValid()) SetTime(0, 0, 0);
  int64_t total = minute_ + minutes;
  minute_ = int32_t(FloorMod(total, 60));
  AddHours(FloorDiv(total, 60));
}

void DateTime::ToUniversal() { AddMinutes(-ZoneOffset()); }

void DateTime::ToLocal() {
  DateTime local = *this;
  // ZoneOffset takes the value for local time, but it is still universal here, so this offset is
  // only a first guess.
  int32_t offset = ZoneOffset();
  local.AddMinutes(offset);
  // Near a change of the zone's rules the offset of the local result decides.
  int32_t again = local.ZoneOffset();
  if (again != offset) {
    // Starts again from the universal value, as otherwise both offsets would be added. With a
    // first guess of -240, 04:00 becomes midnight; if the offset there is -300, the result is
    // 23:00 the day before.
    local = *this;
    local.AddMinutes(again);
  }
  *this = local;
}

int64_t DateTime::Seconds() const {
  int64_t s = int64_t(dayNumber_) * 86400;
  if (IsTimeValid()) s += hour_ * 3600 + minute_ * 60 + second_;
  return s;
}

int DateTime::CompareDate(const DateTime& other) const {
  bool mine = IsDateValid(), theirs = other.IsDateValid();
  // Two invalid dates compare equal, so Compare then goes on to decide by the time alone.
  if (!mine || !theirs) return int(mine) - int(theirs);
  return dayNumber_ < other.dayNumber_ ? -1 : dayNumber_ > other.dayNumber_ ? 1 : 0;
}

int DateTime::Compare(const DateTime& other) const {
  int byDate = CompareDate(other);
  if (byDate != 0) return byDate;
  int32_t a = IsTimeValid() ? hour_ * 3600 + minute_ * 60 + second_ : 0;
  int32_t b = other.IsTimeValid() ? other.hour_ * 3600 + other.minute_ * 60 + other.second_ : 0;
  return a < b ? -1 : a > b ? 1 : 0;
}

DateTime DateTime::FromSystemTime(const SystemTime& st) {
  DateTime v;
  // The record's dayOfWeek is ignored, as SetDate works out the weekday itself; milliseconds are
  // dropped.
  v.SetDate(st.month, st.day, st.year);
  v.SetTime(st.hour, st.minute, st.second);
  return v;
}

bool DateTime::ToSystemTime(SystemTime* out) const {
  // The system's record holds the years 1601 to 30827.
  if (!IsDateValid() || !IsTimeValid() || year_ < 1601 || year_ > 30827) return false;
  out->year = uint16_t(year_);
  out->month = uint16_t(month_);
  out->dayOfWeek = uint16_t(weekday_ - 1);
  out->day = uint16_t(day_);
  out->hour = uint16_t(hour_);
  out->minute = uint16_t(minute_);
  out->second = uint16_t(second_);
  out->milliseconds = 0;
  return true;
}

DateTime DateTime::FromFileTime(uint64_t ticks) {
  uint64_t seconds = ticks / kTicksPerSecond;
  DateTime v;
  // Even the largest tick count is only about 21.4 million days, so the day number fits in 32
  // bits.
  v.SetDayNumber(int32_t(kFileTimeEpoch + int64_t(seconds / 86400)));
  uint32_t inDay = uint32_t(seconds % 86400);
  v.SetTime(int32_t(inDay / 3600), int32_t(inDay / 60 % 60), int32_t(inDay % 60));
  return v;
}

bool DateTime::ToFileTime(uint64_t* ticks) const {
  // Ticks are unsigned and start at 1601-01-01 00:00, which gives 0; earlier dates have no value,
  // and *ticks is then left untouched.
  if (!IsDateValid() || !IsTimeValid() || dayNumber_ < kFileTimeEpoch) return false;
  int64_t seconds = (dayNumber_ - kFileTimeEpoch) * 86400 + hour_ * 3600 + minute_ * 60 + second_;
  *ticks = uint64_t(seconds) * kTicksPerSecond;
  return true;
}
