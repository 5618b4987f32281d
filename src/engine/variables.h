// Installer variables (%InstallDir% and the others): a fixed table of names,
// replaced in table order, then the system's environment expansion. The
// expansion itself is plain text work over a VariableValues; where the values
// come from is the business of the implementation handed in.
#pragma once
#include "core/string.h"

class FolderSource;
struct SetupState;

// The rows in table order, which is the order of replacement.
enum class Variable : int {
  kAppDataAllDir,
  kAppDataDir,
  kBits,
  kBootDrive,
  kCommonDir,
  kDesktopAllDir,
  kDesktopDir,
  kDeviceDir,
  kDocumentAllDir,
  kDocumentDir,
  kFavoritesAllDir,
  kFavoritesDir,
  kFontDir,
  kInetpub,
  kInstallDir,
  kInstallDrive,
  kInstallerDir,
  kInstallerDrive,
  kInstallerFilename,
  kInstallerFilepath,
  kMediaDir,
  kOldVersion,
  kProductName,
  kProgramsDir,
  kSharedDir,
  kSMProgramsAllDir,
  kSMProgramsDir,
  kStartMenuAllDir,
  kStartMenuDir,
  kStartupAllDir,
  kStartupDir,
  kSystemDir,
  kTemp,
  kUninstallDir,
  kVersion,
  kWinDir,
};
enum : int { kVariableCount = 36, kBatchVariableCount = 34 };

struct VariableRow {
  const char* name;      // with its percent signs
  const wchar16* nameW;
  int setLine;           // 1-based place in a batch preamble; 0 for none
};
const VariableRow& VariableRowOf(Variable v);

// Answers each variable's current value and runs the environment expansion.
// The 8-bit values are ANSI text, or "|" and UTF-8 for the bar form.
class VariableValues {
 public:
  virtual ~VariableValues() {}
  virtual String Value(Variable v) = 0;
  virtual String ValueW(Variable v) = 0;
  // The system's environment expansion of the whole text; false (and the
  // text untouched) when it fails.
  virtual bool ExpandEnvironment(String& text) = 0;
  virtual bool ExpandEnvironmentW(String& text) = 0;
};

// The 8-bit form: true when the environment step succeeded. When a value in
// the bar form meets the text, the whole text takes the bar form, so that
// one text never mixes ANSI and UTF-8.
bool ExpandVariables(String& text, VariableValues& values);
void ExpandVariablesW(String& text, VariableValues& values);
// Over the engine's state and the running system.
bool ExpandVariables(String& text);
void ExpandVariablesW(String& text);

// The SET lines of a batch preamble, UTF-16: "SET InstallDir=value\r\n" for
// each of the 34 variables that have one, in preamble order, values from the
// UTF-16 sources, unquoted; InstallerDrive carries its colon.
String BatchVariableLinesW(VariableValues& values);
String BatchVariableLinesW();

// What the values need from the running system beyond the folders.
class VariableSystem {
 public:
  virtual ~VariableSystem() {}
  virtual String InstallerPath() = 0;   // 8-bit, from the system's ANSI interface
  virtual String InstallerPathW() = 0;
  // 32,000-unit buffer, at most 31,999 used (terminator included); a longer
  // result is a failure.
  virtual bool ExpandEnvironment(String& text) = 0;
  virtual bool ExpandEnvironmentW(String& text) = 0;
};
VariableSystem& SystemVariableSystem();
enum : int { kEnvironmentLimit = 31999 };

// The values of a running engine: its own from the state record (read at
// each call, so the record may change between calls), folders from the
// folder chains, the rest from the system. Nothing is cached.
class SetupVariableValues : public VariableValues {
 public:
  SetupVariableValues(const SetupState& state, FolderSource& folders, VariableSystem& system)
      : state_(state), folders_(folders), system_(system) {}
  String Value(Variable v) override;
  String ValueW(Variable v) override;
  bool ExpandEnvironment(String& text) override;
  bool ExpandEnvironmentW(String& text) override;

 private:
  const SetupState& state_;
  FolderSource& folders_;
  VariableSystem& system_;
};
// Over gSetup, SystemFolderSource() and SystemVariableSystem().
VariableValues& SystemVariableValues();

// Derivations from an installer path or a folder, either form (the bar mark
// of an 8-bit path is skipped).
String DriveWithColon(const String& path);   // "D:" or ""
String DriveWithColonW(const String& path);
String DriveLetterOnly(const String& path);  // "D" or ""
String FolderOfPath(const String& path);     // up to the last backslash; a root keeps it
String FolderOfPathW(const String& path);
String NameOfPath(const String& path);       // after the last backslash
String NameOfPathW(const String& path);
