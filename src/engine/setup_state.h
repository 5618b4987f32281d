// The one process-wide record of installer state. Each subsystem fills its own
// group of fields; the groups arrive with the subsystems that own them.
#pragma once
#include "common/blowfish.h"
#include "core/string.h"
#include "core/vector.h"
#include "package/file_date.h"
#include "package/language_table.h"
#include "package/settings_records.h"

class DiskFile;

struct SetupState {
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

  // Package: where the package lies and what its header says.
  String selfPath;
  DiskFile* selfFile = nullptr;  // open for reading for the whole run
  const uint8_t* packageBase = nullptr;  // the section's image in memory
  uint32_t packageSize = 0;  // readable bytes at packageBase: raw size, capped by the mapped size
  int64_t packageFileOffset = 0;
  uint32_t packageRawSize = 0;
  int64_t selfFileSize = 0;
  uint32_t peHeaderPosition = 0;
  uint32_t sectionCount = 0;
  uint32_t sectionTablePosition = 0;  // file offset of the section table
  uint32_t packageSectionIndex = 0;   // slot of `.setup` in the table
  uint32_t ProductFlags2 = 0;
  uint32_t settingsWord = 0;
  uint32_t engineChecksum = 0;
  int32_t archiveEnd = 0;
  int32_t fileCount = 0;
  int32_t archiveLength = 0;
  uint32_t archiveChecksum = 0;
  const uint8_t* fileSizes = nullptr;  // fileCount little-endian 32-bit sizes, in place
  uint32_t archiveOffset = 0;
  String archiveBuffer;  // the archive read from the file (archiveAtEnd)
  String uninstallerImage;
  int64_t uninstallerImageSize = 0;
  BlowfishState blowfishState;

  // Settings: the settings block, in its order.
  uint64_t ProductFlags = 0;
  uint8_t automaticModeOverride = 0;
  String TaskbarText;
  String DisplayTitle;
  double TitleSize = 0;
  uint32_t progressPosition = 0;
  uint16_t stageMinimumTime = 0;
  uint8_t ShortcutMode = 0;
  PackageFileDate uninstallerFileDate;
  String Publisher;
  String packageProductName;  // as stored, before the fallbacks
  String productDescription;
  uint8_t Bitness = 0;
  bool fsRedirectionFailed = false;
  void* fsRedirectionOldValue = nullptr;
  uint8_t sharedBase = 0;
  String SharedPath;
  String SharedPathWide;
  String ProductStartMenu;
  String DisplayVersion;
  String DisplayVersionWide;
  String defaultInstallDir;
  String ProductRegistry;
  String registryLines;
  int32_t BitmapSize = 0;
  int32_t StretchMode = 0;
  Vector<String> licenseTexts;
  Vector<String> readmeTexts;
  String UninstallSubdir;
  String uninstallerName;
  String uninstallKeyName;
  String installLocationValue;
  String headerTitle;
  uint8_t pictureFrame = 0;
  uint32_t TitleColor = 0;
  uint8_t TitleShadow = 0;
  uint8_t TitlePosition = 0;
  String TitleFont;
  uint32_t TopColor = 0;
  uint32_t BottomColor = 0;
  bool MonoColor = false;
  String backgroundBitmap;
  int32_t BitmapTPI = -1;
  uint8_t CopyrightPos = 0;
  uint32_t CopyrightColor = 0;
  double CopyrightSize = 0;
  String CopyrightText;
  String CopyrightFont;
  String masterProductKey;   // empty: the product name (applied where used)
  String masterProductName;
  String desktopFolderName;
  String desktopFolderIcon;
  String preInstallBatch;
  String postInstallBatch;
  String installExitBatch;
  String UninstallBatch1;
  String UninstallBatch2;
  String upgradeBatch;
  String reinstallBatch;
  uint32_t excludedSystems = 0;
  bool archiveAtEnd = false;
  uint8_t adminRequirement = 0;
  String openOnExit1;
  String launchOnExit;
  String openOnExit2;
  String notifyUrlNew;
  String notifyUrlUpgrade;
  String notifyUrlDowngrade;
  String notifyUrlReinstall;
  String NotifyURL;
  String upgradeWarningVersion;
  String packagePassword;
  String uninstallFirstVersion;
  String firewallEntries;
  int32_t extraSpace = 0;
  int32_t pageLayouts[kPageLayoutCount] = {};
  String uninstallerIcon;
  Vector<DeletionRecord> deletions;
  Vector<AssociationRecord> associations;
  Vector<ShortcutRecord> shortcuts;
  String rootShortcutTarget;
  String rootShortcutName;
  Vector<UninstallValueRecord> uninstallValues;
  String productIcon;
  Vector<ProgramToClose> programsToClose;
  // Installation sequence: its windows, the progress stage and the choices
  // that decide how the process ends.
  void* backgroundWindow = nullptr;  // HWND; null while there is none
  void* progressWindow = nullptr;    // HWND; null without a progress window
  uint32_t stageStart = 0;           // tick count when the current stage began
  bool stageStarted = false;
  int64_t requiredSpace = -1;        // bytes on the installation drive; -1 until computed
  bool launchChosen = false;         // the Summary page's choices
  bool openFirstChosen = false;
  bool openSecondChosen = false;
  bool showLogChosen = false;
  bool restartChosen = false;
  LanguageTable languages;
  int32_t currentLanguage = 0;

  // Results of the file rules
  struct UninstallItem {
    uint8_t kind = 0;  // 0 file, 1 folder removed when empty, 2 registry
    String path;
  };
  Vector<String> sharedFileList;  // installed path + marker: none, ' ', '^' or 0xA9
  Vector<String> comServers;
  Vector<String> typeLibraries;
  Vector<String> drivers;
  String ProductFonts;            // "\"description\" \"name\" " per font
  Vector<UninstallItem> uninstallItems;
  Vector<String> installedPaths;  // lower-cased targets written this run
  bool fontInstalled = false;
};

extern SetupState gSetup;

// The engine's own name, for captions, reports and the network agent.
extern const char kEngineTitle[];
