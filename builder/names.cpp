/*
 * Translates between the readable names used for package settings and the numbers behind them.
 * Each table pairs a name with a value and a short description, which may be empty, and is built
 * once on first use. FindName, NameOf and NameList work on whichever table they are given. Values
 * come in three sorts: plain codes, bit positions and bit masks. The table does not say which sort
 * it holds, so the caller must pair it with the right function: BitNames for positions, MaskNames
 * for masks, NameOf for a single code.
 */
#include "names.h"

#include "common/package_format.h"

// The table has more names than an int has bits, so single-bit masks would not fit the int that
// FindName returns; the values work as bit positions in a 64-bit word. To set a flag, shift a
// 64-bit one by the value, since shifting a plain int breaks down from position 31 on. Bits left
// out of the table are not lost when a word is listed: BitNames shows them as "bit N".
const NameTable& ProductFlagNames() {
  // Bits that the builder sets from other settings (compressed blocks,
  // background bitmap, master product) and the run-time restart bit are not
  // listed: naming them would let a project contradict itself.
  static const NameTable t = {
      {"uninstall-earlier-first", kFlagUninstallEarlierFirst, "an earlier installation must be uninstalled first (see uninstall_first_version)"},
      {"uninstaller-in-start-menu", kFlagUninstallerInStartMenu, "uninstaller shortcut in the start-menu group"},
      {"uninstaller", kFlagMakeUninstaller, "make an uninstaller and an uninstall record"},
      {"greeting-in-automatic-mode", kFlagGreetingInAutomatic, "show the greeting also with /a"},
      {"ask-before-font-removal", kFlagAskBeforeFontRemoval, "ask before removing each font at uninstallation"},
      {"always-write-log", kFlagAlwaysWriteLog, "always write Install.LOG"},
      {"show-choose-dir", kFlagShowChooseDir, "show the installation-directory page"},
      {"single-installer", kFlagSingleInstallerLock, "only one installer may run at a time"},
      {"silent-uninstall", kFlagSilentUninstall, "uninstall without questions"},
      {"remove-install-tree", kFlagRemoveInstallTree, "remove the whole installation folder at uninstallation"},
      {"replace-new-files-at-restart", kFlagReplaceNewFilesAtRestart, "hand unwritable files to the restart-time replacement even when new"},
      {"add-to-path", kFlagAddToPath, "add the installation folder to the system Path"},
      {"ask-before-shared-removal", kFlagAskSharedRemoval, "ask before deleting a shared file whose count reached zero"},
      {"verify-written-files", kFlagVerifyWrittenFiles, "compare every written file with its data"},
      {"clear-attributes-on-failure", kFlagClearAttributesOnFailure, "clear read-only/hidden/system after a failed write"},
      {"detailed-log", kFlagDetailedLog, "log every file and shortcut"},
      {"cancel-disabled", kFlagCancelDisabled, "the progress window's Cancel does nothing"},
      {"no-final-message", kFlagNoFinalMessage, "no final message"},
      {"hidden-pre-install-batch", kFlagHiddenPreBatch, "run the pre-installation batch hidden"},
      {"hidden-post-install-batch", kFlagHiddenPostBatch, "run the post-installation batch hidden"},
      {"hidden-install-exit-batch", kFlagHiddenExitBatch, "run the installation-exit batch hidden"},
      {"hidden-uninstall-batch-1", kFlagHiddenUninstallBatch1, "run uninstall batch 1 hidden"},
      {"hidden-uninstall-batch-2", kFlagHiddenUninstallBatch2, "run uninstall batch 2 hidden"},
      {"no-earlier-install-question", kFlagNoEarlierInstallQuestion, "no question when an earlier installation exists"},
      {"no-background-window", kFlagNoBackgroundWindow, "no full-screen background window"},
      {"confirm-install-dir", kFlagConfirmInstallDir, "ask to confirm the chosen directory"},
      {"verify-engine-image", kFlagVerifyEngineImage, "check the engine's own bytes at start"},
      {"uninstaller-on-desktop", kFlagUninstallerOnDesktop, "uninstaller shortcut on the desktop"},
      {"show-start-menu", kFlagShowStartMenu, "show the start-menu page"},
      {"errors-in-automatic-mode", kFlagErrorsInAutomatic, "show error boxes also with /a"},
      {"compare-versions", kFlagCompareVersions, "compare the version with the earlier installation's"},
      {"refuse-network-dir", kFlagRefuseNetworkDir, "refuse network drives and paths as installation directory"},
      {"uninstaller-in-data-folder", kFlagUninstallerInDataFolder, "uninstaller shortcut in the uninstall data folder"},
      {"background-maximized", kFlagBackgroundMaximized, "background window maximized"},
      {"ask-restart-in-automatic-mode", kFlagAskRestartInAutomatic, "ask before restarting also with /a"},
      {"no-greeting", kFlagNoGreeting, "no greeting page"},
      {"warn-earlier-install", kFlagWarnEarlierInstall, "warn about an earlier installation (see upgrade_warning_version)"},
      {"restart-after-uninstall", kFlagRestartAfterUninstall, "restart after a successful uninstallation"},
      {"write-readme-files", kFlagWriteReadmeFiles, "write the readme texts as files"},
      {"write-license-files", kFlagWriteLicenseFiles, "write the license texts as files"},
      {"fixed-progress-text", kFlagFixedProgressText, "progress shows a fixed text instead of file names"},
      {"grant-install-dir-rights", kFlagGrantInstallDirRights, "grant access rights on the installation folder"},
      {"show-progress", kFlagShowProgress, "show the progress window"},
      {"package-icon", kFlagPackageIcon, "the engine's windows carry the package's icon"},
      {"reboot-dat", kFlagRebootDat, "create reboot.dat in the installation folder"},
      {"keep-install-log", kFlagKeepInstallLog, "keep Install.LOG at uninstallation"},
      {"refuse-removable-dir", kFlagRefuseRemovableDir, "refuse removable drives as installation directory"},
      {"no-uninstaller-on-removable", kFlagNoUninstallerOnRemovable, "no uninstaller on removable drives"},
      {"offer-log", kFlagOfferLog, "offer the log on the Summary page"},
      {"bind-executables", kFlagBindExecutables, "bind the installed executables"},
      {"log-shortcut", kFlagLogShortcut, "start-menu shortcut to Install.LOG"},
      {"hidden-upgrade-batch", kFlagHiddenUpgradeBatch, "run the upgrade batch hidden"},
      {"hidden-reinstall-batch", kFlagHiddenReinstallBatch, "run the reinstall batch hidden"},
      {"grant-shared-rights", kFlagGrantSharedRights, "grant access rights on the shared folder too"},
  };
  // As in the other tables here, the reference stays valid until the program ends, so callers may
  // keep it.
  return t;
}

