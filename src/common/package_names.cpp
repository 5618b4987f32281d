#include "common/package_names.h"

namespace {

// One code unit as a number: bytes unsigned, so that 0xB9 is not negative.
inline uint32_t Unit(char c) { return uint8_t(c); }
inline uint32_t Unit(char16_t c) { return c; }

inline bool IsSeparator(uint32_t c) { return c == '\\' || c == '/'; }
inline uint32_t Upper(uint32_t c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }
inline bool IsLetter(uint32_t c) { return Upper(c) >= 'A' && Upper(c) <= 'Z'; }

// The superscript digits one, two and three, which Windows also reads as
// port numbers: one unit in code page 1252 and UTF-16, two in UTF-8.
inline bool IsSuperscriptDigit(uint32_t c) { return c == 0xB9 || c == 0xB2 || c == 0xB3; }

template <typename T>
bool StemIs(const T* stem, int32_t n, const char* device) {
  int32_t i = 0;
  for (; device[i]; ++i) {
    if (i >= n || Upper(Unit(stem[i])) != uint32_t(uint8_t(device[i]))) return false;
  }
  return i == n;
}

// The part before its first dot, without trailing blanks, is what Windows
// compares with its device names (`NUL .txt` and `com1.log` are devices).
template <typename T>
bool IsDevice(const T* part, int32_t n, bool utf8) {
  int32_t stem = 0;
  while (stem < n && Unit(part[stem]) != '.') ++stem;
  while (stem > 0 && Unit(part[stem - 1]) == ' ') --stem;
  static const char* const kNames[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* name : kNames) {
    if (StemIs(part, stem, name)) return true;
  }
  if (stem < 4 || !(StemIs(part, 3, "COM") || StemIs(part, 3, "LPT"))) return false;
  const uint32_t d = Unit(part[3]);
  if (stem == 4) return (d >= '0' && d <= '9') || (!utf8 && IsSuperscriptDigit(d));
  return stem == 5 && utf8 && d == 0xC2 && IsSuperscriptDigit(Unit(part[4]));
}

template <typename T>
NameProblem CheckPart(const T* part, int32_t n, NameUse use, bool utf8) {
  bool dotsOnly = true;
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t c = Unit(part[i]);
    if (c != '.') dotsOnly = false;
    if (c < 32 || c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*')
      return NameProblem::kForbiddenChar;
    if (c == ':') return NameProblem::kStream;
  }
  // A path is resolved before it is used, so its ".." is taken away there;
  // a name is joined as it stands.
  if (dotsOnly && n >= 2 && !(use == NameUse::kPath && n == 2)) return NameProblem::kLeavesFolder;
  if (IsDevice(part, n, utf8)) return NameProblem::kDevice;
  // A folder name that Windows trims (a publisher "Acme Inc.") still means
  // the same folder when it is made and when it is removed; a file's name
  // must be the name it is recorded under.
  const uint32_t last = Unit(part[n - 1]);
  if (use == NameUse::kFile && (last == '.' || last == ' ')) return NameProblem::kTrailingDotOrSpace;
  return NameProblem::kNone;
}

template <typename T>
NameProblem Check(const T* name, int32_t length, NameUse use, bool utf8) {
  int32_t i = 0;
  const bool drive = length >= 2 && IsLetter(Unit(name[0])) && Unit(name[1]) == ':';
  const bool network = length >= 2 && IsSeparator(Unit(name[0])) && IsSeparator(Unit(name[1]));
  if (use != NameUse::kPath && (drive || network)) return NameProblem::kRooted;
  if (drive) i = 2;
  if (network) {
    i = 2;
    // `\\.\` and `\\?\` open devices and raw paths, not a server's share.
    const bool named = i < length && !IsSeparator(Unit(name[i]));
    int32_t end = i;
    while (end < length && !IsSeparator(Unit(name[end]))) ++end;
    if (!named || (end - i == 1 && (Unit(name[i]) == '.' || Unit(name[i]) == '?'))) return NameProblem::kDevice;
  }
  bool named = false;  // the last part names something
  while (i <= length) {
    int32_t end = i;
    while (end < length && !IsSeparator(Unit(name[end]))) ++end;
    const int32_t n = end - i;
    named = n > 0 && !(n == 1 && Unit(name[i]) == '.');
    if (named) {
      const NameProblem p = CheckPart(name + i, n, use, utf8);
      if (p != NameProblem::kNone) return p;
    }
    i = end + 1;
  }
  if (use == NameUse::kFile && !named) return NameProblem::kNoFileName;
  return NameProblem::kNone;
}

}  // namespace

NameProblem CheckPackageName(const char* name, int32_t length, NameUse use) {
  const bool utf8 = length > 0 && name[0] == '|';
  return utf8 ? Check(name + 1, length - 1, use, true) : Check(name, length, use, false);
}

NameProblem CheckPackageNameW(const char16_t* name, int32_t length, NameUse use) {
  return Check(name, length, use, false);
}

const char* NameProblemText(NameProblem problem) {
  switch (problem) {
    case NameProblem::kNone: break;
    case NameProblem::kLeavesFolder: return "leaves its folder with \"..\"";
    case NameProblem::kRooted: return "holds a drive or a network path where a name inside the folder belongs";
    case NameProblem::kDevice: return "names a device that Windows reserves (such as NUL, COM1 or AUX)";
    case NameProblem::kStream: return "holds a colon, which names a stream of a file or a drive";
    case NameProblem::kForbiddenChar: return "holds a character that Windows forbids in names (< > \" | ? * or a control character)";
    case NameProblem::kTrailingDotOrSpace: return "ends in a dot or a space, which Windows drops";
    case NameProblem::kNoFileName: return "names no file";
  }
  return "is a name the engine accepts";
}
