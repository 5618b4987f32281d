// Durations as English phrases: a unit and the remainder in the next one.
#include "core/date_time.h"

namespace {

const char* Plural(int64_t count) { return count == 1 ? "" : "s"; }

void AppendMinutes(String& out, int64_t seconds) {
  out.AppendFormat("%lld minute%s, %lld seconds", (long long)(seconds / 60), Plural(seconds / 60),
                   (long long)(seconds % 60));
}

void AppendHours(String& out, int64_t seconds) {
  int64_t hours = seconds / 3600;
  out.AppendFormat("%lld hour%s, %lld minutes", (long long)hours, Plural(hours), (long long)(seconds % 3600 / 60));
}

void AppendDays(String& out, int64_t seconds) {
  int64_t days = seconds / 86400;
  out.AppendFormat("%lld day%s, %lld hours", (long long)days, Plural(days), (long long)(seconds % 86400 / 3600));
}

}  // namespace

void AppendDuration(String& out, int64_t seconds) {
  if (seconds < 100)
    out.AppendFormat("%lld seconds", (long long)seconds);
  else if (seconds < 3600)
    AppendMinutes(out, seconds);
  else if (seconds / 60 > 1440)
    AppendDays(out, seconds);
  else
    AppendHours(out, seconds);
}

// Exactly one day reads "1 day, 0 hours" here but "24 hours, 0 minutes" in
// whole seconds: the two forms have always drawn the line differently.
void AppendDurationMs(String& out, int64_t milliseconds) {
  int64_t seconds = milliseconds / 1000;
  if (milliseconds < 1000)
    out.AppendFormat("%lld millisecond%s", (long long)milliseconds, Plural(milliseconds));
  else if (milliseconds < 100000)
    out.AppendFormat("%.1f seconds", double(milliseconds) / 1000);
  else if (seconds < 3600)
    AppendMinutes(out, seconds);
  else if (seconds / 60 > 1439)
    AppendDays(out, seconds);
  else
    AppendHours(out, seconds);
}
