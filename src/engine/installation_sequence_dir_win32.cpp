// The installation directory: a registry value named by the package, the
// folder of an earlier installation, or the default (or /d) through the
// ChooseDir loop.
#include <windows.h>

#include "common/package_format.h"
#include "core/file_system.h"
#include "core/path.h"
#include "engine/exit.h"
#include "engine/installation_sequence.h"
#include "engine/installation_sequence_rules.h"
#include "engine/installation_sequence_system.h"
#include "engine/installer_pages.h"
#include "uninstall/prior_version.h"
#include "engine/setup_state.h"
#include "engine/messages.h"
#include "engine/message_box.h"

namespace {


// A fixed English text with UTF-16 values in place of its %s, in order.
String FixedTextW(const char* format, const String& first, const String& second = String()) {
  String formatW;
  WidenLatin1(format, kToEnd, formatW);
  const MessageArg args[] = {MessageArg::Text(first), MessageArg::Text(second)};
  return FillMessage(formatW, args, 2);
}

// Sets both forms of the directory together. ChooseInstallationDirectory finally derives the wide
// form anew from installDir, so the narrow form is the one that decides.
void SetInstallDirWide(SetupState& state, const String& directoryW) {
  state.installDirWide = directoryW;
  state.installDir = PathFromWide(directoryW.TextW(), directoryW.LengthW());
}

void DirectoryFromRegistry(SetupState& state) {
  String textW;
  PathToWide(state.defaultInstallDir.Text(), textW);
  RegistryValueName name;
  String directoryW;
  // A text that does not parse and a value that cannot be read both leave directoryW empty, so the
  // one error below covers both cases.
  if (ParseRegistryValueText(state.defaultInstallDir, name))
    ReadRegistryText(name.currentUser, name.keyW, name.valueW, directoryW);
  if (directoryW.IsEmpty()) {
    ShowErrorBox(state, FixedTextW("Failed to obtain installation directory from \"%s\"", textW));
    ExitInstaller(1);
  }
  if (!DirectoryExistsW(directoryW.TextW())) {
    ShowErrorBox(state, FixedTextW("Installation directory \"%s\" obtained from \"%s\" does not exist.", directoryW, textW));
    ExitInstaller(1);
  }
  SetInstallDirWide(state, directoryW);
}

void AskAboutEarlierInstallation(SetupState& state) {
  const int kind = EarlierInstallKind(state.ProductFlags, state.oldVersion, state.DisplayVersion);
  // RunBatchesBefore later reads isUpgrade and isSameVersion, so the kind has to be applied before
  // the batches run.
  ApplyEarlierInstallKind(state, kind);
  if (!AskYesNo(state, EarlierInstallQuestion(state, kind), MessageCopy(state, kMsgEarlierInstallCaption)))
    AbortInstallation();
  if (WarnsAboutEarlierVersion(state) &&
      !AskOkCancel(state, MessageCopy(state, kMsgEarlierInstallWarning), MessageCopy(state, kMsgQuestionCaption)))
    ExitInstaller(1);
}

void RunChooseDirLoop(SetupState& state, InstallerPages& pages) {
  // The text is carried from round to round: after a refusal the page is handed the last entry
  // again, not the default.
  String directoryW = state.installDirWide;
  for (;;) {
    const PageAnswer answer = pages.ChooseDir(state, directoryW);
    if (answer == kPageCancel) AbortInstallation();
    String typed = directoryW;
    typed.TrimW();
    // Blank input is neither stored nor checked: three spaces trim to nothing, and the page is
    // asked again.
    if (!typed.IsEmpty()) {
      SetInstallDirWide(state, typed);
      if (CheckChosenDirectory(state, typed, SystemDirectorySystem())) return;
    }
    // Without the page nobody can type another folder: asking again would
    // never end.
    if (answer == kPageMissing) AbortInstallation();
  }
}

}  // namespace

void ChooseInstallationDirectory(SetupState& state, InstallerPages& pages) {
  const uint64_t flags = state.ProductFlags;
  // A registry text wins over everything else, even an earlier installation or the directory in
  // installDirOverrideWide. A failure there ends the process; there is no fallback to the branches
  // below.
  if (IsRegistryValueText(state.defaultInstallDir)) {
    DirectoryFromRegistry(state);
  } else if (HasFlag(flags, kFlagMakeUninstaller) && state.isReinstall) {
    if (HasFlag(flags, kFlagUninstallEarlierFirst)) RemovePriorVersion(state);
    if (!state.automaticMode && !HasFlag(flags, kFlagNoEarlierInstallQuestion)) AskAboutEarlierInstallation(state);
    // Only the narrow form is set here; the conversion at the end of the function supplies the
    // wide one.
    state.installDir = state.existingLocation;
  } else {
    if (!state.installDirOverrideWide.IsEmpty())
      SetInstallDirWide(state, state.installDirOverrideWide);
    else
      state.installDir = state.defaultInstallDir;
    // RunChooseDirLoop starts from installDirWide, so the wide form must exist before it. The
    // default directory has set only the narrow form up to here.
    PathToWide(state.installDir.Text(), state.installDirWide);
    if (!state.automaticMode && HasFlag(flags, kFlagShowChooseDir))
      RunChooseDirLoop(state, pages);
    else
      MakeDirectory(state.installDir.Text());  // a failure shows when the files are written
  }
  PathToWide(state.installDir.Text(), state.installDirWide);
}
