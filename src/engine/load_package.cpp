#include "engine/load_package.h"

#include "common/package_format.h"
#include "core/path.h"
#include "engine/messages.h"
#include "engine/setup_state.h"
#include "engine/variables.h"
#include "package/settings_reader.h"
#include "platform/relative_path.h"
#include "platform/shell_folders.h"

namespace {

bool IsBlank(const String& text) {
  for (int32_t i = 0; i < text.Length(); ++i) {
    char c = text.Data()[i];
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return true;
}

String ProgramFilesFolder(FolderSource& folders, bool sixtyFour) {
  String folder = FolderPath(FolderKind::kProgramFiles, folders);
  if (sixtyFour) DropX86Ending(folder);
  return folder;
}

String SharedBaseFolder(FolderSource& folders, int base, bool sixtyFour) {
  String folder = FolderPath(base == 1 ? FolderKind::kCommonAppData : FolderKind::kCommonFiles, folders);
  if (sixtyFour) DropFirstX86(folder);
  return folder;
}

// The shared folder, start-menu group and installation folder.
void ApplyFolderDefaults(SetupState& st, FolderSource& folders) {
  bool sixtyFour = st.Bitness == 1;
  if (st.SharedPath.IsEmpty()) st.SharedPath = IsBlank(st.Publisher) ? st.productName : st.Publisher;
  // Always below its base: a relative shared folder would otherwise follow the
  // current directory of whoever started the installer.
  ResolveRelativePath(st.SharedPath, SharedBaseFolder(folders, st.sharedBase, sixtyFour), false);
  st.SharedPathWide = WidePath(st.SharedPath);

  if (st.ProductStartMenu.IsEmpty()) {
    if (!st.Publisher.IsEmpty()) {
      st.ProductStartMenu = st.Publisher;
      st.ProductStartMenu.AppendChar('\\');
    }
    st.ProductStartMenu.Append(st.productName);
  }

  st.DisplayVersionWide = WideText(st.DisplayVersion);

  if (!st.defaultInstallDir.IsEmpty()) {
    if (st.defaultInstallDir.Find("<os>", 0, kFindIgnoreCase) >= 0) {
      st.defaultInstallDir.Replace("<os>", st.windowsFolder.Text(), kFindIgnoreCase);
    }
    ExpandVariables(st.defaultInstallDir);
  } else {
    st.defaultInstallDir = st.productName;
  }
  if (!st.defaultInstallDir.EqualsI("<master>") && !st.defaultInstallDir.StartsWith("HKLM\\") &&
      !st.defaultInstallDir.StartsWith("HKCU\\")) {
    ResolveRelativePath(st.defaultInstallDir, ProgramFilesFolder(folders, sixtyFour), false);
  }
}

// What the head's fields mean; applied before the background window shows.
void ApplyHead(SetupState& st, LoadSystem& system) {
  st.windowsFolder = WindowsDirectory(system.Folders());
  st.windowsFolderWide = WindowsDirectoryW(system.Folders());
  if (!system.IsVistaOrLater()) st.ProductFlags2 &= ~uint32_t(FlagMask(kFlags2ButtonPictures));
  // 1 forces automatic mode on and 2 forces it off; any other value keeps what was there.
  if (st.automaticModeOverride == 1) st.automaticMode = true;
  if (st.automaticModeOverride == 2) st.automaticMode = false;
}

void ApplyRest(SetupState& st, LoadSystem& system) {
  // This fallback comes first because the description, shared path, start-menu group, installation
  // folder and uninstall key may all fall back on the product name.
  if (st.productName.IsEmpty()) {
    st.productName = st.packageProductName;
    st.productNameWide = WideText(st.productName);
  }
  if (st.productDescription.IsEmpty()) st.productDescription = st.productName;
  // A failure is only recorded in the state, and loading goes on.
  if (st.Bitness == 1 && !system.DisableFsRedirection(st)) st.fsRedirectionFailed = true;
  ApplyFolderDefaults(st, system.Folders());
  if (st.uninstallKeyName.IsEmpty()) st.uninstallKeyName = st.productName;
  st.MonoColor = st.TopColor == st.BottomColor;
  ReplacePlaceholders(st, st.headerTitle);
}

}  // namespace

int LoadPackage(SetupState& st, String& version, LoadSystem& system) {
  if (int code = ReadPackageHeader(st.packageBase, st.packageSize, st, version)) return code;
  String block;
  if (int code = UnpackSettings(st, block)) return code;
  return LoadSettings(st, block, system);
}

int LoadSettings(SetupState& st, const String& block, LoadSystem& system) {
  SettingsReader reader(block);
  reader.ReadHead(st);
  ApplyHead(st, system);
  if (!HasFlag(st.ProductFlags, kFlagNoBackgroundWindow)) system.CreateBackgroundWindow(st);
  // A failure here returns without ApplyRest's derivations, though the background window may
  // already have been requested.
  if (int code = reader.ReadRest(st, st.settingsWord)) return code;
  ApplyRest(st, system);
  return 0;
}

void ApplySettings(SetupState& st, LoadSystem& system) {
  ApplyHead(st, system);
  ApplyRest(st, system);
}

String VersionMismatchText(const SetupState& state, const String& version) {
  String text;
  text.AppendFormat("The installer version (%s) does not match the version of %s (%s).  Close all applications and "
                    "reinstall %s.",
                    kEngineFormatVersion, state.engineTitle.Text(), version.Text(), state.engineTitle.Text());
  return text;
}
