// The [rename] section of wininit.ini: the 9x family's list of restart-time
// moves ("NUL" as the name deletes the value's file).
#include "engine/reboot_ops.h"

bool AddWininitRenameText(String& text, const char* name, const char* value) {
  if (!name || !*name || !value || !*value) return false;
  String entry("\r\n");
  entry.Append(name);
  entry.AppendChar('=');
  entry.Append(value);
  int32_t header = text.Find("[rename]", 0, kFindIgnoreCase);
  if (header >= 0) {
    // Right after the header, so that the new entry is the section's first.
    text.Insert(header + 8, entry);
    return true;
  }
  char last = text.At(text.Length() - 1);
  if (!text.IsEmpty() && last != '\r' && last != '\n') text.Append("\r\n");
  text.Append("[rename]");
  text.Append(entry);
  return true;
}
