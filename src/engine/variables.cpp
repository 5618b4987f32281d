// The variable table, its replacement in both text forms, and the batch SET
// lines.
#include "engine/variables.h"

namespace {

// Rows must stand in the order of the Variable enum, because the enum value is the index here. The
// last column runs from 1 to 34 without gaps or repeats; %Temp% and %WinDir% have 0 and so get no
// SET line.
const VariableRow kRows[kVariableCount] = {
    {"%AppDataAllDir%", u"%AppDataAllDir%", 32},
    {"%AppDataDir%", u"%AppDataDir%", 31},
    {"%Bits%", u"%Bits%", 3},
    {"%BootDrive%", u"%BootDrive%", 28},
    {"%CommonDir%", u"%CommonDir%", 29},
    {"%DesktopAllDir%", u"%DesktopAllDir%", 17},
    {"%DesktopDir%", u"%DesktopDir%", 16},
    {"%DeviceDir%", u"%DeviceDir%", 11},
    {"%DocumentAllDir%", u"%DocumentAllDir%", 19},
    {"%DocumentDir%", u"%DocumentDir%", 18},
    {"%FavoritesAllDir%", u"%FavoritesAllDir%", 14},
    {"%FavoritesDir%", u"%FavoritesDir%", 13},
    {"%FontDir%", u"%FontDir%", 15},
    {"%Inetpub%", u"%Inetpub%", 30},
    {"%InstallDir%", u"%InstallDir%", 1},
    {"%InstallDrive%", u"%InstallDrive%", 2},
    {"%InstallerDir%", u"%InstallerDir%", 7},
    {"%InstallerDrive%", u"%InstallerDrive%", 9},
    {"%InstallerFilename%", u"%InstallerFilename%", 8},
    {"%InstallerFilepath%", u"%InstallerFilepath%", 6},
    {"%MediaDir%", u"%MediaDir%", 12},
    {"%OldVersion%", u"%OldVersion%", 34},
    {"%ProductName%", u"%ProductName%", 20},
    {"%ProgramsDir%", u"%ProgramsDir%", 21},
    {"%SharedDir%", u"%SharedDir%", 5},
    {"%SMProgramsAllDir%", u"%SMProgramsAllDir%", 25},
    {"%SMProgramsDir%", u"%SMProgramsDir%", 24},
    {"%StartMenuAllDir%", u"%StartMenuAllDir%", 23},
    {"%StartMenuDir%", u"%StartMenuDir%", 22},
    {"%StartupAllDir%", u"%StartupAllDir%", 27},
    {"%StartupDir%", u"%StartupDir%", 26},
    {"%SystemDir%", u"%SystemDir%", 10},
    {"%Temp%", u"%Temp%", 0},
    {"%UninstallDir%", u"%UninstallDir%", 4},
    {"%Version%", u"%Version%", 33},
    {"%WinDir%", u"%WinDir%", 0},
};

bool IsBarForm(const String& s) { return s.At(0) == '|'; }

// ANSI text as UTF-8; false when the code page cannot read it.
bool AnsiToUtf8(const String& ansi, String& out) {
  String wide;
  if (!ToWide(ansi.Text(), ansi.Length(), wide, kCodePageAnsi)) return false;
  return FromWide(wide.TextW(), wide.LengthW(), out, kCodePageUtf8);
}

// The text must not be in the bar form yet, or its UTF-8 would be read as ANSI and get a second
// bar. It is replaced only once the conversion has succeeded.
bool MakeBarForm(String& text) {
  String utf8;
  if (!AnsiToUtf8(text, utf8)) return false;
  utf8.Prepend("|", 1);
  text = static_cast<String&&>(utf8);
  return true;
}

// Brings value and text to one form: a bar-form value turns the whole text
// into the bar form, and an ANSI value entering a bar-form text becomes
// UTF-8. When the text cannot be converted, both stay as they are.
void Harmonize(String& text, String& value) {
  bool barValue = IsBarForm(value);
  if (!barValue && !IsBarForm(text)) return;
  if (!IsBarForm(text) && !MakeBarForm(text)) return;
  if (barValue) {
    // The bar marks only the start of a whole text. "%InstallDir%\x" with the value "|C:\App" has
    // become "|%InstallDir%\x" by now, and ends as "|C:\App\x".
    value.Erase(0, 1);
    return;
  }
  String utf8;
  if (AnsiToUtf8(value, utf8)) value = static_cast<String&&>(utf8);
}

// A bar-form text goes through the UTF-16 expansion so that the system's
// values arrive as UTF-8, not in the ANSI code page.
bool ExpandEnvironmentOf(String& text, VariableValues& values) {
  if (!IsBarForm(text)) return values.ExpandEnvironment(text);
  String wide;
  // The bar is left out of the conversion and put back at the end. A text that cannot be read as
  // UTF-8 takes the 8-bit expansion instead.
  if (!ToWide(text.Text() + 1, text.Length() - 1, wide, kCodePageUtf8)) return values.ExpandEnvironment(text);
  if (!values.ExpandEnvironmentW(wide)) return false;
  String utf8;
  if (!FromWide(wide.TextW(), wide.LengthW(), utf8, kCodePageUtf8)) return false;
  utf8.Prepend("|", 1);
  // Assigned last, so that a failure in the steps above leaves the text as it was.
  text = static_cast<String&&>(utf8);
  return true;
}

int32_t StartAfterBar(const String& path) { return IsBarForm(path) ? 1 : 0; }

bool IsAsciiLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Upper(int c) { return char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); }

