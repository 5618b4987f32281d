#include "installer_reader.h"

#include <cstring>

#include "common/code_pages.h"
#include "common/package_names.h"
#include "common/package_format.h"
#include "core/string.h"
#include "corrupt_codes.h"
#include "names.h"
#include "package/archive_reader.h"
#include "package/engine_image.h"
#include "package/package_header.h"
#include "package/package_settings.h"
#include "package/record_names.h"
#include "package/settings_reader.h"

namespace {

// ---- The engine's values in standard types.

std::string Std(const String& s) { return std::string(s.Text(), size_t(s.Length())); }

// For icons, bitmaps and licence or readme texts, which are kept as plain bytes: the length comes
// from the String, so a zero byte inside does not end the copy.
Bytes Raw(const String& s) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(s.Text());
  return Bytes(p, p + s.Length());
}

// The engine widens shortcut names from the package's UTF-8; psbuild shows
// them as UTF-8 again.
std::string Utf8(const String& wide) {
  String narrow;
  FromWide(wide.TextW(), wide.LengthW(), narrow, kCodePageUtf8);
  return Std(narrow);
}

FileDate Date(const PackageFileDate& d) {
  FileDate f;
  f.year = d.year, f.month = d.month, f.day = d.day, f.hour = d.hour, f.minute = d.minute, f.second = d.second;
  return f;
}

// Keeps the order and the empty entries of the list, so an index means the same text before and
// after.
std::vector<Bytes> Blobs(const Vector<String>& list) {
  std::vector<Bytes> out;
  for (int32_t i = 0; i < list.Count(); ++i) out.push_back(Raw(list[i]));
  return out;
}

