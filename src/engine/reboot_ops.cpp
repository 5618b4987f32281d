// The service table of the reboot-time operations: the engine's own
// services by default, replaced by tests only.
#include "engine/reboot_ops.h"

#include "common/package_format.h"
#include "engine/corrupt_package.h"
#include "engine/install_log.h"
#include "engine/setup_state.h"
#include "engine/variables.h"
#include "platform/shell_folders.h"

namespace {

void LogLine(const char* text) { LogText(text); }
void ReportFailure(const char* text) { AddFailure(text); }
// Takes a bit number, not a mask; the other flags stay as they are.
void MarkInSetup(int bit) { gSetup.ProductFlags |= FlagMask(bit); }
void ExpandText(String& text) { ExpandVariables(text); }
void ReportCorrupt(int code) { ReportCorruptPackage(gSetup, code); }
String SystemWindowsDirectory() { return WindowsDirectoryW(); }

RebootHooks gHooks = DefaultRebootHooks();

// Keeps an entry that is set and gives a null one its default.
template <class F>
void Fill(F& entry, F fallback) {
  if (!entry) entry = fallback;
}

}  // namespace

RebootHooks DefaultRebootHooks() {
  RebootHooks h;
  h.log = LogLine;
  h.failure = ReportFailure;
  h.markRestart = MarkInSetup;
  h.expandVariables = ExpandText;
  h.corruptPackage = ReportCorrupt;
  h.windowsDirectoryW = SystemWindowsDirectory;
  h.recycle = RecycleFileW;
  return h;
}

// The live table itself: a null written through this reference is not filled in, unlike one passed
// to SetRebootHooks.
RebootHooks& CurrentRebootHooks() { return gHooks; }

// A table with only `log` set gets the other six entries from the defaults. Passing the returned
// table back later restores the earlier services. A new field of RebootHooks needs its line both
// here and in DefaultRebootHooks, or it may stay null.
RebootHooks SetRebootHooks(const RebootHooks& hooks) {
  RebootHooks previous = gHooks;
  RebootHooks d = DefaultRebootHooks();
  gHooks = hooks;
  Fill(gHooks.log, d.log);
  Fill(gHooks.failure, d.failure);
  Fill(gHooks.markRestart, d.markRestart);
  Fill(gHooks.expandVariables, d.expandVariables);
  Fill(gHooks.corruptPackage, d.corruptPackage);
  Fill(gHooks.windowsDirectoryW, d.windowsDirectoryW);
  Fill(gHooks.recycle, d.recycle);
  return previous;
}
