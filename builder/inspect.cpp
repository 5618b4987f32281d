/*
 * Renders what was read from an installer, once as JSON for programs and once as indented text for
 * people. Both forms draw on the same field lists, TextFields and NumberFields, and on the same
 * name tables, so a field added to a list shows up in both. Stored texts are converted to UTF-8 on
 * the way out by T and P. Settings and languages appear only if the settings were read, while the
 * file list and the verdict are written in either case, so a damaged package still gives a usable
 * report.
 */
#include "inspect.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "common/package_format.h"
#include "names.h"
#include "text_encoding.h"

namespace {

// System files, COM servers, type libraries and versioned files carry the
// version to compare in their description text.
bool HasVersionText(uint32_t kind) { return kind >= kFileSystem && kind <= kFileVersioned; }

// Flags the builder sets by itself have names only for display.
NameTable ShownFlags() {
  // A copy, so the extra names stay out of the table that ProductFlagNames gives to other callers.
  NameTable t = ProductFlagNames();
  t.push_back({"compressed-blocks", kFlagCompressedBlocks, ""});
  t.push_back({"restart-needed", kFlagRestartNeeded, ""});
  t.push_back({"background-bitmap", kFlagBackgroundBitmap, ""});
  t.push_back({"master-product", kFlagMasterProduct, ""});
  return t;
}
// The same for the second flag word, where being enciphered is the added name.
NameTable ShownFlags2() {
  NameTable t = ProductFlag2Names();
  t.push_back({"enciphered", kFlags2Enciphered, ""});
  return t;
}

// digits is the least width, filled up with zeros: 0x1F with 8 digits gives 0x0000001F. The buffer
// has room for the 16 digits of a full 64-bit value.
std::string Hex(uint64_t v, int digits) {
  char b[32];
  std::snprintf(b, sizeof b, "0x%0*llX", digits, (unsigned long long)v);
  return b;
}

// Builds JSON text by appending, with commas placed by Sep. It does not check the nesting: the
// caller pairs each Open with a Close of the matching bracket and writes a Key before each value
// inside an object.
class Json {
 public:
  // Sets fresh_ after the colon, so that the value which follows gets no comma before it.
  void Key(const std::string& k) { Sep(); Str(k); out_ += ':'; fresh_ = true; }
  void Open(char c) { Sep(); out_ += c; fresh_ = true; }
  // No Sep here, since a closing bracket takes no comma. Clearing fresh_ makes the next item start
  // with one, even after an empty list.
  void Close(char c) { out_ += c; fresh_ = false; }
  void S(const std::string& v) { Sep(); Str(v); }
  void N(long long v) { Sep(); out_ += std::to_string(v); }
  // 17 significant digits bring a double back exactly when it is read again; 0.1 is written as
  // 0.10000000000000001.
  void D(double v) { Sep(); char b[40]; std::snprintf(b, sizeof b, "%.17g", v); out_ += b; }
  void B(bool v) { Sep(); out_ += v ? "true" : "false"; }
  void KS(const std::string& k, const std::string& v) { Key(k); S(v); }
  void KN(const std::string& k, long long v) { Key(k); N(v); }
  void KB(const std::string& k, bool v) { Key(k); B(v); }
  void KList(const std::string& k, const std::vector<std::string>& v) {
    Key(k);
    Open('[');
    for (const auto& s : v) S(s);
    Close(']');
  }
  std::string str() const { return out_ + "\n"; }

