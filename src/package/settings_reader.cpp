#include "package/settings_reader.h"

#include "common/checksum.h"
#include "common/package_format.h"
#include "core/path.h"
#include "engine/setup_state.h"
#include "package/language_table.h"
#include "package/package_hooks.h"
#include "package/package_reader.h"

namespace {

bool IsBlank(const String& text) {
  for (int32_t i = 0; i < text.Length(); ++i) {
    char c = text.Data()[i];
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return true;
}

String Widen(const String& text) {
  String wide;
  ToWide(text.Data(), text.Length(), wide, -1);
  return wide;
}

String WidenUtf8(const String& text) {
  String wide;
  ToWide(text.Data(), text.Length(), wide, 65001);
  return wide;
}

String WidePath(const String& path) {
  String wide;
  PathToWide(path.Text(), wide);
  return wide;
}

// Fields 15-18: the product's folders and names.
void ApplyFolderDefaults(SetupState& st, PackageReader& r, const PackageHooks& hooks) {
  bool sixtyFour = st.Bitness == 1;
  st.SharedPath = r.Text();
  if (st.SharedPath.IsEmpty()) st.SharedPath = IsBlank(st.Publisher) ? st.productName : st.Publisher;
  if (HasFlag(st.ProductFlags, kFlagMakeUninstaller)) {
    hooks.resolvePath(st.SharedPath, hooks.sharedBaseFolder(st.sharedBase, sixtyFour));
  }
  st.SharedPathWide = WidePath(st.SharedPath);

  st.ProductStartMenu = r.Text();
  if (st.ProductStartMenu.IsEmpty()) {
    if (!st.Publisher.IsEmpty()) {
      st.ProductStartMenu = st.Publisher;
      st.ProductStartMenu.AppendChar('\\');
    }
    st.ProductStartMenu.Append(st.productName);
  }

  st.DisplayVersion = r.Text();
  st.DisplayVersionWide = Widen(st.DisplayVersion);

  st.defaultInstallDir = r.Text();
  if (!st.defaultInstallDir.IsEmpty()) {
    if (st.defaultInstallDir.Find("<os>", 0, kFindIgnoreCase) >= 0) {
      st.defaultInstallDir.Replace("<os>", hooks.windowsFolder().Text(), kFindIgnoreCase);
    }
    hooks.expandVariables(st, st.defaultInstallDir);
  } else {
    st.defaultInstallDir = st.productName;
  }
  if (!st.defaultInstallDir.EqualsI("<master>") && !st.defaultInstallDir.StartsWith("HKLM\\") &&
      !st.defaultInstallDir.StartsWith("HKCU\\")) {
    hooks.resolvePath(st.defaultInstallDir, hooks.programFilesFolder(sixtyFour));
  }
}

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
    if (path.Equals(kDeletionListEnd)) return 0;
    if (list.Count() >= kMaxDeletions) return kCorruptDeletionCount;
    DeletionRecord& d = list.AppendNew();
    d.path = static_cast<String&&>(path);
    d.condition = r.Byte();
    d.value = r.Text();
    d.flags = r.Byte();
  }
}

