// Installers built by psbuild's library, read back by the engine's package
// readers: the section found in the mapped image, the header, the settings,
// the language table and every file record.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

#include "common/checksum.h"
#include "common/package_format.h"
#include "engine/load_package.h"
#include "engine/messages.h"
#include "engine/setup_state.h"
#include "package/archive_reader.h"
#include "package/engine_image.h"
#include "roundtrip_build.h"
#include "../unit/engine/load_fixture.h"

using roundtrip::kFieldSep;
using roundtrip::kRecordSep;

namespace {

using Bytes = std::vector<uint8_t>;

// Takes the length from the String and not from a terminator, so texts with zero bytes inside
// compare whole. A null Data() becomes the empty string, because std::string may not be built from
// a null pointer.
std::string Str(const String& s) { return std::string(s.Data() ? s.Data() : "", size_t(s.Length())); }

// Shortcut names are UTF-16 in the engine but UTF-8 in the project, so they are turned back before
// the comparison.
std::string Utf8(const String& wide) {
  std::string out;
  const wchar16* p = wide.TextW();
  for (int32_t i = 0; i < wide.LengthW(); ++i) {
    uint32_t c = p[i];
    // Joins a surrogate pair and steps over its second half: D83D DE00 gives 0x10000 + (0x3D <<
    // 10) + 0x200 = 0x1F600. The length test keeps a high surrogate at the very end from reading
    // past the text; it then goes out as a three-byte sequence.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.LengthW()) c = 0x10000 + ((c - 0xD800) << 10) + (p[++i] - 0xDC00);
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      // Two bytes: U+00FC gives C3 BC.
      out += char(0xC0 | c >> 6), out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      // Three bytes: the euro sign U+20AC gives E2 82 AC, as in the first shortcut's name in
      // FullProject.
      out += char(0xE0 | c >> 12), out += char(0x80 | (c >> 6 & 0x3F)), out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | c >> 18), out += char(0x80 | (c >> 12 & 0x3F)), out += char(0x80 | (c >> 6 & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Seventeen digits tell any two doubles apart. The comparison is of texts, so a project has to use
// values that print the same way: 24.5 and 9.75 are exact in binary and do, while 0.1 would come
// back as 0.10000000000000001.
std::string Dbl(double d) {
  char b[40];
  std::snprintf(b, sizeof b, "%.17g", d);
  return b;
}

// The reverse of Split, except that no parts and a single empty part both give "".
std::string Join(const std::vector<std::string>& parts, char separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? std::string(1, separator) : "") + parts[i];
  return out;
}

// Puts an engine list into the project's text form, so that it can be compared with the setting as
// one string. The callback returns a record's fields in the order the builder's setter takes them.
// An empty list gives "", which the builder side reads as no records.
template <typename T, typename F>
std::string List(const Vector<T>& list, F record) {
  std::vector<std::string> records;
  for (int32_t i = 0; i < list.Count(); ++i) records.push_back(Join(record(list[i]), kFieldSep));
  return Join(records, kRecordSep);
}

// Two helpers because the sign matters: -2 passed through the unsigned one would print as
// 18446744073709551614. Fields that may be negative, such as stretchMode or the hour of a date, go
// through I.
std::string N(uint64_t v) { return std::to_string(v); }
std::string I(int64_t v) { return std::to_string(v); }

using Getter = std::function<std::string(const SetupState&)>;

// Each setting the builder side takes, as the engine holds it after reading.
const std::vector<std::pair<std::string, Getter>>& EngineFields() {
  // Names and order have to match the builder's Setters table, which ReadBack checks. Each getter
  // must print exactly the text form that the setter of the same name reads; a difference in
  // format would look like a wrong value.
  static const std::vector<std::pair<std::string, Getter>> table = {
      {"productFlags", [](const SetupState& s) { return N(s.ProductFlags); }},
      {"automaticOverride", [](const SetupState& s) { return N(s.automaticModeOverride); }},
      {"taskbarText", [](const SetupState& s) { return Str(s.TaskbarText); }},
      {"displayTitle", [](const SetupState& s) { return Str(s.DisplayTitle); }},
      {"titleSize", [](const SetupState& s) { return Dbl(s.TitleSize); }},
      {"progressPosition", [](const SetupState& s) { return N(s.progressPosition); }},
      {"stageMinimumTime", [](const SetupState& s) { return N(s.stageMinimumTime); }},
      {"shortcutMode", [](const SetupState& s) { return N(s.ShortcutMode); }},
      {"uninstallerFileDate",
       [](const SetupState& s) {
         const PackageFileDate& d = s.uninstallerFileDate;
         // The same six parts in the same order as the builder's setter splits them.
         return Join({I(d.year), I(d.month), I(d.day), I(d.hour), I(d.minute), I(d.second)}, ',');
       }},
      {"publisher", [](const SetupState& s) { return Str(s.Publisher); }},
      {"productName", [](const SetupState& s) { return Str(s.packageProductName); }},
      {"productDescription", [](const SetupState& s) { return Str(s.productDescription); }},
      {"bitness", [](const SetupState& s) { return N(s.Bitness); }},
      {"sharedBase", [](const SetupState& s) { return N(s.sharedBase); }},
      {"sharedPath", [](const SetupState& s) { return Str(s.SharedPath); }},
      {"startMenu", [](const SetupState& s) { return Str(s.ProductStartMenu); }},
      {"displayVersion", [](const SetupState& s) { return Str(s.DisplayVersion); }},
      {"defaultInstallDir", [](const SetupState& s) { return Str(s.defaultInstallDir); }},
      {"productRegistry", [](const SetupState& s) { return Str(s.ProductRegistry); }},
      {"registryLines", [](const SetupState& s) { return Str(s.registryLines); }},
      {"bitmapSize", [](const SetupState& s) { return I(s.BitmapSize); }},
      {"stretchMode", [](const SetupState& s) { return I(s.StretchMode); }},
      {"licenseTexts", [](const SetupState& s) { return List(s.licenseTexts, [](const String& t) { return std::vector<std::string>{Str(t)}; }); }},
      {"readmeTexts", [](const SetupState& s) { return List(s.readmeTexts, [](const String& t) { return std::vector<std::string>{Str(t)}; }); }},
      {"uninstallSubdir", [](const SetupState& s) { return Str(s.UninstallSubdir); }},
      {"uninstallerName", [](const SetupState& s) { return Str(s.uninstallerName); }},
      {"uninstallKeyName", [](const SetupState& s) { return Str(s.uninstallKeyName); }},
      {"installLocationValue", [](const SetupState& s) { return Str(s.installLocationValue); }},
      {"headerTitle", [](const SetupState& s) { return Str(s.headerTitle); }},
      {"pictureFrame", [](const SetupState& s) { return N(s.pictureFrame); }},
      {"titleColor", [](const SetupState& s) { return N(s.TitleColor); }},
      {"titleShadow", [](const SetupState& s) { return N(s.TitleShadow); }},
      {"titlePosition", [](const SetupState& s) { return N(s.TitlePosition); }},
      {"titleFont", [](const SetupState& s) { return Str(s.TitleFont); }},
      {"topColor", [](const SetupState& s) { return N(s.TopColor); }},
      {"bottomColor", [](const SetupState& s) { return N(s.BottomColor); }},
      {"backgroundBitmap", [](const SetupState& s) { return Str(s.backgroundBitmap); }},
      {"bitmapTransparentIndex", [](const SetupState& s) { return I(s.BitmapTPI); }},
      {"copyrightPos", [](const SetupState& s) { return N(s.CopyrightPos); }},
      {"copyrightColor", [](const SetupState& s) { return N(s.CopyrightColor); }},
      {"copyrightSize", [](const SetupState& s) { return Dbl(s.CopyrightSize); }},
      {"copyrightText", [](const SetupState& s) { return Str(s.CopyrightText); }},
      {"copyrightFont", [](const SetupState& s) { return Str(s.CopyrightFont); }},
      {"masterKeyName", [](const SetupState& s) { return Str(s.masterProductKey); }},
      {"masterDisplayName", [](const SetupState& s) { return Str(s.masterProductName); }},
      {"desktopFolderName", [](const SetupState& s) { return Str(s.desktopFolderName); }},
      {"desktopFolderIcon", [](const SetupState& s) { return Str(s.desktopFolderIcon); }},
      {"preBatch", [](const SetupState& s) { return Str(s.preInstallBatch); }},
      {"postBatch", [](const SetupState& s) { return Str(s.postInstallBatch); }},
      {"exitBatch", [](const SetupState& s) { return Str(s.installExitBatch); }},
      {"uninstallBatch1", [](const SetupState& s) { return Str(s.UninstallBatch1); }},
      {"uninstallBatch2", [](const SetupState& s) { return Str(s.UninstallBatch2); }},
      {"upgradeBatch", [](const SetupState& s) { return Str(s.upgradeBatch); }},
      {"reinstallBatch", [](const SetupState& s) { return Str(s.reinstallBatch); }},
      {"excludedSystems", [](const SetupState& s) { return N(s.excludedSystems); }},
      {"adminRequirement", [](const SetupState& s) { return N(s.adminRequirement); }},
      {"openOnExit1", [](const SetupState& s) { return Str(s.openOnExit1); }},
      {"launchOnExit", [](const SetupState& s) { return Str(s.launchOnExit); }},
      {"openOnExit2", [](const SetupState& s) { return Str(s.openOnExit2); }},
      {"notifyInstall", [](const SetupState& s) { return Str(s.notifyUrlNew); }},
      {"notifyUpgrade", [](const SetupState& s) { return Str(s.notifyUrlUpgrade); }},
      {"notifyDowngrade", [](const SetupState& s) { return Str(s.notifyUrlDowngrade); }},
      {"notifyReinstall", [](const SetupState& s) { return Str(s.notifyUrlReinstall); }},
      {"notifyUninstall", [](const SetupState& s) { return Str(s.NotifyURL); }},
      {"upgradeWarningVersion", [](const SetupState& s) { return Str(s.upgradeWarningVersion); }},
      {"password", [](const SetupState& s) { return Str(s.packagePassword); }},
      {"uninstallFirstVersion", [](const SetupState& s) { return Str(s.uninstallFirstVersion); }},
      {"firewallEntries", [](const SetupState& s) { return Str(s.firewallEntries); }},
      {"pageSettings",
       [](const SetupState& s) {
         // The builder's nine page settings are split in the engine: the first is extraSpace and
         // the rest are the page layouts. In FullProject 4096 lands in extraSpace and the eight
         // numbers after it in pageLayouts.
         std::vector<std::string> v = {I(s.extraSpace)};
         for (int i = 0; i < kPageLayoutCount; ++i) v.push_back(I(s.pageLayouts[i]));
         return Join(v, ',');
       }},
      {"uninstallerIcon", [](const SetupState& s) { return Str(s.uninstallerIcon); }},
      {"deletions",
       [](const SetupState& s) {
         return List(s.deletions, [](const DeletionRecord& d) {
           // Condition and flags are printed as numbers, so the text has to match "4" and not a
           // character.
           return std::vector<std::string>{Str(d.path), N(d.condition), Str(d.value), N(d.flags)};
         });
       }},
      {"associations",
       [](const SetupState& s) {
         return List(s.associations, [](const AssociationRecord& a) {
           return std::vector<std::string>{N(a.flags), Str(a.extension), Str(a.fileType), Str(a.description),
                                           Str(a.verb), Str(a.verbLabel), Str(a.command), Str(a.language),
                                           Str(a.defaultIcon)};
         });
       }},
      {"shortcuts",
       [](const SetupState& s) {
         return List(s.shortcuts, [](const ShortcutRecord& c) {
           // The name is the one field here that the engine holds as wide text, hence Utf8 instead
           // of Str.
           return std::vector<std::string>{Str(c.target), Utf8(c.name), Str(c.icon), Str(c.arguments),
                                           Str(c.workingDir), N(c.desktop), N(c.startMenu), N(c.startup),
                                           Str(c.extraFolder), N(c.windowState), N(c.keep)};
         });
       }},
      {"rootShortcutTarget", [](const SetupState& s) { return Str(s.rootShortcutTarget); }},
      {"rootShortcutName", [](const SetupState& s) { return Str(s.rootShortcutName); }},
      {"uninstallValues",
       [](const SetupState& s) {
         return List(s.uninstallValues, [](const UninstallValueRecord& v) {
           return std::vector<std::string>{Str(v.name), N(v.type), Str(v.data)};
         });
       }},
      {"productIcon", [](const SetupState& s) { return Str(s.productIcon); }},
      {"programsToClose",
       [](const SetupState& s) {
         return List(s.programsToClose, [](const ProgramToClose& p) {
           // An empty window class stays an empty first field, so the record still has five.
           return std::vector<std::string>{Str(p.windowClass), Str(p.windowTitle), Str(p.displayName), N(p.action),
                                           N(p.when)};
         });
       }},
  };
  return table;
}

// Writes one record of a list setting in the source; several are then joined with kRecordSep.
std::string R(std::initializer_list<std::string> fields) { return Join(fields, kFieldSep); }

// A project that sets every field to a value the engine keeps as it is (no
// load-time default applies): absolute folders, non-empty names.
roundtrip::Project FullProject() {
  roundtrip::Project p;
  // The compression bit is left out on purpose: the builder adds it from Project::compress, and
  // ReadBack expects the combined word.
  uint64_t flags = FlagMask(kFlagMakeUninstaller) | FlagMask(kFlagMasterProduct) | FlagMask(kFlagVerifyEngineImage) |
                   FlagMask(kFlagWarnEarlierInstall) | FlagMask(kFlagGrantSharedRights) | FlagMask(kFlagShowProgress);
  p.productFlags2 = uint32_t(FlagMask(kFlags2RecordInstallLocation) | FlagMask(kFlags2ButtonPictures) |
                             FlagMask(kFlags2LaunchChecked));
  // Values with a zero byte inside are built with an explicit length, because a plain literal
  // would end at the first zero: "Bin\0ary" is 7 bytes. Bytes such as \xA9 and \xE9 are
  // single-byte characters and have to come back untouched, whereas the shortcut name is UTF-8.
  // The two colours differ, so the engine's MonoColor is expected to be false.
  p.settings = {
      {"productFlags", N(flags)},
      {"automaticOverride", "2"},
      {"taskbarText", "Tool setup"},
      {"displayTitle", "Tool \xA9 Acme"},
      {"titleSize", "24.5"},
      {"progressPosition", "3"},
      {"stageMinimumTime", "9999"},
      {"shortcutMode", "1"},
      {"uninstallerFileDate", "2021,7,14,23,59,58"},
      {"publisher", "Acm\xE9"},
      {"productName", "Tool"},
      {"productDescription", "The tool"},
      {"bitness", "2"},
      {"sharedBase", "1"},
      {"sharedPath", "C:\\Shared\\Acme"},
      {"startMenu", "Acme\\Tool"},
      {"displayVersion", "1.2.3b"},
      {"defaultInstallDir", "C:\\Apps\\Tool"},
      {"productRegistry", "Acme\\Tool"},
      {"registryLines", "HKLM,Software\\Acme,Key,1,x\r\nHKCU,Software\\Acme,Other,0,y"},
      {"bitmapSize", "100"},
      {"stretchMode", "-2"},
      {"licenseTexts", Join({"License one", std::string("Bin\0ary", 7)}, kRecordSep)},
      {"readmeTexts", "Readme"},
      {"uninstallSubdir", "uninstall"},
      {"uninstallerName", "uninst.exe"},
      {"uninstallKeyName", "AcmeTool"},
      {"installLocationValue", "HKLM\\Software\\Acme\\Tool\\Dir"},
      {"headerTitle", "Setup of the tool"},
      {"pictureFrame", "2"},
      {"titleColor", "16711935"},
      {"titleShadow", "1"},
      {"titlePosition", "2"},
      {"titleFont", "Arial"},
      {"topColor", "8388608"},
      {"bottomColor", "255"},
      {"backgroundBitmap", std::string("BM\0\x01\x02", 5)},
      {"bitmapTransparentIndex", "7"},
      {"copyrightPos", "3"},
      {"copyrightColor", "65280"},
      {"copyrightSize", "9.75"},
      {"copyrightText", "(c) Acme"},
      {"copyrightFont", "Tahoma"},
      {"masterKeyName", "AcmeSuite"},
      {"masterDisplayName", "Acme Suite"},
      {"desktopFolderName", "Acme Tools"},
      {"desktopFolderIcon", std::string("\0\0\x01\0ICON", 8)},
      {"preBatch", "echo pre"},
      {"postBatch", "echo post"},
      {"exitBatch", "echo exit"},
      {"uninstallBatch1", "echo un1"},
      {"uninstallBatch2", "echo un2"},
      {"upgradeBatch", "echo upgrade"},
      {"reinstallBatch", "echo reinstall"},
      {"excludedSystems", "36"},
      {"adminRequirement", "1"},
      {"openOnExit1", "readme.txt"},
      {"launchOnExit", "tool.exe"},
      {"openOnExit2", "notes.txt"},
      {"notifyInstall", "http://n/new"},
      {"notifyUpgrade", "http://n/up"},
      {"notifyDowngrade", "http://n/down"},
      {"notifyReinstall", "http://n/re"},
      {"notifyUninstall", "http://n/un"},
      {"upgradeWarningVersion", "2.0"},
      {"password", "secret"},
      {"uninstallFirstVersion", "1.5"},
      {"firewallEntries", "tool.exe;Tool;0;1\r\n8080;Web;1;0"},
      {"pageSettings", "4096,0,1,2,0,1,2,0,1"},
      {"uninstallerIcon", "UNICO"},
      {"deletions", Join({R({"old.txt", "0", "", "4"}), R({"*.tmp", "5", "1024", "9"}),
                          R({"log.txt", "2", "2024-05-01 12:00:00", "3"})},
                         kRecordSep)},
      {"associations", R({"1", ".tol", "Tool.File", "Tool file", "open", "&Open", "tool.exe \"%1\"", "", "tool.exe,0"})},
      {"shortcuts", Join({R({"%InstallDir%\\tool.exe", "T\xC3\xBCl \xE2\x82\xAC", "tool.ico", "/x", "%InstallDir%", "1",
                             "0", "1", "extra", "2", "1"}),
                          R({"help.chm", "Help", "", "", "", "0", "1", "0", "", "0", "0"})},
                         kRecordSep)},
      {"rootShortcutTarget", "tool.exe"},
      {"rootShortcutName", "Tool on the stick"},
      {"uninstallValues", Join({R({"HelpLink", "1", "http://acme"}), R({"NoModify", "4", "1"})}, kRecordSep)},
      {"productIcon", "PRODICO"},
      {"programsToClose", Join({R({"ToolWnd", "*Tool", "Tool", "2", "3"}), R({"", "Other", "Other tool", "0", "1"})},
                               kRecordSep)},
  };
  // The last name is split into two literals because a hex escape takes every hex digit that
  // follows, and the "a" of "ais" is one. English stands second, so that choosing it as the
  // current language differs from simply taking the first.
  p.languageNames = {"Deutsch", "English", "Fran\xE7" "ais"};
  // Every language needs the same number of messages, as ReadBack takes the count from the first.
  // The third message is blank in two languages and filled in the other, which shows that a blank
  // text keeps its place in the table.
  p.messages = {{"Werkzeug", "Willkommen\r\nbei Tool", "", "Fehler"},
                {"Tool", "Welcome\r\nto Tool", "", "Error"},
                {"Outil", "Bienvenue", "Rien", "Erreur \xE9"}};
  return p;
}

// Repeatable bytes from a linear congruential generator: the same length and seed always give the
// same data, so a failure can be repeated. The byte is taken from bit 16 up, because the lowest
// bits of such a generator repeat after a short period. The data hardly compresses, which keeps
// the files large under zlib too.
std::string Data(size_t n, uint32_t seed) {
  std::string d(n, '\0');
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    d[i] = char(seed >> 16);
  }
  return d;
}

// The data comes to 73534 bytes, nearly 18 blocks of 4096, which is what the small-block cases
// rely on when they ask for at least 15. The records differ in what they leave at its default, so
// absent dates, icons and texts are covered along with present ones.
std::vector<roundtrip::File> SomeFiles() {
  std::vector<roundtrip::File> files(5);
  // Flag 1 goes with an icon here. ExpectSameFile expects the icon back only when the flags have a
  // bit of kFileFlagIconMask.
  files[0].name = "tool.exe", files[0].kind = 0, files[0].flags = 1, files[0].attributes = 0x21;
  files[0].date[0] = 2023, files[0].date[1] = 2, files[0].date[2] = 28, files[0].date[3] = 13, files[0].date[4] = 4,
  files[0].date[5] = 5;
  files[0].description = "T\xC3\xBCl", files[0].icon = "tool.ico", files[0].arguments = "/run";
  files[0].workingDir = "%InstallDir%", files[0].data = Data(3000, 1);
  // No date is set, so the default stays, with hour -1, and has to come back the same. The
  // destination differs from the stored name, so mixing up the two would show.
  files[1].name = "docs\\readme.txt", files[1].kind = 1, files[1].destination = "Read me.txt", files[1].data = "Hello";
  files[2].name = "lib.dll", files[2].kind = 6, files[2].flags = 0x10, files[2].description = "2.0.1.7";
  // The hour stays at its default of -1.
  files[2].date[0] = 2020, files[2].date[1] = 1, files[2].date[2] = 2;  // a date without a time
  files[2].data = Data(70000, 2);
  files[3].name = "setup.msi", files[3].kind = kFileMsiPackage, files[3].flags = 2, files[3].icon = "m.ico";
  // The one file of kind kFileMsiPackage, and so the only one whose uiLevel is expected back.
  files[3].uiLevel = 5, files[3].data = Data(17, 3);
  files[4].name = "font.ttf", files[4].kind = 4, files[4].description = "Acme Sans", files[4].attributes = 0x1;
  // A run of one byte compresses very well, in contrast to the output of Data.
  files[4].data = std::string(512, 'F');
  return files;
}

// Reads a little-endian number. Each byte is widened to unsigned before the shift, so a high byte
// of 0x80 or more does not run into the sign of an int. There is no bounds check: at + 3 has to
// lie inside the vector.
uint32_t Get32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The read callback given to FindPackageSection, with the file's bytes as its context. It reads
// all n bytes or nothing.
bool ReadBytesAt(void* context, int64_t position, void* out, int32_t n) {
  const Bytes& file = *static_cast<const Bytes*>(context);
  // Negative values are refused before the casts to unsigned, and the sum of the two then fits in
  // 64 bits without wrapping. A read of zero bytes exactly at the end succeeds.
  if (position < 0 || n < 0 || uint64_t(position) + uint64_t(n) > file.size()) return false;
  std::memcpy(out, file.data() + position, size_t(n));
  return true;
}

// What the system loader makes of the file: the headers and each section's
// raw data at its virtual address, the rest zero.
Bytes MapImage(const Bytes& file) {
  // The field at 0x3C gives the position of the PE signature. The section count lies 6 bytes after
  // it and the size of the optional header 20 bytes after it.
  uint32_t pe = Get32(file, 0x3C);
  uint32_t sections = uint32_t(file[pe + 6] | file[pe + 7] << 8);
  uint32_t optional = uint32_t(file[pe + 20] | file[pe + 21] << 8);
  // The optional header starts at pe + 24, after the 4-byte signature and the 20-byte file header.
  // Section alignment (32), image size (56) and size of headers (60) have the same offsets in
  // 32-bit and 64-bit files, so one reading serves both.
  uint32_t alignment = Get32(file, pe + 24 + 32);
  Bytes image(Get32(file, pe + 24 + 56), 0);
  uint32_t headers = Get32(file, pe + 24 + 60);
  // Limited to the file's size, so that a header size larger than a tiny file does not read past
  // it.
  std::memcpy(image.data(), file.data(), std::min<size_t>(headers, file.size()));
  for (uint32_t i = 0; i < sections; ++i) {
    // The section table follows the optional header, with 40 bytes for each entry.
    size_t e = pe + 24 + optional + 40 * i;
    uint32_t virtualSize = Get32(file, e + 8), va = Get32(file, e + 12), raw = Get32(file, e + 16), at = Get32(file, e + 20);
    // Rounds up to whole alignment units: 0x1234 with an alignment of 0x1000 gives 0x2000. The
    // alignment must not be 0.
    uint32_t mapped = (virtualSize + alignment - 1) / alignment * alignment;
    // Raw data is padded to the file's alignment and can be longer than the section's pages, so
    // the excess is not copied. A virtual size of 0 means the raw size counts instead.
    size_t n = std::min<size_t>(raw, mapped ? mapped : raw);
    // Reports and goes on, because the ASSERT macros return without a value and cannot be used in
    // a function that returns Bytes. Skipping the section also keeps the copy below inside both
    // buffers.
    if (at + n > file.size() || va + n > image.size()) {
      ADD_FAILURE() << "section " << i << " does not fit the file or the image";
      continue;
    }
    std::memcpy(image.data() + va, file.data() + at, n);
  }
  return image;
}

// The engine's opening of its own file, with the image mapped as the loader
// would: the section, the header and the settings. Returns the first code.
int OpenInMemory(const Bytes& file, Bytes& image, SetupState& st) {
  // A reference into st, so that finding the section also fills st.section, which ReadBack uses
  // later.
  PackageSection& section = st.section;
  // The callback's context is a plain void*, hence the cast; ReadBytesAt makes it const again and
  // writes nothing to the file. If no section is found, image and the rest of st stay as they
  // were.
  if (int code = FindPackageSection(ReadBytesAt, const_cast<Bytes*>(&file), int64_t(file.size()), section)) return code;
  image = MapImage(file);
  // Points into image, which is why the caller owns that buffer: it must neither be resized nor
  // destroyed while st is in use.
  st.packageBase = image.data() + section.virtualAddress;
  st.packageSize = MappedPackageSize(section);
  // Set together with the base and size before LoadPackage, which receives the package only
  // through st.
  st.selfFileSize = int64_t(file.size());
  String version;
  int code = LoadPackage(st, version, testpkg::Log());
  // Compared even when the code is not 0, so a version mismatch is reported next to the failure it
  // goes with.
  EXPECT_EQ(Str(version), kEngineFormatVersion);
  return code;
}

// Turns the engine's records into the project's own File type, so that want and got can be
// compared field by field. Everything is copied, so nothing kept here depends on how long a record
// or its data stays valid.
struct Collected : ExtractionSink {
  std::vector<roundtrip::File> files;
  std::vector<int> positions;
  int HandleFile(const FileRecord& r) override {
    roundtrip::File f;
    f.name = Str(r.name), f.kind = r.kind, f.flags = r.flags, f.attributes = r.attributes;
    const PackageFileDate& d = r.date;
    // Lines the date's members up in the order File::date uses.
    int32_t date[6] = {d.year, d.month, d.day, d.hour, d.minute, d.second};
    std::copy(date, date + 6, f.date);
    f.description = Str(r.description), f.icon = Str(r.icon), f.arguments = Str(r.arguments);
    f.destination = Str(r.destination), f.workingDir = Str(r.workingDir), f.uiLevel = r.uiLevel;
    // Takes the size from the record, so zero bytes are kept and a file of size 0 gives an empty
    // string.
    f.data.assign(reinterpret_cast<const char*>(r.data), r.size);
    // Checked before the push_back, when the number of files so far is the index this record
    // should have: 0 for the first, 1 for the second. It catches skipped, repeated or reordered
    // records.
    EXPECT_EQ(r.index, int32_t(files.size()));
    files.push_back(f);
    return 0;
  }
  void ProgressPosition(int p) override { positions.push_back(p); }
};

// Most fields have to come back as given; the icon and uiLevel are expected only for the records
// that carry them. All checks are EXPECTs, so one wrong field does not hide the others.
void ExpectSameFile(const roundtrip::File& want, const roundtrip::File& got) {
  SCOPED_TRACE(want.name);
  EXPECT_EQ(got.name, want.name);
  EXPECT_EQ(got.kind, want.kind);
  EXPECT_EQ(got.flags, want.flags);
  EXPECT_EQ(got.attributes, want.attributes);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(got.date[i], want.date[i]) << "date part " << i;
  EXPECT_EQ(got.description, want.description);
  // Without a bit of kFileFlagIconMask in its flags, a record is expected to come back with no
  // icon, even if the project named one.
  EXPECT_EQ(got.icon, (want.flags & kFileFlagIconMask) ? want.icon : "");
  EXPECT_EQ(got.arguments, want.arguments);
  EXPECT_EQ(got.destination, want.destination);
  EXPECT_EQ(got.workingDir, want.workingDir);
  // For every other kind, 0 is expected whatever the project says.
  EXPECT_EQ(got.uiLevel, want.kind == kFileMsiPackage ? want.uiLevel : 0u);
  EXPECT_EQ(got.data.size(), want.data.size());
  // Compared as a bool so that a failure does not print 70000 bytes of binary data; the sizes are
  // compared separately above.
  EXPECT_TRUE(got.data == want.data) << "file bytes differ";
}

// Reads an installer the way the engine does and checks everything the
// project set. `blocksAtLeast` guards the cases that must span blocks.
void ReadBack(const roundtrip::Project& project, const roundtrip::Installer& built, size_t blocksAtLeast = 1) {
  // Stops here on a failed build, with the builder's own message shown, since the bytes would not
  // be an installer.
  ASSERT_EQ(built.error, "");
  const Bytes& file = built.bytes;
  // The log is shared between tests and cases. It is replaced with a fresh one so that the count
  // of background windows below covers this load alone.
  testpkg::Log() = testpkg::TestLoadSystem();

  // Declared before st and so destroyed after it, because st.packageBase points into this buffer.
  Bytes image;
  SetupState st;
  ASSERT_EQ(OpenInMemory(file, image, st), 0);
  // The builder's final word is the reference here, including the cipher bit it added; the next
  // two checks tie the bits to the project's options.
  EXPECT_EQ(st.ProductFlags2, built.productFlags2);
  EXPECT_EQ(HasFlag(st.ProductFlags2, kFlags2Enciphered), project.blowfish);
  EXPECT_EQ(HasFlag(st.ProductFlags, kFlagCompressedBlocks), project.compress);
  EXPECT_EQ(st.archiveAtEnd, project.archiveAtEnd);
  EXPECT_EQ(st.fileCount, int32_t(project.files.size()));
  // Loading the package has to create the background window exactly once.
  EXPECT_EQ(testpkg::Log().backgroundWindows, 1);

  // Every setting, by name; both sides must know the same names.
  std::map<std::string, std::string> want = project.settings;
  // The project's own value lacks the compression bit, so the word the builder stored takes its
  // place.
  want["productFlags"] = N(built.productFlags);
  std::vector<std::string> builderNames = roundtrip::SettingNames(), engineNames;
  for (auto& [name, get] : EngineFields()) {
    engineNames.push_back(name);
    auto it = want.find(name);
    // A setting that the project does not set is not compared, but its name has already gone into
    // the list checked below.
    if (it == want.end()) continue;
    EXPECT_EQ(get(st), it->second) << "setting " << name;
  }
  // Compares order as well as names. A setting added to one table only fails here, even if no
  // project sets it yet.
  EXPECT_EQ(engineNames, builderNames);
  // Derived by the engine and not a setting of its own: it should be true just when the two
  // colours are equal. In FullProject 8388608 against 255 gives false.
  EXPECT_EQ(st.MonoColor, want["topColor"] == want["bottomColor"]);
  // The table above reads packageProductName; the engine's productName is a separate field and
  // should hold the same text after loading.
  EXPECT_EQ(Str(st.productName), want["productName"]);

  // The language table, message by message, and the current language.
  const LanguageTable& table = st.languages;
  ASSERT_EQ(table.names.Count(), int32_t(project.languageNames.size()));
  // The engine is expected to choose the language named "English", or the first one if there is
  // none. In FullProject that is index 1.
  int english = 0;
  for (size_t l = 0; l < project.languageNames.size(); ++l) {
    EXPECT_EQ(Str(table.names[int32_t(l)]), project.languageNames[l]);
    if (project.languageNames[l] == "English") english = int(l);
  }
  EXPECT_EQ(table.current, english);
  // An ASSERT, because the loops below use the project's counts as indices into the engine's
  // table.
  ASSERT_EQ(table.messages.Count(), int32_t(project.messages[0].size()));
  for (size_t m = 0; m < project.messages[0].size(); ++m) {
    for (size_t l = 0; l < project.languageNames.size(); ++l) {
      // The engine's table goes by message and then by language, the project's lists by language
      // and then by message, so the indices change places.
      EXPECT_EQ(Str(table.messages[int32_t(m)][int32_t(l)]), project.messages[l][m]) << "message " << m << " language " << l;
    }
  }
  // Looks the text up through Message, the way the engine does, which brings in the current
  // language: for FullProject this is "Welcome\r\nto Tool".
  EXPECT_EQ(Str(Message(st, 1)), project.messages[size_t(english)][1]);

  // The engine's own bytes before the section: the checksum of header item 6.
  String before(reinterpret_cast<const char*>(file.data()), int32_t(st.section.rawPosition));
  // FullProject sets kFlagVerifyEngineImage, and the flags passed in are those read from the
  // package, so the check goes by the stored setting.
  EXPECT_EQ(VerifyEngineImage(st.section, st, st.ProductFlags, before), 0);

  // The archive: in the section, or from the file's end.
  const uint8_t* archive = nullptr;
  size_t length = 0;
  if (st.archiveAtEnd) {
    // The offset counts from the section's raw position in the file, not from the start of the
    // file.
    int64_t position = int64_t(st.section.rawPosition) + st.archiveOffset;
    ASSERT_LE(position, int64_t(file.size()));
    // The ASSERT above has to come first: with a position past the end, the difference would be
    // negative and turn into a huge size_t.
    length = size_t(int64_t(file.size()) - position);
    // The archive has to reach exactly to the end of the file, with no bytes left over and none
    // missing.
    ASSERT_EQ(int64_t(length), int64_t(st.archiveLength));
    archive = file.data() + position;
  } else {
    // Works on the mapped image and not on the file, so it also depends on MapImage having put the
    // section in the right place.
    ASSERT_EQ(ArchiveInSection(st, st.packageBase, st.packageSize, archive, length), 0);
  }
  Collected sink;
  // Checked before the walk, so that damaged bytes are reported as a checksum failure and not as
  // odd file records.
  ASSERT_EQ(VerifyArchiveChecksum(st, archive, length), 0);
  ASSERT_EQ(ExtractFiles(st, st.ProductFlags, archive, length, sink), 0);
  // Has to hold before the loop, which indexes sink.files with the project's count.
  ASSERT_EQ(sink.files.size(), project.files.size());
  for (size_t i = 0; i < project.files.size(); ++i) ExpectSameFile(project.files[i], sink.files[i]);
  // Without this, a case meant to cross block borders would still pass if everything fitted into
  // one block.
  EXPECT_GE(built.blocks, blocksAtLeast);
  // The psbuild reader's turn: up to here only the engine's view was compared with the project.
  EXPECT_EQ(roundtrip::RewriteDifference(built), "");
}

// One combination of build options and files. The name appears in the trace of a failure.
struct Case {
  const char* name;
  bool compress, blowfish, archiveAtEnd;
  uint32_t blockSize;
  int files;  // -1: SomeFiles(); 0: none; 1: one empty file; 3: one file spanning three blocks
  // A lower bound and not the exact number, because zlib and the record fields change it; 0 is for
  // archives without files.
  size_t blocksAtLeast;
};

// Every case carries the full settings and differs only in options and files. With 0 files neither
// branch below applies and the list stays empty.
roundtrip::Project ProjectFor(const Case& c) {
  roundtrip::Project p = FullProject();
  p.compress = c.compress, p.blowfish = c.blowfish, p.archiveAtEnd = c.archiveAtEnd, p.blockSize = c.blockSize;
  if (c.files < 0) p.files = SomeFiles();
  if (c.files == 1) {
    p.files.resize(1);
    p.files[0].name = "empty.dat";
    p.files[0].attributes = 0x2;
    // Midnight on purpose: hour 0 is a real time and has to stay distinct from the default -1,
    // which marks a date without a time.
    p.files[0].date[0] = 2024, p.files[0].date[1] = 12, p.files[0].date[2] = 31, p.files[0].date[3] = 0;
  }
  if (c.files == 3) {
    // Blocks of 256 bytes, a record body of about 600: it starts in the first
    // block after the 4-byte length, fills the second and ends in the third.
    p.files.resize(1);
    p.files[0].name = "spans.bin";
    // 560 bytes of data and the record's fields make the body of about 600. With the length that
    // is roughly 604 bytes: 256, 256 and about 92 in the third block.
    p.files[0].data = Data(560, 9);
  }
  return p;
}

// Covers compression, cipher, archive place, block size and the unusual file lists in selected
// combinations, each with a complete build and read-back.
TEST(RoundTrip, BuiltPackagesReadBackWithEveryField) {
  const Case cases[] = {
      {"plain", false, false, false, 1u << 20, -1, 1},
      {"zlib", true, false, false, 1u << 20, -1, 1},
      {"blowfish", true, true, false, 1u << 20, -1, 1},
      {"blowfish without zlib", false, true, false, 1u << 20, -1, 1},
      {"archive at end", true, false, true, 1u << 20, -1, 1},
      {"archive at end, plain", false, false, true, 1u << 20, -1, 1},
      {"archive at end, blowfish", true, true, true, 1u << 20, -1, 1},
      {"small blocks, zlib", true, false, false, 4096, -1, 15},
      {"small blocks, blowfish, at end", false, true, true, 4096, -1, 15},
      {"record over three blocks", false, false, false, 256, 3, 3},
      {"record over three blocks, zlib and blowfish", true, true, false, 256, 3, 3},
      {"no files", true, false, false, 1u << 20, 0, 0},
      {"no files, plain, at end", false, false, true, 1u << 20, 0, 0},
      {"empty file", true, false, false, 1u << 20, 1, 1},
      {"empty file, blowfish, at end", true, true, true, 1u << 20, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    roundtrip::Project p = ProjectFor(c);
    // A failed ASSERT inside ReadBack returns from that function only, so the remaining cases
    // still run.
    ReadBack(p, roundtrip::BuildWithPsbuild(p), c.blocksAtLeast);
  }
}

// The same round trip on the real engine program instead of the tiny PE, which puts
// FindPackageSection and MapImage to work on a full set of sections.
TEST(RoundTrip, RealEngineImage) {
  // Skipped and not failed when the engine is absent, so the tests can run before it has been
  // built.
  if (!std::filesystem::exists(PS_ENGINE_EXE)) GTEST_SKIP() << PS_ENGINE_EXE << " is not built yet";
  for (bool atEnd : {false, true}) {
    SCOPED_TRACE(atEnd);
    roundtrip::Project p = FullProject();
    p.files = SomeFiles();
    // Compression is on by default in Project, so both layers are in use here.
    p.blowfish = true;
    p.archiveAtEnd = atEnd;
    p.engineFile = PS_ENGINE_EXE;
    ReadBack(p, roundtrip::BuildWithPsbuild(p));
  }
}

// The builder's limits are the engine's: a project file with the most
// deletions and programs to close that the engine takes builds, and the
// engine reads every record.
TEST(RoundTrip, ListsAtTheEngineLimits) {
  // The smallest project text used here, a product with only a name; the list entries are appended
  // as further tables.
  std::string text = "[product]\nname = \"Tool\"\n";
  // Each path carries its number, so a lost or shifted record can be told from its neighbours.
  for (int i = 0; i < kMaxDeletions; ++i) text += "[[delete]]\npath = \"f" + std::to_string(i) + "\"\n";
  for (int i = 0; i < kMaxProgramsToClose; ++i) text += "[[close]]\nclass = \"W" + std::to_string(i) + "\"\n";
  roundtrip::Installer built = roundtrip::BuildFromProjectText(text);
  ASSERT_EQ(built.error, "");
  // A fresh log here too, since OpenInMemory hands it to LoadPackage.
  testpkg::Log() = testpkg::TestLoadSystem();
  Bytes image;
  SetupState st;
  ASSERT_EQ(OpenInMemory(built.bytes, image, st), 0);
  // The counts are asserted first because the checks below index the last record of each list.
  ASSERT_EQ(st.deletions.Count(), kMaxDeletions);
  ASSERT_EQ(st.programsToClose.Count(), kMaxProgramsToClose);
  // The last record is the telling one: a list cut short by one, or read out of step, would show
  // here.
  EXPECT_EQ(Str(st.deletions[kMaxDeletions - 1].path), "f" + std::to_string(kMaxDeletions - 1));
  EXPECT_EQ(Str(st.programsToClose[kMaxProgramsToClose - 1].windowClass), "W" + std::to_string(kMaxProgramsToClose - 1));
}

}  // namespace
