// Fonts among the product's files: the file rules put the file into the
// Fonts folder and load it; here it gets its entry in the system's fonts
// table, and at uninstallation entry, resource and file go again.
#include <windows.h>

#include "common/package_format.h"
#include "core/path.h"
#include "engine/file_rules.h"
#include "engine/font_list.h"
#include "engine/message_box.h"
#include "engine/messages.h"
#include "engine/registry_layer.h"
#include "engine/setup_state.h"
#include "engine/shared_files.h"
#include "engine/system_integration.h"
#include "platform/shell_folders.h"
#include "platform/shell_notify.h"
#include "platform/system_keys.h"

namespace {

const wchar_t* Win(const String& wide) { return reinterpret_cast<const wchar_t*>(wide.TextW()); }

HKEY OpenFontsTable(bool create) {
  HKEY key = nullptr;
  const wchar_t* name = reinterpret_cast<const wchar_t*>(FontsKeyW());
  LONG result = create ? RegCreateKeyExW(HKEY_LOCAL_MACHINE, name, 0, nullptr, 0, kRegistryAccess, nullptr, &key,
                                         nullptr)
                       : RegOpenKeyExW(HKEY_LOCAL_MACHINE, name, 0, kRegistryAccess, &key);
  return result == ERROR_SUCCESS ? key : nullptr;
}

}  // namespace

// The description comes as UTF-8 from the package, the file name as an
// 8-bit path.
void RegisterFont(SetupState&, const String& description, const String& fileName) {
  HKEY key = OpenFontsTable(true);
  if (!key) return;
  String file = WidePath(fileName);
  RegSetValueExW(key, Win(WideText(description, kCodePageUtf8)), 0, REG_SZ,
                 reinterpret_cast<const BYTE*>(file.TextW()), DWORD(file.LengthW() + 1) * 2);
  RegCloseKey(key);
}

void BroadcastFontChangeIfNeeded(SetupState& state) {
  if (state.fontInstalled) NotifyFontsChanged();
}

int RemoveFonts(SetupState& state, const String& productFonts) {
  bool ask = !state.automaticMode && HasFlag(state.ProductFlags, kFlagAskBeforeFontRemoval);
  String folder = FolderPathW(FolderKind::kFonts);
  HKEY key = OpenFontsTable(false);
  int removed = 0;
  int32_t at = 0;
  String name, file;
  while (NextFontEntry(productFonts, at, name, file)) {
    String nameW = WideText(name, kCodePageUtf8);
    if (ask && !AskYesNo(state, MessageWith(state, kMsgFontQuestion, MessageArg::Text(nameW)),
                         MessageCopy(state, kMsgFontCaption)))
      continue;
    if (key) RegDeleteValueW(key, Win(nameW));
    String fileW = WidePath(file);
    RemoveFontResourceW(Win(fileW));
    DeleteFileW(Win(JoinPathW(folder.TextW(), fileW.TextW())));
    ++removed;
  }
  if (key) RegCloseKey(key);
  return removed;
}
