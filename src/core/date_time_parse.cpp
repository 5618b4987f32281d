// Reading English dates and times, and the expansion of two-digit years.
#include "core/date_time.h"

namespace {

// Turns English date and time text into a DateTime. The helpers take the read position by
// reference and move it past what they accept; ReadDate and ReadTime chain them, and ParseDate and
// Parse wrap those two, clearing what could not be read and reporting where reading stopped. The
// date has to be read before the time, because ReadTime picks up where ReadDate ended. Years from
// 0 to 100 are moved to the century nearest the system clock's year.
bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsSeparator(char c) { return c == '/' || c == '.' || c == '-'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

void SkipWhite(const char*& p) {
  while (IsWhite(*p)) p++;
}

// Digits only: a sign would swallow the dashes of "2016-07-26". Long runs
// are read whole but the value stops growing, so it cannot overflow.
bool ReadNumber(const char*& p, int32_t* value) {
  if (!IsDigit(*p)) return false;
  int32_t v = 0;
  // The last value that may still grow is 99999999, which gives at most 999999999 and so fits in
  // 32 bits.
  for (; IsDigit(*p); p++)
    if (v < 100000000) v = v * 10 + (*p - '0');
  *value = v;
  return true;
}

// True when `text` starts with the first `length` letters of `name` in any
// case and no further letter follows.
bool StartsWithWord(const char* text, const char* name, int length) {
  for (int i = 0; i < length; i++)
    if (Lower(text[i]) != Lower(name[i])) return false;
  return !IsLetter(text[length]);
}

// A full or three-letter name from names(1..count); returns its number or 0.
int32_t ReadName(const char*& p, const char* (*names)(int32_t), int32_t count) {
  for (int32_t i = 1; i <= count; i++) {
    const char* name = names(i);
    int full = 0;
    while (name[full]) full++;
    if (StartsWithWord(p, name, full)) {
      p += full;
      return i;
    }
    // The short form accepts "Jul" but not "Sept", because StartsWithWord refuses a further
    // letter.
    if (StartsWithWord(p, name, 3)) {
      p += 3;
      return i;
    }
  }
  return 0;
}

void SkipOrdinalSuffix(const char*& p) {
  static const char* const kSuffixes[] = {"st", "nd", "rd", "th"};
  for (const char* s : kSuffixes)
    if (Lower(p[0]) == s[0] && Lower(p[1]) == s[1]) {
      p += 2;
      return;
    }
}

// One optional separator character, with the white space around it.
bool SkipSeparator(const char*& p, bool (*is)(char)) {
  // White space is skipped even when no separator follows and the result is false, so a caller
  // that must keep its place saves it first.
  SkipWhite(p);
  if (!is(*p)) return false;
  p++;
  SkipWhite(p);
  return true;
}

bool IsComma(char c) { return c == ','; }
bool IsCommaOrColon(char c) { return c == ',' || c == ':'; }

// "+hhmm", "-hhmm" (also "+hh" and "+hh:mm") in minutes; false when absent.
bool ReadOffset(const char*& p, int32_t* minutes) {
  // Works on a copy, so that p stays put, white space included, when no offset follows.
  const char* q = p;
  SkipWhite(q);
  if ((*q != '+' && *q != '-') || !IsDigit(q[1])) return false;
  int32_t sign = *q == '-' ? -1 : 1;
  q++;
  const char* digits = q;
  int32_t value = 0;
  while (IsDigit(*q) && q - digits < 4) value = value * 10 + (*q++ - '0');
  int32_t hours = value, mins = 0;
  // More than two digits are read as hhmm: "+0530" gives 530, so 5 hours and 30 minutes, 330 in
  // all.
  if (q - digits > 2) {
    hours = value / 100;
    mins = value % 100;
  } else if (*q == ':' && IsDigit(q[1])) {
    q++;
    ReadNumber(q, &mins);
  }
  *minutes = sign * (hours * 60 + mins);
  p = q;
  return true;
}

}  // namespace

// Compares the year in the previous, the current and the next century and takes the closest;
// values outside 0 to 100 come back unchanged. In 2016, 70 lies 46 years back or 54 ahead and
// becomes 1970; 66 lies 50 either way and becomes 2066.
int32_t ExpandTwoDigitYear(int32_t year, int32_t currentYear) {
  if (year < 0 || year > 100) return year;
  int32_t t = year - currentYear % 100;
  int32_t best = t - 100;
  // On a tie the later century wins.
  if ((t < 0 ? -t : t) <= (best < 0 ? -best : best)) best = t;
  if ((t + 100 < 0 ? -(t + 100) : t + 100) <= (best < 0 ? -best : best)) best = t + 100;
  return currentYear + best;
}

void DateTime::SetDateExpandingYear(int32_t month, int32_t day, int32_t year) {
  SetDate(month, day, ExpandTwoDigitYear(year, Now().Year()));
}

bool DateTime::ReadDate(const char*& p, bool dayBeforeMonth) {
  SkipWhite(p);
  if (ReadName(p, WeekdayName, 7)) SkipSeparator(p, IsComma);
  SkipWhite(p);
  int32_t month = 0, day = 0, year = 0;
  month = ReadName(p, MonthName, 12);
  if (month) {
    SkipWhite(p);
    if (!ReadNumber(p, &day)) return false;
    SkipOrdinalSuffix(p);
    const char* afterDay = p;
    SkipSeparator(p, IsComma);
    // "July 2016", "July 2016 13:05": the one number was the year.
    if (!ReadNumber(p, &year) || *p == ':') {
      year = day;
      day = 1;
      // Back to just after the first number, so that the "13" of "13:05" is left for ReadTime.
      p = afterDay;
    }
  } else {
    int32_t first = 0;
    if (!ReadNumber(p, &first)) return false;
    bool separated = SkipSeparator(p, IsSeparator);
    month = ReadName(p, MonthName, 12);
    if (month) {
      // "26-Jul-2016", "26 July 2016"
      day = first;
      SkipSeparator(p, IsSeparator);
      if (!ReadNumber(p, &year)) return false;
    } else {
      int32_t second = 0, third = 0;
      if (!separated || !ReadNumber(p, &second)) return false;
      const char* afterSecond = p;
      if (SkipSeparator(p, IsSeparator) && ReadNumber(p, &third)) {
        // A first number above 1000 is taken as the year whatever dayBeforeMonth says. Otherwise
        // the flag decides: 7/8/2016 is July 8 without it and August 7 with it.
        if (first > 1000 && third < 32) {
          year = first;  // "2016-07-26"
          month = second;
          day = third;
        } else {
          month = dayBeforeMonth ? second : first;
          day = dayBeforeMonth ? first : second;
          year = third;
        }
      } else {
        p = afterSecond;  // "7/2016"
        month = first;
        day = 1;
        year = second;
      }
    }
  }
  SetDateExpandingYear(month, day, year);
  return IsDateValid();
}

bool DateTime::ReadTime(const char*& p, ParsedOffset offset) {
  SkipSeparator(p, IsCommaOrColon);
  int32_t hour = 0, minute = 0, second = 0;
  if (!ReadNumber(p, &hour) || *p != ':') return false;
  p++;
  if (!ReadNumber(p, &minute)) return false;
  if (*p == ':' && IsDigit(p[1])) {
    p++;
    ReadNumber(p, &second);
  }
  const char* q = p;
  SkipWhite(q);
  char half = Lower(*q);
  if (half == 'a' || half == 'p') {
    q++;
    if (*q == '.') q++;
    if (Lower(*q) == 'm') {
      q++;
      if (*q == '.') q++;
    }
    p = q;
    // 12 am becomes hour 0 and 12 pm stays 12, while 1 pm becomes 13.
    if (half == 'a' && hour == 12) hour = 0;
    if (half == 'p' && hour < 12) hour += 12;
  }
  if (hour > 23 || minute > 59 || second > 59) return false;
  SetTime(hour, minute, second);
  int32_t given = 0;
  if (ReadOffset(p, &given)) {
    // Subtracting the offset gives universal time: 10:00 +0200 becomes 08:00. The time must
    // already be set for this shift.
    AddMinutes(-given);
    if (offset == kOffsetToLocal) ToLocal();
  }
  return true;
}

bool DateTime::ParseDate(const char* text, bool dayBeforeMonth, const char** end) {
  const char* p = text ? text : "";
  bool ok = ReadDate(p, dayBeforeMonth);
  if (!ok) ClearDate();
  if (end) *end = ok ? p : text;
  return ok;
}

bool DateTime::Parse(const char* text, bool dayBeforeMonth, ParsedOffset offset, const char** end) {
  const char* p = text ? text : "";
  bool ok = ReadDate(p, dayBeforeMonth);
  if (!ok) ClearDate();
  // When only the time fails, the date just read stays set, though the result is false and *end
  // goes back to the start.
  if (!ok || !ReadTime(p, offset)) {
    ClearTime();
    if (end) *end = text;
    return false;
  }
  if (end) *end = p;
  return true;
}
