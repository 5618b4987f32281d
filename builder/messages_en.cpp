#include "messages.h"

// Wording is ours, written from what each message does in the engine.
// Messages that the engine passes through printf keep exactly the conversions
// shown; a translation must use the same ones (psbuild checks it).
// 63 and 64 are a language's own license and readme text shown before the
// product's: empty here, so that English installs show only the product's.
const std::vector<MessageInfo>& EnglishMessages() {
  static const std::vector<MessageInfo> t = {
      {0, "product-title", "<product>"},
      {1, "greeting", "Welcome. This program will set up <product> on your computer.\r\n\r\nClose other programs before you go on. Click Next to continue or Cancel to leave without changes."},
      {2, "earlier-install-caption", "<product> is already installed"},
      {3, "earlier-install-found", "An installation of <product> was found in this folder:"},
      {4, "earlier-install-same", "The same version of <product> is already installed in this folder:"},
      {5, "earlier-install-older", "An older version of <product> is installed in this folder:"},
      {6, "earlier-install-newer", "A newer version of <product> is installed in this folder:"},
      {7, "earlier-install-question", "Do you want to install over it?"},
      {8, "progress-preparing", "Getting ready to install..."},
      {9, "no-uninstall-command", "The installed copy of <product> has to be removed before this version can be installed, but its uninstaller could not be found. Remove it through the system's list of programs and start this installation again."},
      {10, "uninstall-failed", "Some parts of <product> could not be removed:\r\n\r\n%s"},
      {11, "choose-dir-text", "Choose the folder for <product>. To use another folder, type its path or click Browse."},
      {12, "master-missing", "%s must be installed before <product> can be installed."},
      {13, "corrupt-package", "This installer is damaged and cannot continue. Download it again; if that does not help, check the computer for malware.\r\n\r\nError code: %d"},
      {14, "dir-invalid", "This is not a valid folder path:"},
      {15, "uninstall-done-caption", "Uninstallation complete"},
      {16, "drive-missing", "Drive %c: does not exist. Choose another folder."},
      {17, "dir-is-root", "Please choose a folder, not the root of a drive."},
      {18, "dir-is-program-files", "Please choose a folder inside %s, not the folder itself."},
      {19, "disk-space-low", "The installation needs %s, but drive %c: has only %s free.\r\n\r\nInstall anyway?"},
      {20, "question-caption", "<product> Setup"},
      {21, "error-caption", "<product> Setup - Error"},
      {22, "confirm-existing-dir", "<product> will be installed into the existing folder\r\n%s"},
      {23, "confirm-new-dir", "The folder\r\n%s\r\nwill be created and <product> installed into it."},
      {24, "choose-dir-subtitle", "Installation folder"},
      {25, "dir-create-failed", "This folder could not be created:"},
      {28, "cancel-question", "Do you really want to stop the installation of <product>?"},
      {29, "progress-unpacking", "Unpacking files..."},
      {31, "write-failed", "This file could not be written:"},
      {32, "progress-shortcuts", "Creating shortcuts..."},
      {33, "uninstaller-shortcut", "Uninstall <product>"},
      {34, "uninstall-done", "<product> has been removed from your computer."},
      {35, "shared-file-caption", "Remove shared file?"},
      {36, "progress-finishing", "Finishing the installation..."},
      {37, "restart-question", "The computer must be restarted to complete the installation of <product>. Restart now?"},
      {38, "shortcut-name", "%s"},
      {39, "progress-text", "Please wait while <product> is installed."},
      {40, "failures-question", "Some parts of the installation failed. The details are in\r\n%s\r\n\r\nDo you want to read it now?"},
      {41, "failures-caption", "Installation incomplete"},
      {42, "summary-text", "<product> has been installed."},
      {43, "summary-subtitle", "Installation complete"},
      {44, "license-subtitle", "License agreement"},
      {45, "license-accept", "I &Agree"},
      {46, "license-decline", "&Decline"},
      {47, "license-text", "Please read the license agreement. You must accept it to install <product>."},
      {48, "next", "&Next >"},
      {49, "cancel", "Cancel"},
      {50, "readme-subtitle", "Information"},
      {51, "readme-text", "Please read the following before installing <product>."},
      {52, "browse", "B&rowse..."},
      {53, "uninstall-question", "Do you want to remove <product> and all of its parts from your computer?"},
      {54, "progress-subtitle", "Installing"},
      {55, "uninstall-caption", "Uninstall <product>"},
      {56, "font-question", "Remove the font %s?"},
      {57, "font-caption", "Remove font?"},
      {58, "delete-failed", "Could not delete:"},
      {59, "shared-file-question", "No other installed program seems to use this shared file:\r\n%s\r\n\r\nRemove it?"},
      {61, "windows-unsupported", "<product> cannot be installed on %s."},
      {62, "progress-checking", "Checking the installer data..."},
      {65, "main-title", "<product> Setup"},
      {66, "dir-network", "Please choose a folder on a local drive; network locations cannot be used."},
      {67, "uninstall-fonts", "Removing fonts..."},
      {68, "uninstall-files", "Removing files..."},
      {69, "uninstall-registry", "Cleaning up the registry..."},
      {70, "uninstall-associations", "Restoring file associations..."},
      {71, "uninstall-progress-text", "Please wait while <product> is removed."},
      {72, "earlier-install-warning", "Another version of <product> is installed on this computer. Continue?"},
      {73, "dir-not-writable", "Files cannot be created in this folder:\r\n%s\r\nChoose another folder or check your access rights."},
      {74, "uninstall-restart-question", "The computer must be restarted to finish removing <product>. Restart now?"},
      {75, "password-caption", "Password"},
      {76, "password-text", "This installation is protected. Enter the password to continue."},
      {77, "admin-required", "Installing <product> requires administrator rights. Log on as an administrator and start the installation again."},
      {78, "admin-warning", "You are not logged on as an administrator, so the installation may not complete. Continue anyway?"},
      {79, "yes", "&Yes"},
      {80, "no", "&No"},
      {81, "bitness-mismatch", "<product> needs a %d-bit version of Windows."},
      {82, "language-text", "Choose the language of the installation:"},
      {83, "summary-open-first", "Open the documentation"},
      {84, "summary-launch", "Start <product> now"},
      {85, "summary-show-log", "Show the installation log"},
      {86, "log-shortcut", "Installation log"},
      {87, "summary-open-second", "Open the release notes"},
      {88, "start-menu-text", "Choose the start-menu folder for the shortcuts of <product>."},
      {89, "start-menu-subtitle", "Start menu"},
      {90, "install", "&Install"},
      {91, "another-installer", "Another installation is running. Wait until it has finished, then start this one again."},
      {92, "space-required", "Space required:"},
      {93, "space-available", "Space available:"},
      {94, "language-subtitle", "Language"},
      {95, "ok", "OK"},
      {96, "drive-unusable", "Drive %c: cannot be used for the installation: it is read-only or removable."},
      {97, "progress-restore-point", "Creating a system restore point..."},
      {98, "install-cancelled", "The installation was cancelled. <product> has not been installed."},
      {99, "close-program", "%s is running. Close it, then click Retry to continue."},
      {100, "retry", "&Retry"},
      {101, "uninstall-cancelled", "The removal of <product> was cancelled."},
      {102, "wrong-password", "The password is not correct."},
      {103, "greeting-subtitle", "Welcome"},
      {104, "uninstall-button", "&Uninstall"},
  };
  return t;
}

int EnglishMessageCount() { return EnglishMessages().back().number + 1; }

int MessageNumberOfId(const std::string& id) {
  for (const auto& m : EnglishMessages()) {
    if (id == m.id) return m.number;
  }
  return -1;
}

const MessageInfo* MessageByNumber(int number) {
  for (const auto& m : EnglishMessages()) {
    if (m.number == number) return &m;
  }
  return nullptr;
}

std::string FormatSignature(const std::string& text) {
  std::string sig;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    size_t j = i + 1;
    if (j < text.size() && text[j] == '%') {
      i = j;
      continue;
    }
    // flags, width, precision and length letters, then the conversion
    while (j < text.size() && std::string("-+ #0123456789.hlLqjzt").find(text[j]) != std::string::npos) ++j;
    sig += '%';
    sig += j < text.size() ? text[j] : '?';
    i = j;
  }
  return sig;
}