 private:
  // Called before each key, value and opening bracket. For two numbers in a list, Open sets
  // fresh_, the first number clears it, and the second therefore gets a comma.
  void Sep() {
    if (!fresh_ && !out_.empty()) out_ += ',';
    fresh_ = false;
  }
  void Str(const std::string& v) {
    out_ += '"';
    // The bytes are taken as unsigned: with a signed char, the bytes of non-ASCII UTF-8 letters
    // would be negative and fall under the control-character test below 0x20.
    for (unsigned char c : v) {
      if (c == '"' || c == '\\') { out_ += '\\'; out_ += char(c); }
      else if (c == '\n') out_ += "\\n";
      else if (c == '\r') out_ += "\\r";
      else if (c == '\t') out_ += "\\t";
      else if (c < 0x20) { char b[8]; std::snprintf(b, sizeof b, "\\u%04x", c); out_ += b; }
      else out_ += char(c);
    }
    out_ += '"';
  }
  std::string out_;
  // True when the next item is the first after an opening bracket or follows its key, and so takes
  // no comma.
  bool fresh_ = true;
};

// For texts held in code page 1252. Texts that are written without T or P go out byte for byte.
std::string T(const std::string& cp1252) { return Cp1252ToUtf8(cp1252); }
// For paths, which have their own conversion and must not go through T.
std::string P(const std::string& path) { return PathTextToUtf8(path); }

// One named text for the output; the value is already converted.
struct Field {
  const char* name;
  std::string value;
};

// The order here is the order of the output, and the names serve as JSON keys, so renaming one
// changes what programs reading the JSON find. The password itself is never put in, only whether
// there is one.
std::vector<Field> TextFields(const Settings& s) {
  return {
      {"product_name", T(s.productName)}, {"publisher", T(s.publisher)}, {"version", T(s.displayVersion)},
      {"description", T(s.productDescription)}, {"install_dir", P(s.defaultInstallDir)},
      {"shared_folder", P(s.sharedPath)}, {"start_menu_group", T(s.startMenu)},
      {"registry_key", T(s.productRegistry)}, {"uninstall_key", T(s.uninstallKeyName)},
      {"uninstall_subdir", P(s.uninstallSubdir)}, {"uninstaller_name", P(s.uninstallerName)},
      {"install_location_value", T(s.installLocationValue)}, {"header_title", T(s.headerTitle)},
      {"taskbar_text", T(s.taskbarText)}, {"title", T(s.displayTitle)}, {"title_font", T(s.titleFont)},
      {"copyright_text", T(s.copyrightText)}, {"copyright_font", T(s.copyrightFont)},
      {"master_key", T(s.masterKeyName)}, {"master_name", T(s.masterDisplayName)},
      {"desktop_folder", P(s.desktopFolderName)}, {"pre_install_batch", T(s.preBatch)},
      {"post_install_batch", T(s.postBatch)}, {"install_exit_batch", T(s.exitBatch)},
      {"uninstall_batch_1", T(s.uninstallBatch1)}, {"uninstall_batch_2", T(s.uninstallBatch2)},
      {"upgrade_batch", T(s.upgradeBatch)}, {"reinstall_batch", T(s.reinstallBatch)},
      {"open_on_exit", P(s.openOnExit1)}, {"launch_on_exit", P(s.launchOnExit)}, {"open_on_exit_2", P(s.openOnExit2)},
      {"notify_install", T(s.notifyInstall)}, {"notify_upgrade", T(s.notifyUpgrade)},
      {"notify_downgrade", T(s.notifyDowngrade)}, {"notify_reinstall", T(s.notifyReinstall)},
      {"notify_uninstall", T(s.notifyUninstall)}, {"upgrade_warning_version", T(s.upgradeWarningVersion)},
      {"password", s.password.empty() ? "" : "(set)"}, {"uninstall_first_version", T(s.uninstallFirstVersion)},
      {"registry_lines", T(s.registryLines)}, {"firewall", T(s.firewallEntries)},
      {"root_shortcut_target", P(s.rootShortcutTarget)}, {"root_shortcut_name", T(s.rootShortcutName)},
  };
}

struct Number {
  const char* name;
  long long value;
};

// Byte fields and text lists appear by their size, not their contents. InspectText skips some of
// these names, because it shows those values as words.
std::vector<Number> NumberFields(const Settings& s) {
  return {
      {"automatic_mode_override", s.automaticOverride}, {"progress_position", s.progressPosition},
      {"stage_minimum_time", s.stageMinimumTime}, {"shortcut_mode", s.shortcutMode}, {"bitness", s.bitness},
      {"shared_base", s.sharedBase}, {"bitmap_size", s.bitmapSize}, {"stretch_mode", s.stretchMode},
      {"picture_frame", s.pictureFrame}, {"title_color", s.titleColor}, {"title_shadow", s.titleShadow},
      {"title_position", s.titlePosition}, {"top_color", s.topColor}, {"bottom_color", s.bottomColor},
      {"bitmap_bytes", (long long)s.backgroundBitmap.size()}, {"transparent_index", s.bitmapTransparentIndex},
      {"copyright_position", s.copyrightPos}, {"copyright_color", s.copyrightColor},
      {"desktop_folder_icon_bytes", (long long)s.desktopFolderIcon.size()}, {"archive_at_end", s.archiveAtEnd},
      {"admin_requirement", s.adminRequirement}, {"uninstaller_icon_bytes", (long long)s.uninstallerIcon.size()},
      {"product_icon_bytes", (long long)s.productIcon.size()}, {"license_texts", (long long)s.licenseTexts.size()},
      {"readme_texts", (long long)s.readmeTexts.size()},
  };
}

// Indexed in step with pageSettings, so the order is fixed and there must be a name for each of
// the kPageSettingCount entries. Entry 0 is a plain number; InspectText shows the others as
// layouts.
const char* kPages[kPageSettingCount] = {"extra_space", "layout_greeting", "layout_language", "layout_license", "layout_readme",
                         "layout_choose_dir", "layout_start_menu", "layout_progress", "layout_summary"};

// A kind without a name is shown with its number, so that a damaged record can still be listed.
std::string KindName(uint32_t k) {
  std::string n = NameOf(FileKindNames(), int(k));
  return n.empty() ? "invalid(" + std::to_string(k) + ")" : n;
}

// Bits 2 to 4 hold one number, the overwrite rule, and not three flags, so they are masked out
// before the bit names are looked up. With f = 0x0D, bit 0 is named as a flag and 0x0D >> 2 & 7
// gives rule 3.
std::vector<std::string> FileFlagList(uint32_t f) {
  std::vector<std::string> out = BitNames(FileFlagNames(), f & ~0x1Cu);
  uint32_t rule = f >> 2 & 7;
  // Rule 0 is left out of the list.
  if (rule) {
    std::string n = NameOf(OverwriteRuleNames(), int(rule));
    out.push_back("overwrite=" + (n.empty() ? std::to_string(rule) : n));
  }
  return out;
}

// An empty list gives "-", so that a line of the text report never ends in nothing; callers that
// want another word test for emptiness first.
std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) s += (s.empty() ? "" : ", ") + x;
  return s.empty() ? "-" : s;
}

}  // namespace

