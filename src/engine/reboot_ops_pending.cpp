// The system's pending rename list as pairs, and the pairs of our files.
#include "core/path.h"
#include "engine/reboot_ops.h"

namespace {

// Folds A to Z only; other letters, accented ones included, must match exactly. Both the set's
// entries and the looked-up paths go through here, which is what makes the two comparable.
String LowerAscii(const wchar16* text, int32_t units) {
  String lower;
  lower.AssignW(text, units);
  wchar16* p = lower.DataW();
  for (int32_t i = 0; i < units; i++)
    if (p[i] >= 'A' && p[i] <= 'Z') p[i] = wchar16(p[i] + 32);
  return lower;
}

// "\??\C:\x" and "!\??\C:\x" name C:\x.
String WithoutPrefix(const String& path) {
  const wchar16* p = path.TextW();
  int32_t skip = 0;
  while (p[skip] == '\\' || p[skip] == '?' || p[skip] == '!') skip++;
  String rest;
  rest.AssignW(p + skip);
  return rest;
}

bool InSet(const LowerPathSet& set, const String& path) {
  return set.Find(LowerAscii(path.TextW(), path.LengthW())) != nullptr;
}

// A null log turns reporting off without a test at each caller.
void Line(String* log, const char* format, const String& path) {
  if (log) log->AppendFormat(format, PathFromWide(path.TextW()).Text());
}

}  // namespace

void AddToPathSetW(LowerPathSet& set, const wchar16* path) {
  set.Set(LowerAscii(path, LengthOfW(path)), true);
}

void AddToPathSet(LowerPathSet& set, const char* path) {
  String wide;
  // A path that cannot be converted is left out of the set without a report.
  if (PathToWide(path, wide)) AddToPathSetW(set, wide.TextW());
}

void ParsePendingRenames(const void* bytes, int32_t length, Vector<PendingRename>& pairs) {
  pairs.SetCount(0);
  const wchar16* u = static_cast<const wchar16*>(bytes);
  // The length is in bytes and an odd last byte is ignored: 7 bytes give 3 units. Null or empty
  // input gives no pairs.
  int32_t n = bytes && length > 0 ? length / 2 : 0;
  // The list ends in one more zero after the last string's own.
  if ((n == 1 && u[0] == 0) || (n >= 2 && u[n - 1] == 0 && u[n - 2] == 0)) n--;
  Vector<String> strings;
  // Empty strings are kept, because an empty destination is what marks a deletion. The units
  // x,0,0,0 first lose the final zero, then split into "x" and "", one pair that deletes x.
  for (int32_t pos = 0; pos < n;) {
    int32_t end = pos;
    while (end < n && u[end] != 0) end++;
    strings.AppendNew().AssignW(u + pos, end - pos);
    pos = end + 1;
  }
  for (int32_t i = 0; i < strings.Count(); i += 2) {
    PendingRename& pair = pairs.AppendNew();
    pair.source = strings[i];
    // With an odd number of strings the last source keeps an empty destination and so reads as a
    // deletion.
    if (i + 1 < strings.Count()) pair.destination = strings[i + 1];
  }
}

// The reverse of ParsePendingRenames: two terminated strings per pair and one closing zero. No
// pairs give a single zero unit.
String PendingRenamesValue(const Vector<PendingRename>& pairs) {
  String value;
  for (int32_t i = 0; i < pairs.Count(); i++) {
    value.AppendW(pairs[i].source.TextW(), pairs[i].source.LengthW());
    value.AppendCharW(0);
    value.AppendW(pairs[i].destination.TextW(), pairs[i].destination.LengthW());
    value.AppendCharW(0);
  }
  value.AppendCharW(0);
  return value;
}

int32_t DropPendingRenames(Vector<PendingRename>& pairs, const LowerPathSet& files, String* log,
                           bool (*recycle)(const wchar16* path)) {
  int32_t dropped = 0;
  for (int32_t i = 0; i < pairs.Count();) {
    bool drop = false;
    // A filled destination means a move, and the pair is matched by its destination; a deletion is
    // matched by its source.
    if (!pairs[i].destination.IsEmpty()) {
      String destination = WithoutPrefix(pairs[i].destination);
      if (InSet(files, destination)) {
        Line(log, "File \"%s\" was removed from the list of pending moves.\r\n", destination);
        // The move's source is the temporary copy that waits for the restart.
        if (recycle) recycle(WithoutPrefix(pairs[i].source).TextW());
        drop = true;
      }
    } else {
      String source = WithoutPrefix(pairs[i].source);
      // A pair with both strings empty names nothing and is dropped as well.
      if (source.IsEmpty() || InSet(files, source)) {
        Line(log, "File \"%s\" was removed from the list of pending deletions.\r\n", source);
        drop = true;
      }
    }
    if (drop) {
      // The next pair moves to index i, so i must not advance here.
      pairs.Remove(i);
      dropped++;
    } else {
      i++;
    }
  }
  return dropped;
}
