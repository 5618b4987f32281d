#include "uninstall/uninstall_folders.h"

namespace {

String Normalised(const String& pathW) {
  String p = pathW;
  p.TrimW();
  while (p.LengthW() > 0 && p.AtW(p.LengthW() - 1) == u'\\') p.SetLengthW(p.LengthW() - 1);
  p.MakeLowerW();
  return p;
}

// `inner` (normalised) is `outer` or lies below it.
bool AtOrBelow(const String& inner, const String& outer) {
  if (outer.IsEmpty() || !inner.StartsWithW(outer.TextW())) return false;
  return inner.LengthW() == outer.LengthW() || inner.AtW(outer.LengthW()) == u'\\';
}

}  // namespace

bool RefusesTreeDeletion(const String& folderW, const Vector<String>& guardedW) {
  const String folder = Normalised(folderW);
  if (folder.LengthW() <= 3) return true;
  // The folder itself, or a folder above it: the user's files would go with it.
  for (int32_t i = 0; i < guardedW.Count(); ++i)
    if (AtOrBelow(Normalised(guardedW[i]), folder)) return true;
  return false;
}