// Writes one object with the keys header, settings, languages, files and verdict, in that order.
// The keys settings and languages are missing altogether when the settings were not read.
std::string InspectJson(const InstallerContents& c) {
  Json j;
  j.Open('{');
  j.Key("header");
  j.Open('{');
  j.KS("engine_version", c.version);
  j.KN("product_flags2", c.productFlags2);
  j.KList("product_flags2_names", BitNames(ShownFlags2(), c.productFlags2));
  // The header object is written even if the header was not read, so a program should look at this
  // value before it uses the others.
  j.KB("read", c.headerRead);
  j.KN("stored_settings_size", c.storedSize);
  j.KN("settings_word", c.settingsWord);
  j.KN("engine_checksum", c.engineChecksum);
  j.KN("archive_end", c.archiveEnd);
  j.KN("file_count", c.fileCount);
  j.KN("archive_length", c.archiveLength);
  j.KN("archive_checksum", c.archiveChecksum);
  j.KN("blocks", (long long)c.blockCount);
  j.KB("enciphered", c.enciphered);
  j.KN("section_raw_position", c.sectionRawPosition);
  j.KN("section_raw_size", c.sectionRawSize);
  j.KN("section_mapped_size", c.mappedSize);
  j.Close('}');
  if (c.settingsRead) {
    const Settings& s = c.settings;
    j.Key("settings");
    j.Open('{');
    // Written as a string, because many JSON readers keep numbers as doubles, which are exact only
    // up to 2^53, and the flags take 64 bits.
    j.KS("product_flags", Hex(s.productFlags, 16));
    j.KList("product_flags_names", BitNames(ShownFlags(), s.productFlags));
    for (const Field& f : TextFields(s)) j.KS(f.name, f.value);
    for (const Number& n : NumberFields(s)) j.KN(n.name, n.value);
    // Json has no joint call for a key and a double, so the two steps are written out.
    j.Key("title_size"); j.D(s.titleSize);
    j.Key("copyright_size"); j.D(s.copyrightSize);
    j.KS("uninstaller_date", s.uninstallerFileDate.Text());
    j.KList("excluded_systems", MaskNames(ExcludedSystemNames(), s.excludedSystems));
    // The page settings go out as raw numbers here; only the text report turns them into layout
    // names.
    for (int i = 0; i < kPageSettingCount; ++i) j.KN(kPages[i], s.pageSettings[i]);
    j.Key("deletions"); j.Open('[');
    for (const auto& d : s.deletions) {
      j.Open('{'); j.KS("path", P(d.path)); j.KN("condition", d.condition); j.KS("value", d.value); j.KN("flags", d.flags); j.Close('}');
    }
    j.Close(']');
    j.Key("associations"); j.Open('[');
    for (const auto& a : s.associations) {
      j.Open('{'); j.KN("flags", a.flags); j.KS("extension", T(a.extension)); j.KS("file_type", T(a.fileType));
      j.KS("description", T(a.description)); j.KS("verb", T(a.verb)); j.KS("verb_label", T(a.verbLabel));
      j.KS("command", T(a.command)); j.KS("language", T(a.language)); j.KS("icon", T(a.defaultIcon)); j.Close('}');
    }
    j.Close(']');
    j.Key("shortcuts"); j.Open('[');
    for (const auto& k : s.shortcuts) {
      // The name is written as it is held, while the target, icon and folders go through P and the
      // arguments through T.
      j.Open('{'); j.KS("target", P(k.target)); j.KS("name", k.name); j.KS("icon", P(k.icon)); j.KS("arguments", T(k.arguments));
      j.KS("working_dir", P(k.workingDir)); j.KB("desktop", k.desktop); j.KB("start_menu", k.startMenu); j.KB("startup", k.startup);
      j.KS("folder", P(k.extraFolder)); j.KN("window", k.windowState); j.KB("keep", k.keep); j.Close('}');
    }
    j.Close(']');
    j.Key("uninstall_values"); j.Open('[');
    for (const auto& v : s.uninstallValues) {
      j.Open('{'); j.KS("name", T(v.name)); j.KN("type", v.type); j.KS("data", T(v.data)); j.Close('}');
    }
    j.Close(']');
    j.Key("programs_to_close"); j.Open('[');
    for (const auto& p : s.programsToClose) {
      j.Open('{'); j.KS("class", T(p.windowClass)); j.KS("title", T(p.windowTitle)); j.KS("name", T(p.displayName));
      j.KN("action", p.action); j.KN("when", p.when); j.Close('}');
    }
    j.Close(']');
    j.Close('}');
    j.Key("languages"); j.Open('[');
    // The messages are a plain list, so a message is identified by its position, and empty ones
    // are kept to hold the places.
    for (const auto& l : c.languages) {
      j.Open('{'); j.KS("name", T(l.name)); j.Key("messages"); j.Open('[');
      for (const auto& m : l.messages) j.S(T(m));
      j.Close(']'); j.Close('}');
    }
    j.Close(']');
  }
  // Outside the settings condition: the key is there in any case, with an empty list if no file
  // was read.
  j.Key("files"); j.Open('[');
  for (const auto& f : c.files) {
    j.Open('{');
    j.KS("name", P(f.entry.name)); j.KS("kind", KindName(f.entry.kind)); j.KN("size", f.size);
    j.KS("date", f.entry.date.Text()); j.KN("flags", f.entry.flags); j.KList("flag_names", FileFlagList(f.entry.flags));
    j.KN("attributes", f.entry.attributes);
    // For these four kinds the description goes out as it is held, without the conversion that the
    // other kinds get.
    bool shortcutText = f.entry.kind == kFileOrdinary || f.entry.kind == kFileStartup || f.entry.kind == kFileFont ||
                        f.entry.kind == kFileApplet;
    // The same record field appears under one of two keys, depending on the kind, so a program has
    // to expect either.
    j.KS(HasVersionText(f.entry.kind) ? "version" : "description",
         shortcutText ? f.entry.description : T(f.entry.description));
    j.KS("destination", P(f.entry.destination));
    j.Close('}');
  }
  j.Close(']');
  j.Key("verdict");
  j.Open('{');
  j.KB("accepted", c.Accepted());
  // The code is given only for a corrupt package; with other verdicts the key is missing.
  if (c.verdict == InstallerVerdict::kCorrupt) j.KN("corrupt_package_code", c.code);
  j.KS("text", VerdictText(c));
  j.Close('}');
  j.Close('}');
  return j.str();
}

