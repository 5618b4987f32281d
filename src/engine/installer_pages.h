// What the installation asks of the wizard pages and dialogs, which live
// above the engine: the entry point hands the sequence an implementation.
// A page answers true to go on and false for Cancel.
#pragma once
#include "core/string.h"

struct SetupState;

enum PageAnswer : int { kPageCancel, kPageNext, kPageMissing };

class InstallerPages {
 public:
  virtual ~InstallerPages() {}
  virtual bool Language(SetupState& state) = 0;
  virtual void RepaintBackground(SetupState& state) = 0;
  virtual bool Greeting(SetupState& state) = 0;
  virtual bool Password(SetupState& state) = 0;
  virtual bool License(SetupState& state, const String& textW) = 0;
  virtual bool Readme(SetupState& state, const String& textW) = 0;
  // The ChooseDir page with `directoryW`, which receives the typed text.
  virtual PageAnswer ChooseDir(SetupState& state, String& directoryW) = 0;
  virtual bool StartMenu(SetupState& state) = 0;
  virtual void Summary(SetupState& state) = 0;
  virtual void CreateProgressWindow(SetupState& state) = 0;
  // The prompt to uninstall the earlier version first: true for Uninstall,
  // false for Cancel or when it was closed.
  virtual bool MustUninstall(SetupState& state) = 0;
  // The uninstaller's background window, from the settings its record holds.
  virtual void CreateBackgroundWindow(SetupState& state) {}
};

// The completion notification, which lives above the engine too: started at
// the end of an installation, waited for by the exit routine.
class CompletionNotice {
 public:
  virtual ~CompletionNotice() {}
  virtual void Start(SetupState& state, const String& url) = 0;
  // Waits for the notification's worker and removes the engine's temporary
  // firewall entry.
  virtual void Finish() = 0;
};
