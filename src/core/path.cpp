// Path text rules, one template for 8-bit and UTF-16 text. Only 8-bit text
// knows the leading `|`; `Bar()` is how far its content starts.
#include "core/path.h"

#include <cstring>

#include "core/char_class.h"

namespace {

// A null 8-bit text counts as empty, so callers can test the length alone before they touch the
// first unit.
int32_t Len(const char* s) { return s ? int32_t(strlen(s)) : 0; }
int32_t Len(const wchar16* s) { return LengthOfW(s); }

String Make(const char* s, int32_t n) { return String(s, n); }
String Make(const wchar16* s, int32_t n) {
  String out;
  out.AssignW(s, n);
  return out;
}

// The unnamed second argument only picks the overload: a template passes `C()` to get the view of
// the String that matches its unit type.
const char* Units(const String& s, char) { return s.Text(); }
const wchar16* Units(const String& s, wchar16) { return s.TextW(); }
int32_t Count(const String& s, char) { return s.Length(); }
int32_t Count(const String& s, wchar16) { return s.LengthW(); }

// Testing `n` first keeps an empty or null text from being read.
int32_t Bar(const char* s, int32_t n) { return n > 0 && s[0] == '|' ? 1 : 0; }
// In UTF-16 text a `|` is an ordinary unit, so ValidPath refuses it there even at the front.
int32_t Bar(const wchar16*, int32_t) { return 0; }

bool IsLetterUnit(unsigned c) { return IsAsciiLetter(c); }

// The sets differ only in the wildcards they let through: `*` for the first, `*` and `?` for the
// second, neither by default. All of them hold `:`, so a drive's colon has to be skipped before
// the scan.
const char* IllegalChars(PathCharSet set) {
  switch (set) {
    case kPathCharsWithStar: return "/\"<>|?:;";
    case kFileSpecChars: return "/\"<>|:;";
    default: return "/\"<>|*?:;";
  }
}

// Units are compared at full width, so a UTF-16 unit such as 0x012A is not mistaken for `*`
// (0x2A).
bool IsIn(unsigned c, const char* set) {
  for (; *set; set++)
    if (c == unsigned(*set)) return true;
  return false;
}

// The outer layers come off in a fixed order: white space if `trim`, then one pair of quotes, then
// the bar. So `"|C:\a"` is checked as `C:\a`, while blanks inside the quotes stay part of the
// path. Nothing left means invalid.
template <class C>
bool ValidPath(const C* path, PathCharSet set, bool trim) {
  int32_t start = 0, end = Len(path);
  if (trim) {
    while (start < end && IsWhite(path[start])) start++;
    while (end > start && IsWhite(path[end - 1])) end--;
  }
  if (end - start >= 2 && path[start] == '"' && path[end - 1] == '"') {
    start++;
    end--;
  }
  start += Bar(path + start, end - start);
  if (start >= end) return false;
  const C* p = path + start;
  int32_t n = end - start;
  int32_t i = 0;
  // Stepping over the drive's colon leaves any later one to be refused: `C:a` passes, `C:a:b` and
  // `1:a` do not.
  if (n >= 2 && p[1] == ':') {
    if (!IsLetterUnit(p[0])) return false;
    i = 2;
  }
  const char* illegal = IllegalChars(set);
  for (; i < n; i++)
    if (IsIn(p[i], illegal)) return false;
  // A UNC path's leading pair is the only doubled backslash allowed.
  for (i = 1; i + 1 < n; i++)
    if (p[i] == '\\' && p[i + 1] == '\\') return false;
  return true;
}

// Unlike ValidPath, this skips no leading `|`, so a marked name is refused. Null, empty, `.` and
// `..` are refused too, but `...` passes.
template <class C>
bool ValidEntryName(const C* name) {
  int32_t n = Len(name);
  if (n == 0) return false;
  if (name[0] == '.' && (n == 1 || (n == 2 && name[1] == '.'))) return false;
  for (int32_t i = 0; i < n; i++)
    if (IsIn(name[i], "/\"<>|*?:;")) return false;
  return true;
}

// A drive needs its backslash to count: `C:\` is absolute, while `C:`, `C:a` and `\a` depend on a
// current drive or directory.
template <class C>
bool Absolute(const C* path) {
  int32_t n = Len(path), i = 0;
  while (i < n && IsWhite(path[i])) i++;
  i += Bar(path + i, n - i);
  const C* p = path + i;
  n -= i;
  if (n >= 2 && p[0] == '\\' && p[1] == '\\') return true;
  return n >= 3 && IsLetterUnit(p[0]) && p[1] == ':' && p[2] == '\\';
}

// The letter comes back in upper case (`|c:\x` gives `C`); the fallback is returned as it was
// passed. Leading white space is not skipped here, unlike in Absolute.
template <class C>
C Drive(const C* path, C fallback) {
  int32_t n = Len(path);
  int32_t b = Bar(path, n);
  if (n - b >= 2 && IsLetterUnit(path[b]) && path[b + 1] == ':') {
    C c = path[b];
    return c >= 'a' && c <= 'z' ? C(c - 32) : c;
  }
  return fallback;
}

// Joins the bare texts (no `|` handling).
template <class C>
String Join(const C* dir, int32_t dn, const C* name, int32_t nn) {
  // Past these two returns both texts have at least one unit, which the reads of `name[0]` and
  // `dir[dn - 1]` rely on.
  if (dn == 0) return Make(name, nn);
  if (nn == 0) return Make(dir, dn);
  C slash = '\\';
  String out;
  // Exactly one backslash is kept where both sides bring one: `C:\a\` and `\b` give `C:\a\b`.
  if (name[0] == '\\') {
    if (dir[dn - 1] == '\\') dn--;
    out = Make(dir, dn);
  } else {
    out = Make(dir, dn);
    // No backslash after a colon: `C:` and `a` give `C:a`, since `C:\a` would name a different
    // place. The length is in bytes, hence sizeof(C).
    if (dir[dn - 1] != '\\' && dir[dn - 1] != ':') out.Append(reinterpret_cast<const char*>(&slash), sizeof(C));
  }
  String tail = Make(name, nn);
  out.Append(tail);
  return out;
}

// The 8-bit text after the bar, in UTF-8 whichever form it came in.
String Utf8Body(const char* path) {
  // Reads `path[0]` unchecked; JoinPath calls this only with texts that are not empty.
  if (path[0] == '|') return String(path + 1);
  String wide, utf8;
  ToWide(path, kToEnd, wide, kCodePageAnsi);
  FromWide(wide.TextW(), wide.LengthW(), utf8, kCodePageUtf8);
  return utf8;
}

// Searches from `from` up to but not including `to`; the result is an index into `p`, not an
// offset from `from`.
template <class C>
int32_t LastSlash(const C* p, int32_t from, int32_t to) {
  for (int32_t i = to - 1; i >= from; i--)
    if (p[i] == '\\') return i;
  return -1;
}

template <class C>
int32_t First(const C* p, int32_t from, int32_t to, C c) {
  for (int32_t i = from; i < to; i++)
    if (p[i] == c) return i;
  return -1;
}

// A backslash takes precedence over a colon: `C:\a\b` gives 5, `C:a` gives 2. With a trailing
// backslash the result is `n`, an empty name.
template <class C>
int32_t NameStart(const C* p, int32_t n) {
  int32_t b = Bar(p, n);
  int32_t slash = LastSlash(p, b, n);
  if (slash >= 0) return slash + 1;
  int32_t colon = First(p, b, n, C(':'));
  return colon >= 0 ? colon + 1 : b;
}

// Position of the extension's dot, or -1.
template <class C>
int32_t ExtensionDot(const C* p, int32_t n) {
  // Stopping at a backslash keeps a directory's dot out of it: `a.b\c` has no extension. For
  // `.cfg` the dot is at 0, so the whole name is the extension.
  for (int32_t i = n - 1; i >= 0; i--) {
    if (p[i] == '\\') return -1;
    if (p[i] == '.') return i;
  }
  return -1;
}

template <class C>
String DirectoryOf(const C* p, int32_t n) {
  int32_t b = Bar(p, n);
  // Only the first entry of a `;` list supplies the backslash: `C:\a\b;D:\c` gives `C:\a`.
  int32_t limit = First(p, b, n, C(';'));
  if (limit < 0) limit = n;
  int32_t slash = LastSlash(p, b, limit);
  if (slash >= 0) {
    // A root keeps its backslash: `C:\`, `\`.
    bool root = slash == b || (slash == b + 2 && p[b + 1] == ':');
    return Make(p, root ? slash + 1 : slash);
  }
  int32_t colon = First(p, b, n, C(':'));
  return colon >= 0 ? Make(p, colon + 1) : String();
}

// Repeated calls climb to the root and then answer false, leaving the path alone: `C:\a\b`,
// `C:\a`, `C:\`. A relative path stops at its first element, so `a` is not emptied.
template <class C>
bool RemoveLast(String& path) {
  const C* p = Units(path, C());
  int32_t n = Count(path, C());
  int32_t b = Bar(p, n);
  // Where the root ends: the separator of `C:\`, `\\` or `\` is part of it.
  int32_t root = b;
  if (n - b >= 3 && p[b + 1] == ':' && p[b + 2] == '\\') {
    root = b + 3;
  } else if (n - b >= 2 && p[b] == '\\' && p[b + 1] == '\\') {
    root = b + 2;
  } else if (n - b >= 1 && p[b] == '\\') {
    root = b + 1;
  }
  int32_t end = n;
  // A trailing backslash belongs to the last element: `C:\a\b\` becomes `C:\a`, not `C:\a\b`.
  if (end > root && p[end - 1] == '\\') end--;
  int32_t slash = LastSlash(p, root, end);
  int32_t keep = slash >= 0 ? slash : root;
  if (keep == n || (slash < 0 && root == b)) return false;
  // `p` points into `path`, so the result is built apart before `path` is replaced.
  String cut = Make(p, keep);
  path = static_cast<String&&>(cut);
  return true;
}

// The extension may come with or without its dot; one leading dot is dropped and put back. An
// empty one, or just `.`, removes the old extension and its dot.
template <class C>
void SetExtension(String& path, const C* extension) {
  const C* p = Units(path, C());
  int32_t n = Count(path, C());
  int32_t dot = ExtensionDot(p, n);
  String out = Make(p, dot >= 0 ? dot : n);
  int32_t en = Len(extension);
  if (en > 0 && extension[0] == '.') {
    extension++;
    en--;
  }
  if (en > 0) {
    C dotUnit = '.';
    out.Append(reinterpret_cast<const char*>(&dotUnit), sizeof(C));
    out.Append(Make(extension, en));
  }
  path = static_cast<String&&>(out);
}

template <class C>
void KeepName(String& path) {
  const C* p = Units(path, C());
  int32_t n = Count(path, C());
  int32_t b = Bar(p, n);
  int32_t start = NameStart(p, n);
  if (start == b) return;
  // The bar is carried over because the name's bytes are still UTF-8: `|C:\a\b` becomes `|b`.
  String out = Make(p, b);
  out.Append(Make(p + start, n - start));
  path = static_cast<String&&>(out);
}

}  // namespace

