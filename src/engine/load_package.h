// Reading the package into the engine's state and applying what its values
// mean: the header, the settings (with the background window between their
// head and the rest), then the load-time derivations.
#pragma once
#include "core/string.h"

struct SetupState;
class FolderSource;

// What loading asks of the machine and of the layers above the engine.
class LoadSystem {
 public:
  virtual ~LoadSystem() {}
  // After the settings' head, unless the package has no background window.
  virtual void CreateBackgroundWindow(SetupState& state) = 0;
  virtual bool IsVistaOrLater() = 0;
  // Switches off file-system redirection for a 64-bit product, keeping the
  // old value in state.fsRedirectionOldValue.
  virtual bool DisableFsRedirection(SetupState& state) = 0;
  virtual FolderSource& Folders() = 0;
};

// The running system's answers, without a background window of its own; the
// entry point wraps it to show the window.
LoadSystem& SystemLoadSystem();

// Header, settings and language table from state.packageBase
// (state.packageSize bytes), then ApplySettings. Returns 0, a
// corrupt-package code or kPackageVersionMismatch with `version` set.
int LoadPackage(SetupState& state, String& version, LoadSystem& system);

// The settings part of LoadPackage: the head, the background window, the
// rest and ApplySettings, over the unpacked block.
int LoadSettings(SetupState& state, const String& block, LoadSystem& system);

// The derivations of a freshly read settings block: button pictures only
// from Vista on, the automatic-mode override, the product name and
// description fallbacks, redirection off for a 64-bit product, the shared
// folder, start-menu group and installation folder with their defaults, the
// uninstall key name, the one-colour background, the header title's
// placeholders.
void ApplySettings(SetupState& state, LoadSystem& system);

// The text of the fatal error for a version mismatch.
String VersionMismatchText(const SetupState& state, const String& version);
