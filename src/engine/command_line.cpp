#include "engine/command_line.h"

#include "core/path.h"
#include "engine/setup_state.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Removes one pair of enclosing double quotes, when the text has both.
void StripEnclosingQuotes(String& s) {
  const int32_t n = s.Length();
  if (n >= 2 && s.At(0) == '"' && s.At(n - 1) == '"') {
    s.Erase(n - 1, 1);
    s.Erase(0, 1);
  }
}

// The text of `/r:"..."` and `/b1:"..."`: the opening quote is part of the
// option; a closing one is dropped, and backquotes stand for double quotes so
// that a path with spaces can be quoted inside the option's own quotes.
void TakeQuotedCommand(String& s) {
  const int32_t n = s.Length();
  if (n > 0 && s.At(n - 1) == '"') s.Erase(n - 1, 1);
  s.ReplaceChar('`', '"');
}

// Takes `prefix` off the front of `atom` when it is there (ASCII case ignored).
bool TakePrefix(String& atom, const char* prefix) {
  if (!atom.StartsWith(prefix, true)) return false;
  int32_t n = 0;
  while (prefix[n]) ++n;
  atom.Erase(0, n);
  return true;
}

// `/b1:"`, `/b2:"` and `/b3:"` add lines to the pre-installation,
// post-installation and installation-exit batches.
String* BatchExtraFor(String& atom, SetupState& state) {
  if (TakePrefix(atom, "B1:\"")) return &state.preBatchExtra;
  if (TakePrefix(atom, "B2:\"")) return &state.postBatchExtra;
  if (TakePrefix(atom, "B3:\"")) return &state.exitBatchExtra;
  return nullptr;
}

// A path option's value in UTF-16. A leading bar marks UTF-8 bytes written
// as 8-bit characters (`ansi`, the value in the ANSI code page); anything
// else is the value as given (`raw`, in the command line's code page).
void PathValue(const String& raw, String& ansi, int32_t codePage, String& wide) {
  StripEnclosingQuotes(ansi);
  if (ansi.At(0) == '|')
    ToWide(ansi.Text() + 1, ansi.Length() - 1, wide, kCodePageUtf8);
  else
    ToWide(raw.Text(), raw.Length(), wide, codePage);
}

// Takes the option's prefix (ASCII, so the same bytes in every code page)
// and the enclosing quotes off the atom as given.
void TakeValue(String& raw, int32_t prefixLength) {
  raw.Erase(0, prefixLength);
  StripEnclosingQuotes(raw);
}

}  // namespace

const wchar16* SkipProgramName(const wchar16* commandLine) {
  const wchar16* p = commandLine ? commandLine : u"";
  if (*p == u'"') {
    ++p;
    while (*p && *p != u'"') ++p;
    if (*p) ++p;
  } else {
    while (*p && *p != u' ' && *p != u'\t') ++p;
  }
  while (*p == u' ' || *p == u'\t') ++p;
  return p;
}

bool ParseCommandLineW(const wchar16* text, SetupState& state, String& usageMessage) {
  String utf8;
  FromWide(text, kToEnd, utf8, kCodePageUtf8);
  return ParseCommandLine(utf8.Text(), state, usageMessage, kCodePageUtf8);
}

int TokenizeCommandLine(const char* text, String (&atoms)[kMaxCommandLineAtoms]) {
  const char* p = text ? text : "";
  int count = 0;
  while (count < kMaxCommandLineAtoms) {
    while (IsSpace(*p)) ++p;
    String& atom = atoms[count];
    atom.Clear();
    while (*p && !IsSpace(*p)) {
      if (*p != '"') {
        atom.AppendChar(*p++);
        continue;
      }
      // A quoted segment keeps its quotes; "" inside it stands for one quote.
      atom.AppendChar('"');
      ++p;
      for (;;) {
        if (!*p) break;  // unclosed: runs to the end of the text
        if (*p == '"') {
          if (p[1] == '"') {
            atom.AppendChar('"');
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        atom.AppendChar(*p++);
      }
      atom.AppendChar('"');
    }
    if (*p) ++p;  // the whitespace that ended the atom
    if (atom.Length() == 0) break;
    ++count;
  }
  return count;
}

bool ParseCommandLine(const char* text, SetupState& state, String& usageMessage, int32_t codePage) {
  String atoms[kMaxCommandLineAtoms];
  const int count = TokenizeCommandLine(text, atoms);
  for (int i = 0; i < count; ++i) {
    // Paths and the product name keep every character of the atom as given;
    // the other options are 8-bit texts in the ANSI code page.
    String& raw = atoms[i];
    String atom = raw;
    if (codePage != kCodePageAnsi) {
      String wide;
      ToWide(raw.Text(), raw.Length(), wide, codePage);
      FromWide(wide.TextW(), wide.LengthW(), atom, kCodePageAnsi, true);
    }
    const char first = atom.At(0);
    if (first != '/' && first != '-') {
      usageMessage = "Unexpected command line parameter:\n";
      usageMessage.Append(atom);
      return false;
    }
    atom.Erase(0, 1);
    raw.Erase(0, 1);
    if (atom.EqualsI("A")) {
      state.automaticMode = true;
    } else if (TakePrefix(atom, "D:")) {
      TakeValue(raw, 2);
      PathValue(raw, atom, codePage, state.installDirOverrideWide);
      // The 8-bit form carries the bar when the ANSI code page cannot hold it.
      state.installDirOverride = codePage == kCodePageAnsi ? raw : PathFromWide(state.installDirOverrideWide.TextW());
    } else if (TakePrefix(atom, "N:")) {
      StripEnclosingQuotes(atom);
      state.productName = atom;
      TakeValue(raw, 2);
      ToWide(raw.Text(), raw.Length(), state.productNameWide, codePage);
    } else if (TakePrefix(atom, "L:")) {
      // A copy of the log where a deployment tool asks for it.
      TakeValue(raw, 2);
      PathValue(raw, atom, codePage, state.logCopyPathW);
    } else if (TakePrefix(atom, "U")) {
      // Any option beginning with U selects uninstall mode; only "U:" names
      // the product.
      state.uninstallMode = true;
      if (atom.At(0) == ':') {
        atom.Erase(0, 1);
        StripEnclosingQuotes(atom);
        state.uninstallProductName = atom;
      }
    } else if (TakePrefix(atom, "R:\"")) {
      TakeQuotedCommand(atom);
      state.runAfterInstall = atom;
    } else if (String* batch = BatchExtraFor(atom, state)) {
      TakeQuotedCommand(atom);
      atom.Replace("~~", "\r\n");
      *batch = atom;
    } else if (atom.EqualsI("MIN")) {
      state.minimizedBackground = true;
    } else if (atom.Length() > 0) {
      usageMessage = "Illegal command line atom:\n";
      usageMessage.Append(atom);
      return false;
    }
  }
  return true;
}
