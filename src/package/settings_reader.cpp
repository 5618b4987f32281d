#include "package/settings_reader.h"

#include "common/checksum.h"
#include "common/package_format.h"
#include "common/package_names.h"

namespace {

// A name the engine joins to one of the user's folders.
bool Safe(const String& name, NameUse use) {
  return CheckPackageName(name.Text(), name.Length(), use) == NameProblem::kNone;
}

// Each entry is a length and its bytes, so unlike the fields read with Text() it may contain NULs.
// The count is checked before the list is cleared or anything is appended; a count of 0 gives an
// empty list.
int ReadTextList(PackageReader& r, Vector<String>& list, int32_t maximum, int code) {
  int32_t count = r.I32();
  if (count < 0 || count > maximum) return code;
  list.SetCount(0);
  for (int32_t i = 0; i < count; ++i) list.Append(r.Blob());
  return 0;
}

int ReadDeletions(PackageReader& r, Vector<DeletionRecord>& list) {
  list.SetCount(0);
  for (;;) {
    String path = r.Text();
    // The end text stands where the next path would be, and no other fields follow it. It is
    // tested before the limit, so a list of exactly kMaxDeletions records is still accepted.
    if (path.Equals(kDeletionListEnd)) return 0;
    // Also what bounds the loop on a block that has run out, where Text() keeps returning empty
    // paths.
    if (list.Count() >= kMaxDeletions) return kCorruptDeletionCount;
    DeletionRecord& d = list.AppendNew();
    // Moves the text into the record; path is not used again in this pass.
    d.path = static_cast<String&&>(path);
    d.condition = r.Byte();
    d.value = r.Text();
    d.flags = r.Byte();
  }
}

int ReadAssociations(PackageReader& r, Vector<AssociationRecord>& list) {
  int32_t count = r.I32();
  // The loop below does not look for overrun. A block that ends early gives at most
  // kMaxAssociations records with empty or cut fields, and ReadRest rejects it further on.
  if (count < 0 || count > kMaxAssociations) return kCorruptAssociationCount;
  list.SetCount(0);
  for (int32_t i = 0; i < count; ++i) {
    AssociationRecord& a = list.AppendNew();
    a.flags = r.U32();
    a.extension = r.Text();
    a.fileType = r.Text();
    a.description = r.Text();
    a.verb = r.Text();
    a.verbLabel = r.Text();
    a.command = r.Text();
    a.language = r.Text();
    a.defaultIcon = r.Text();
  }
  return 0;
}

int ReadShortcuts(PackageReader& r, Vector<ShortcutRecord>& list) {
  int32_t count = r.I32();
  if (count < 0 || count > kMaxShortcuts) return kCorruptShortcutCount;
  list.SetCount(0);
  for (int32_t i = 0; i < count; ++i) {
    ShortcutRecord& s = list.AppendNew();
    s.target = r.Text();
    const String name = r.Text();  // UTF-8
    s.name = WideText(name, kCodePageUtf8);
    s.icon = r.Text();
    s.arguments = r.Text();
    s.workingDir = r.Text();
    s.desktop = r.Bool();
    s.startMenu = r.Bool();
    s.startup = r.Bool();
    s.extraFolder = r.Text();
    s.windowState = r.Byte();
    s.keep = r.Bool();
    s.expandTarget = true;
    // An empty name is made from the target's file name.
    if (!name.IsEmpty() && !Safe(name, NameUse::kFile)) return kCorruptUnsafeName;
    if (!Safe(s.extraFolder, NameUse::kPath)) return kCorruptUnsafeName;
  }
  return 0;
}

int ReadUninstallValues(PackageReader& r, Vector<UninstallValueRecord>& list) {
  int32_t count = r.I32();
  if (count < 0 || count > kMaxUninstallValues) return kCorruptUninstallValueCount;
  list.SetCount(0);
  for (int32_t i = 0; i < count; ++i) {
    UninstallValueRecord& v = list.AppendNew();
    v.name = r.Text();
    v.type = r.Byte();
    v.data = r.Text();
  }
  return 0;
}

int ReadProgramsToClose(PackageReader& r, Vector<ProgramToClose>& list) {
  list.SetCount(0);
  for (;;) {
    // The window class doubles as the end mark, so it is read and tested before a record is made
    // for it.
    String windowClass = r.Text();
    if (windowClass.Equals(kProgramListEnd)) return 0;
    // A block that ends early reads empty texts forever: stop at the limit.
    if (list.Count() >= kMaxProgramsToClose) return kCorruptProgramCount;
    ProgramToClose& p = list.AppendNew();
    p.windowClass = static_cast<String&&>(windowClass);
    p.windowTitle = r.Text();
    p.displayName = r.Text();
    p.action = r.Byte();
    p.when = r.Byte();
  }
}

}  // namespace

// The cursor points straight into the bytes of block, so the caller must keep that text alive and
// unchanged while the reader is in use.
SettingsReader::SettingsReader(const String& block) : block_(block), r_(block.Data(), size_t(block.Length())) {}

// Takes the fields up to progressPosition without checking anything. A caller that acts on them
// between the two calls does so before the checksum has been compared.
void SettingsReader::ReadHead(PackageSettings& s) {
  PackageReader& r = r_;
  s.ProductFlags = r.U64();
  s.automaticModeOverride = r.Byte();
  s.TaskbarText = r.Text();
  s.DisplayTitle = r.Text();
  s.TitleSize = r.Double();
  s.progressPosition = r.U32();
}