// A leading `|` overrides `codePage`: the rest is then read as UTF-8.
bool PathToWide(const char* path, String& wide, int32_t codePage) {
  if (path && path[0] == '|') return ToWide(path + 1, kToEnd, wide, kCodePageUtf8);
  return ToWide(path, kToEnd, wide, codePage);
}

// The ANSI form is used only if converting it back gives the same units; otherwise the path
// becomes `|` plus UTF-8, so no character is lost to the code page.
String PathFromWide(const wchar16* path, int32_t units) {
  if (units == kToEnd) units = LengthOfW(path);
  String ansi, back;
  if (FromWide(path, units, ansi, kCodePageAnsi, true) && ToWide(ansi.Text(), ansi.Length(), back, kCodePageAnsi) &&
      back.LengthW() == units && (units == 0 || memcmp(back.TextW(), path, size_t(units) * 2) == 0))
    return ansi;
  String out("|");
  String utf8;
  FromWide(path, units, utf8, kCodePageUtf8);
  out.Append(utf8);
  return out;
}

bool IsValidPath(const char* path, PathCharSet set, bool trim) { return ValidPath(path, set, trim); }
bool IsValidPathW(const wchar16* path, PathCharSet set, bool trim) { return ValidPath(path, set, trim); }
bool IsValidEntryName(const char* name) { return ValidEntryName(name); }
bool IsValidEntryNameW(const wchar16* name) { return ValidEntryName(name); }
bool IsAbsolutePath(const char* path) { return Absolute(path); }
bool IsAbsolutePathW(const wchar16* path) { return Absolute(path); }
char DriveLetter(const char* path, char fallback) { return Drive(path, fallback); }
wchar16 DriveLetterW(const wchar16* path, wchar16 fallback) { return Drive(path, fallback); }

