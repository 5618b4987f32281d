#include <windows.h>

#include "core/file_system.h"
#include "core/path.h"
#include "engine/install_log.h"
#include "engine/registry_layer.h"
#include "engine/registry_value.h"
#include "uninstall/uninstall_key.h"

namespace {

const wchar_t kUninstallRoot[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

const wchar_t* AsWin(const String& s) { return reinterpret_cast<const wchar_t*>(s.TextW()); }

HKEY RootKey(UninstallValueRoot root) {
  switch (root) {
    case UninstallValueRoot::kCurrentUser: return HKEY_CURRENT_USER;
    case UninstallValueRoot::kClassesRoot: return HKEY_CLASSES_ROOT;
    case UninstallValueRoot::kUsers: return HKEY_USERS;
    default: return HKEY_LOCAL_MACHINE;
  }
}

LONG Apply(HKEY key, const UninstallKeyValue& v) {
  switch (v.kind) {
    case UninstallKeyValue::kText:
    case UninstallKeyValue::kExpandText:
      // The size is in bytes and includes the terminator, hence the 2 added: "abc" has a Length of
      // 6 and is stored as 8 bytes.
      return RegSetValueExW(key, AsWin(v.nameW), 0, v.kind == UninstallKeyValue::kText ? REG_SZ : REG_EXPAND_SZ,
                            reinterpret_cast<const BYTE*>(v.textW.TextW()), DWORD(v.textW.Length() + 2));
    case UninstallKeyValue::kNumber: {
      DWORD n = v.number;
      return RegSetValueExW(key, AsWin(v.nameW), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), sizeof n);
    }
    case UninstallKeyValue::kDelete: {
      LONG rc = RegDeleteValueW(key, AsWin(v.nameW));
      // A value that is already absent counts as deleted, so it adds no failure.
      return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
    }
  }
  return ERROR_SUCCESS;
}

// A package value in a key of its own, created when missing.
void ApplyElsewhere(const UninstallKeyValue& v) {
  HKEY key = nullptr;
  LONG rc = RegCreateKeyExW(RootKey(v.root), AsWin(v.keyW), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
  if (rc == ERROR_SUCCESS) {
    rc = Apply(key, v);
    RegCloseKey(key);
  }
  if (rc != ERROR_SUCCESS) {
    AddFailureFormat("Failed to save data in registry key \"%s\": %s\r\n", v.what.Text(), SystemErrorText(DWORD(rc)).Text());
  }
}

bool IsFile(const String& pathW) {
  const DWORD attributes = GetFileAttributesW(AsWin(pathW));
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

bool WriteUninstallKey(const String& keyName, const Vector<UninstallKeyValue>& values, String& errorText) {
  String path = String::FromW(reinterpret_cast<const wchar16*>(kUninstallRoot));
  String nameW;
  PathToWide(keyName.Text(), nameW);
  path.AppendW(nameW.TextW(), nameW.LengthW());
  HKEY key = nullptr;
  LONG rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, AsWin(path), 0, nullptr, 0, KEY_READ | KEY_WRITE | KEY_WOW64_32KEY,
                            nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) {
    errorText = SystemErrorText(DWORD(rc));
    return false;
  }
  for (int32_t i = 0; i < values.Count(); ++i) {
    const UninstallKeyValue& v = values[i];
    if (v.root != UninstallValueRoot::kUninstallKey) {
      ApplyElsewhere(v);
    } else if (LONG failed = Apply(key, v)) {
      if (!v.what.IsEmpty()) {
        AddFailureFormat("Failed to save data in registry key \"%s\": %s\r\n", v.what.Text(),
                         SystemErrorText(DWORD(failed)).Text());
      }
    }
  }
  // The uninstall command is read back: it is what makes the entry work, so
  // it must be what was meant and start a program that is there.
  const UninstallKeyValue& command = values[0];
  String backW;
  const bool same = QueryRegistryText(key, AsWin(command.nameW), backW) && backW.EqualsW(command.textW.TextW()) &&
                    IsFile(CommandProgramW(backW));
  RegCloseKey(key);
  return same;
}

String ReadPathValue(const RegistryKey& key, const wchar_t* name, bool asPath) {
  String textW;
  if (!key.IsOpen() || !QueryRegistryText(key.Handle(), name, textW)) return String();
  return asPath ? PathFromWide(textW.TextW(), textW.LengthW()) : textW;
}