int32_t LastBackslash(const String& path) {
  for (int32_t i = path.Length() - 1; i >= 0; i--)
    if (path.At(i) == '\\') return i;
  return -1;
}

int32_t LastBackslashW(const String& path) {
  for (int32_t i = path.LengthW() - 1; i >= 0; i--)
    if (path.AtW(i) == '\\') return i;
  return -1;
}

}  // namespace

const VariableRow& VariableRowOf(Variable v) { return kRows[int(v)]; }

// Since names are replaced in table order, a value may itself hold a later name: %ProductName%
// inside the value of %InstallDir% is still replaced, while an earlier name such as %Bits% is not.
bool ExpandVariables(String& text, VariableValues& values) {
  for (int i = 0; i < kVariableCount; i++) {
    const char* name = kRows[i].name;
    // An absent variable is never asked for its value, and so cannot turn the text into the bar
    // form.
    if (text.Find(name, 0, kFindIgnoreCase) < 0) continue;
    String value = values.Value(Variable(i));
    Harmonize(text, value);
    text.Replace(name, value.Text(), kFindIgnoreCase);
  }
  // The environment comes last because it uses the same percent signs: run earlier, it would fill
  // %Temp% from the system's own variable.
  return ExpandEnvironmentOf(text, values);
}

// UTF-16 has a single form, so nothing needs harmonizing. The result of the environment step is
// dropped; when it fails, the text keeps the variables replaced so far.
void ExpandVariablesW(String& text, VariableValues& values) {
  for (int i = 0; i < kVariableCount; i++) {
    const wchar16* name = kRows[i].nameW;
    if (text.FindW(name, 0, kFindIgnoreCase) < 0) continue;
    String value = values.ValueW(Variable(i));
    text.ReplaceW(name, value.TextW(), kFindIgnoreCase);
  }
  values.ExpandEnvironmentW(text);
}

String BatchVariableLinesW(VariableValues& values) {
  String out;
  // The table is not sorted by preamble place, so each place from 1 up searches it for its row;
  // rows with 0 never match.
  for (int line = 1; line <= kBatchVariableCount; line++) {
    for (int i = 0; i < kVariableCount; i++) {
      if (kRows[i].setLine != line) continue;
      const wchar16* name = kRows[i].nameW;
      String value = values.ValueW(Variable(i));
      // An empty drive stays empty instead of becoming a lone colon.
      if (Variable(i) == Variable::kInstallerDrive && !value.IsEmpty()) value.AppendCharW(':');
      out.AppendW(u"SET ");
      // Drops both percent signs: "%Bits%" has 6 units, so 4 are taken from the second on, giving
      // "Bits".
      out.AppendW(name + 1, LengthOfW(name) - 2);
      out.AppendCharW('=');
      out.AppendW(value.TextW(), value.LengthW());
      out.AppendW(u"\r\n");
    }
  }
  return out;
}

String DriveWithColon(const String& path) {
  String out = DriveLetterOnly(path);
  if (!out.IsEmpty()) out.AppendChar(':');
  return out;
}

String DriveWithColonW(const String& path) {
  String out;
  // No bar can come first in UTF-16, so the letter is looked for at 0 and the colon at 1. A
  // network path such as "\\server\x" gives an empty result.
  if (path.AtW(1) == ':' && IsAsciiLetter(path.AtW(0))) {
    out.AppendCharW(wchar16(Upper(path.AtW(0))));
    out.AppendCharW(':');
  }
  return out;
}

String DriveLetterOnly(const String& path) {
  int32_t at = StartAfterBar(path);
  String out;
  // For "|d:\x" the letter is at 1 and the colon at 2, which gives "D".
  if (path.At(at + 1) == ':' && IsAsciiLetter(static_cast<unsigned char>(path.At(at))))
    out.AppendChar(Upper(path.At(at)));
  return out;
}

String FolderOfPath(const String& path) {
  int32_t slash = LastBackslash(path);
  if (slash < 0) return String();
  int32_t at = StartAfterBar(path);
  // A root keeps its backslash, as "C:" alone would mean the drive's current folder. In
  // "|C:\a.exe" the backslash is at 3, which is 1 + 2, so 4 characters remain: "|C:\". In
  // "C:\a\b.exe" it is at 4, and "C:\a" remains.
  bool root = slash == at + 2 && path.At(at + 1) == ':';
  return String(path.Text(), root ? slash + 1 : slash);
}

String FolderOfPathW(const String& path) {
  int32_t slash = LastBackslashW(path);
  String out;
  if (slash < 0) return out;
  bool root = slash == 2 && path.AtW(1) == ':';
  out.AssignW(path.TextW(), root ? slash + 1 : slash);
  return out;
}

// Without a backslash the search gives -1, so the copy starts at 0 and takes the whole path; a
// path ending in a backslash gives an empty name.
String NameOfPath(const String& path) { return String(path.Text() + LastBackslash(path) + 1); }

String NameOfPathW(const String& path) { return String::FromW(path.TextW() + LastBackslashW(path) + 1); }
