// Registry values named by the package as text ("HKLM\key path\value"), and
// (Windows) reading their text.
#pragma once
#include "core/string.h"

// "HKLM\key path\value" or "HKCU\..." (with case), split at the last backslash.
struct RegistryValueName {
  bool currentUser = false;
  String keyW;    // UTF-16
  String valueW;  // UTF-16; may be empty (the key's default value)
};
bool IsRegistryValueText(const String& text);
bool ParseRegistryValueText(const String& text, RegistryValueName& out);

// ---- Windows ----

// A text value (REG_SZ or REG_EXPAND_SZ) of HKEY_CURRENT_USER or
// HKEY_LOCAL_MACHINE, opened for reading only.
bool ReadRegistryText(bool currentUser, const String& keyW, const String& valueW, String& textW);
// A text value of an open key (an HKEY); false when missing or of another type.
bool QueryRegistryText(void* key, const wchar_t* name, String& textW);