// Copies the settings field by field; several names differ between the two structs, so a new
// setting has to be added here by hand or it keeps its default in everything psbuild shows. Text
// goes through Std unchanged, binary data through Raw, and shortcut names through Utf8.
Settings ToSettings(const PackageSettings& p) {
  Settings s;
  s.productFlags = p.ProductFlags;
  s.automaticOverride = p.automaticModeOverride;
  s.taskbarText = Std(p.TaskbarText);
  s.displayTitle = Std(p.DisplayTitle);
  s.titleSize = p.TitleSize;
  s.progressPosition = p.progressPosition;
  s.stageMinimumTime = p.stageMinimumTime;
  s.shortcutMode = p.ShortcutMode;
  s.uninstallerFileDate = Date(p.uninstallerFileDate);
  s.publisher = Std(p.Publisher);
  s.productName = Std(p.packageProductName);
  s.productDescription = Std(p.productDescription);
  s.bitness = p.Bitness;
  s.sharedBase = p.sharedBase;
  s.sharedPath = Std(p.SharedPath);
  s.startMenu = Std(p.ProductStartMenu);
  s.displayVersion = Std(p.DisplayVersion);
  s.defaultInstallDir = Std(p.defaultInstallDir);
  s.productRegistry = Std(p.ProductRegistry);
  s.registryLines = Std(p.registryLines);
  s.bitmapSize = p.BitmapSize;
  s.stretchMode = p.StretchMode;
  s.licenseTexts = Blobs(p.licenseTexts);
  s.readmeTexts = Blobs(p.readmeTexts);
  s.uninstallSubdir = Std(p.UninstallSubdir);
  s.uninstallerName = Std(p.uninstallerName);
  s.uninstallKeyName = Std(p.uninstallKeyName);
  s.installLocationValue = Std(p.installLocationValue);
  s.headerTitle = Std(p.headerTitle);
  s.pictureFrame = p.pictureFrame;
  s.titleColor = p.TitleColor;
  s.titleShadow = p.TitleShadow;
  s.titlePosition = p.TitlePosition;
  s.titleFont = Std(p.TitleFont);
  s.topColor = p.TopColor;
  s.bottomColor = p.BottomColor;
  s.backgroundBitmap = Raw(p.backgroundBitmap);
  s.bitmapTransparentIndex = p.BitmapTPI;
  s.copyrightPos = p.CopyrightPos;
  s.copyrightColor = p.CopyrightColor;
  s.copyrightSize = p.CopyrightSize;
  s.copyrightText = Std(p.CopyrightText);
  s.copyrightFont = Std(p.CopyrightFont);
  s.masterKeyName = Std(p.masterProductKey);
  s.masterDisplayName = Std(p.masterProductName);
  s.desktopFolderName = Std(p.desktopFolderName);
  s.desktopFolderIcon = Raw(p.desktopFolderIcon);
  s.preBatch = Std(p.preInstallBatch);
  s.postBatch = Std(p.postInstallBatch);
  s.exitBatch = Std(p.installExitBatch);
  s.uninstallBatch1 = Std(p.UninstallBatch1);
  s.uninstallBatch2 = Std(p.UninstallBatch2);
  s.upgradeBatch = Std(p.upgradeBatch);
  s.reinstallBatch = Std(p.reinstallBatch);
  s.excludedSystems = p.excludedSystems;
  s.archiveAtEnd = p.archiveAtEnd;
  s.adminRequirement = p.adminRequirement;
  s.openOnExit1 = Std(p.openOnExit1);
  s.launchOnExit = Std(p.launchOnExit);
  s.openOnExit2 = Std(p.openOnExit2);
  s.notifyInstall = Std(p.notifyUrlNew);
  s.notifyUpgrade = Std(p.notifyUrlUpgrade);
  s.notifyDowngrade = Std(p.notifyUrlDowngrade);
  s.notifyReinstall = Std(p.notifyUrlReinstall);
  s.notifyUninstall = Std(p.NotifyURL);
  s.upgradeWarningVersion = Std(p.upgradeWarningVersion);
  s.password = Std(p.packagePassword);
  s.uninstallFirstVersion = Std(p.uninstallFirstVersion);
  s.firewallEntries = Std(p.firewallEntries);
  // psbuild keeps the extra space and the page layouts as one list of
  // page settings, as they are stored.
  s.pageSettings[0] = p.extraSpace;
  // The extra space holds place 0, so layout i lands at i + 1: layout 0 goes to pageSettings[1],
  // and the array needs kPageLayoutCount + 1 places.
  for (int i = 0; i < kPageLayoutCount; ++i) s.pageSettings[i + 1] = p.pageLayouts[i];
  s.uninstallerIcon = Raw(p.uninstallerIcon);
  for (int32_t i = 0; i < p.deletions.Count(); ++i) {
    const DeletionRecord& d = p.deletions[i];
    // The braces fill the entry by position, here and in the lists below, so the order of the
    // values must follow the order of the fields in psbuild's struct.
    s.deletions.push_back({Std(d.path), d.condition, Std(d.value), d.flags});
  }
  for (int32_t i = 0; i < p.associations.Count(); ++i) {
    const AssociationRecord& a = p.associations[i];
    s.associations.push_back({a.flags, Std(a.extension), Std(a.fileType), Std(a.description), Std(a.verb),
                              Std(a.verbLabel), Std(a.command), Std(a.language), Std(a.defaultIcon)});
  }
  for (int32_t i = 0; i < p.shortcuts.Count(); ++i) {
    const ShortcutRecord& r = p.shortcuts[i];
    Shortcut c;
    c.target = Std(r.target), c.name = Utf8(r.name), c.icon = Std(r.icon), c.arguments = Std(r.arguments);
    c.workingDir = Std(r.workingDir), c.desktop = r.desktop, c.startMenu = r.startMenu, c.startup = r.startup;
    c.extraFolder = Std(r.extraFolder), c.windowState = r.windowState, c.keep = r.keep;
    s.shortcuts.push_back(c);
  }
  s.rootShortcutTarget = Std(p.rootShortcutTarget);
  s.rootShortcutName = Std(p.rootShortcutName);
  for (int32_t i = 0; i < p.uninstallValues.Count(); ++i) {
    const UninstallValueRecord& v = p.uninstallValues[i];
    s.uninstallValues.push_back({Std(v.name), v.type, Std(v.data)});
  }
  s.productIcon = Raw(p.productIcon);
  for (int32_t i = 0; i < p.programsToClose.Count(); ++i) {
    const ProgramToClose& c = p.programsToClose[i];
    s.programsToClose.push_back({Std(c.windowClass), Std(c.windowTitle), Std(c.displayName), c.action, c.when});
  }
  return s;
}

