/*
 * Flattens a Project into the settings block as one unlabelled run of values. WriteSettings
 * appends each field to a single ByteWriter and hands the language part to WriteLanguageTable,
 * which appends to the same writer. Since nothing in the stream names a field, position alone
 * gives a value its meaning: order, widths and the conditions for optional parts must match what
 * reads the block. The trailing numbers count fields, not bytes.
 */
#include "settings_writer.h"

#include "common/package_format.h"

// Texts are grouped by message, not by language: two languages A and B with two messages give both
// names, then A0, B0, A1, B1. The first language sets the message count for all, so every other
// one must have at least as many. The language count is one byte, which limits the table to 255.
// With no languages, only the two zero counts are written.
void WriteLanguageTable(ByteWriter& w, const std::vector<Language>& languages) {
  w.U8(uint8_t(languages.size()));
  uint32_t m = languages.empty() ? 0 : uint32_t(languages[0].messages.size());
  w.U32(m);
  for (const Language& l : languages) w.Text(l.name);
  for (uint32_t n = 0; n < m; ++n) {
    for (const Language& l : languages) w.Text(l.messages[n]);
  }
}

Bytes WriteSettings(const Project& project) {
  const Settings& s = project.settings;
  ByteWriter w;
  // Goes first because fields 39 and 66 exist or not depending on these flags.
  w.U64(s.productFlags);                  // 1
  w.U8(s.automaticOverride);              // 2
  w.Text(s.taskbarText);                  // 3
  w.Text(s.displayTitle);                 // 4
  w.Double(s.titleSize);                  // 5
  w.U32(s.progressPosition);              // 6
  w.U16(s.stageMinimumTime);              // 7
  w.U8(s.shortcutMode);                   // 8
  w.Date(s.uninstallerFileDate);          // 9
  w.Text(s.publisher);                    // 10
  w.Text(s.productName);                  // 11
  w.Text(s.productDescription);           // 12
  w.U8(s.bitness);                        // 13
  w.U8(s.sharedBase);                     // 14
  w.Text(s.sharedPath);                   // 15
  w.Text(s.startMenu);                    // 16
  w.Text(s.displayVersion);               // 17
  w.Text(s.defaultInstallDir);            // 18
  w.Text(s.productRegistry);              // 19
  w.Text(s.registryLines);                // 20
  w.I32(s.bitmapSize);                    // 21
  w.I32(s.stretchMode);                   // 22
  // Lists with a count in front need no end mark; an empty one is just the zero.
  w.I32(int32_t(s.licenseTexts.size()));  // 23
  for (const Bytes& b : s.licenseTexts) w.Blob(b);
  w.I32(int32_t(s.readmeTexts.size()));   // 24
  for (const Bytes& b : s.readmeTexts) w.Blob(b);
  w.Text(s.uninstallSubdir);              // 25
  w.Text(s.uninstallerName);              // 26
  w.Text(s.uninstallKeyName);             // 27
  w.Text(s.installLocationValue);         // 28
  w.Text(s.headerTitle);                  // 29
  w.U8(s.pictureFrame);                   // 30
  w.U32(s.titleColor);                    // 31
  w.U8(s.titleShadow);                    // 32
  w.U8(s.titlePosition);                  // 33
  w.Text(s.titleFont);                    // 34
  w.U32(s.topColor);                      // 35
  w.U32(s.bottomColor);                   // 36
  // The size is written by hand since Raw follows it. A size of 0 ends the field: neither pixels
  // nor transparent index follow.
  w.I32(int32_t(s.backgroundBitmap.size()));  // 37
  if (!s.backgroundBitmap.empty()) {
    w.Raw(s.backgroundBitmap);
    w.I32(s.bitmapTransparentIndex);
  }
  w.U8(s.copyrightPos);                   // 38
  if (s.copyrightPos != 0) {
    w.U32(s.copyrightColor);
    w.Double(s.copyrightSize);
    w.Text(s.copyrightText);
    w.Text(s.copyrightFont);
  }
  if (HasFlag(s.productFlags, kFlagMasterProduct)) {  // 39
    w.Text(s.masterKeyName);
    w.Text(s.masterDisplayName);
  }
  w.Text(s.desktopFolderName);            // 40
  w.Blob(s.desktopFolderIcon);            // 41
  w.Text(s.preBatch);                     // 42
  w.Text(s.postBatch);                    // 43
  w.Text(s.exitBatch);                    // 44
  w.Text(s.uninstallBatch1);              // 45
  w.Text(s.uninstallBatch2);              // 46
  w.Text(s.upgradeBatch);                 // 47
  w.Text(s.reinstallBatch);               // 48
  for (int i = 0; i < kReservedSettingsBytes; ++i) w.U8(0);  // 49
  w.U32(s.excludedSystems);               // 50
  w.Bool(s.archiveAtEnd);                 // 51
  w.U8(s.adminRequirement);               // 52
  w.Text(s.openOnExit1);                  // 53
  w.Text(s.launchOnExit);                 // 54
  w.Text(s.openOnExit2);                  // 55
  w.Text(s.notifyInstall);                // 56
  w.Text(s.notifyUpgrade);                // 57
  w.Text(s.notifyDowngrade);              // 58
  w.Text(s.notifyReinstall);              // 59
  w.Text(s.notifyUninstall);              // 60
  w.Text(s.upgradeWarningVersion);        // 61
  w.Text(s.password);                     // 62
  w.Text(s.uninstallFirstVersion);        // 63
  w.Text(s.firewallEntries);              // 64
  // No count is written, so changing kPageSettingCount shifts everything after it.
  for (int i = 0; i < kPageSettingCount; ++i) w.I32(s.pageSettings[i]);  // 65
  // Without the flag not even an empty blob is written, so field 67 follows directly.
  if (HasFlag(s.productFlags, kFlagMakeUninstaller)) w.Blob(s.uninstallerIcon);  // 66
  // This list has no count: entries run until a text equal to kDeletionListEnd stands where the
  // next path would be. No real path may therefore equal that text. An empty list is the end mark
  // alone.
  for (const Deletion& d : s.deletions) {  // 67
    w.Text(d.path);
    w.U8(d.condition);
    w.Text(d.value);
    w.U8(d.flags);
  }
  w.Text(kDeletionListEnd);
  w.I32(int32_t(s.associations.size()));  // 68
  for (const Association& a : s.associations) {
    w.U32(a.flags);
    w.Text(a.extension);
    w.Text(a.fileType);
    w.Text(a.description);
    w.Text(a.verb);
    w.Text(a.verbLabel);
    w.Text(a.command);
    w.Text(a.language);
    w.Text(a.defaultIcon);
  }
  w.I32(int32_t(s.shortcuts.size()));     // 69
  for (const Shortcut& c : s.shortcuts) {
    w.Text(c.target);
    w.Text(c.name);
    w.Text(c.icon);
    w.Text(c.arguments);
    w.Text(c.workingDir);
    w.Bool(c.desktop);
    w.Bool(c.startMenu);
    w.Bool(c.startup);
    w.Text(c.extraFolder);
    w.U8(c.windowState);
    w.Bool(c.keep);
  }
  w.Text(s.rootShortcutTarget);           // 70
  w.Text(s.rootShortcutName);
  w.I32(int32_t(s.uninstallValues.size()));  // 71
  for (const UninstallValue& v : s.uninstallValues) {
    w.Text(v.name);
    w.U8(v.type);
    w.Text(v.data);
  }
  w.Blob(s.productIcon);                  // 72
  // Ended like the deletions, with kProgramListEnd in the place of a window class, so no entry's
  // class may equal it.
  for (const ClosingProgram& p : s.programsToClose) {  // 73
    w.Text(p.windowClass);
    w.Text(p.windowTitle);
    w.Text(p.displayName);
    w.U8(p.action);
    w.U8(p.when);
  }
  w.Text(kProgramListEnd);
  WriteLanguageTable(w, project.languages);  // 74
  // A fixed value at the very end; a reader that has lost step with the fields above will not find
  // it here.
  w.U32(kSettingsEndMarker);              // 75
  return std::move(w.bytes());
}
