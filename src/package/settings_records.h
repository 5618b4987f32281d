// The record lists of the settings block. Texts are the package's 8-bit form
// (a leading `|` marks UTF-8) unless a field says UTF-16.
#pragma once
#include "core/string.h"
#include "core/vector.h"

// Files to delete (conditions are acted on at run time).
struct DeletionRecord {
  String path;
  uint8_t condition = 0;  // 0 always; 1-3 by date; 4-6 by size
  String value;
  uint8_t flags = 0;      // bit 0 at restart; 1 at restart on failure; 2 installing; 3 uninstalling
};

struct AssociationRecord {
  uint32_t flags = 0;  // bit 0: the verb becomes the default verb
  String extension;
  String fileType;
  String description;
  String verb;
  String verbLabel;
  String command;
  String language;  // empty, or the only language the record applies to
  String defaultIcon;
};

// One shortcut request; the package's own and those that files ask for.
struct ShortcutRecord {
  bool desktop = false;
  bool startMenu = false;
  bool startup = false;
  bool keep = false;
  bool expandTarget = false;
  uint8_t windowState = 0;  // 0 normal, 1 minimized, 2 maximized
  String target;
  String name;  // UTF-16
  String icon;
  String arguments;
  String workingDir;
  String extraFolder;
};

struct UninstallValueRecord {
  String name;
  uint8_t type = 0;
  String data;
};

// What to do with a running program, and when.
enum ProgramAction : uint8_t { kCloseRequest = 0, kQuitRequest = 1, kAskTheUser = 2 };
enum : uint8_t { kCloseBeforeInstalling = 0x1, kCloseBeforeUninstalling = 0x2 };

struct ProgramToClose {
  String windowClass;  // "*text": contains, ignoring case; else equal, with case
  String windowTitle;
  String displayName;
  uint8_t action = kCloseRequest;  // a ProgramAction
  uint8_t when = 0;                // kCloseBeforeInstalling, kCloseBeforeUninstalling
};

// Wizard page layouts (settings field 65, values 2-9).
enum PageLayoutIndex : int {
  kLayoutGreeting,
  kLayoutLanguage,
  kLayoutLicense,
  kLayoutReadme,
  kLayoutChooseDir,
  kLayoutStartMenu,
  kLayoutProgress,
  kLayoutSummary,
  kPageLayoutCount
};