// If either part has a bar, both are brought to UTF-8 and the result gets a single bar: `|C:\a`
// and `b` give `|C:\a\b`. If one part is empty, the other is returned with its own marking.
String JoinPath(const char* directory, const char* name) {
  int32_t dn = Len(directory), nn = Len(name);
  if (dn == 0) return String(name);
  if (nn == 0) return String(directory);
  if (directory[0] != '|' && name[0] != '|') return Join(directory, dn, name, nn);
  String d = Utf8Body(directory), n = Utf8Body(name);
  String out("|");
  out.Append(Join(d.Text(), d.Length(), n.Text(), n.Length()));
  return out;
}

String JoinPathW(const wchar16* directory, const wchar16* name) {
  return Join(directory, Len(directory), name, Len(name));
}

String FileNamePart(const char* path) {
  String name(path);
  KeepName<char>(name);
  return name;
}

// Wide text has no bar to preserve, so the name can be cut out directly instead of going through
// KeepName.
String FileNamePartW(const wchar16* path) {
  int32_t n = Len(path);
  int32_t s = NameStart(path, n);
  return Make(path + s, n - s);
}

String ExtensionPart(const char* path) {
  int32_t n = Len(path), dot = ExtensionDot(path, n);
  return dot < 0 ? String() : Make(path + dot + 1, n - dot - 1);
}

