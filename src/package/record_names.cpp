#include "package/record_names.h"

#include "common/package_format.h"
#include "common/package_names.h"

namespace {

bool Safe(const String& name, NameUse use) {
  return CheckPackageName(name.Text(), name.Length(), use) == NameProblem::kNone;
}

}  // namespace

int RecordNameCode(const FileRecord& record) {
  // A destination without a backslash is the file's new name.
  const bool renames = !record.destination.IsEmpty() && !record.destination.Contains('\\');
  if (!Safe(renames ? record.destination : record.name, NameUse::kFile)) return kCorruptUnsafeName;
  String destination = record.destination;
  destination.Trim();  // as the resolution against the kind's folder takes it
  if (!renames && !Safe(destination, NameUse::kPath)) return kCorruptUnsafeName;
  // The desktop and start-menu bits are the ones that carry the icon text;
  // an empty shortcut name is made from the target's.
  const bool shortcut = record.kind == kFileStartup || (record.kind == kFileOrdinary && (record.flags & kFileFlagIconMask));
  if (shortcut && !record.description.IsEmpty() && !Safe(record.description, NameUse::kFile)) return kCorruptUnsafeName;
  return 0;
}
