// The one process-wide record of installer state. Each subsystem fills its own
// group of fields; the groups arrive with the subsystems that own them.
#pragma once
#include "core/string.h"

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
};

extern SetupState gSetup;

// The engine's own name, for captions, reports and the network agent.
extern const char kEngineTitle[];