// These flags belong to a second word with its own numbering, so a position found here must not be
// applied to the first word. The names differ from those in ProductFlagNames, and looking one up
// in the wrong table gives -1.
const NameTable& ProductFlag2Names() {
  // Bit 12 (enciphered) follows [build] blowfish.
  static const NameTable t = {
      {"reinstall-batch-same-version-only", kFlags2ReinstallBatchSameVersion, "run the reinstall batch only for the same version"},
      {"restore-point", kFlags2RestorePoint, "create a System Restore point"},
      {"launch-checked", kFlags2LaunchChecked, "Summary: launch option starts checked"},
      {"open-first-checked", kFlags2OpenFirstChecked, "Summary: first document option starts checked"},
      {"open-second-checked", kFlags2OpenSecondChecked, "Summary: second document option starts checked"},
      {"uninstaller-image", kFlags2MakeUninstallerImage, "the uninstaller is the engine without the package"},
      {"named-pre-install-batch", kFlags2NamedPreBatch, "run the pre-installation batch by name, output to the log"},
      {"named-post-install-batch", kFlags2NamedPostBatch, "run the post-installation batch by name, output to the log"},
      {"named-upgrade-batch", kFlags2NamedUpgradeBatch, "run the upgrade batch by name, output to the log"},
      {"named-reinstall-batch", kFlags2NamedReinstallBatch, "run the reinstall batch by name, output to the log"},
      {"button-pictures", kFlags2ButtonPictures, "pictures on OK and Cancel buttons (Vista and later)"},
      {"no-shortcuts-on-removable", kFlags2NoShortcutsOnRemovable, "no shortcuts when installing to a removable drive"},
      {"record-install-location", kFlags2RecordInstallLocation, "remove the install-location value at uninstallation"},
      {"product-desktop-folder", kFlags2ProductDesktopFolder, "desktop shortcuts go into a folder named after the product"},
  };
  return t;
}

