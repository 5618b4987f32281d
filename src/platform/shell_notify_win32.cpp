/*
 * Tells the shell about changed associations and desktop contents through the optional
 * SHChangeNotify entry, and announces font changes by a window message. The shell calls share
 * Notify, which packs the arguments into a Notice for the guarded call.
 */
#include <windows.h>
#include <shlobj.h>

#include "platform/guarded_call.h"
#include "platform/shell32_win32.h"
#include "platform/shell_folders.h"
#include "platform/shell_notify.h"

namespace {

struct Notice {
  Shell32::ChangeNotify notify;
  LONG event;
  UINT flags;
  const void* item;
};

void Send(void* context) {
  Notice* n = static_cast<Notice*>(context);
  n->notify(n->event, n->flags, n->item, nullptr);
}

bool Notify(LONG event, UINT flags, const void* item) {
  Notice n = {Shell32EntryPoints().changeNotify, event, flags, item};
  if (!n.notify) return false;
  CallGuarded(Send, &n);  // a faulting shell extension must not end the installation
  return true;
}

}  // namespace

bool NotifyAssociationsChanged() { return Notify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr); }

bool NotifyDesktopChanged(bool allUsers) {
  FolderKind folder = allUsers ? FolderKind::kCommonDesktop : FolderKind::kDesktop;
  String path = FolderPath(folder);
  // The shell cannot read our "|"-UTF-8 form; such a path goes in UTF-16.
  if (path.At(0) == '|') {
    // Only a pointer is handed on, so this string has to live until Notify returns.
    String wide = FolderPathW(folder);
    return Notify(SHCNE_UPDATEDIR, SHCNF_PATHW, wide.TextW());
  }
  return Notify(SHCNE_UPDATEDIR, SHCNF_PATHA, path.Text());
}

// Posting does not wait for the receivers, so a hung window cannot hold up the caller.
bool NotifyFontsChanged() { return PostMessageW(HWND_BROADCAST, WM_FONTCHANGE, 0, 0) != 0; }