namespace {

// The lowest byte is red and the third is blue, so 0x00336699 becomes #996633. The top byte is
// ignored.
std::string Colour(uint32_t bgr) {
  char b[16];
  std::snprintf(b, sizeof b, "#%02X%02X%02X", bgr & 0xFF, bgr >> 8 & 0xFF, bgr >> 16 & 0xFF);
  return b;
}

// A value without a name is shown as its number, so unknown settings remain visible.
std::string Named(const NameTable& t, long long v) {
  std::string n = NameOf(t, int(v));
  return n.empty() ? std::to_string(v) : n;
}

// The fields of one registry line, as the engine splits them.
std::vector<std::string> CsvFields(const std::string& line) {
  // Starts with one empty field, so the result has at least one entry and callers may read index 0
  // even for an empty line.
  std::vector<std::string> out(1);
  // Inside quotes a comma is text and a doubled quote stands for one quote. The line a,"b,""c""",
  // gives three fields: a, then b,"c" and an empty one.
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char ch = line[i];
    if (quoted) {
      // ++i steps over the second quote of the pair, which would otherwise be taken as the closing
      // one.
      if (ch == '"' && i + 1 < line.size() && line[i + 1] == '"') out.back() += line[++i];
      else if (ch == '"') quoted = false;
      else out.back() += ch;
    } else if (ch == '"') {
      quoted = true;
    } else if (ch == ',') {
      out.emplace_back();
    } else {
      out.back() += ch;
    }
  }
  return out;
}

