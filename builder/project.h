// What a project file describes, in the package's terms: every settings field
// by its role, the files, the languages and the build options. Texts here are
// already in the package's 8-bit form (code page 1252, or "|"+UTF-8 paths).
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bytes.h"

struct Deletion {
  std::string path;
  uint8_t condition = 0;
  std::string value;
  uint8_t flags = 0;
};

struct Association {
  uint32_t flags = 0;
  std::string extension, fileType, description, verb, verbLabel, command, language, defaultIcon;
};

struct Shortcut {
  std::string target, name, icon, arguments, workingDir;
  bool desktop = false, startMenu = false, startup = false;
  std::string extraFolder;
  uint8_t windowState = 0;
  bool keep = false;
};

struct UninstallValue {
  std::string name;
  uint8_t type = 1;
  std::string data;
};

struct ClosingProgram {
  std::string windowClass, windowTitle, displayName;
  uint8_t action = 0;
  uint8_t when = 1;
};

// Settings fields 1 to 73, in storing order (the language table is apart).
struct Settings {
  uint64_t productFlags = 0;
  uint8_t automaticOverride = 0;
  std::string taskbarText, displayTitle;
  // What a publisher gets without asking must look finished: the title
  // drawn at the engine's size, the progress window centred.
  double titleSize = 1.0;
  uint32_t progressPosition = 27;
  uint16_t stageMinimumTime = 0;
  uint8_t shortcutMode = 0;
  FileDate uninstallerFileDate;
  std::string publisher, productName, productDescription;
  uint8_t bitness = 0;
  uint8_t sharedBase = 0;
  std::string sharedPath, startMenu, displayVersion, defaultInstallDir, productRegistry, registryLines;
  int32_t bitmapSize = 100;
  int32_t stretchMode = 0;
  std::vector<Bytes> licenseTexts, readmeTexts;
  std::string uninstallSubdir, uninstallerName, uninstallKeyName, installLocationValue;
  std::string headerTitle = "<product>";  // the band pages' title line
  uint8_t pictureFrame = 0;
  uint32_t titleColor = 0xFFFFFF;
  uint8_t titleShadow = 0, titlePosition = 1;
  std::string titleFont;
  uint32_t topColor = 0x800000, bottomColor = 0;
  Bytes backgroundBitmap;
  int32_t bitmapTransparentIndex = -1;
  uint8_t copyrightPos = 0;
  uint32_t copyrightColor = 0xFFFFFF;
  double copyrightSize = 1.0;
  std::string copyrightText, copyrightFont;
  std::string masterKeyName, masterDisplayName;
  std::string desktopFolderName;
  Bytes desktopFolderIcon;
  std::string preBatch, postBatch, exitBatch, uninstallBatch1, uninstallBatch2, upgradeBatch, reinstallBatch;
  uint32_t excludedSystems = 0;
  bool archiveAtEnd = false;
  uint8_t adminRequirement = 0;
  std::string openOnExit1, launchOnExit, openOnExit2;
  std::string notifyInstall, notifyUpgrade, notifyDowngrade, notifyReinstall, notifyUninstall;
  std::string upgradeWarningVersion, password, uninstallFirstVersion, firewallEntries;
  int32_t pageSettings[9] = {0, 1, 1, 1, 1, 1, 1, 1, 1};
  Bytes uninstallerIcon;
  std::vector<Deletion> deletions;
  std::vector<Association> associations;
  std::vector<Shortcut> shortcuts;
  std::string rootShortcutTarget, rootShortcutName;
  std::vector<UninstallValue> uninstallValues;
  Bytes productIcon;
  std::vector<ClosingProgram> programsToClose;
};

// One language: its name and message n at index n ("" = none).
struct Language {
  std::string name;
  std::vector<std::string> messages;
};

// One file record before its data is read.
struct FileEntry {
  std::filesystem::path source;  // absolute
  std::string name;              // package form
  uint32_t kind = 0, flags = 0, attributes = 0xFFFFFFFFu;
  FileDate date;
  std::string description, icon, arguments, destination, workingDir;
  uint32_t uiLevel = 0;
  std::string origin;  // "file:line" of the [[files]] entry, for messages
};

struct BuildOptions {
  bool compress = true;
  int level = 9;
  bool blowfish = false;
  bool keyGiven = false;
  uint8_t key[8] = {};
  uint32_t blockSize = 2u << 20;  // see LoadBuild
  bool archiveAtEnd = false;
};

struct Project {
  std::filesystem::path file;  // the project file
  std::filesystem::path dir;   // its folder: relative paths start here
  uint32_t productFlags2 = 0;
  Settings settings;
  std::vector<Language> languages;
  std::vector<FileEntry> files;
  BuildOptions build;
  bool uninstallerDateGiven = false;
  // Files read besides the product's files (licenses, icons, bitmaps): the
  // output must be none of them.
  std::vector<std::filesystem::path> inputs;
  // Settings that are valid but probably not what was meant, in file order.
  std::vector<std::string> warnings;
};
