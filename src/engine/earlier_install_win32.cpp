/*
 * Opens the product's key below the Uninstall root, copies its texts into the entry and closes the
 * key again.
 */
#include "engine/earlier_install.h"

#include <windows.h>

#include "engine/registry_value.h"

namespace {

const wchar_t kUninstallRoot[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

const wchar_t* AsWin(const String& s) { return reinterpret_cast<const wchar_t*>(s.TextW()); }

// With no buffers the query only tells whether the value exists, whatever its type or length.
bool HasValue(HKEY key, const wchar_t* name) {
  return RegQueryValueExW(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

}  // namespace

bool ReadUninstallEntry(const String& keyNameW, UninstallEntry& entry) {
  String path;
  path.AppendW(reinterpret_cast<const wchar16*>(kUninstallRoot));
  path.AppendW(keyNameW.TextW(), keyNameW.LengthW());
  HKEY key;
  // Returns before the entry is touched, so the caller's contents stay as they were.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, AsWin(path), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  // Presence alone counts here, so this can be true while uninstallCommandW ends up empty.
  entry.hasUninstallCommand = HasValue(key, L"UninstallString") || HasValue(key, L"QuietUninstallString");
  QueryRegistryText(key, L"QuietUninstallString", entry.uninstallCommandW);
  if (entry.uninstallCommandW.IsEmpty()) QueryRegistryText(key, L"UninstallString", entry.uninstallCommandW);
  QueryRegistryText(key, L"InstallLocation", entry.locationW);
  QueryRegistryText(key, L"DisplayVersion", entry.versionW);
  QueryRegistryText(key, L"SharedFiles", entry.sharedFilesW);
  QueryRegistryText(key, L"ProductStartMenu", entry.startMenuW);
  RegCloseKey(key);
  return true;
}
