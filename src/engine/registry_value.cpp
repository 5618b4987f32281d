/*
 * Splits registry value text into its root, key path and value name, accepting just the two
 * upper-case root prefixes.
 */
#include "engine/registry_value.h"

#include "core/path.h"

bool IsRegistryValueText(const String& text) { return text.StartsWith("HKLM\\") || text.StartsWith("HKCU\\"); }

bool ParseRegistryValueText(const String& text, RegistryValueName& out) {
  if (!IsRegistryValueText(text)) return false;
  String rest = WidePath(text.Text() + 5);
  int32_t cut = -1;
  for (int32_t i = 0; i < rest.LengthW(); ++i)
    if (rest.AtW(i) == u'\\') cut = i;
  // No second backslash leaves -1 and an empty key gives 0, so "HKLM\Run" is refused here.
  if (cut <= 0) return false;
  out.currentUser = text.StartsWith("HKCU\\");
  out.keyW = String::FromW(rest.TextW(), cut);
  out.valueW = String::FromW(rest.TextW() + cut + 1);
  return true;
}
