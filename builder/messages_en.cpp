/*
 * Supplies the built-in English wording as one fixed table of number, id and text, together with
 * the lookups over it. EnglishMessages builds the table on its first call and hands out the same
 * object from then on; the count and both lookups go through it, so nothing has to be initialised
 * beforehand. The lookups compare rows from the top, so row order matters to them only for
 * duplicates, while the count relies on the last row. FormatSignature does not use the table: it
 * reduces a text to its bare conversions, so that two texts can be compared for the same arguments
 * in the same order.
 */
#include "messages.h"

#include "common/message_numbers.h"

// Wording is ours, written from what each message does in the engine.
// Messages that the engine passes through printf keep exactly the conversions
// shown; a translation must use the same ones (psbuild checks it).
// kMsgLanguageLicense and kMsgLanguageReadme, a language's own license and
// readme text shown before the product's, are left out: English installs show
// only the product's.
// kMsgNoUninstallCommand is both the text of the prompt that offers to
// uninstall an earlier version first and the error when that version left no
// uninstall command: its wording must fit both.
const std::vector<MessageInfo>& EnglishMessages() {
  // A function-local static is built on the first call, so callers do not depend on the
  // initialisation order of globals in other files. A new row needs an unused number and an unused
  // id, because the lookups stop at the first match, and the row with the highest number has to
  // stay last for EnglishMessageCount. printf matches arguments by position, so conversions must
  // keep their type and order: disk-space-low takes a string, a character and a string, and its
  // signature is "%s%c%s".
  static const std::vector<MessageInfo> t = {
      {kMsgProductTitle, "product-title", "<product>"},
      {kMsgGreeting, "greeting", "Welcome. This program will set up <product> on your computer.\r\n\r\nClose other programs before you go on. Click Next to continue or Cancel to leave without changes."},
      {kMsgEarlierInstallCaption, "earlier-install-caption", "<product> is already installed"},
      {kMsgEarlierInstallFound, "earlier-install-found", "An installation of <product> was found in this folder:"},
      {kMsgEarlierInstallSame, "earlier-install-same", "The same version of <product> is already installed in this folder:"},
      {kMsgEarlierInstallOlder, "earlier-install-older", "An older version of <product> is installed in this folder:"},
      {kMsgEarlierInstallNewer, "earlier-install-newer", "A newer version of <product> is installed in this folder:"},
      {kMsgEarlierInstallQuestion, "earlier-install-question", "Do you want to install over it?"},
      {kMsgProgressPreparing, "progress-preparing", "Getting ready to install..."},
      {kMsgNoUninstallCommand, "no-uninstall-command", "The installed copy of <product> has to be removed before this version can be installed."},
      {kMsgUninstallFailed, "uninstall-failed", "Some parts of <product> could not be removed:\r\n\r\n%s"},
      {kMsgChooseDirText, "choose-dir-text", "Choose the folder for <product>. To use another folder, type its path or click Browse."},
      {kMsgMasterMissing, "master-missing", "%s must be installed before <product> can be installed."},
      {kMsgCorruptPackage, "corrupt-package", "This installer is damaged and cannot continue. Download it again; if that does not help, check the computer for malware.\r\n\r\nError code: %d"},
      {kMsgDirInvalid, "dir-invalid", "This is not a valid folder path:"},
      {kMsgUninstallDoneCaption, "uninstall-done-caption", "Uninstallation complete"},
      {kMsgDriveMissing, "drive-missing", "Drive %c: does not exist. Choose another folder."},
      {kMsgDirIsRoot, "dir-is-root", "Please choose a folder, not the root of a drive."},
      {kMsgDirIsProgramFiles, "dir-is-program-files", "Please choose a folder inside %s, not the folder itself."},
      {kMsgDiskSpaceLow, "disk-space-low", "The installation needs %s, but drive %c: has only %s free.\r\n\r\nInstall anyway?"},
      {kMsgQuestionCaption, "question-caption", "<product> Setup"},
      {kMsgErrorCaption, "error-caption", "<product> Setup - Error"},
      {kMsgConfirmExistingDir, "confirm-existing-dir", "<product> will be installed into the existing folder\r\n%s"},
      {kMsgConfirmNewDir, "confirm-new-dir", "The folder\r\n%s\r\nwill be created and <product> installed into it."},
      {kMsgChooseDirSubtitle, "choose-dir-subtitle", "Installation folder"},
      {kMsgDirCreateFailed, "dir-create-failed", "This folder could not be created:"},
      {kMsgCancelQuestion, "cancel-question", "Do you really want to stop the installation of <product>?"},
      {kMsgProgressUnpacking, "progress-unpacking", "Unpacking files..."},
      {kMsgWriteFailed, "write-failed", "This file could not be written:"},
      {kMsgProgressShortcuts, "progress-shortcuts", "Creating shortcuts..."},
      {kMsgUninstallerShortcut, "uninstaller-shortcut", "Uninstall <product>"},
      {kMsgUninstallDone, "uninstall-done", "<product> has been removed from your computer."},
      {kMsgSharedFileCaption, "shared-file-caption", "Remove shared file?"},
      {kMsgProgressFinishing, "progress-finishing", "Finishing the installation..."},
      {kMsgRestartQuestion, "restart-question", "The computer must be restarted to complete the installation of <product>. Restart now?"},
      {kMsgShortcutName, "shortcut-name", "%s"},
      {kMsgProgressText, "progress-text", "Please wait while <product> is installed."},
      {kMsgFailuresQuestion, "failures-question", "Some parts of the installation failed. The details are in\r\n%s\r\n\r\nDo you want to read it now?"},
      {kMsgFailuresCaption, "failures-caption", "Installation incomplete"},
      {kMsgSummaryText, "summary-text", "<product> has been installed."},
      {kMsgSummarySubtitle, "summary-subtitle", "Installation complete"},
      {kMsgLicenseSubtitle, "license-subtitle", "License agreement"},
      {kMsgLicenseAccept, "license-accept", "I &Agree"},
      {kMsgLicenseDecline, "license-decline", "&Decline"},
      {kMsgLicenseText, "license-text", "Please read the license agreement. You must accept it to install <product>."},
      {kMsgNext, "next", "&Next >"},
      {kMsgCancel, "cancel", "Cancel"},
      {kMsgReadmeSubtitle, "readme-subtitle", "Information"},
      {kMsgReadmeText, "readme-text", "Please read the following before installing <product>."},
      {kMsgBrowse, "browse", "B&rowse..."},
      {kMsgUninstallQuestion, "uninstall-question", "Do you want to remove <product> and all of its parts from your computer?"},
      {kMsgProgressSubtitle, "progress-subtitle", "Installing"},
      {kMsgUninstallCaption, "uninstall-caption", "Uninstall <product>"},
      {kMsgFontQuestion, "font-question", "Remove the font %s?"},
      {kMsgFontCaption, "font-caption", "Remove font?"},
      {kMsgDeleteFailed, "delete-failed", "Could not delete:"},
      {kMsgSharedFileQuestion, "shared-file-question", "No other installed program seems to use this shared file:\r\n%s\r\n\r\nRemove it?"},
      {kMsgWindowsUnsupported, "windows-unsupported", "<product> cannot be installed on %s."},
      {kMsgProgressChecking, "progress-checking", "Checking the installer data..."},
      {kMsgMainTitle, "main-title", "<product> Setup"},
      {kMsgDirNetwork, "dir-network", "Please choose a folder on a local drive; network locations cannot be used."},
      {kMsgUninstallFonts, "uninstall-fonts", "Removing fonts..."},
      {kMsgUninstallFiles, "uninstall-files", "Removing files..."},
      {kMsgUninstallRegistry, "uninstall-registry", "Cleaning up the registry..."},
      {kMsgUninstallAssociations, "uninstall-associations", "Restoring file associations..."},
      {kMsgUninstallProgressText, "uninstall-progress-text", "Please wait while <product> is removed."},
      {kMsgEarlierInstallWarning, "earlier-install-warning", "Another version of <product> is installed on this computer. Continue?"},
      {kMsgDirNotWritable, "dir-not-writable", "Files cannot be created in this folder:\r\n%s\r\nChoose another folder or check your access rights."},
      {kMsgUninstallRestartQuestion, "uninstall-restart-question", "The computer must be restarted to finish removing <product>. Restart now?"},
      {kMsgPasswordCaption, "password-caption", "Password"},
      {kMsgPasswordText, "password-text", "This installation is protected. Enter the password to continue."},
      {kMsgAdminRequired, "admin-required", "Installing <product> requires administrator rights. Log on as an administrator and start the installation again."},
      {kMsgAdminWarning, "admin-warning", "You are not logged on as an administrator, so the installation may not complete. Continue anyway?"},
      {kMsgYes, "yes", "&Yes"},
      {kMsgNo, "no", "&No"},
      {kMsgBitnessMismatch, "bitness-mismatch", "<product> needs a %d-bit version of Windows."},
      {kMsgLanguageText, "language-text", "Choose the language of the installation:"},
      {kMsgSummaryOpenFirst, "summary-open-first", "Open the documentation"},
      {kMsgSummaryLaunch, "summary-launch", "Start <product> now"},
      {kMsgSummaryShowLog, "summary-show-log", "Show the installation log"},
      {kMsgLogShortcut, "log-shortcut", "Installation log"},
      {kMsgSummaryOpenSecond, "summary-open-second", "Open the release notes"},
      {kMsgStartMenuText, "start-menu-text", "Choose the start-menu folder for the shortcuts of <product>."},
      {kMsgStartMenuSubtitle, "start-menu-subtitle", "Start menu"},
      {kMsgInstall, "install", "&Install"},
      {kMsgAnotherInstaller, "another-installer", "Another installation is running. Wait until it has finished, then start this one again."},
      {kMsgSpaceRequired, "space-required", "Space required:"},
      {kMsgSpaceAvailable, "space-available", "Space available:"},
      {kMsgLanguageSubtitle, "language-subtitle", "Language"},
      {kMsgOk, "ok", "OK"},
      {kMsgDriveUnusable, "drive-unusable", "Drive %c: cannot be used for the installation: it is read-only or removable."},
      {kMsgProgressRestorePoint, "progress-restore-point", "Creating a system restore point..."},
      {kMsgInstallCancelled, "install-cancelled", "The installation was cancelled. <product> has not been installed."},
      {kMsgCloseProgram, "close-program", "%s is running. Close it, then click Retry to continue."},
      {kMsgRetry, "retry", "&Retry"},
      {kMsgUninstallCancelled, "uninstall-cancelled", "The removal of <product> was cancelled."},
      {kMsgWrongPassword, "wrong-password", "The password is not correct."},
      {kMsgGreetingSubtitle, "greeting-subtitle", "Welcome"},
      {kMsgUninstallButton, "uninstall-button", "&Uninstall"},
  };
  // Callers share this one const table, which lives until the program ends. MessageByNumber
  // depends on that: it returns a pointer into the table, which would dangle if a copy were
  // returned here.
  return t;
}

