// Where a running engine's variables get their values.
#include "engine/setup_state.h"
#include "engine/variables.h"
#include "platform/os_version.h"
#include "platform/shell_folders.h"

namespace {

// The rows that are plain folder lookups.
bool FolderOf(Variable v, FolderKind& kind) {
  // A true answer means kind was set; a false one leaves it untouched, so a caller may read kind
  // only after true. Value and ValueW both ask here first, so a variable listed here never reaches
  // their own switches.
  switch (v) {
    case Variable::kAppDataAllDir: kind = FolderKind::kCommonAppData; return true;
    case Variable::kAppDataDir: kind = FolderKind::kAppData; return true;
    case Variable::kCommonDir: kind = FolderKind::kCommonFiles; return true;
    case Variable::kDesktopAllDir: kind = FolderKind::kCommonDesktop; return true;
    case Variable::kDesktopDir: kind = FolderKind::kDesktop; return true;
    case Variable::kDeviceDir: kind = FolderKind::kDevicePath; return true;
    case Variable::kDocumentAllDir: kind = FolderKind::kCommonDocuments; return true;
    case Variable::kDocumentDir: kind = FolderKind::kPersonal; return true;
    case Variable::kFavoritesAllDir: kind = FolderKind::kCommonFavorites; return true;
    case Variable::kFavoritesDir: kind = FolderKind::kFavorites; return true;
    case Variable::kFontDir: kind = FolderKind::kFonts; return true;
    case Variable::kInetpub: kind = FolderKind::kWebRootParent; return true;
    case Variable::kMediaDir: kind = FolderKind::kMedia; return true;
    case Variable::kProgramsDir: kind = FolderKind::kProgramFiles; return true;
    case Variable::kSMProgramsAllDir: kind = FolderKind::kCommonPrograms; return true;
    case Variable::kSMProgramsDir: kind = FolderKind::kPrograms; return true;
    case Variable::kStartMenuAllDir: kind = FolderKind::kCommonStartMenu; return true;
    case Variable::kStartMenuDir: kind = FolderKind::kStartMenu; return true;
    case Variable::kStartupAllDir: kind = FolderKind::kCommonStartup; return true;
    case Variable::kStartupDir: kind = FolderKind::kStartup; return true;
    default: return false;
  }
}

// %Temp% never ends in a backslash, not even at a drive root.
String TempWithoutBackslash(String s) {
  // The text arrives by value, so the caller's copy stays as it was. One backslash at most is
  // taken off: "C:\" with length 3 becomes "C:" with length 2.
  if (s.At(s.Length() - 1) == '\\') s.SetLength(s.Length() - 1);
  return s;
}

// The same rule counted in 16-bit units, so that both forms of %Temp% end alike.
String TempWithoutBackslashW(String s) {
  if (s.AtW(s.LengthW() - 1) == '\\') s.SetLengthW(s.LengthW() - 1);
  return s;
}

// Each byte becomes one 16-bit unit without any code page, which is right for ASCII alone. The
// cast through unsigned char stops sign extension: where char is signed, byte 0xE9 would otherwise
// turn into 0xFFE9 instead of 0x00E9.
String Wide(const char* ascii) {
  String out;
  while (*ascii) out.AppendCharW(wchar16(static_cast<unsigned char>(*ascii++)));
  return out;
}

}  // namespace

