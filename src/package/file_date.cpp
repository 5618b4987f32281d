/*
 * Orders two time stamps, most significant field first, and formats one as text.
 */
#include "package/file_date.h"

namespace {
// Compares instead of subtracting, since a difference of two int32_t values can overflow.
int Order(int32_t a, int32_t b) { return a < b ? -1 : a > b ? 1 : 0; }
}  // namespace

int ComparePackageFileDates(const PackageFileDate& a, const PackageFileDate& b) {
  // With no date on either side, the times alone decide.
  if (a.HasDate() != b.HasDate()) return a.HasDate() ? -1 : 1;
  if (a.HasDate()) {
    if (int c = Order(a.year, b.year)) return c;
    if (int c = Order(a.month, b.month)) return c;
    if (int c = Order(a.day, b.day)) return c;
  }
  if (!a.HasTime()) return b.HasTime() ? 1 : 0;
  if (!b.HasTime()) return -1;
  if (int c = Order(a.hour, b.hour)) return c;
  if (int c = Order(a.minute, b.minute)) return c;
  return Order(a.second, b.second);
}

// Missing parts print as stored: a default stamp gives "0/0/00 -1:00:00".
String PackageFileDateText(const PackageFileDate& d) {
  String text;
  text.AppendFormat("%d/%d/%02d %d:%02d:%02d", int(d.year), int(d.month), int(d.day), int(d.hour), int(d.minute),
                    int(d.second));
  return text;
}