// Takes both LF and CRLF line ends and drops empty lines. A last line without a line end still
// counts.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    std::string l = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (!l.empty()) out.push_back(l);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

// These tables turn stored numbers into the words of the text report. They are looked up through
// Named, so a number missing from a table is printed as it is.
const NameTable kAutomatic = {{"command-line", 0, ""}, {"on", 1, ""}, {"off", 2, ""}};
const NameTable kShortcutsFor = {{"current-user", 0, ""}, {"all-users", 1, ""}};
const NameTable kBitness = {{"any", 0, ""}, {"64-bit", 1, ""}, {"32-bit", 2, ""}};
const NameTable kSharedBase = {{"common-files", 0, ""}, {"common-appdata", 1, ""}};
const NameTable kFrames = {{"none", 0, ""}, {"sunken", 1, ""}, {"border", 2, ""}};
// Values 2 and 3 share a word, so the text report does not tell them apart; the JSON gives the
// number.
const NameTable kAdmin = {{"none", 0, ""}, {"required", 1, ""}, {"warn", 2, ""}, {"warn", 3, ""}};
const NameTable kConditions = {{"always", 0, ""},     {"date-is", 1, ""},      {"date-from", 2, ""}, {"date-until", 3, ""},
                               {"size-is", 4, ""},    {"size-at-least", 5, ""}, {"size-at-most", 6, ""}};
const NameTable kActions = {{"close", 0, ""}, {"quit", 1, ""}, {"ask", 2, ""}};
const NameTable kWindow = {{"normal", 0, ""}, {"minimized", 1, ""}, {"maximized", 2, ""}};

// The two bits differ from list to list, so the caller passes them: with 4 and 8, a value of 12
// gives "install, uninstall" and 0 gives "-".
std::string When(uint32_t installBit, uint32_t uninstallBit, uint32_t v) {
  std::vector<std::string> w;
  if (v & installBit) w.push_back("install");
  if (v & uninstallBit) w.push_back("uninstall");
  return Join(w);
}

}  // namespace

