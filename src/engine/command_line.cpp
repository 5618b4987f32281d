#include "engine/command_line.h"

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

}  // namespace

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

bool ParseCommandLine(const char* text, SetupState& state, String& usageMessage) {
  String atoms[kMaxCommandLineAtoms];
  const int count = TokenizeCommandLine(text, atoms);
  for (int i = 0; i < count; ++i) {
    String& atom = atoms[i];
    const char first = atom.At(0);
    if (first != '/' && first != '-') {
      usageMessage = "Unexpected command line parameter:\n";
      usageMessage.Append(atom);
      return false;
    }
    atom.Erase(0, 1);
    if (atom.EqualsI("A")) {
      state.automaticMode = true;
    } else if (TakePrefix(atom, "D:")) {
      StripEnclosingQuotes(atom);
      state.installDirOverride = atom;
      // A leading bar marks UTF-8; anything else is in the ANSI code page.
      if (atom.At(0) == '|')
        ToWide(atom.Text() + 1, atom.Length() - 1, state.installDirOverrideWide, kCodePageUtf8);
      else
        ToWide(atom.Text(), atom.Length(), state.installDirOverrideWide, kCodePageAnsi);
    } else if (TakePrefix(atom, "N:")) {
      StripEnclosingQuotes(atom);
      state.productName = atom;
      ToWide(atom.Text(), atom.Length(), state.productNameWide, kCodePageAnsi);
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