// Reads the highest number from the last row instead of searching, so a row with a higher number
// placed further up would make the result too small. One is added because slots count from 0: a
// last row numbered 9 means ten slots, 0 to 9. The result is not the number of rows, since a
// number without an English text still takes up a slot.
int EnglishMessageCount() { return EnglishMessages().back().number + 1; }

// Searches the rows in order for an exact, case-sensitive match: "ok" finds kMsgOk, while "OK",
// which is that row's text, is not an id and gives -1.
int MessageNumberOfId(const std::string& id) {
  for (const auto& m : EnglishMessages()) {
    // With a std::string on the left this compares characters; two plain char pointers would
    // compare addresses.
    if (id == m.id) return m.number;
  }
  // Zero could be a real message number, so a miss is reported as -1. Callers must test for it
  // before they use the result as an index.
  return -1;
}

// Compares the number field of each row, because a row's position in the table is not its message
// number. The table keeps ownership of the result; callers must not free it.
const MessageInfo* MessageByNumber(int number) {
  for (const auto& m : EnglishMessages()) {
    // The loop variable has to be a reference: with a copy, this would return the address of a
    // local that is gone after the return.
    if (m.number == number) return &m;
  }
  // Numbers can lack a row, as the two language texts named above do, so code that counts from 0
  // up to EnglishMessageCount must expect null here.
  return nullptr;
}

