// The host has no user32: the Latin-1 rules stay in force, and case-insensitive
// equality folds each unit with them.
#include "core/char_class.h"

bool EqualIgnoreCaseW(const wchar16* a, int32_t aUnits, const wchar16* b, int32_t bUnits) {
  if (aUnits != bUnits) return false;
  for (int32_t i = 0; i < aUnits; i++)
    if (a[i] != b[i] && ToLowerLatin1(a[i]) != ToLowerLatin1(b[i])) return false;
  return true;
}
