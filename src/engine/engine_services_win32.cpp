#include "engine/engine_services.h"

#include "core/file_system.h"
#include "engine/install_log.h"
#include "engine/reboot_ops.h"
#include "engine/setup_state.h"
#include "engine/variables.h"
#include "package/package_hooks.h"
#include "package/write_installed_file.h"
#include "platform/relative_path.h"
#include "platform/shell_folders.h"

namespace {

void ExpandPackageText(SetupState&, String& text) { ExpandVariables(text); }

bool ResolveAgainst(String& path, const String& base) { return ResolveRelativePath(path, base, false); }

String ProgramFilesFolder(bool sixtyFour) {
  String folder = FolderPath(FolderKind::kProgramFiles);
  if (sixtyFour) DropX86Ending(folder);
  return folder;
}

String SharedBaseFolder(int base, bool sixtyFour) {
  String folder = FolderPath(base == 1 ? FolderKind::kCommonAppData : FolderKind::kCommonFiles);
  if (sixtyFour) DropFirstX86(folder);
  return folder;
}

bool ReplaceFileAtRestart(SetupState&, const char* path, const uint8_t* data, int64_t size,
                          const PackageFileDate& date, String& text) {
  return ReplaceAtRestart(path, data, size, &date, text);
}

// A file handed over for restart-time replacement is logged, not reported.
void LogReplacedFile(SetupState&, const String& text) { LogText(text); }

void LogLine(const char* text) { LogText(text); }
void ReportFailure(const char* text) { AddFailure(text); }
void ExpandRebootText(String& text) { ExpandVariables(text); }

}  // namespace

void ConnectEngineServices() {
  PackageHooks package = CurrentPackageHooks();
  package.expandVariables = ExpandPackageText;
  package.resolvePath = ResolveAgainst;
  package.programFilesFolder = ProgramFilesFolder;
  package.sharedBaseFolder = SharedBaseFolder;
  package.replaceAtRestart = ReplaceFileAtRestart;
  SetPackageHooks(package);
  SetInstallLogSink(LogReplacedFile);

  RebootHooks reboot = CurrentRebootHooks();
  reboot.log = LogLine;
  reboot.failure = ReportFailure;
  reboot.expandVariables = ExpandRebootText;
  SetRebootHooks(reboot);

  SetDeleteAtRestartFunction(DeleteAtRestartW);
}