int SettingsReader::ReadRest(PackageSettings& s, uint32_t settingsWord) {
  PackageReader& r = r_;
  if (PackageChecksum(block_.Data(), size_t(block_.Length())) != settingsWord) return kCorruptSettingsChecksum;
  s.stageMinimumTime = r.U16();
  if (s.stageMinimumTime >= kMaxStageMinimumTime) return kCorruptStageTime;
  s.ShortcutMode = r.Byte();
  s.uninstallerFileDate = r.Date();
  s.Publisher = r.Text();
  s.packageProductName = r.Text();
  s.productDescription = r.Text();
  s.Bitness = r.Byte();
  s.sharedBase = r.Byte();
  s.SharedPath = r.Text();
  s.ProductStartMenu = r.Text();
  if (!Safe(s.ProductStartMenu, NameUse::kFolder)) return kCorruptUnsafeName;
  s.DisplayVersion = r.Text();
  s.defaultInstallDir = r.Text();
  s.ProductRegistry = r.Text();
  s.registryLines = r.Text();
  s.BitmapSize = r.I32();
  if (s.BitmapSize < 0 || s.BitmapSize > kMaxBitmapSize) return kCorruptBitmapSize;
  s.StretchMode = r.I32();
  if (int code = ReadTextList(r, s.licenseTexts, kMaxLicenseTexts, kCorruptLicenseCount)) return code;
  if (int code = ReadTextList(r, s.readmeTexts, kMaxReadmeTexts, kCorruptReadmeCount)) return code;
  s.UninstallSubdir = r.Text();
  s.uninstallerName = r.Text();
  if (!Safe(s.UninstallSubdir, NameUse::kFolder) || !Safe(s.uninstallerName, NameUse::kFile)) return kCorruptUnsafeName;
  s.uninstallKeyName = r.Text();
  s.installLocationValue = r.Text();
  s.headerTitle = r.Text();
  s.pictureFrame = r.Byte();
  s.TitleColor = r.U32();
  s.TitleShadow = r.Byte();
  s.TitlePosition = r.Byte();
  s.TitleFont = r.Text();
  s.TopColor = r.U32();
  s.BottomColor = r.U32();
  int32_t bitmapLength = r.I32();
  s.backgroundBitmap = String();
  s.BitmapTPI = -1;
  if (bitmapLength > 0) {
    s.backgroundBitmap = r.Bytes(size_t(bitmapLength));
    s.BitmapTPI = r.I32();
  }
  s.CopyrightPos = r.Byte();
  if (s.CopyrightPos != 0) {
    s.CopyrightColor = r.U32();
    s.CopyrightSize = r.Double();
    s.CopyrightText = r.Text();
    s.CopyrightFont = r.Text();
  }
  if (HasFlag(s.ProductFlags, kFlagMasterProduct)) {
    s.masterProductKey = r.Text();
    s.masterProductName = r.Text();
  }
  s.desktopFolderName = r.Text();
  if (!Safe(s.desktopFolderName, NameUse::kFolder)) return kCorruptUnsafeName;
  s.desktopFolderIcon = r.Blob();
  s.preInstallBatch = r.Text();
  s.postInstallBatch = r.Text();
  s.installExitBatch = r.Text();
  s.UninstallBatch1 = r.Text();
  s.UninstallBatch2 = r.Text();
  s.upgradeBatch = r.Text();
  s.reinstallBatch = r.Text();
  r.Take(kReservedSettingsBytes);
  s.excludedSystems = r.U32();
  s.archiveAtEnd = r.Bool();
  s.adminRequirement = r.Byte();
  s.openOnExit1 = r.Text();
  s.launchOnExit = r.Text();
  s.openOnExit2 = r.Text();
  s.notifyUrlNew = r.Text();
  s.notifyUrlUpgrade = r.Text();
  s.notifyUrlDowngrade = r.Text();
  s.notifyUrlReinstall = r.Text();
  s.NotifyURL = r.Text();
  s.upgradeWarningVersion = r.Text();
  s.packagePassword = r.Text();
  s.uninstallFirstVersion = r.Text();
  s.firewallEntries = r.Text();
  s.extraSpace = r.I32();
  for (int i = 0; i < kPageLayoutCount; ++i) s.pageLayouts[i] = r.I32();
  if (HasFlag(s.ProductFlags, kFlagMakeUninstaller)) s.uninstallerIcon = r.Blob();
  if (int code = ReadDeletions(r, s.deletions)) return code;
  if (int code = ReadAssociations(r, s.associations)) return code;
  if (int code = ReadShortcuts(r, s.shortcuts)) return code;
  s.rootShortcutTarget = r.Text();
  s.rootShortcutName = r.Text();
  if (int code = ReadUninstallValues(r, s.uninstallValues)) return code;
  s.productIcon = r.Blob();
  if (int code = ReadProgramsToClose(r, s.programsToClose)) return code;
  if (int code = LoadLanguageTable(r, s.languages)) return code;
  if (r.U32() != kSettingsEndMarker || r.Overrun()) return kCorruptEndMarker;
  return 0;
}

// Runs both halves in their required order, for callers with nothing to do between them.
int ReadSettings(const String& block, uint32_t settingsWord, PackageSettings& settings) {
  SettingsReader reader(block);
  reader.ReadHead(settings);
  return reader.ReadRest(settings, settingsWord);
}
