// The Path value of the machine's environment, read whole however long it
// is and written back as an expandable text.
#include <windows.h>

#include "core/path.h"
#include "engine/registry_layer.h"
#include "engine/system_integration.h"
#include "engine/system_path.h"

namespace {

const wchar_t kEnvironmentKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
const wchar_t kPath[] = L"Path";

typedef bool (*PathEdit)(String& valueW, const String& folderW);

void EditSystemPath(const String& folderW, PathEdit edit) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kEnvironmentKey, 0, kRegistryAccess, &key) != ERROR_SUCCESS)
    return;
  DWORD type = 0;
  DWORD size = 0;
  String value;
  if (RegQueryValueExW(key, kPath, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ) && size >= 2) {
    value.SetLength(int32_t(size));
    if (RegQueryValueExW(key, kPath, nullptr, &type, reinterpret_cast<BYTE*>(value.Data()), &size) != ERROR_SUCCESS)
      value.Clear();
    // The stored text need not end in a zero, and may end in several.
    int32_t units = LengthOfW(value.TextW());
    if (units > int32_t(size / 2)) units = int32_t(size / 2);
    value.SetLengthW(units);
    if (edit(value, folderW))
      RegSetValueExW(key, kPath, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(value.TextW()),
                     DWORD(value.LengthW() + 1) * 2);
  }
  RegCloseKey(key);
}

}  // namespace

void AddToPath(const String& folderW) { EditSystemPath(folderW, AddPathEntry); }
void RemoveFromPathW(const String& folderW) { EditSystemPath(folderW, RemovePathEntry); }
void RemoveFromPath(const String& folder) { RemoveFromPathW(WidePath(folder)); }