// Values are bit positions, not masks: "desktop-shortcut" is 0, which as a mask would select
// nothing. "keep" is 5, so it stands for 1 << 5, or 32, in the flag word.
const NameTable& FileFlagNames() {
  // Positions 2 to 4 have no name, so a word of 0x24 is listed by BitNames as "bit 2" and "keep".
  static const NameTable t = {
      {"desktop-shortcut", 0, "desktop shortcut to the file (ordinary files)"},
      {"start-menu-shortcut", 1, "start-menu shortcut to the file (ordinary files)"},
      {"keep", 5, "keep at uninstallation"},
      {"in-uninstall-folder", 6, "install into the uninstall data folder"},
      {"record-installer-package", 7, "record the installer package for uninstallation (msi)"},
  };
  return t;
}

// Values are codes, of which a file has one at a time, so they must not be combined or passed to
// BitNames. The description tells where a file of that kind goes or how it is handled.
const NameTable& FileKindNames() {
  // Codes 2 and 3 have no row, and NameOf returns an empty string for them. The numbers are
  // written out and do not follow from the row order, so a row inserted in between does not
  // renumber the rest.
  static const NameTable t = {
      {"ordinary", 0, "installation directory"},
      {"shared", 1, "shared folder, reference-counted"},
      {"font", 4, "Fonts folder, registered"},
      {"startup", 5, "installation directory, started at log-on"},
      {"system", 6, "system folder, version-checked"},
      {"com-server", 7, "system folder, registered COM server"},
      {"type-library", 8, "system folder, registered type library"},
      {"versioned", 9, "installation directory, version-checked"},
      {"driver", 10, "driver information file"},
      {"installer-package", 11, "Windows Installer package, installed"},
      {"applet", 12, "control-panel applet"},
  };
  return t;
}

// One code out of five, with 0 as a real choice. A caller has to tell "default", which is 0, from
// an unknown name, which FindName reports as -1.
const NameTable& OverwriteRuleNames() {
  static const NameTable t = {
      {"default", 0, "the kind's own checks"},
      {"never", 1, "never install"},
      {"only-if-exists", 2, "install only over an existing file"},
      {"only-if-missing", 3, "install only when the file does not exist"},
      {"unless-existing-newer", 4, "install unless the existing file is newer"},
  };
  return t;
}

// Values are masks, to be combined with OR and listed with MaskNames: 0x3 gives "read-only" and
// "hidden". NameOf finds nothing for such a sum, as it compares whole values. The names explain
// themselves, so the descriptions are empty.
const NameTable& AttributeNames() {
  static const NameTable t = {
      {"read-only", 0x1, ""}, {"hidden", 0x2, ""}, {"system", 0x4, ""},
      {"archive", 0x20, ""}, {"temporary", 0x100, ""}, {"not-content-indexed", 0x1000, ""},
  };
  return t;
}

// Values are masks, one bit per system, so several systems fit in one word: 128 + 256 = 384 is
// listed by MaskNames as "2000" and "xp".
const NameTable& ExcludedSystemNames() {
  // Names made of digits are still names, not values: "8" stands for 8192, while the value 8
  // belongs to "98". Look them up as text and do not convert them to numbers first.
  static const NameTable t = {
      {"other", 1, ""},        {"win32s", 2, ""},     {"95", 4, ""},       {"98", 8, ""},
      {"me", 16, ""},          {"nt3", 32, ""},       {"nt4", 64, ""},     {"2000", 128, ""},
      {"xp", 256, ""},         {"server-2003", 512, ""}, {"vista", 1024, ""}, {"server-2008", 2048, ""},
      {"7", 4096, ""},         {"8", 8192, ""},       {"server-2012", 16384, ""}, {"10", 32768, ""},
  };
  return t;
}

