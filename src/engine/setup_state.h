// The one process-wide record of installer state. Each subsystem fills its own
// group of fields; the groups arrive with the subsystems that own them.
#pragma once
#include "core/string.h"
#include "core/vector.h"
#include "package/engine_image.h"
#include "package/package_header.h"
#include "package/package_settings.h"

class DiskFile;

// The package's header and settings as stored, and what the engine makes of
// them: the settings' fields are applied in place (fallbacks, folders,
// variables), the derived values sit beside them.
struct SetupState : PackageHeader, PackageSettings {
  // Start-up and command line.
  void* instance = nullptr;  // HINSTANCE of the engine
  String engineTitle;
  String engineTitleWide;
  bool automaticMode = false;
  bool uninstallMode = false;
  String uninstallProductName;
  String installDirOverride;
  String installDirOverrideWide;
  String productName;
  String productNameWide;
  String runAfterInstall;
  String preBatchExtra;
  String postBatchExtra;
  String exitBatchExtra;
  bool minimizedBackground = false;
  String logCopyPathW;  // /l:"file": where a copy of the log goes; empty without
  void* largeIcon = nullptr;  // HICON
  void* smallIcon = nullptr;  // HICON

  // Folders of this installation. 8-bit paths carry the bar form for
  // characters outside the ANSI code page.
  String installDir;
  String installDirWide;
  String uninstallDataDir;  // installDir joined with UninstallSubdir
  String uninstallDataDirWide;
  String ProductStartMenuWide;

  // An earlier installation of the same product.
  String existingLocation;
  String oldVersion;
  String oldVersionWide;
  String earlierSharedFiles;
  String earlierProductStartMenu;

  // The kind of this installation.
  bool isReinstall = false;  // an earlier installation's folder exists
  bool isUpgrade = false;
  bool isDowngrade = false;
  bool isSameVersion = false;

  // Package: where the package lies.
  String selfPath;
  DiskFile* selfFile = nullptr;  // open for reading for the whole run
  int64_t selfFileSize = 0;
  PackageSection section;
  const uint8_t* packageBase = nullptr;  // the section's image in memory
  uint32_t packageSize = 0;  // readable bytes at packageBase: raw size, capped by the mapped size
  String uninstallerImage;
  int64_t uninstallerImageSize = 0;

  // What the engine derives from the settings.
  String windowsFolder;  // <os> in messages and folders: the Windows directory
  String windowsFolderWide;
  String SharedPathWide;
  String DisplayVersionWide;
  bool MonoColor = false;
  bool fsRedirectionFailed = false;
  void* fsRedirectionOldValue = nullptr;

  // Installation sequence: its windows, the progress stage and the choices
  // that decide how the process ends.
  void* backgroundWindow = nullptr;  // HWND; null while there is none
  uint32_t backgroundWindowError = 0;  // why /a goes on without it (a system error code)
  void* progressWindow = nullptr;    // HWND; null without a progress window
  uint32_t stageStart = 0;           // tick count when the current stage began
  bool stageStarted = false;
  int64_t requiredSpace = -1;        // bytes on the installation drive; -1 until computed
  bool launchChosen = false;         // the Summary page's choices
  bool openFirstChosen = false;
  bool openSecondChosen = false;
  bool showLogChosen = false;
  bool restartChosen = false;

  // Results of the file rules
  struct UninstallItem {
    uint8_t kind = 0;  // 0 file, 1 folder removed when empty, 2 registry
    String path;
  };
  Vector<String> sharedFileList;  // installed path + marker: none, ' ', '^' or 0xA9
  Vector<String> comServers;
  Vector<String> typeLibraries;
  Vector<String> drivers;
  // Lines for the optional sections of the uninstall data, in their forms.
  Vector<String> firewallRecords;   // [Firewall]
  Vector<String> msiRecords;        // [MSI]: "\"path\",level"
  Vector<String> registryRecords;   // [Registry]: key\value removed at uninstallation
  Vector<String> registry2Records;  // [Registry2]
  String ProductFonts;            // "\"description\" \"name\" " per font
  Vector<UninstallItem> uninstallItems;
  // Uninstallation: the highest recorded folder above the installation
  // folder (UTF-16, canonical), for the self-removal to remove once that
  // folder is gone; empty when there is none.
  String highestMadeFolderW;
  Vector<String> installedPaths;  // lower-cased targets written this run
  // The folder the previous record needed, once it was there: consecutive
  // records share their folder, and asking the system again for each costs
  // more than writing a small file.
  String preparedFolder;
  bool preparedIsInstallDir = false;
  bool preparedMade = false;  // and this run made it
  bool fontInstalled = false;
  // The System Restore sequence number of the open restore point; 0 when none is open.
  int64_t restorePointSequence = 0;

  // Registry and associations: one "extension~!~type~!~verb" line per
  // association made, for the uninstall data.
  String associationRecords;
};

extern SetupState& gSetup;

// The engine's own name, for captions, reports and the network agent.
extern const char kEngineTitle[];