// Turns the table round: the engine keeps, for each message, one text per language, and psbuild
// keeps, for each language, all its messages. Text 1 of message 2 becomes out[1].messages[2]. Each
// message must therefore have a text for every name in the table.
std::vector<Language> ToLanguages(const LanguageTable& table) {
  std::vector<Language> out(size_t(table.names.Count()));
  for (size_t l = 0; l < out.size(); ++l) {
    out[l].name = Std(table.names[int32_t(l)]);
    for (int32_t m = 0; m < table.messages.Count(); ++m) {
      out[l].messages.push_back(Std(table.messages[m][int32_t(l)]));
    }
  }
  return out;
}

// Called once ReadPackageHeader has succeeded. The headerRead mark matters beyond this file: a
// corrupt verdict without it makes inspect and extract say that the file is no installer at all,
// while with it they go on to what was read.
void TakeHeader(const PackageHeader& h, const String& version, InstallerContents& c) {
  c.headerRead = true;
  c.version = Std(version);
  c.productFlags2 = h.ProductFlags2;
  c.storedSize = h.storedSettingsSize;
  c.settingsWord = h.settingsWord;
  c.engineChecksum = h.engineChecksum;
  c.archiveEnd = h.archiveEnd;
  c.fileCount = h.fileCount;
  c.archiveLength = h.archiveLength;
  c.archiveChecksum = h.archiveChecksum;
  c.archiveOffset = h.archiveOffset;
  c.enciphered = HasFlag(h.ProductFlags2, kFlags2Enciphered);
}

// ---- The engine's steps over a file in memory.

bool ReadAt(void* context, int64_t position, void* out, int32_t n) {
  // The context is the whole file as ReadInstaller passes it. The sum is made in 64 bits, so a
  // large position cannot wrap round. In a file of 100 bytes, 4 bytes at position 96 are read,
  // while 4 bytes at 97 fail with nothing copied.
  const Bytes& file = *static_cast<const Bytes*>(context);
  if (position < 0 || n < 0 || uint64_t(position) + uint64_t(n) > file.size()) return false;
  std::memcpy(out, file.data() + position, size_t(n));
  return true;
}

// Takes the records the archive walk hands over, as the engine's file rules
// do: a kind they have no rule for ends the walk.
class Collector : public ExtractionSink {
 public:
  // Holds a reference to the result, so the InstallerContents must outlive the collector.
  Collector(InstallerContents& c, bool keepData) : c_(c), keepData_(keepData) {}

  // Counts blocks as they are begun, so the count also tells how far a walk got that ended early.
  void ReadingBlock() override { ++blocks_; }
  size_t blocks() const { return blocks_; }

  int HandleFile(const FileRecord& r) override {
    // The kinds with a rule in the engine are the kinds psbuild names.
    if (NameOf(FileKindNames(), int(r.kind)).empty()) return kCorruptFileKind;
    // And then, as they do, the names that must stay in their folders.
    if (int code = RecordNameCode(r)) return code;
    ReadFile f;
    FileEntry& e = f.entry;
    e.name = Std(r.name), e.kind = r.kind, e.flags = r.flags, e.attributes = r.attributes, e.date = Date(r.date);
    e.description = Std(r.description), e.icon = Std(r.icon), e.arguments = Std(r.arguments);
    e.destination = Std(r.destination), e.workingDir = Std(r.workingDir), e.uiLevel = r.uiLevel;
    f.size = r.size;
    if (keepData_) f.data.assign(r.data, r.data + r.size);
    c_.files.push_back(std::move(f));
    return 0;
  }

 private:
  InstallerContents& c_;
  bool keepData_;
  size_t blocks_ = 0;
};

// Marks the result and hands it back, so that a failing step can end ReadInstaller in one
// statement with all that was read before it.
InstallerContents& Corrupt(InstallerContents& c, int code) {
  c.verdict = InstallerVerdict::kCorrupt;
  c.code = code;
  return c;
}

}  // namespace

