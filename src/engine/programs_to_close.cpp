/*
 * Compares a window's class and title with the patterns of a program-to-close record.
 */
#include "engine/programs_to_close.h"

bool NamePatternMatches(const String& pattern, const String& name) {
  // "*pad" matches "Notepad"; a lone "*" matches every name, even an empty one.
  if (pattern.At(0) == '*') return pattern.Length() == 1 || name.Find(pattern.Text() + 1, 0, kFindIgnoreCase) >= 0;
  return pattern.Equals(name);
}

bool ProgramMatchesWindow(const ProgramToClose& record, const String& windowClass, const String& windowTitle) {
  if (record.windowClass.IsEmpty() && record.windowTitle.IsEmpty()) return false;
  if (!record.windowClass.IsEmpty() && !NamePatternMatches(record.windowClass, windowClass)) return false;
  if (!record.windowTitle.IsEmpty() && !NamePatternMatches(record.windowTitle, windowTitle)) return false;
  return true;
}