// Plain codes, one per project. "plain" is 0, so a test for a nonzero value would wrongly treat it
// as not set.
const NameTable& LayoutNames() {
  static const NameTable t = {
      {"plain", 0, "template with suffix 2"},
      {"panel", 1, "picture panel on the left"},
      {"band", 2, "picture band across the top (suffix 3)"},
  };
  return t;
}

// The values are the Windows registry type codes, which is why they jump from 4 to 11. Types
// without a row, such as REG_MULTI_SZ with 7, have no name here, and NameOf returns an empty
// string for them.
const NameTable& RegistryTypeNames() {
  static const NameTable t = {
      {"sz", 1, ""}, {"expand-sz", 2, ""}, {"binary", 3, ""}, {"dword", 4, ""}, {"qword", 11, ""},
  };
  return t;
}

// Searches in table order for an exact, case-sensitive match and returns the value as stored: a
// code, a bit position or a mask, depending on the table. If a name occurred twice, the first row
// would win.
int FindName(const NameTable& table, const std::string& name) {
  for (const auto& e : table) {
    if (name == e.name) return e.value;
  }
  // Zero is a real value in several tables, so callers must test for -1 and not for zero. They
  // must also do so before shifting by the result, because a negative shift is undefined.
  return -1;
}

// The reverse of FindName, for one whole value. With the kind table, 4 gives "font"; a sum of
// masks matches no row.
std::string NameOf(const NameTable& table, int value) {
  for (const auto& e : table) {
    if (e.value == value) return e.name;
  }
  // The empty string means that the value has no row. BitNames relies on this, so a row must not
  // have an empty name.
  return std::string();
}

// Joins the names in table order, which makes the row order visible to whoever reads the list. The
// layout table gives "plain, panel, band", and an empty table gives an empty string.
std::string NameList(const NameTable& table) {
  std::string s;
  for (const auto& e : table) {
    // The separator goes in front of each name but the first, so none is left over at the end.
    if (!s.empty()) s += ", ";
    s += e.name;
  }
  return s;
}

// For tables whose values are bit positions. Names come out from the lowest bit up, whatever the
// row order, and a word of zero gives an empty list.
std::vector<std::string> BitNames(const NameTable& table, uint64_t word) {
  std::vector<std::string> out;
  // Covers the full width of the word. A shift by 64 would be undefined, so the limit must not be
  // raised.
  for (int bit = 0; bit < 64; ++bit) {
    // Shifting the word down keeps the arithmetic in 64 bits; shifting an int 1 up would fail for
    // the higher positions.
    if (!((word >> bit) & 1)) continue;
    std::string n = NameOf(table, bit);
    // A set bit without a name is still reported, so a listing shows the whole word. Such a "bit
    // N" entry is for reading only: FindName does not accept it.
    out.push_back(n.empty() ? "bit " + std::to_string(bit) : n);
  }
  return out;
}

// For tables whose values are masks. The first pass names the known bits in table order and clears
// them from word, which is a local copy; the second reports what is left from the lowest bit up.
// With the attribute table, 0x13 gives "read-only", "hidden" and "bit 4".
std::vector<std::string> MaskNames(const NameTable& table, uint64_t word) {
  std::vector<std::string> out;
  for (const auto& e : table) {
    // One common bit is enough for a match. That is exact as long as each mask has a single bit; a
    // row with several bits would be named even if only one of them were set.
    if (word & uint64_t(e.value)) {
      out.push_back(e.name);
      // Without this, the second pass would list the bit again under its number. The value is
      // widened before it is inverted, so that the upper half of the word is kept.
      word &= ~uint64_t(e.value);
    }
  }
  for (int bit = 0; bit < 64; ++bit) {
    // Only bits that no row claimed are still set here: 0x10001 with the excluded-systems table
    // gives "other" and then "bit 16".
    if ((word >> bit) & 1) out.push_back("bit " + std::to_string(bit));
  }
  return out;
}
