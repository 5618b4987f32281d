/*
 * Reads a text value in two steps, first its size and then its data, through a key the caller
 * holds open or one that ReadRegistryText opens and closes itself.
 */
#include "engine/registry_value.h"

#include <windows.h>

namespace {

const wchar_t* AsWin(const String& s) { return reinterpret_cast<const wchar_t*>(s.TextW()); }

}  // namespace

bool QueryRegistryText(void* openKey, const wchar_t* name, String& textW) {
  HKEY key = static_cast<HKEY>(openKey);
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  String buffer;
  // The size is in bytes; two more leave room for a UTF-16 terminator.
  buffer.SetLength(int32_t(size) + 2);
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.Data()), &size) != ERROR_SUCCESS)
    return false;
  int32_t units = int32_t(size / 2);
  const wchar16* p = buffer.TextW();
  // Stored text may lack a terminator or hold data after one, so the scan ends at whichever limit
  // comes first: 10 bytes give at most 5 units.
  int32_t n = 0;
  while (n < units && p[n]) ++n;
  textW.AssignW(p, n);
  return true;
}

bool ReadRegistryText(bool currentUser, const String& keyW, const String& valueW, String& textW) {
  HKEY key;
  if (RegOpenKeyExW(currentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, AsWin(keyW), 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return false;
  bool found = QueryRegistryText(key, AsWin(valueW), textW);
  RegCloseKey(key);
  return found;
}
