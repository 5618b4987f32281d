// The host's clock and zone rules, standing in for the Windows calls.
#include <errno.h>
#include <sys/time.h>
#include <time.h>

#include "core/date_time.h"

void ReadSystemClock(bool universal, SystemTime* out) {
  struct timeval now;
  gettimeofday(&now, nullptr);
  // Seconds and milliseconds come from the same clock reading, so they cannot disagree.
  time_t seconds = now.tv_sec;
  struct tm parts;
  if (universal)
    gmtime_r(&seconds, &parts);
  else
    localtime_r(&seconds, &parts);
  // struct tm counts years from 1900 and months from 0.
  out->year = uint16_t(parts.tm_year + 1900);
  out->month = uint16_t(parts.tm_mon + 1);
  out->dayOfWeek = uint16_t(parts.tm_wday);
  out->day = uint16_t(parts.tm_mday);
  out->hour = uint16_t(parts.tm_hour);
  out->minute = uint16_t(parts.tm_min);
  out->second = uint16_t(parts.tm_sec);
  out->milliseconds = uint16_t(now.tv_usec / 1000);
}

// Has mktime turn the wall time into a moment, then reads the offset in force at that moment.
int32_t PlatformZoneOffset(const SystemTime& local) {
  struct tm parts = {};
  parts.tm_year = local.year - 1900;
  parts.tm_mon = local.month - 1;
  parts.tm_mday = local.day;
  parts.tm_hour = local.hour;
  parts.tm_min = local.minute;
  parts.tm_sec = local.second;
  parts.tm_isdst = -1;  // let the zone's rules decide
  // mktime also returns -1 for the second before 1970 began in universal time, so errno tells
  // failure apart and must be cleared first.
  errno = 0;
  time_t moment = mktime(&parts);
  if (moment == time_t(-1) && errno != 0) return 0;  // not representable here
  struct tm resolved;
  if (!localtime_r(&moment, &resolved)) return 0;
  // tm_gmtoff is in seconds, positive to the east, so -18000 gives -300 minutes.
  return int32_t(resolved.tm_gmtoff / 60);
}