// Walks the text once, with i on the current percent sign and j running ahead to its conversion
// letter. For "Drive %c: does not exist" it returns "%c"; a text without conversions gives an
// empty string. Placeholders such as <product> have no percent sign and leave no trace in the
// result.
std::string FormatSignature(const std::string& text) {
  std::string sig;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    size_t j = i + 1;
    // A doubled percent sign prints one and takes no argument. Moving i to the second sign keeps
    // that one from starting a conversion: "%%d" gives an empty signature, not "%d".
    if (j < text.size() && text[j] == '%') {
      i = j;
      continue;
    }
    // flags, width, precision and length letters, then the conversion
    while (j < text.size() && std::string("-+ #0123456789.hlLqjzt").find(text[j]) != std::string::npos) ++j;
    // Only the percent sign and the final letter are kept, so "%-10s" and "%s" have the same
    // signature and padding may differ between two texts. Length letters are dropped as well:
    // "%ld" gives "%d". A space counts as a flag, so an undoubled sign in "100% sure" is read as
    // the conversion "%s".
    sig += '%';
    // A text that ends inside a conversion has no letter to read. The question mark marks it, so
    // "50%" gives "%?" and differs from a text without conversions.
    sig += j < text.size() ? text[j] : '?';
    // Continues after the conversion letter. If j is already at the end of the text, the loop's
    // own increment goes one past it and the loop stops without another read.
    i = j;
  }
  return sig;
}
