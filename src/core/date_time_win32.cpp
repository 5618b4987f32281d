// The system's clock and time-zone records.
#include <windows.h>

#include <cstring>

#include "core/date_time.h"

namespace {

// Supplies the portable date code with the Windows clock and the zone offset for a given local
// time. System records are copied into SystemTime, and the offset comes from that year's rules
// through ZoneRulesOffset, or from the current zone state when those rules cannot be had. The byte
// copy in Mirror relies on this size check.
static_assert(sizeof(SystemTime) == sizeof(SYSTEMTIME), "SystemTime mirrors SYSTEMTIME");

typedef BOOL(WINAPI* ZoneForYear)(USHORT, void*, LPTIME_ZONE_INFORMATION);

// Windows before Vista lacks the per-year records; looked up once.
ZoneForYear ZoneForYearFunction() {
  static ZoneForYear function = reinterpret_cast<ZoneForYear>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTimeZoneInformationForYear")));
  return function;
}

SystemTime Mirror(const SYSTEMTIME& st) {
  SystemTime out;
  memcpy(&out, &st, sizeof out);
  return out;
}

}  // namespace

void ReadSystemClock(bool universal, SystemTime* out) {
  SYSTEMTIME st;
  if (universal)
    GetSystemTime(&st);
  else
    GetLocalTime(&st);
  *out = Mirror(st);
}

int32_t PlatformZoneOffset(const SystemTime& local) {
  TIME_ZONE_INFORMATION zone;
  ZoneForYear forYear = ZoneForYearFunction();
  if (forYear && forYear(local.year, nullptr, &zone)) {
    ZoneRules rules;
    rules.bias = zone.Bias;
    rules.standardBias = zone.StandardBias;
    rules.daylightBias = zone.DaylightBias;
    rules.standardDate = Mirror(zone.StandardDate);
    rules.daylightDate = Mirror(zone.DaylightDate);
    return ZoneRulesOffset(rules, local);
  }
  // Without per-year rules only today's offset is known.
  switch (GetTimeZoneInformation(&zone)) {
    case TIME_ZONE_ID_DAYLIGHT:
      // Windows biases are minutes to add to local time to reach universal time, hence the minus:
      // a bias of 480 with -60 for daylight gives -420.
      return -(zone.Bias + zone.DaylightBias);
    case TIME_ZONE_ID_INVALID:
      return 0;
    default:
      // A zero month means the zone has no transitions, so StandardBias is left out.
      return zone.StandardDate.wMonth != 0 ? -(zone.Bias + zone.StandardBias) : -zone.Bias;
  }
}