String SetupVariableValues::Value(Variable v) {
  // Has no value until FolderOf answers true, and is not used after a false answer.
  FolderKind kind;
  if (FolderOf(v, kind)) return FolderPath(kind, folders_);
  switch (v) {
    case Variable::kBits: return String(OsBitsText(CurrentOs()));
    case Variable::kBootDrive: {
      // Letter, colon and terminator: a boot drive of 'C' gives "C:".
      char drive[3] = {BootDrive(folders_), ':', 0};
      return String(drive);
    }
    case Variable::kInstallDir: return state_.installDir;
    case Variable::kInstallDrive: return DriveWithColon(state_.installDir);
    // The installer's path is asked for anew at each use, and it is an empty string when the
    // system cannot supply it.
    case Variable::kInstallerDir: return FolderOfPath(system_.InstallerPath());
    case Variable::kInstallerDrive: return DriveLetterOnly(system_.InstallerPath());
    case Variable::kInstallerFilename: return NameOfPath(system_.InstallerPath());
    case Variable::kInstallerFilepath: return system_.InstallerPath();
    case Variable::kOldVersion: return state_.oldVersion;
    case Variable::kProductName: return state_.productName;
    case Variable::kSharedDir: return state_.SharedPath;
    case Variable::kSystemDir: return SystemDirectory(folders_);
    case Variable::kTemp: return TempWithoutBackslash(TempDirectory(folders_));
    case Variable::kUninstallDir: return state_.uninstallDataDir;
    case Variable::kVersion: return state_.DisplayVersion;
    case Variable::kWinDir: return WindowsDirectory(folders_);
    // A variable without a row in either table yields empty text rather than an error. ValueW
    // passes that on through its own default.
    default: return String();
  }
}

String SetupVariableValues::ValueW(Variable v) {
  FolderKind kind;
  if (FolderOf(v, kind)) return FolderPathW(kind, folders_);
  switch (v) {
    case Variable::kBits: return String::FromW(OsBitsTextW(CurrentOs()));
    // The wide texts come from their own fields of the state and are not converted from the 8-bit
    // ones. Code that changes installDir must therefore set installDirWide too, or the two forms
    // of the variable will differ.
    case Variable::kInstallDir: return state_.installDirWide;
    case Variable::kInstallDrive: return DriveWithColonW(state_.installDirWide);
    case Variable::kInstallerDir: return FolderOfPathW(system_.InstallerPathW());
    case Variable::kInstallerFilename: return NameOfPathW(system_.InstallerPathW());
    case Variable::kInstallerFilepath: return system_.InstallerPathW();
    case Variable::kOldVersion: return state_.oldVersionWide;
    case Variable::kProductName: return state_.productNameWide;
    case Variable::kSharedDir: return state_.SharedPathWide;
    case Variable::kSystemDir: return SystemDirectoryW(folders_);
    case Variable::kTemp: return TempWithoutBackslashW(TempDirectoryW(folders_));
    case Variable::kUninstallDir: return state_.uninstallDataDirWide;
    case Variable::kVersion: return state_.DisplayVersionWide;
    case Variable::kWinDir: return WindowsDirectoryW(folders_);
    // Of the variables Value knows, kBootDrive and kInstallerDrive end up here. One added to Value
    // that can hold other than ASCII needs its own case above, since Wide would turn each of its
    // bytes into a separate character. The temporary string lives until the full expression ends,
    // so the pointer holds while Wide reads it.
    default: return Wide(Value(v).Text());  // drive letters: ASCII either way
  }
}

// When the expansion fails, the system object answers false and leaves text as it was.
bool SetupVariableValues::ExpandEnvironment(String& text) { return system_.ExpandEnvironment(text); }

bool SetupVariableValues::ExpandEnvironmentW(String& text) { return system_.ExpandEnvironmentW(text); }

VariableValues& SystemVariableValues() {
  // Built on the first call, so the folder source and the variable system are fetched then and not
  // during static initialisation. The three functions below share this one object.
  static SetupVariableValues values(gSetup, SystemFolderSource(), SystemVariableSystem());
  return values;
}

bool ExpandVariables(String& text) { return ExpandVariables(text, SystemVariableValues()); }

// Unlike the 8-bit form, this one hands no result back to its caller.
void ExpandVariablesW(String& text) { ExpandVariablesW(text, SystemVariableValues()); }

String BatchVariableLinesW() { return BatchVariableLinesW(SystemVariableValues()); }
