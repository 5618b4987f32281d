// Calendar dates with an optional time of day, their English texts, and
// durations. A date is kept both as month/day/year and as a day number (the
// Julian day number minus 1), Gregorian from 15 October 1582 on and Julian
// before, with no year 0 (year -1 is 1 BC).
#pragma once
#include "core/string.h"
#include "core/types.h"

// Same layout as the system's SYSTEMTIME (dayOfWeek 0 = Sunday).
struct SystemTime {
  uint16_t year, month, dayOfWeek, day, hour, minute, second, milliseconds;
};

// The system's time-zone record for one year: biases in minutes west of
// Greenwich; a transition with year 0 is "the n-th weekday of the month"
// (day = n, 5 = the last one), otherwise a fixed date. month 0: no transition.
struct ZoneRules {
  int32_t bias;
  int32_t standardBias;
  int32_t daylightBias;
  SystemTime standardDate;  // daylight time ends, given in daylight time
  SystemTime daylightDate;  // daylight time starts, given in standard time
};

// How a parsed "+hhmm" / "-hhmm" is applied.
enum ParsedOffset { kOffsetToLocal, kOffsetToUniversal };

const int32_t kNoYear = -2147483647 - 1;

class DateTime {
 public:
  DateTime() { ClearDate(); ClearTime(); }

  static DateTime Now();           // local clock
  static DateTime NowUniversal();  // universal clock
  // File times: 100-nanosecond ticks since 1601-01-01 00:00, no zone applied.
  static DateTime FromFileTime(uint64_t ticks);
  static DateTime FromSystemTime(const SystemTime& st);
  bool ToSystemTime(SystemTime* out) const;  // false for an invalid date or time
  bool ToFileTime(uint64_t* ticks) const;    // false as well, and before 1601

  void SetDate(int32_t month, int32_t day, int32_t year);
  void SetDateExpandingYear(int32_t month, int32_t day, int32_t year);  // 0..100 moved near now
  void SetDayNumber(int32_t dayNumber);  // 0 clears the date
  void SetTime(int32_t hour, int32_t minute, int32_t second);
  void ClearDate();
  void ClearTime();

  int32_t DayNumber() const { return dayNumber_; }
  int32_t Month() const { return month_; }
  int32_t Day() const { return day_; }
  int32_t Year() const { return year_; }
  int32_t Weekday() const { return weekday_; }  // 1 = Sunday ... 7 = Saturday, 0 none
  int32_t Quarter() const { return (month_ - 1) / 3 + 1; }
  int32_t Hour() const { return hour_; }
  int32_t Minute() const { return minute_; }
  int32_t Second() const { return second_; }
  bool IsDateValid() const;
  bool IsTimeValid() const;

  // Arithmetic. Adding hours or minutes to a value without a time starts
  // from midnight; the carry into days needs a date.
  void AddDays(int32_t days);
  void AddHours(int64_t hours);
  void AddMinutes(int64_t minutes);
  void ToLocal();      // the value is universal time
  void ToUniversal();  // the value is local time

  // Seconds since day number 0; the time counts only when valid.
  int64_t Seconds() const;
  int64_t SecondsSince(const DateTime& earlier) const { return Seconds() - earlier.Seconds(); }
  int64_t MinutesSince(const DateTime& earlier) const { return SecondsSince(earlier) / 60; }
  int64_t MinutesUntilNow() const { return Now().MinutesSince(*this); }

  // Local offset from universal time at this value (minutes east of
  // Greenwich); no date: now; no time: noon.
  int32_t ZoneOffset() const;

  // <0, 0, >0. An invalid date sorts first; a missing time counts as 00:00:00.
  int CompareDate(const DateTime& other) const;
  int Compare(const DateTime& other) const;

  // Pattern letters (d m w y M W D Y Q H h i s ap AP b); null or empty is the
  // default pattern. FormatDate knows only the date letters.
  String Format(const char* pattern = nullptr) const;
  String FormatDate(const char* pattern = nullptr) const;
  void AppendFormatted(String& out, const char* pattern, bool withTime) const;
  // "HH:ii:ss", "m/d/yy" or "m/d/yy HH:ii:ss" by what is valid.
  String Text() const;

  // English dates ("July 26th, 2016", "26-Jul-2016", "7/26/16", "2016-07-26",
  // "7/2016") and date-times (a date, then "h:ii[:ss][am|pm][+hhmm]").
  // On failure the date (and a failed time) is cleared. `end`, when given,
  // receives where reading stopped.
  bool ParseDate(const char* text, bool dayBeforeMonth = false, const char** end = nullptr);
  bool Parse(const char* text, bool dayBeforeMonth = false, ParsedOffset offset = kOffsetToLocal,
             const char** end = nullptr);

 private:
  void SetFields(int32_t month, int32_t day, int32_t year);
  int AppendLetter(String& out, const char* p, bool withTime) const;
  bool ReadDate(const char*& p, bool dayBeforeMonth);
  bool ReadTime(const char*& p, ParsedOffset offset);

  int32_t dayNumber_;
  int32_t month_;
  int32_t day_;
  int32_t year_;
  int32_t weekday_;
  int32_t hour_;
  int32_t minute_;
  int32_t second_;
};

// Calendar facts.
bool IsLeapYear(int32_t year);
int32_t MonthLength(int32_t month, int32_t year);  // 0 outside 1..12
int64_t DayNumberOf(int32_t month, int32_t day, int32_t year);  // unchecked, may exceed 32 bits
const char* WeekdayName(int32_t weekday);  // 1..7, else ""
const char* MonthName(int32_t month);      // 1..12, else ""
// A year from 0 to 100 moved into the century nearest to currentYear.
int32_t ExpandTwoDigitYear(int32_t year, int32_t currentYear);

// Number words: "Twenty Six", "Twenty First", "Nineteen Oh Five".
void AppendCardinalWords(String& out, int64_t number);
void AppendOrdinalWords(String& out, int32_t number);
void AppendYearWords(String& out, int32_t year);

// Durations as English phrases: "1 minute, 40 seconds", "1.5 seconds".
void AppendDuration(String& out, int64_t seconds);
void AppendDurationMs(String& out, int64_t milliseconds);

// The offset (minutes east) that a zone record gives for a local wall time.
int32_t ZoneRulesOffset(const ZoneRules& rules, const SystemTime& local);

// Platform pieces (date_time_win32.cpp / date_time_host.cpp).
void ReadSystemClock(bool universal, SystemTime* out);
int32_t PlatformZoneOffset(const SystemTime& local);
