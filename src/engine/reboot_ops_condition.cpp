// The conditions of the package's conditional deletions.
#include "core/date_time.h"
#include "engine/reboot_ops.h"

namespace {

DateTime FromFileDate(const FileDate& d) {
  DateTime t;
  t.SetDate(d.month, d.day, d.year);
  t.SetTime(d.hour, d.minute, d.second);
  return t;
}

bool Holds(int order, int relation) {
  // relation: 0 equal, 1 same or later, 2 same or earlier
  if (relation == 0) return order == 0;
  return relation == 1 ? order >= 0 : order <= 0;
}

}  // namespace

DeletionVerdict CheckDeletionCondition(uint8_t kind, const char* value, const FileDate& lastWrite, int64_t size) {
  if (kind == 0 || kind > 6) return kDeleteFile;
  const char* text = value ? value : "";
  if (kind <= 3) {
    DateTime wanted;
    wanted.Parse(text);  // keeps the date when the time is missing
    if (!wanted.IsDateValid()) return kBadDeletionDate;
    DateTime file = FromFileDate(lastWrite);
    int order = wanted.IsTimeValid() ? file.Compare(wanted) : file.CompareDate(wanted);
    return Holds(order, kind - 1) ? kDeleteFile : kKeepFile;
  }
  const char* cursor = text;
  int64_t limit = ParseInt(cursor);
  int order = size < limit ? -1 : size > limit ? 1 : 0;
  return Holds(order, kind - 4) ? kDeleteFile : kKeepFile;
}