String ExtensionPartW(const wchar16* path) {
  int32_t n = Len(path), dot = ExtensionDot(path, n);
  return dot < 0 ? String() : Make(path + dot + 1, n - dot - 1);
}

String DirectoryPart(const char* path) { return DirectoryOf(path, Len(path)); }
String DirectoryPartW(const wchar16* path) { return DirectoryOf(path, Len(path)); }
// The unit type is spelled out because a String argument does not tell which of its two forms is
// meant.
bool RemoveLastElement(String& path) { return RemoveLast<char>(path); }
bool RemoveLastElementW(String& path) { return RemoveLast<wchar16>(path); }
void ReplaceExtension(String& path, const char* extension) { SetExtension(path, extension); }
void ReplaceExtensionW(String& path, const wchar16* extension) { SetExtension(path, extension); }
void RemoveExtension(String& path) { SetExtension(path, ""); }
void RemoveExtensionW(String& path) { SetExtension(path, u""); }
void RemoveDirectoryPart(String& path) { KeepName<char>(path); }
void RemoveDirectoryPartW(String& path) { KeepName<wchar16>(path); }

// The default code page of PathToWide applies only to a path without the leading `|`.
String WidePath(const char* path) {
  String wide;
  PathToWide(path, wide);
  return wide;
}

String WidePath(const String& path) { return WidePath(path.Text()); }