int ReadAssociations(PackageReader& r, Vector<AssociationRecord>& list) {
  int32_t count = r.I32();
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
    s.name = WidenUtf8(r.Text());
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

int ReadSettings(SetupState& st, const String& settings) {
  const PackageHooks& hooks = CurrentPackageHooks();
  PackageReader r(settings.Data(), size_t(settings.Length()));

  st.ProductFlags = r.U64();  // 1
  if (!hooks.isVistaOrLater()) st.ProductFlags2 &= ~uint32_t(FlagMask(kFlags2ButtonPictures));
  st.automaticModeOverride = r.Byte();  // 2
  if (st.automaticModeOverride == 1) st.automaticMode = true;
  if (st.automaticModeOverride == 2) st.automaticMode = false;
  st.TaskbarText = r.Text();       // 3
  st.DisplayTitle = r.Text();      // 4
  st.TitleSize = r.Double();       // 5
  st.progressPosition = r.U32();   // 6
  if (!HasFlag(st.ProductFlags, kFlagNoBackgroundWindow)) hooks.createBackgroundWindow(st);
  if (PackageChecksum(settings.Data(), size_t(settings.Length())) != st.settingsWord) return kCorruptSettingsChecksum;

  st.stageMinimumTime = r.U16();  // 7
  if (st.stageMinimumTime >= kMaxStageMinimumTime) return kCorruptStageTime;
  st.ShortcutMode = r.Byte();           // 8
  st.uninstallerFileDate = r.Date();    // 9
  st.Publisher = r.Text();              // 10
  st.packageProductName = r.Text();     // 11
  if (st.productName.IsEmpty()) {
    st.productName = st.packageProductName;
    st.productNameWide = Widen(st.productName);
  }
  st.productDescription = r.Text();  // 12
  if (st.productDescription.IsEmpty()) st.productDescription = st.productName;
  st.Bitness = r.Byte();  // 13
  if (st.Bitness == 1 && !hooks.disableFsRedirection(st)) st.fsRedirectionFailed = true;
  st.sharedBase = r.Byte();  // 14
  ApplyFolderDefaults(st, r, hooks);  // 15-18
  st.ProductRegistry = r.Text();  // 19
  st.registryLines = r.Text();    // 20
  st.BitmapSize = r.I32();        // 21
  if (st.BitmapSize < 0 || st.BitmapSize > kMaxBitmapSize) return kCorruptBitmapSize;
  st.StretchMode = r.I32();  // 22
  if (int code = ReadTextList(r, st.licenseTexts, kMaxLicenseTexts, kCorruptLicenseCount)) return code;  // 23
  if (int code = ReadTextList(r, st.readmeTexts, kMaxReadmeTexts, kCorruptReadmeCount)) return code;     // 24
  st.UninstallSubdir = r.Text();  // 25
  st.uninstallerName = r.Text();  // 26
  st.uninstallKeyName = r.Text();  // 27
  if (st.uninstallKeyName.IsEmpty()) st.uninstallKeyName = st.productName;
  st.installLocationValue = r.Text();  // 28
  st.headerTitle = r.Text();           // 29
  st.pictureFrame = r.Byte();          // 30
  st.TitleColor = r.U32();             // 31
  st.TitleShadow = r.Byte();           // 32
  st.TitlePosition = r.Byte();         // 33
  st.TitleFont = r.Text();             // 34
  st.TopColor = r.U32();               // 35
  st.BottomColor = r.U32();            // 36
  st.MonoColor = st.TopColor == st.BottomColor;
  int32_t bitmapLength = r.I32();  // 37
  st.backgroundBitmap = String();
  st.BitmapTPI = -1;
  if (bitmapLength > 0) {
    st.backgroundBitmap = r.Bytes(size_t(bitmapLength));
    st.BitmapTPI = r.I32();
  }
  st.CopyrightPos = r.Byte();  // 38
  if (st.CopyrightPos != 0) {
    st.CopyrightColor = r.U32();
    st.CopyrightSize = r.Double();
    st.CopyrightText = r.Text();
    st.CopyrightFont = r.Text();
  }
  if (HasFlag(st.ProductFlags, kFlagMasterProduct)) {  // 39
    st.masterProductKey = r.Text();
    st.masterProductName = r.Text();
  }
  st.desktopFolderName = r.Text();  // 40
  st.desktopFolderIcon = r.Blob();  // 41
  st.preInstallBatch = r.Text();    // 42
  st.postInstallBatch = r.Text();   // 43
  st.installExitBatch = r.Text();   // 44
  st.UninstallBatch1 = r.Text();    // 45
  st.UninstallBatch2 = r.Text();    // 46
  st.upgradeBatch = r.Text();       // 47
  st.reinstallBatch = r.Text();     // 48
  r.Take(kReservedSettingsBytes);   // 49
  st.excludedSystems = r.U32();     // 50
  st.archiveAtEnd = r.Bool();       // 51
  st.adminRequirement = r.Byte();   // 52
  st.openOnExit1 = r.Text();        // 53
  st.launchOnExit = r.Text();       // 54
  st.openOnExit2 = r.Text();        // 55
  st.notifyUrlNew = r.Text();       // 56
  st.notifyUrlUpgrade = r.Text();   // 57
  st.notifyUrlDowngrade = r.Text(); // 58
  st.notifyUrlReinstall = r.Text(); // 59
  st.NotifyURL = r.Text();          // 60
  st.upgradeWarningVersion = r.Text();  // 61
  st.packagePassword = r.Text();        // 62
  st.uninstallFirstVersion = r.Text();  // 63
  st.firewallEntries = r.Text();        // 64
  st.extraSpace = r.I32();              // 65
  for (int i = 0; i < kPageLayoutCount; ++i) st.pageLayouts[i] = r.I32();
  if (HasFlag(st.ProductFlags, kFlagMakeUninstaller)) st.uninstallerIcon = r.Blob();  // 66
  if (int code = ReadDeletions(r, st.deletions)) return code;                          // 67
  if (int code = ReadAssociations(r, st.associations)) return code;                    // 68
  if (int code = ReadShortcuts(r, st.shortcuts)) return code;                          // 69
  st.rootShortcutTarget = r.Text();  // 70
  st.rootShortcutName = r.Text();
  if (int code = ReadUninstallValues(r, st.uninstallValues)) return code;  // 71
  st.productIcon = r.Blob();                                               // 72
  if (int code = ReadProgramsToClose(r, st.programsToClose)) return code;  // 73
  if (int code = LoadLanguageTable(r, st)) return code;                    // 74
  if (r.U32() != kSettingsEndMarker || r.Overrun()) return kCorruptEndMarker;  // 75
  ReplacePlaceholders(st, st.headerTitle);
  return 0;
}
