// What an uninstallation removes from the registry besides the associations:
// the recorded values, the product's own key tree and the package's registry
// lines.
#include <windows.h>

#include "common/product_key.h"
#include "core/path.h"
#include "engine/registry_layer.h"
#include "engine/registry_value.h"
#include "uninstall/uninstall_steps.h"

namespace {

// Limits how many parent levels are tried under the local machine root.
const int kParentLevels = 20;
// "Software\" and one character: a shorter path is "Software" itself.
const int32_t kShortestProductPath = 10;

// "a\b\c" into "a\b" and "c"; false without a backslash.
bool SplitLast(const String& whole, String& parent, String& name) {
  const String path = whole;  // `parent` may be `whole` itself
  // Stops just after the last backslash: for "a\b\c" i ends at 4, so the parent is the first 3
  // characters and the name starts at 4. A path ending in a backslash gives an empty name.
  int32_t i = path.Length();
  while (i > 0 && path.At(i - 1) != '\\') --i;
  if (i == 0) return false;
  parent.Assign(path.Data(), i - 1);
  name.Assign(path.Data() + i, path.Length() - i);
  return true;
}

// A key is deleted through its parent. A path without a backslash, or a parent that does not open
// for whatever reason, is reported as missing.
RegistryDeletion DeleteKey(RegistryRootId root, const String& path, bool onlyWhenEmpty, uint32_t access) {
  String parent, name;
  RegistryKey key;
  if (!SplitLast(path, parent, name) || !key.Open(root, parent.Text(), false, access)) return kRegistryMissing;
  return key.DeleteSubkey(name.Text(), onlyWhenEmpty);
}

bool DeleteKeyAllProfiles(const String& path, bool onlyWhenEmpty, uint32_t access) {
  String parent, name;
  return SplitLast(path, parent, name) && DeleteSubkeyAllProfiles(parent.Text(), name.Text(), onlyWhenEmpty, access);
}

void DeleteValue(RegistryRootId root, const char* key, const String& name, uint32_t access) {
  RegistryKey k;
  if (!k.Open(root, key, false, access)) return;
  // A name beyond the ANSI code page is recorded in its `|` UTF-8 form.
  if (name.At(0) == '|') {
    RegDeleteValueW(static_cast<HKEY>(k.Handle()), reinterpret_cast<const wchar_t*>(WidePath(name).TextW()));
  } else {
    k.DeleteValue(name.Text());
  }
}

}  // namespace

void DeleteRegistryValues(const Vector<String>& lines) {
  for (int32_t i = 0; i < lines.Count(); ++i) {
    String key, name;
    if (!SplitLast(lines[i], key, name)) continue;
    const char* rest = key.Text();
    RegistryRootId root = MatchRegistryRoot(key.Text(), rest);
    // Records of earlier installations hold the install-location value as
    // the package names it, without the prefix's first backslash.
    if (root == kRootNone && IsRegistryValueText(key)) {
      root = key.StartsWith("HKCU\\") ? kRootCurrentUser : kRootLocalMachine;
      rest = key.Text() + 5;
    }
    if (root != kRootNone) DeleteValue(root, rest, name, kRegistryAccess);
  }
}

void DeleteProductRegistry(const String& productKey, uint32_t access) {
  // A record edited by hand, or made by another writer, may name Software
  // itself or a tree every program shares: the tree deletion would take it.
  if (productKey.IsEmpty() || CheckProductKey(productKey.Data(), size_t(productKey.Length())) != kProductKeyFine) return;
  String path = "Software\\";
  path.Append(productKey);
  if (DeleteKey(kRootLocalMachine, path, false, access) == kRegistryDeleted) {
    String parent = path, name;
    for (int level = 0; level < kParentLevels && SplitLast(parent, parent, name) && parent.Contains('\\'); ++level) {
      if (DeleteKey(kRootLocalMachine, parent, true, access) != kRegistryDeleted) break;
    }
  }
  DeleteKeyAllProfiles(path, false, access);
  String parent = path, name;
  while (SplitLast(parent, parent, name) && parent.Length() >= kShortestProductPath)
    DeleteKeyAllProfiles(parent, true, access);
}

void UndoRegistryLines(const Vector<String>& lines, uint32_t access) {
  for (int32_t i = 0; i < lines.Count(); ++i) {
    RegistryLine line;
    int32_t position = 0;
    if (!NextRegistryLine(lines[i], position, line)) continue;
    const Vector<String>& f = line.fields;
    const bool allProfiles = IsAllProfilesPath(f[0].Text());
    const char* rest = f[0].Text();
    RegistryRootId root = allProfiles ? kRootUsers : MatchRegistryRoot(f[0].Text(), rest);
    if (allProfiles) rest += 6;
    if (root == kRootNone) continue;
    if (f.Count() == 1 && f[0].Count('\\') >= 2) {
      if (allProfiles) {
        DeleteKeyAllProfiles(String(rest), true, access);
      } else {
        DeleteKey(root, String(rest), true, access);
      }
    } else if (f.Count() == kRegistryValueFields && !f[kRegistryFieldKeep].Equals("1")) {
      if (allProfiles)
        DeleteValueAllProfiles(rest, f[kRegistryFieldName].Text(), access);
      else
        DeleteValue(root, rest, f[kRegistryFieldName], access);
    }
  }
}
