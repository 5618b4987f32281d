/*
 * Edits a semicolon-separated folder list held in a string. Both edits look first for the folder
 * with its closing semicolon, then for the folder at the very end, and the value changes only when
 * they return true.
 */
#include "engine/system_path.h"

namespace {

String EntryOf(const String& folderW) {
  String entry = folderW;
  entry.AppendCharW(u';');
  return entry;
}

}  // namespace

bool AddPathEntry(String& valueW, const String& folderW) {
  if (valueW.IsEmpty() || folderW.IsEmpty()) return false;
  if (valueW.FindW(EntryOf(folderW).TextW(), 0, kFindIgnoreCase) >= 0 || valueW.EndsWithW(folderW.TextW(), true))
    return false;
  if (!valueW.EndsWithW(u";")) valueW.AppendCharW(u';');
  valueW.Append(folderW);
  return true;
}

bool RemovePathEntry(String& valueW, const String& folderW) {
  if (valueW.IsEmpty() || folderW.IsEmpty()) return false;
  String entry = EntryOf(folderW);
  int32_t at = valueW.FindW(entry.TextW(), 0, kFindIgnoreCase);
  if (at >= 0) {
    valueW.EraseW(at, entry.LengthW());
    return true;
  }
  // The last entry may lack a semicolon, so the search above misses it.
  if (!valueW.EndsWithW(folderW.TextW(), true)) return false;
  valueW.SetLengthW(valueW.LengthW() - folderW.LengthW());
  if (valueW.EndsWithW(u";")) valueW.SetLengthW(valueW.LengthW() - 1);
  return true;
}
