// The portable conversions and the zone code checked against the system's
// own answers.
#include <windows.h>

#include <gtest/gtest.h>

#include "core/date_time.h"

namespace {

uint64_t Ticks(const FILETIME& ft) { return (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

TEST(DateTimeWin32, FileTimesAgreeWithTheSystem) {
  const uint64_t cases[] = {0, 116444736000000000ull, 131140119090000000ull, 125911584000000000ull,
                            (uint64_t(1) << 62) + 12345678901ull};
  for (uint64_t ticks : cases) {
    FILETIME ft;
    ft.dwLowDateTime = DWORD(ticks);
    ft.dwHighDateTime = DWORD(ticks >> 32);
    SYSTEMTIME st;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &st)) << ticks;
    DateTime d = DateTime::FromFileTime(ticks);
    EXPECT_EQ(d.Year(), st.wYear) << ticks;
    EXPECT_EQ(d.Month(), st.wMonth) << ticks;
    EXPECT_EQ(d.Day(), st.wDay) << ticks;
    EXPECT_EQ(d.Weekday() - 1, st.wDayOfWeek) << ticks;
    EXPECT_EQ(d.Hour(), st.wHour) << ticks;
    EXPECT_EQ(d.Minute(), st.wMinute) << ticks;
    EXPECT_EQ(d.Second(), st.wSecond) << ticks;
    SystemTime mine;
    ASSERT_TRUE(d.ToSystemTime(&mine));
    st.wMilliseconds = 0;
    FILETIME back;
    ASSERT_TRUE(SystemTimeToFileTime(reinterpret_cast<const SYSTEMTIME*>(&mine), &back));
    uint64_t ours = 0;
    ASSERT_TRUE(d.ToFileTime(&ours));
    EXPECT_EQ(ours, Ticks(back));
  }
}

TEST(DateTimeWin32, ClockAgreesWithTheSystemFileTime) {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  DateTime fromSystem = DateTime::FromFileTime(Ticks(ft));
  int64_t apart = DateTime::NowUniversal().SecondsSince(fromSystem);
  EXPECT_LE(apart < 0 ? -apart : apart, 2);
}

// Today's offset is known to both ways of asking: the per-year rules must
// give what the plain call reports for now.
TEST(DateTimeWin32, OffsetOfNowAgreesWithTheCurrentZone) {
  TIME_ZONE_INFORMATION zone;
  DWORD kind = GetTimeZoneInformation(&zone);
  ASSERT_NE(kind, TIME_ZONE_ID_INVALID);
  int32_t expected = kind == TIME_ZONE_ID_DAYLIGHT ? -(zone.Bias + zone.DaylightBias)
                                                   : -(zone.Bias + zone.StandardBias);
  EXPECT_EQ(DateTime::Now().ZoneOffset(), expected);
  EXPECT_EQ(DateTime().ZoneOffset(), expected);
}

TEST(DateTimeWin32, OffsetsOfOtherDatesAreSensible) {
  TIME_ZONE_INFORMATION zone;
  GetTimeZoneInformation(&zone);
  bool sawStandard = false, sawDaylight = false;
  for (int32_t month = 1; month <= 12; month++) {
    DateTime d;
    d.SetDate(month, 15, 2016);
    int32_t offset = d.ZoneOffset();
    // Either the standard or the daylight offset of the zone.
    EXPECT_TRUE(offset == -(zone.Bias + zone.StandardBias) || offset == -(zone.Bias + zone.DaylightBias) ||
                offset == -zone.Bias)
        << month << ": " << offset;
    EXPECT_GE(offset, -14 * 60);
    EXPECT_LE(offset, 14 * 60);
    sawStandard = sawStandard || offset == -(zone.Bias + zone.StandardBias);
    sawDaylight = sawDaylight || offset == -(zone.Bias + zone.DaylightBias);
  }
  // A zone with daylight time keeps each offset for months: the dates of one
  // year must show both, whatever the current season.
  if (zone.StandardDate.wMonth != 0 && zone.DaylightBias != 0) {
    EXPECT_TRUE(sawStandard);
    EXPECT_TRUE(sawDaylight);
  }
}

}  // namespace
