#include "uninstall/uninstall_folders.h"

namespace {

String Normalised(const String& pathW) {
  String p = pathW;
  p.TrimW();
  while (p.LengthW() > 0 && p.AtW(p.LengthW() - 1) == u'\\') p.SetLengthW(p.LengthW() - 1);
  p.MakeLowerW();
  return p;
}

}  // namespace

bool RefusesTreeDeletion(const String& folderW, const Vector<String>& guardedW) {
  const String folder = Normalised(folderW);
  if (folder.LengthW() <= 3) return true;
  for (int32_t i = 0; i < guardedW.Count(); ++i) {
    const String guarded = Normalised(guardedW[i]);
    if (guarded.IsEmpty() || !guarded.StartsWithW(folder.TextW())) continue;
    // The folder itself, or a folder above it: the user's files would go with it.
    if (guarded.LengthW() == folder.LengthW() || guarded.AtW(folder.LengthW()) == u'\\') return true;
  }
  return false;
}
