// The settings block as stored: every field in its order, before the engine
// applies what the values mean (fallbacks, folders, variables). Texts are the
// package's 8-bit form (a leading `|` marks UTF-8) unless a field says UTF-16.
#pragma once
#include "core/string.h"
#include "core/vector.h"
#include "package/file_date.h"
#include "package/language_table.h"
#include "package/settings_records.h"

struct PackageSettings {
  uint64_t ProductFlags = 0;
  uint8_t automaticModeOverride = 0;  // 1 automatic, 2 interactive, else the command line
  String TaskbarText;
  String DisplayTitle;
  double TitleSize = 0;
  uint32_t progressPosition = 0;
  uint16_t stageMinimumTime = 0;
  uint8_t ShortcutMode = 0;
  PackageFileDate uninstallerFileDate;
  String Publisher;
  String packageProductName;
  String productDescription;
  uint8_t Bitness = 0;  // 1 a 64-bit product, 2 a 32-bit one, else either
  uint8_t sharedBase = 0;
  String SharedPath;
  String ProductStartMenu;
  String DisplayVersion;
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
  String backgroundBitmap;
  int32_t BitmapTPI = -1;
  uint8_t CopyrightPos = 0;
  uint32_t CopyrightColor = 0;
  double CopyrightSize = 0;
  String CopyrightText;
  String CopyrightFont;
  String masterProductKey;  // only with kFlagMasterProduct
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
  String uninstallerIcon;  // only with kFlagMakeUninstaller
  Vector<DeletionRecord> deletions;
  Vector<AssociationRecord> associations;
  Vector<ShortcutRecord> shortcuts;
  String rootShortcutTarget;
  String rootShortcutName;
  Vector<UninstallValueRecord> uninstallValues;
  String productIcon;
  Vector<ProgramToClose> programsToClose;
  LanguageTable languages;
};
