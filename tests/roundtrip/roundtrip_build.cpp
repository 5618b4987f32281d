// The builder's half: turns a roundtrip::Project into psbuild's Project and
// builds the installer with BuildInstaller.
#include "roundtrip_build.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <stdexcept>

#include "build_error.h"
#include "installer_reader.h"
#include "common/package_format.h"
#include "../unit/builder/fixtures.h"
#include "package_writer.h"
#include "progress.h"
#include "project_file.h"
#include "settings_writer.h"

namespace roundtrip {

namespace {

using Setter = std::function<void(Settings&, const std::string&)>;

// Base 10 only. Text without a leading number, the empty text included, gives 0 and no error. The
// result is 64 bits wide so that the productFlags word passes whole; callers cast it down to the
// width of their field.
uint64_t Number(const std::string& v) { return std::strtoull(v.c_str(), nullptr, 10); }
// Read as 64 bits first and then cut to 32, so "-2" comes out as -2.
int32_t Signed(const std::string& v) { return int32_t(std::strtoll(v.c_str(), nullptr, 10)); }
// Goes by the string's length, so zero bytes inside a bitmap or icon are kept.
Bytes Raw(const std::string& v) { return Bytes(v.begin(), v.end()); }

// Empty fields count, because Split keeps them: two separators in a row still delimit a field. A
// record with too few or too many fields is an error in the test project, so it throws rather than
// filling the struct halfway.
std::vector<std::string> Fields(const std::string& record, size_t count) {
  std::vector<std::string> f = Split(record, kFieldSep);
  if (f.size() != count) throw std::runtime_error("record \"" + record + "\" has the wrong number of fields");
  return f;
}

// The empty list needs its own case: Split("") gives one empty string, which would be read as one
// record with a blank field. It follows that a list holding a single empty record has no text form
// of its own.
std::vector<std::string> Records(const std::string& list) {
  return list.empty() ? std::vector<std::string>() : Split(list, kRecordSep);
}

// Each of these macros expands to one table entry, a settings name with a setter that parses the
// text and assigns the field. A setter replaces the whole field, and none of them captures
// anything, so the table can be static.
#define TEXT(key, field) {key, [](Settings& s, const std::string& v) { s.field = v; }}
// The cast to the field's own type lets one macro serve fields of different widths.
#define NUM(key, field) {key, [](Settings& s, const std::string& v) { s.field = decltype(s.field)(Number(v)); }}
#define INT(key, field) {key, [](Settings& s, const std::string& v) { s.field = Signed(v); }}
// Reads back exactly the double that "%.17g" printed, so the text form loses nothing.
#define DBL(key, field) {key, [](Settings& s, const std::string& v) { s.field = std::strtod(v.c_str(), nullptr); }}
#define BLOB(key, field) {key, [](Settings& s, const std::string& v) { s.field = Raw(v); }}

// A vector and not a map, because the order counts: SettingNames hands the names out in this
// order, and the test compares them with the order of its EngineFields table. A new setting
// therefore goes to the same place in both tables.
const std::vector<std::pair<std::string, Setter>>& Setters() {
  static const std::vector<std::pair<std::string, Setter>> table = {
      NUM("productFlags", productFlags),
      NUM("automaticOverride", automaticOverride),
      TEXT("taskbarText", taskbarText),
      TEXT("displayTitle", displayTitle),
      DBL("titleSize", titleSize),
      NUM("progressPosition", progressPosition),
      NUM("stageMinimumTime", stageMinimumTime),
      NUM("shortcutMode", shortcutMode),
      {"uninstallerFileDate",
       [](Settings& s, const std::string& v) {
         // The parts are year, month, day, hour, minute, second. With fewer than six, at() throws
         // std::out_of_range.
         std::vector<std::string> f = Split(v, ',');
         FileDate& d = s.uninstallerFileDate;
         d.year = Signed(f.at(0)), d.month = Signed(f.at(1)), d.day = Signed(f.at(2));
         d.hour = Signed(f.at(3)), d.minute = Signed(f.at(4)), d.second = Signed(f.at(5));
       }},
      TEXT("publisher", publisher),
      TEXT("productName", productName),
      TEXT("productDescription", productDescription),
      NUM("bitness", bitness),
      NUM("sharedBase", sharedBase),
      TEXT("sharedPath", sharedPath),
      TEXT("startMenu", startMenu),
      TEXT("displayVersion", displayVersion),
      TEXT("defaultInstallDir", defaultInstallDir),
      TEXT("productRegistry", productRegistry),
      TEXT("registryLines", registryLines),
      INT("bitmapSize", bitmapSize),
      INT("stretchMode", stretchMode),
      {"licenseTexts", [](Settings& s, const std::string& v) { for (auto& r : Records(v)) s.licenseTexts.push_back(Raw(r)); }},
      {"readmeTexts", [](Settings& s, const std::string& v) { for (auto& r : Records(v)) s.readmeTexts.push_back(Raw(r)); }},
      TEXT("uninstallSubdir", uninstallSubdir),
      TEXT("uninstallerName", uninstallerName),
      TEXT("uninstallKeyName", uninstallKeyName),
      TEXT("installLocationValue", installLocationValue),
      TEXT("headerTitle", headerTitle),
      NUM("pictureFrame", pictureFrame),
      NUM("titleColor", titleColor),
      NUM("titleShadow", titleShadow),
      NUM("titlePosition", titlePosition),
      TEXT("titleFont", titleFont),
      NUM("topColor", topColor),
      NUM("bottomColor", bottomColor),
      BLOB("backgroundBitmap", backgroundBitmap),
      INT("bitmapTransparentIndex", bitmapTransparentIndex),
      NUM("copyrightPos", copyrightPos),
      NUM("copyrightColor", copyrightColor),
      DBL("copyrightSize", copyrightSize),
      TEXT("copyrightText", copyrightText),
      TEXT("copyrightFont", copyrightFont),
      TEXT("masterKeyName", masterKeyName),
      TEXT("masterDisplayName", masterDisplayName),
      TEXT("desktopFolderName", desktopFolderName),
      BLOB("desktopFolderIcon", desktopFolderIcon),
      TEXT("preBatch", preBatch),
      TEXT("postBatch", postBatch),
      TEXT("exitBatch", exitBatch),
      TEXT("uninstallBatch1", uninstallBatch1),
      TEXT("uninstallBatch2", uninstallBatch2),
      TEXT("upgradeBatch", upgradeBatch),
      TEXT("reinstallBatch", reinstallBatch),
      NUM("excludedSystems", excludedSystems),
      NUM("adminRequirement", adminRequirement),
      TEXT("openOnExit1", openOnExit1),
      TEXT("launchOnExit", launchOnExit),
      TEXT("openOnExit2", openOnExit2),
      TEXT("notifyInstall", notifyInstall),
      TEXT("notifyUpgrade", notifyUpgrade),
      TEXT("notifyDowngrade", notifyDowngrade),
      TEXT("notifyReinstall", notifyReinstall),
      TEXT("notifyUninstall", notifyUninstall),
      TEXT("upgradeWarningVersion", upgradeWarningVersion),
      TEXT("password", password),
      TEXT("uninstallFirstVersion", uninstallFirstVersion),
      TEXT("firewallEntries", firewallEntries),
      {"pageSettings",
       [](Settings& s, const std::string& v) {
         std::vector<std::string> f = Split(v, ',');
         // The count is checked before the loop because f[i] below does no checking of its own.
         if (f.size() != size_t(kPageSettingCount)) throw std::runtime_error("pageSettings needs nine values");
         for (int i = 0; i < kPageSettingCount; ++i) s.pageSettings[i] = Signed(f[size_t(i)]);
       }},
      BLOB("uninstallerIcon", uninstallerIcon),
      {"deletions",
       [](Settings& s, const std::string& v) {
         // Records are appended to a list that starts empty. Each name occurs once in the
         // project's map, so a setter runs once per build.
         for (auto& r : Records(v)) {
           auto f = Fields(r, 4);
           // The fields stand in the order of the struct's members, since this is positional
           // initialisation. The matching getter in the test joins them in the same order: path,
           // condition, value, flags.
           s.deletions.push_back({f[0], uint8_t(Number(f[1])), f[2], uint8_t(Number(f[3]))});
         }
       }},
      {"associations",
       [](Settings& s, const std::string& v) {
         for (auto& r : Records(v)) {
           auto f = Fields(r, 9);
           // The flags come first as a number; the other eight fields are texts taken over as they
           // are.
           s.associations.push_back({uint32_t(Number(f[0])), f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]});
         }
       }},
      {"shortcuts",
       [](Settings& s, const std::string& v) {
         for (auto& r : Records(v)) {
           auto f = Fields(r, 11);
           Shortcut c;
           c.target = f[0], c.name = f[1], c.icon = f[2], c.arguments = f[3], c.workingDir = f[4];
           // Only the exact text "1" switches a flag on; "0", "" or "true" leave it off. The test
           // prints the engine's values as "1" or "0", so these are the two texts a project should
           // use.
           c.desktop = f[5] == "1", c.startMenu = f[6] == "1", c.startup = f[7] == "1";
           c.extraFolder = f[8], c.windowState = uint8_t(Number(f[9])), c.keep = f[10] == "1";
           s.shortcuts.push_back(c);
         }
       }},
      TEXT("rootShortcutTarget", rootShortcutTarget),
      TEXT("rootShortcutName", rootShortcutName),
      {"uninstallValues",
       [](Settings& s, const std::string& v) {
         for (auto& r : Records(v)) {
           auto f = Fields(r, 3);
           s.uninstallValues.push_back({f[0], uint8_t(Number(f[1])), f[2]});
         }
       }},
      BLOB("productIcon", productIcon),
      {"programsToClose",
       [](Settings& s, const std::string& v) {
         for (auto& r : Records(v)) {
           auto f = Fields(r, 5);
           // The last two numbers are the action and the time it applies, each cut to a byte.
           s.programsToClose.push_back({f[0], f[1], f[2], uint8_t(Number(f[3])), uint8_t(Number(f[4]))});
         }
       }},
  };
  return table;
}

}  // namespace

