#include "common/package_names.h"

namespace {

inline bool IsSeparator(uint8_t c) { return c == '\\' || c == '/'; }
inline uint8_t Upper(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c; }

// The superscript digits one, two and three, which Windows also reads as
// port numbers: one byte in code page 1252, two in UTF-8 (either form is
// taken for both: "COM\xC2\xB9" in code page 1252 is no name anybody needs).
inline bool IsSuperscriptDigit(uint8_t c) { return c == 0xB9 || c == 0xB2 || c == 0xB3; }

bool StemIs(const uint8_t* stem, int32_t n, const char* device) {
  int32_t i = 0;
  for (; device[i]; ++i) {
    if (i >= n || Upper(stem[i]) != uint8_t(device[i])) return false;
  }
  return i == n;
}

// The part before its first dot, without trailing blanks, is what Windows
// compares with its device names (`NUL .txt` and `com1.log` are devices).
bool IsDevice(const uint8_t* part, int32_t n) {
  int32_t stem = 0;
  while (stem < n && part[stem] != '.') ++stem;
  while (stem > 0 && part[stem - 1] == ' ') --stem;
  static const char* const kNames[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* name : kNames) {
    if (StemIs(part, stem, name)) return true;
  }
  if (stem < 4 || !(StemIs(part, 3, "COM") || StemIs(part, 3, "LPT"))) return false;
  const uint8_t d = part[3];
  if (stem == 4) return (d >= '0' && d <= '9') || IsSuperscriptDigit(d);
  return stem == 5 && d == 0xC2 && IsSuperscriptDigit(part[4]);
}

NameProblem CheckPart(const uint8_t* part, int32_t n, NameUse use) {
  bool dotsOnly = true;
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t c = part[i];
    if (c != '.') dotsOnly = false;
    if (c < 32 || c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*')
      return NameProblem::kForbiddenChar;
    if (c == ':') return NameProblem::kStream;
  }
  // A path is resolved before it is used, so its ".." is taken away there;
  // a name is joined as it stands.
  if (dotsOnly && n >= 2 && !(use == NameUse::kPath && n == 2)) return NameProblem::kLeavesFolder;
  if (IsDevice(part, n)) return NameProblem::kDevice;
  // A folder name that Windows trims (a publisher "Acme Inc.") still means
  // the same folder when it is made and when it is removed; a file's name
  // must be the name it is recorded under.
  const uint8_t last = part[n - 1];
  if (use == NameUse::kFile && (last == '.' || last == ' ')) return NameProblem::kTrailingDotOrSpace;
  return NameProblem::kNone;
}

}  // namespace

NameProblem CheckPackageName(const char* text, int32_t length, NameUse use) {
  const bool marked = length > 0 && text[0] == '|';
  const uint8_t* name = reinterpret_cast<const uint8_t*>(text) + (marked ? 1 : 0);
  if (marked) --length;
  int32_t i = 0;
  const bool drive = length >= 2 && Upper(name[0]) >= 'A' && Upper(name[0]) <= 'Z' && name[1] == ':';
  const bool network = length >= 2 && IsSeparator(name[0]) && IsSeparator(name[1]);
  if (use != NameUse::kPath && (drive || network)) return NameProblem::kRooted;
  if (drive) i = 2;
  if (network) {
    i = 2;
    // `\\.\` and `\\?\` open devices and raw paths, not a server's share.
    int32_t end = i;
    while (end < length && !IsSeparator(name[end])) ++end;
    if (end == i || (end - i == 1 && (name[i] == '.' || name[i] == '?'))) return NameProblem::kDevice;
  }
  bool named = false;  // the last part names something
  while (i <= length) {
    int32_t end = i;
    while (end < length && !IsSeparator(name[end])) ++end;
    const int32_t n = end - i;
    named = n > 0 && !(n == 1 && name[i] == '.');
    if (named) {
      const NameProblem p = CheckPart(name + i, n, use);
      if (p != NameProblem::kNone) return p;
    }
    i = end + 1;
  }
  if (use == NameUse::kFile && !named) return NameProblem::kNoFileName;
  return NameProblem::kNone;
}
