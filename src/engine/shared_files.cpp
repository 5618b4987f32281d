#include "engine/shared_files.h"

Vector<String> SplitSharedFiles(const String& text) {
  Vector<String> entries;
  // Paths hold no double quotes, so each pair of them encloses one entry,
  // whatever stands between the pairs; an unclosed last quote ends the list.
  for (int32_t open = text.Find("\""); open >= 0;) {
    int32_t close = text.Find("\"", open + 1);
    if (close < 0) break;
    if (close > open + 1) entries.Append(String(text.Text() + open + 1, close - open - 1));
    open = text.Find("\"", close + 1);
  }
  return entries;
}

bool AddSharedFile(String& list, const String& entry) {
  String quoted("\"");
  quoted.Append(entry);
  quoted.AppendChar('"');
  if (list.Find(quoted.Text(), 0, kFindIgnoreCase, quoted.Length()) >= 0) return false;
  if (!list.IsEmpty()) list.AppendChar(';');
  list.Append(quoted);
  return true;
}

char SplitSharedMarker(const String& entry, String& path) {
  char last = entry.At(entry.Length() - 1);
  bool marked = last == kSharedMarkerKeep || last == kSharedMarkerComServer || last == kSharedMarkerTypeLibrary;
  path.Assign(entry.Text(), marked ? entry.Length() - 1 : entry.Length());
  return marked ? last : 0;
}
