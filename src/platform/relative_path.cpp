// Relative paths against a base. The work is done on 8-bit text: every
// character the rules look at is ASCII, which UTF-8 and the ANSI code pages
// keep as it is, so the UTF-16 form goes through UTF-8.
#include "platform/relative_path.h"

namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool HasDrive(const String& s) { return IsLetter(s.At(0)) && s.At(1) == ':'; }

// How much of the path's start is a root that no removal takes away.
int32_t RootLength(const String& s) {
  if (HasDrive(s) && s.At(2) == '\\') return 3;
  if (s.StartsWith("\\\\")) return 2;
  return s.At(0) == '\\' ? 1 : 0;
}

// Removes the last element with its separator; the separator of a root
// stays. False when nothing can be removed.
bool RemoveLastElement(String& s) {
  int32_t root = RootLength(s);
  int32_t end = s.Length();
  if (end > root && s.At(end - 1) == '\\') end--;
  if (end <= root) return false;
  int32_t cut = -1;
  for (int32_t i = end - 1; i >= root && cut < 0; i--)
    if (s.At(i) == '\\') cut = i;
  if (cut < 0) {
    if (root == 0) return false;  // no separator at all
    cut = root;
  }
  s.SetLength(cut);
  return true;
}

bool AnsiToUtf8(String& s) {
  String wide;
  if (!ToWide(s.Text(), s.Length(), wide, kCodePageAnsi)) return false;
  return FromWide(wide.TextW(), wide.LengthW(), s, kCodePageUtf8);
}

}  // namespace

bool ResolveRelativePath(String& path, const String& baseGiven, bool allowRelativeBase) {
  String p = path;
  String base = baseGiven;
  p.Trim();
  base.Trim();
  if (p.IsEmpty() || base.IsEmpty()) return false;
  bool pathMarked = p.At(0) == '|';
  bool baseMarked = base.At(0) == '|';
  if (pathMarked) p.Erase(0, 1);
  if (baseMarked) base.Erase(0, 1);
  if (p.IsEmpty() || base.IsEmpty()) return false;
  if (!allowRelativeBase && base.At(0) != '\\' && RootLength(base) != 3) return false;
  if (p.StartsWith("\\\\")) return false;
  if (pathMarked != baseMarked && !AnsiToUtf8(pathMarked ? base : p)) return false;

  while (p.StartsWith("..\\") && RemoveLastElement(base)) p.Erase(0, 3);

  if (p.At(0) == '\\') {
    if (!HasDrive(base)) return false;
    p.Insert(0, base.Text(), 2);
  } else if (p.At(1) == ':') {
    if (p.At(2) == '\\' || !IsLetter(p.At(0))) return false;
    String rest = base;
    if (HasDrive(rest)) rest.Erase(0, 2);
    if (!rest.EndsWith("\\")) rest.AppendChar('\\');
    p.Insert(2, rest);
  } else {
    String joined = base;
    if (!joined.EndsWith("\\")) joined.AppendChar('\\');
    joined.Append(p);
    p = static_cast<String&&>(joined);
  }
  if (pathMarked || baseMarked) p.Prepend("|", 1);
  path = static_cast<String&&>(p);
  return true;
}

bool ResolveRelativePathW(String& path, const String& base, bool allowRelativeBase) {
  String p, b;
  if (!FromWide(path.TextW(), path.LengthW(), p, kCodePageUtf8) || !FromWide(base.TextW(), base.LengthW(), b, kCodePageUtf8))
    return false;
  // A bar cannot start a path, but in UTF-16 it would not be a mark either.
  if (p.At(0) == '|' || b.At(0) == '|') return false;
  if (!ResolveRelativePath(p, b, allowRelativeBase)) return false;
  String wide;
  if (!ToWide(p.Text(), p.Length(), wide, kCodePageUtf8)) return false;
  path = static_cast<String&&>(wide);
  return true;
}
