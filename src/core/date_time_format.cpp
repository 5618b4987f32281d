// Writing dates: the pattern letters and the English number words.
#include "core/date_time.h"

namespace {

const char* const kUnits[] = {"Zero",    "One",     "Two",       "Three",    "Four",     "Five",    "Six",
                              "Seven",   "Eight",   "Nine",      "Ten",      "Eleven",   "Twelve",  "Thirteen",
                              "Fourteen", "Fifteen", "Sixteen",  "Seventeen", "Eighteen", "Nineteen"};
const char* const kTens[] = {"", "", "Twenty", "Thirty", "Forty", "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};
const char* const kFirstOrdinals[] = {"", "First", "Second", "Third", "Fourth", "Fifth",
                                      "Sixth", "Seventh", "Eighth", "Ninth"};
const char* const kTensOrdinals[] = {"", "Tenth", "Twentieth", "Thirtieth", "Fortieth", "Fiftieth",
                                     "Sixtieth", "Seventieth", "Eightieth", "Ninetieth"};

// Declared ahead because this function and AppendScaled call each other.
void AppendMagnitudeWords(String& out, uint64_t number);

// Writes the count of the scale, its word and then any remainder: 2016 by 1000 gives "Two Thousand
// Sixteen". Both parts are smaller than number, so the recursion ends. Above a million the count
// may itself be scaled, and 5000000000 reads "Five Thousand Million".
void AppendScaled(String& out, uint64_t number, uint64_t scale, const char* word) {
  AppendMagnitudeWords(out, number / scale);
  out.Append(word);
  if (number % scale != 0) {
    out.AppendChar(' ');
    AppendMagnitudeWords(out, number % scale);
  }
}

void AppendMagnitudeWords(String& out, uint64_t number) {
  if (number < 20) {
    out.Append(kUnits[number]);
  } else if (number < 100) {
    // number is at least 20 here, so the two empty entries at the start of kTens are not reached.
    out.Append(kTens[number / 10]);
    if (number % 10 != 0) {
      out.AppendChar(' ');
      out.Append(kUnits[number % 10]);
    }
  } else if (number < 1000) {
    AppendScaled(out, number, 100, " Hundred");
  } else if (number < 1000000) {
    AppendScaled(out, number, 1000, " Thousand");
  } else {
    AppendScaled(out, number, 1000000, " Million");
  }
}

// The sign is dropped, so both 1944 and -44 give 44.
int32_t LastTwoDigits(int32_t year) { return int32_t(year < 0 ? -(int64_t(year) % 100) : year % 100); }

void AppendName(String& out, const char* name, bool full) {
  // The lookups answer an out-of-range month or weekday with "", which writes nothing; the short
  // form is the first three letters, such as "Wed".
  if (*name) out.Append(name, full ? kToEnd : 3);
}

int32_t Hour12(int32_t hour) {
  // Hours 0 and 12 both show as 12, and 13 shows as 1.
  int32_t h = hour % 12;
  return h == 0 ? 12 : h;
}

}  // namespace

void AppendCardinalWords(String& out, int64_t number) {
  if (number < 0) out.Append("Negative ");
  // Unsigned, so that the magnitude of the smallest value fits.
  AppendMagnitudeWords(out, number < 0 ? uint64_t(0) - uint64_t(number) : uint64_t(number));
}

void AppendOrdinalWords(String& out, int32_t number) {
  if (number >= 1 && number <= 9) {
    out.Append(kFirstOrdinals[number]);
  } else if (number == 12) {
    out.Append("Twelfth");
  } else if (number >= 10 && number <= 19) {
    out.Append(kUnits[number]);
    out.Append("th");
  } else if (number >= 20 && number <= 99 && number % 10 == 0) {
    out.Append(kTensOrdinals[number / 10]);
  } else if (number >= 20 && number <= 99) {
    out.Append(kTens[number / 10]);
    out.AppendChar(' ');
    // Only the last word takes the ordinal form: 26 gives "Twenty" and "Sixth".
    out.Append(kFirstOrdinals[number % 10]);
  } else {
    // No day of a month reaches here; a broken value still reads as a number.
    AppendCardinalWords(out, number);
    out.Append("th");
  }
}

void AppendYearWords(String& out, int32_t year) {
  // Years are read in pairs, 2016 as "Twenty Sixteen" and 1905 as "Nineteen Oh Five". Years with 0
  // to 9 after the thousands are read as a plain number instead, so 2005 is "Two Thousand Five".
  if (year > 100 && year < 10000 && year % 1000 > 9) {
    AppendCardinalWords(out, year / 100);
    out.Append(year % 100 < 10 ? " Oh " : " ");
    AppendCardinalWords(out, year % 100);
  } else {
    AppendCardinalWords(out, year);
  }
}

void DateTime::AppendFormatted(String& out, const char* pattern, bool withTime) const {
  if (!pattern || !*pattern) pattern = withTime ? "m/d/y h:ii:ssap" : "m/d/y";
  for (const char* p = pattern; *p;) {
    int used = AppendLetter(out, p, withTime);
    // A result of 0 means the character names no field, so it is copied as it stands. The step is
    // then set to 1, without which the loop would not advance.
    if (used == 0) {
      out.AppendChar(*p);
      used = 1;
    }
    p += used;
  }
}

// Writes the field that the letters at p name; returns how many letters that
// took, 0 for a plain character.
int DateTime::AppendLetter(String& out, const char* p, bool withTime) const {
  char c = *p;
  // Reading p[1] stays within the text because c is not the terminator. At most two letters form a
  // field, so "ddd" on the 5th writes "05" and then "5".
  bool twice = p[1] == c;
  int used = twice ? 2 : 1;
  const char* number = twice ? "%02d" : "%d";
  switch (c) {
    case 'd':
      out.AppendFormat(number, day_);
      return used;
    case 'm':
      out.AppendFormat(number, month_);
      return used;
    case 'w':
      out.AppendFormat(number, weekday_);
      return used;
    case 'y':
      // Doubling does more than pad here: for 2016, "y" writes "16" and "yy" writes "2016".
      if (twice)
        out.AppendFormat("%04d", year_);
      else
        out.AppendFormat("%02d", LastTwoDigits(year_));
      return used;
    case 'M':
      AppendName(out, MonthName(month_), twice);
      return used;
    case 'W':
      AppendName(out, WeekdayName(weekday_), twice);
      return used;
    case 'D':
      if (twice)
        AppendOrdinalWords(out, day_);
      else
        AppendOrdinal(out, day_);
      return used;
    case 'Y':
      if (twice) {
        AppendYearWords(out, year_);
      } else {
        // The "Oh " stands for the leading zero, so 2005 reads "Oh Five".
        if (LastTwoDigits(year_) < 10) out.Append("Oh ");
        AppendCardinalWords(out, LastTwoDigits(year_));
      }
      return used;
    case 'Q':
      // The quarter is written for date-only patterns; with a time, the letter passes through as
      // plain text.
      if (withTime) return 0;
      out.AppendFormat("Q%d", Quarter());
      return 1;
  }
  // The letters below need a time, so in a date-only pattern they are copied as plain text.
  if (!withTime) return 0;
  switch (c) {
    case 'H':
      out.AppendFormat(number, hour_);
      return used;
    case 'h':
      out.AppendFormat(number, Hour12(hour_));
      return used;
    case 'i':
      out.AppendFormat(number, minute_);
      return used;
    case 's':
      out.AppendFormat(number, second_);
      return used;
    case 'a':
      // A lone "a" is plain text; only the pair "ap" is a field, and it writes a single letter.
      if (p[1] != 'p') return 0;
      out.AppendChar(hour_ < 12 ? 'a' : 'p');
      return 2;
    case 'A':
      if (p[1] != 'P') return 0;
      out.Append(hour_ < 12 ? "a.m." : "p.m.");
      return 2;
    case 'b': {
      int32_t offset = ZoneOffset();
      // The sign is split off so that hours and minutes both divide a positive number: -210 gives
      // "-0330".
      int32_t size = offset < 0 ? -offset : offset;
      out.AppendFormat("%c%02d%02d", offset < 0 ? '-' : '+', size / 60, size % 60);
      return 1;
    }
  }
  return 0;
}

String DateTime::Format(const char* pattern) const {
  String out;
  AppendFormatted(out, pattern, true);
  return out;
}

String DateTime::FormatDate(const char* pattern) const {
  String out;
  AppendFormatted(out, pattern, false);
  return out;
}

String DateTime::Text() const {
  bool date = IsDateValid(), time = IsTimeValid();
  // The doubled "yy" gives the full year, so the text reads like 7/26/2016 09:05:00.
  if (date && time) return Format("m/d/yy HH:ii:ss");
  if (date) return FormatDate("m/d/yy");
  if (time) return Format("HH:ii:ss");
  return String();
}
