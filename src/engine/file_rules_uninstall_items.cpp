// The uninstall items that installing leaves: files, folders to remove when
// empty, registry entries.
#include "core/path.h"
#include "engine/file_rules.h"
#include "engine/setup_state.h"

bool RecordForUninstall(SetupState& state, const String& path, uint8_t kind) {
  int32_t bar = path.At(0) == '|' ? 1 : 0;
  if (path.Length() - bar <= 3) return false;  // a drive root
  if (kind == kUninstallFolder) {
    for (int32_t i = 0; i < state.uninstallItems.Count(); i++) {
      const SetupState::UninstallItem& item = state.uninstallItems[i];
      if (item.kind == kUninstallFolder && item.path.Length() == path.Length() && item.path.EqualsI(path.Text()))
        return false;
    }
  }
  SetupState::UninstallItem& item = state.uninstallItems.AppendNew();
  item.kind = kind;
  item.path = path;
  return true;
}

bool RecordForUninstallW(SetupState& state, const wchar16* path, uint8_t kind) {
  return RecordForUninstall(state, PathFromWide(path), kind);
}