InstallerContents ReadInstaller(const Bytes& file, bool keepData) {
  InstallerContents c;
  PackageSection section;
  int code = FindPackageSection(ReadAt, const_cast<Bytes*>(&file), int64_t(file.size()), section);
  if (code == kNoPackageSection) {
    c.verdict = InstallerVerdict::kNoPackage;
    return c;
  }
  if (code) return Corrupt(c, code);
  c.sectionRawPosition = section.rawPosition;
  c.sectionRawSize = section.rawSize;
  c.sectionVirtualAddress = section.virtualAddress;
  c.sectionVirtualSize = section.virtualSize;
  c.mappedSize = MappedPackageSize(section);

  // The engine reads the package from its mapped image: the section's raw
  // bytes as far as the loader maps them.
  if (uint64_t(section.rawPosition) + c.mappedSize > file.size()) {
    c.verdict = InstallerVerdict::kNotLoadable;
    return c;
  }
  const uint8_t* package = file.data() + section.rawPosition;
  uint32_t packageSize = c.mappedSize;

  PackageHeader header;
  String version;
  code = ReadPackageHeader(package, packageSize, header, version);
  if (code == kPackageVersionMismatch) {
    c.verdict = InstallerVerdict::kVersionMismatch;
    c.builderVersion = Std(version);
    return c;
  }
  if (code) return Corrupt(c, code);
  TakeHeader(header, version, c);

  String block;
  if ((code = UnpackSettings(header, block))) return Corrupt(c, code);
  PackageSettings settings;
  if ((code = ReadSettings(block, header.settingsWord, settings))) return Corrupt(c, code);
  c.settingsRead = true;
  c.settings = ToSettings(settings);
  c.languages = ToLanguages(settings.languages);

  // At the start of the installation: the engine's own bytes before the
  // section (the file holds them all, so they are never unreadable).
  String before(reinterpret_cast<const char*>(file.data()), int32_t(section.rawPosition));
  if ((code = VerifyEngineImage(section, header, settings.ProductFlags, before))) return Corrupt(c, code);

  // The start-menu group the package leaves to the engine: its publisher and
  // product name, held to the rule of the group the package names.
  if (settings.ProductStartMenu.IsEmpty()) {
    String group = settings.Publisher;
    if (!group.IsEmpty()) group.AppendChar('\\');
    group.Append(settings.packageProductName);
    if (CheckPackageName(group.Text(), group.Length(), NameUse::kFolder) != NameProblem::kNone)
      return Corrupt(c, kCorruptUnsafeName);
  }

  // Then the archive: in the section, or from the file's end.
  const uint8_t* archive = nullptr;
  size_t length = 0;
  if (!settings.archiveAtEnd) {
    if ((code = ArchiveInSection(header, package, packageSize, archive, length))) return Corrupt(c, code);
  } else {
    int64_t position = int64_t(section.rawPosition) + header.archiveOffset;
    int64_t size = int64_t(file.size()) - position;
    if (size != header.archiveLength) return Corrupt(c, kCorruptArchiveLengthDiffers);
    archive = file.data() + position;
    length = size_t(size);
  }
  if ((code = VerifyArchiveChecksum(header, archive, length))) return Corrupt(c, code);

  Collector collector(c, keepData);
  code = ExtractFiles(header, settings.ProductFlags, archive, length, collector);
  c.blockCount = collector.blocks();
  if (code) return Corrupt(c, code);
  return c;
}

// The sentence has no full stop and no file name, as the callers put both around it.
std::string VerdictText(const InstallerContents& c) {
  switch (c.verdict) {
    case InstallerVerdict::kAccepted:
      return "the engine accepts it";
    case InstallerVerdict::kNoPackage:
      return "there is no " + std::string(kPackageSectionName) + " section: this is a bare engine or another program, "
             "not an installer";
    case InstallerVerdict::kNotLoadable:
      return "the package section reaches past the end of the file, so Windows does not load it";
    case InstallerVerdict::kVersionMismatch:
      return "the package was made for engine version " + c.builderVersion + ", this engine is " +
             kEngineFormatVersion + ": the engine refuses it";
    case InstallerVerdict::kCorrupt:
      // Leaves the switch for the sentence below, the one that needs the numeric code and its
      // meaning.
      break;
  }
  return "the engine reports a corrupt package, code " + std::to_string(c.code) + ": " + CorruptCodeMeaning(c.code);
}