// Writes the sections in a fixed order and leaves out Header, or Settings and Languages, if that
// part was not read. Numbers are shown as words where a table exists, and the registry and
// firewall texts are taken apart into a line for each entry.
std::string InspectText(const InstallerContents& c) {
  std::string o;
  auto line = [&](const std::string& k, const std::string& v) { o += "  " + k + ": " + v + "\n"; };
  o += "Section\n";
  line("raw data", "at " + Hex(c.sectionRawPosition, 8) + ", " + std::to_string(c.sectionRawSize) + " bytes, " +
                       std::to_string(c.mappedSize) + " of them mapped");
  if (c.headerRead) {
    o += "Header\n";
    line("engine version", c.version);
    line("flags2", Hex(c.productFlags2, 8) + " (" + Join(BitNames(ShownFlags2(), c.productFlags2)) + ")");
    line("settings", std::to_string(c.storedSize) + " bytes stored");
    line("files", std::to_string(c.fileCount));
    line("archive", std::to_string(c.archiveLength) + " bytes in " + std::to_string(c.blockCount) + " blocks" +
                        (c.settings.archiveAtEnd ? ", at the end of the file" : ", in the section"));
    line("enciphered", c.enciphered ? "yes" : "no");
  }
  if (c.settingsRead) {
    const Settings& s = c.settings;
    o += "Settings\n";
    line("flags", Hex(s.productFlags, 16) + " (" + Join(BitNames(ShownFlags(), s.productFlags)) + ")");
    for (const Field& f : TextFields(s)) {
      // Empty texts are skipped to keep the report short. The registry and firewall texts follow
      // further down, split into their fields.
      if (f.value.empty() || std::string(f.name) == "registry_lines" || std::string(f.name) == "firewall") continue;
      // A text of several lines, such as a batch, starts on a line of its own below its name.
      line(f.name, f.value.find('\n') == std::string::npos ? f.value : "\n" + f.value);
    }
    // The values that read better as words or colours than as numbers. Each one that is also in
    // NumberFields needs its name there listed in named below, or it would be printed twice.
    struct Shown {
      const char* name;
      std::string value;
    } shown[] = {
        {"automatic_mode", Named(kAutomatic, s.automaticOverride)},
        {"shortcuts_for", Named(kShortcutsFor, s.shortcutMode)},
        {"bitness", Named(kBitness, s.bitness)},
        {"shared_base", Named(kSharedBase, s.sharedBase)},
        {"admin", Named(kAdmin, s.adminRequirement)},
        {"picture_frame", Named(kFrames, s.pictureFrame)},
        {"title_color", Colour(s.titleColor)},
        {"top_color", Colour(s.topColor)},
        {"bottom_color", Colour(s.bottomColor)},
        {"copyright_color", Colour(s.copyrightColor)},
        {"archive_at_end", s.archiveAtEnd ? "yes" : "no"},
    };
    for (const Shown& v : shown) line(v.name, v.value);
    for (const Number& n : NumberFields(s)) {
      // Uses the names of NumberFields, which can differ from those in shown:
      // automatic_mode_override here is automatic_mode there.
      static const char* named[] = {"automatic_mode_override", "shortcut_mode", "bitness", "shared_base", "picture_frame",
                                    "title_color", "top_color", "bottom_color", "copyright_color", "admin_requirement",
                                    "archive_at_end"};
      // Compares as std::string, because comparing the char pointers would test addresses and not
      // the text.
      if (std::find_if(std::begin(named), std::end(named), [&](const char* x) { return std::string(x) == n.name; }) ==
          std::end(named)) {
        line(n.name, std::to_string(n.value));
      }
    }
    line("uninstaller_date", s.uninstallerFileDate.Text());
    line("excluded_systems", Join(MaskNames(ExcludedSystemNames(), s.excludedSystems)));
    // Entry 0 is a number and not a layout, so the loop over the layouts starts at 1.
    line(kPages[0], std::to_string(s.pageSettings[0]));
    for (int i = 1; i < kPageSettingCount; ++i) line(kPages[i], Named(LayoutNames(), s.pageSettings[i]));
    for (const std::string& r : SplitLines(T(s.registryLines))) {
      std::vector<std::string> f = CsvFields(r);
      // Fewer than six fields do not make a full value entry, and the code below reads up to index
      // 5. Such a line is shown by its first field, with the whole line in brackets if there was
      // more than one field.
      if (f.size() < 6) {
        line("registry", f[0] + (f.size() > 1 ? "  (" + r + ")" : ""));
        continue;
      }
      std::string flags = std::string(f[4] == "1" ? "at installation" : "not at installation") + (f[5] == "1" ? ", kept" : "");
      // The fields are key, value name, type, data, the mark for installation and the mark for
      // keeping. An empty value name is shown as "(default)".
      line("registry", f[0] + "  " + (f[1].empty() ? "(default)" : f[1]) + " = \"" + f[3] + "\" (" +
                           Named(RegistryTypeNames(), std::atoll(f[2].c_str())) + ", " + flags + ")");
    }
    for (const std::string& r : SplitLines(T(s.firewallEntries))) {
      std::vector<std::string> f;
      // Splits at each semicolon and keeps empty fields, because the position of a field decides
      // its meaning.
      for (size_t start = 0;;) {
        size_t end = r.find(';', start);
        f.push_back(r.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
      }
      // Fills up or cuts to four fields, so the indexes below exist even for a malformed line.
      f.resize(4);
      int proto = std::atoi(f[2].c_str());
      // An empty protocol field means that the entry is for a program. Otherwise bit 0 is TCP and
      // bit 1 is UDP, so 1 gives "tcp", 2 gives "udp" and 3 gives "tcp+udp".
      std::string what = f[2].empty() ? "program" : std::string(proto & 1 ? "tcp" : "") + (proto == 3 ? "+" : "") + (proto & 2 ? "udp" : "");
      line("firewall", f[0] + "  \"" + f[1] + "\" (" + what + (f[3] == "1" ? ", kept" : "") + ")");
    }
    for (const auto& d : s.deletions) {
      // The flags hold two pairs: 4 and 8 say when the deletion runs, 1 and 2 say how it relates
      // to a restart.
      line("delete", P(d.path) + "  " + Named(kConditions, d.condition) + (d.value.empty() ? "" : " " + d.value) + " (" +
                         When(4, 8, d.flags) + (d.flags & 1 ? ", at restart" : "") +
                         (d.flags & 2 ? ", at restart on failure" : "") + ")");
    }
    for (const auto& a : s.associations) line("association", T(a.extension) + " -> " + T(a.fileType) + " " + T(a.verb) + ": " + T(a.command));
    for (const auto& k : s.shortcuts) {
      // Collects the places of the shortcut; with none of them set, Join shows "-".
      std::vector<std::string> where;
      if (k.desktop) where.push_back("desktop");
      if (k.startMenu) where.push_back("start menu");
      if (k.startup) where.push_back("startup");
      if (!k.extraFolder.empty()) where.push_back(P(k.extraFolder));
      line("shortcut", k.name + " -> " + P(k.target) + " (" + Join(where) + ", " + Named(kWindow, k.windowState) +
                           (k.keep ? ", kept" : "") + ")");
    }
    for (const auto& v : s.uninstallValues) line("uninstall value", T(v.name) + " = \"" + T(v.data) + "\" (" + Named(RegistryTypeNames(), v.type) + ")");
    for (const auto& p : s.programsToClose) {
      // Here install and uninstall are bits 1 and 2, unlike the 4 and 8 of the deletions.
      line("close", T(p.displayName) + " class '" + T(p.windowClass) + "' title '" + T(p.windowTitle) + "' (" +
                        Named(kActions, p.action) + ", " + When(1, 2, p.when) + ")");
    }
    o += "Languages\n";
    for (const auto& l : c.languages) {
      size_t filled = 0;
      // Adds 1 for each message that is not empty, so the line shows how complete a language is.
      for (const auto& m : l.messages) filled += !m.empty();
      line(T(l.name), std::to_string(filled) + " of " + std::to_string(l.messages.size()) + " messages");
    }
  }
  o += "Files\n";
  for (const auto& f : c.files) {
    const FileEntry& e = f.entry;
    // The version is shown only for kinds that carry one in their description; the descriptions of
    // other kinds are left out of the text report.
    std::string extra = HasVersionText(e.kind) && !e.description.empty() ? "  version " + e.description : "";
    char size[32];
    // Padded to ten places, enough for the largest 32-bit number, so the columns after it line up.
    std::snprintf(size, sizeof size, "%10u", f.size);
    std::vector<std::string> notes = FileFlagList(e.flags);
    // All bits set means that no attributes were given, and the note is left out. A value in which
    // no bit has a name is noted as "none", which is why Join and its "-" are bypassed in that
    // case.
    if (e.attributes != 0xFFFFFFFFu) {
      std::vector<std::string> attrs = MaskNames(AttributeNames(), e.attributes);
      notes.push_back("attributes " + (attrs.empty() ? std::string("none") : Join(attrs)));
    }
    o += "  " + std::string(size) + "  " + e.date.Text() + "  " + KindName(e.kind) + "  " + P(e.name) +
         (e.destination.empty() ? "" : "  -> " + P(e.destination)) + extra +
         (notes.empty() ? "" : "  [" + Join(notes) + "]") + "\n";
  }
  // Stands outside the conditions above, so a package that could not be read at all still ends
  // with the reason.
  o += "Verdict\n  " + VerdictText(c) + "\n";
  return o;
}