// The result has one part more than the text has separators: "a,,b" gives "a", "" and "b", and the
// empty text gives one empty part. Fields relies on this to count blank fields.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> out(1);
  for (char c : text) {
    if (c == separator) {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

// Keeps the table's order, which the test compares as well as the names.
std::vector<std::string> SettingNames() {
  std::vector<std::string> names;
  for (auto& e : Setters()) names.push_back(e.first);
  return names;
}

Installer BuildWithPsbuild(const Project& in) {
  ScratchDir scratch;
  ::Project p;
  p.file = scratch.path() / "roundtrip.toml";
  p.dir = scratch.path();
  p.productFlags2 = in.productFlags2;
  for (const auto& [key, value] : in.settings) {
    bool known = false;
    for (auto& e : Setters()) {
      if (e.first == key) {
        e.second(p.settings, value);
        known = true;
      }
    }
    if (!known) throw std::runtime_error("no builder field for setting " + key);
  }
  for (size_t l = 0; l < in.languageNames.size(); ++l) {
    p.languages.push_back({in.languageNames[l], in.messages.at(l)});
  }
  for (size_t i = 0; i < in.files.size(); ++i) {
    const File& f = in.files[i];
    FileEntry e;
    e.source = scratch.Write("data/" + std::to_string(i), f.data);
    e.name = f.name, e.kind = f.kind, e.flags = f.flags, e.attributes = f.attributes;
    FileDate& d = e.date;
    d.year = f.date[0], d.month = f.date[1], d.day = f.date[2], d.hour = f.date[3], d.minute = f.date[4],
    d.second = f.date[5];
    e.description = f.description, e.icon = f.icon, e.arguments = f.arguments, e.destination = f.destination;
    e.workingDir = f.workingDir, e.uiLevel = f.uiLevel;
    e.origin = "roundtrip:" + std::to_string(i);
    p.files.push_back(e);
  }
  p.build.compress = in.compress;
  p.build.blowfish = in.blowfish;
  p.build.archiveAtEnd = in.archiveAtEnd;
  p.build.blockSize = in.blockSize;
  // What the project file loader derives from the build options.
  if (in.compress) p.settings.productFlags |= FlagMask(kFlagCompressedBlocks);
  if (in.blowfish) p.productFlags2 |= 1u << kFlags2Enciphered;
  p.settings.archiveAtEnd = in.archiveAtEnd;

  Bytes engine = in.engineFile.empty() ? TinyEngine() : ReadFileBytes(in.engineFile);
  Installer out;
  out.productFlags = p.settings.productFlags;
  out.productFlags2 = p.productFlags2;
  Progress quiet(false);
  try {
    BuildResult r = BuildInstaller(p, engine, "engine.exe", quiet);
    out.bytes = r.Installer();
    out.blocks = r.blocks;
    out.settingsBlock = WriteSettings(p);
  } catch (const BuildError& e) {
    out.error = e.what();
  }
  return out;
}

// Goes from installer to psbuild's types and back to a settings block. A package the reader does
// not accept gives its verdict as the answer, so the empty string means both that it was accepted
// and that the block came out the same.
std::string RewriteDifference(const Installer& built) {
  InstallerContents c = ReadInstaller(built.bytes, false);
  if (!c.Accepted()) return VerdictText(c);
  ::Project again;
  // Only settings and languages are carried over, so the blocks can agree only if WriteSettings
  // needs nothing else from the project.
  again.settings = c.settings;
  again.languages = c.languages;
  Bytes block = WriteSettings(again);
  const Bytes& want = built.settingsBlock;
  size_t n = std::min(block.size(), want.size());
  // The search stops at the shorter length. When one block is the start of the other, at equals n
  // and only the sizes tell them apart: 100 bytes against 104 with the same beginning reports byte
  // 100.
  size_t at = size_t(std::mismatch(block.begin(), block.begin() + long(n), want.begin()).first - block.begin());
  if (at == n && block.size() == want.size()) return "";
  return "the rewritten settings differ from byte " + std::to_string(at) + " on (" + std::to_string(block.size()) +
         " bytes against " + std::to_string(want.size()) + ")";
}

Installer BuildFromProjectText(const std::string& text) {
  ScratchDir scratch;
  Installer out;
  Progress quiet(false);
  try {
    ::Project p = LoadProjectText(text, scratch.path() / "p.toml", scratch.path(), LoadOptions{});
    out.productFlags = p.settings.productFlags;
    out.productFlags2 = p.productFlags2;
    BuildResult r = BuildInstaller(p, TinyEngine(), "engine.exe", quiet);
    out.bytes = r.Installer();
    out.blocks = r.blocks;
  } catch (const BuildError& e) {
    out.error = e.what();
  }
  return out;
}

}  // namespace roundtrip
