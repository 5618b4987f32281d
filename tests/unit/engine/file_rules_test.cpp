// The file rules over a machine of our own: where files go, which are
// written, and what each leaves in the lists of the run.
#include "engine/file_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/package_format.h"
#include "engine/install_log.h"
#include "engine/messages.h"
#include "engine/setup_state.h"

namespace {

std::string Std(const String& s) { return std::string(s.Text(), size_t(s.Length())); }

// Without an hour the value stays at -1, which makes a date with no time of day. The "record
// without time" case below relies on that.
PackageFileDate Date(int y, int mo, int d, int h = -1, int mi = 0, int s = 0) {
  PackageFileDate t;
  t.year = y, t.month = mo, t.day = d, t.hour = h, t.minute = mi, t.second = s;
  return t;
}
const PackageFileDate kNoDate;
const PackageFileDate kOld = Date(2001, 2, 3, 4, 5, 6);
const PackageFileDate kNew = Date(2020, 12, 24, 18, 30, 0);

// The defaults describe a file that exists but whose time and version cannot be read. A null
// version means there is no version resource, which differs from a resource holding only blanks.
struct FakeFile {
  bool hasTime = false;
  PackageFileDate time;
  const char* version = nullptr;  // the version resource's text
};

class FakeMachine : public FileRulesSystem {
 public:
  std::map<std::string, FakeFile> files;
  std::map<std::string, std::string> longForms;
  std::vector<std::string> askedLong;
  std::set<std::string> unmakeable;
  std::vector<std::string> madeFolders;
  std::set<std::string> folders{"C:\\Prog", "D:\\X"};
  struct Written {
    std::string path;
    bool existedBefore;
  };
  std::vector<Written> writes;
  std::vector<std::string> fonts;
  // Returned by Write until a test changes it. {true, false} is a file written at once, {false,
  // true} one left for replacement at restart, and a default WriteResult a failed write.
  WriteResult result{true, false};

  // A folder exists when the machine had it or a record made it.
  bool Exists(const String& path) override {
    const std::string p = Std(path);
    return files.count(p) > 0 || IsFolder(path);
  }
  bool IsFolder(const String& path) override {
    const std::string p = Std(path);
    return folders.count(p) > 0 || std::count(madeFolders.begin(), madeFolders.end(), p) > 0;
  }
  bool LastWriteTime(const String& path, PackageFileDate& date) override {
    auto f = files.find(Std(path));
    if (f == files.end() || !f->second.hasTime) return false;
    date = f->second.time;
    return true;
  }
  bool FileVersionText(const String& path, String& text) override {
    auto f = files.find(Std(path));
    if (f == files.end() || !f->second.version) return false;
    text = f->second.version;
    return true;
  }
  String LongPath(const String& path) override {
    askedLong.push_back(Std(path));
    auto f = longForms.find(Std(path));
    return f == longForms.end() ? path : String(f->second.c_str());
  }
  bool MakeFolder(const String& path, String& reason) override {
    if (unmakeable.count(Std(path))) {
      reason = kFolderIsFileReason;
      return false;
    }
    madeFolders.push_back(Std(path));
    return true;
  }
  String FontsFolder() override { return "F:\\Fonts"; }
  String SystemFolder() override { return "S:\\Sys"; }
  WriteResult Write(SetupState&, const String& path, const FileRecord&, bool existedBefore) override {
    writes.push_back({Std(path), existedBefore});
    return result;
  }
  void AddFont(const String& name) override { fonts.push_back(Std(name)); }
  void ShowProgress(SetupState&, const String& text) override { shown.push_back(Std(text)); }
  std::vector<std::string> shown;
};

// The overwrite rule sits in bits 2 to 4 of a record's flags: Rule(1) is 0x4, Rule(4) is 0x10 and
// Rule(7) is 0x1C.
uint32_t Rule(int rule) { return uint32_t(rule) << 2; }

FileRecord Record(uint32_t kind, const char* name, uint32_t flags = 0, const char* destination = "") {
  FileRecord r;
  r.kind = kind;
  r.name = name;
  r.flags = flags;
  r.destination = destination;
  return r;
}

// One installation run with its own state and machine. Several records put through the same
// Installer share the lists and the memory of the last folder; a new Installer starts afresh.
struct Installer {
  SetupState state;
  FakeMachine machine;
  Installer() {
    state.installDir = "C:\\Prog";
    state.SharedPath = "C:\\Shared";
    state.uninstallDataDir = "C:\\Prog\\Data";
    SetMessage(state, 25, "Cannot make the folder");
    SetMessage(state, 54, "Copying files...");
    // The install log belongs to the whole process, not to this object. Without clearing, failures
    // from an earlier test would appear in the summary that a later one compares.
    CurrentInstallLog().failureSummary.Clear();
  }
  int Install(const FileRecord& r) { return InstallFileRecord(state, r, machine); }
  // Writes an item as its kind number, a colon and its path, in the order recorded: 0 is a file
  // and 1 a folder.
  std::vector<std::string> Items() const {
    std::vector<std::string> out;
    for (int32_t i = 0; i < state.uninstallItems.Count(); i++)
      out.push_back(std::to_string(state.uninstallItems[i].kind) + ":" + Std(state.uninstallItems[i].path));
    return out;
  }
};

std::vector<std::string> List(const Vector<String>& v) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < v.Count(); i++) out.push_back(Std(v[i]));
  return out;
}

// What each kind does with a record that has no destination: where the
// file lands, whether its missing folder is made, and whether the
// uninstallation will remove it.
TEST(FileKinds, EachKindsPlaceFolderAndRecord) {
  struct Case {
    uint32_t kind;
    const char* target;
    bool makesFolder;
    bool recorded;
  } const cases[] = {
      {kFileOrdinary, "C:\\Prog\\d\\k.bin", true, true},
      {kFileShared, "C:\\Shared\\d\\k.bin", false, false},
      {kFileFont, "F:\\Fonts\\d\\k.bin", false, false},
      {kFileStartup, "C:\\Prog\\d\\k.bin", true, true},
      {kFileSystem, "S:\\Sys\\d\\k.bin", false, false},
      {kFileComServer, "S:\\Sys\\d\\k.bin", false, false},
      {kFileTypeLibrary, "S:\\Sys\\d\\k.bin", false, false},
      {kFileVersioned, "C:\\Prog\\d\\k.bin", true, true},
      {kFileDriver, "C:\\Prog\\d\\k.bin", true, true},
      {kFileMsiPackage, "C:\\Prog\\d\\k.bin", true, true},
      {kFileApplet, "C:\\Prog\\d\\k.bin", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Installer in;
    FileRecord r = Record(c.kind, "d\\k.bin");
    r.description = "K";
    ASSERT_EQ(0, in.Install(r));
    ASSERT_EQ(in.machine.writes.size(), 1u);
    EXPECT_EQ(in.machine.writes[0].path, c.target);
    // The part before the last backslash, such as C:\Prog\d. The name d\k.bin puts a subfolder
    // into every target, so a kind that makes its folder has something to make.
    const std::string folder = std::string(c.target).substr(0, std::string(c.target).rfind('\\'));
    bool made = false;
    for (const std::string& f : in.machine.madeFolders) made = made || f == folder;
    EXPECT_EQ(made, c.makesFolder);
    bool recorded = false;
    // A search within the item is enough here, because the text begins with the kind number and
    // not with the path.
    for (const std::string& item : in.Items()) recorded = recorded || item.find(c.target) != std::string::npos;
    EXPECT_EQ(recorded, c.recorded);
  }
}

// Rule(4) | 0x63 is 0x73: bits 0, 1, 5 and 6 are set around the rule, and only the 0x10 in the
// middle may decide.
TEST(FileKinds, OverwriteRuleBits) {
  // Rules 5 to 7 are the default; the neighbouring bits do not leak in.
  EXPECT_EQ(kOverwriteUnlessNewer, OverwriteRuleOf(Rule(4) | 0x63));
  for (int rule = 5; rule <= 7; rule++) EXPECT_EQ(kOverwriteDefault, OverwriteRuleOf(Rule(rule)));
}

TEST(FileKinds, InvalidKindIsCorruptAndLeavesNoTrace) {
  // 2 and 3 are gaps in the numbering, 13 follows the last kind used here, and the last value is
  // the largest the field can hold. The kind has to be judged before any list is touched, and the
  // result is 110 where a good record gives 0.
  for (uint32_t kind : {2u, 3u, 13u, 0xFFFFFFFFu}) {
    Installer in;
    FileRecord r = Record(kind, "a.ttf", 0x3);
    r.description = "Font";
    EXPECT_EQ(110, in.Install(r)) << kind;
    EXPECT_TRUE(in.state.ProductFonts.IsEmpty());
    EXPECT_TRUE(in.state.uninstallItems.IsEmpty());
    EXPECT_TRUE(in.state.shortcuts.IsEmpty());
    EXPECT_TRUE(in.machine.writes.empty());
  }
}

// A package from another writer may name files outside the installation
// folder, devices or streams: such a record is refused before anything of it
// is written, listed or recorded.
TEST(FileKinds, UnsafeNamesAreCorruptAndLeaveNoTrace) {
  struct Case {
    uint32_t kind;
    uint32_t flags;
    const char* name;
    const char* destination;
    const char* shortcut;
  } const cases[] = {
      {0, 0, "..\\..\\x", "", ""},
      {0, 0, "sub\\..\\..\\..\\users\\me\\Documents\\x", "", ""},
      {9, 0, "../x.exe", "", ""},
      {0, 0, "NUL", "", ""},
      {0, 0, "COM1.txt", "", ""},
      {0, 0, "sub\\aux.txt", "", ""},
      {0, 0, "a.txt:hidden", "", ""},
      {0, 0, "a.txt.", "", ""},
      {0, 0, "a.txt ", "", ""},
      {1, 0, "C:\\Windows\\x.dll", "", ""},
      {0, 0, "a.txt", "..", ""},              // the new name the destination gives
      {0, 0, "a.txt", "lpt2", ""},
      {0, 0, "a.txt", "%InstallDir%\\nul\\", ""},
      {0, 0, "a.txt", "\\\\.\\PhysicalDrive0\\", ""},
      {0, kFileFlagStartMenuShortcut, "a.exe", "", "..\\..\\evil"},
      {5, 0, "a.exe", "", "CON"},
      {4, 0, "..\\a.ttf", "", ""},
  };
  for (const Case& c : cases) {
    Installer in;
    FileRecord r = Record(c.kind, c.name, c.flags, c.destination);
    r.description = c.shortcut;
    EXPECT_EQ(kCorruptUnsafeName, in.Install(r)) << c.name << " " << c.destination << " " << c.shortcut;
    EXPECT_TRUE(in.state.ProductFonts.IsEmpty());
    EXPECT_TRUE(in.state.uninstallItems.IsEmpty());
    EXPECT_TRUE(in.state.shortcuts.IsEmpty());
    EXPECT_TRUE(in.state.sharedFileList.IsEmpty());
    EXPECT_TRUE(in.machine.writes.empty());
    EXPECT_TRUE(in.machine.madeFolders.empty());
  }
  // Names that stay inside, and destinations that are resolved, install.
  for (const FileRecord& r : {Record(0, ".\\bin\\console.txt"), Record(0, "a.txt", 0, "..\\Other\\"),
                              Record(0, "a.txt", 0, "D:\\Abs\\"), Record(0, "Acme Inc\\a.txt")}) {
    Installer in;
    EXPECT_EQ(0, in.Install(r)) << Std(r.name) << " " << Std(r.destination);
    EXPECT_EQ(1u, in.machine.writes.size());
  }
}

TEST(FileTargets, DestinationsAndKindFolders) {
  struct Case {
    uint32_t kind;
    uint32_t flags;
    const char* name;
    const char* destination;
    const char* target;
    const char* newName;
    bool createFolder;
  } cases[] = {
      {0, 0, "a.txt", "", "C:\\Prog\\a.txt", "a.txt", true},
      {0, 0, "sub\\a.txt", "", "C:\\Prog\\sub\\a.txt", "sub\\a.txt", true},
      {0, 0, "sub\\a.txt", "Docs", "C:\\Prog\\Docs", "Docs", true},
      {0, 0, "sub\\a.txt", "%InstallDir%\\Docs\\", "C:\\Prog\\Docs\\a.txt", "sub\\a.txt", true},
      {0, 0, "a.txt", "%InstallDir%\\\\", "C:\\Prog\\a.txt", "a.txt", true},
      {0, 0, "a.txt", "lib\\", "C:\\Prog\\lib\\a.txt", "a.txt", true},
      {1, 0, "a.dll", "lib\\", "C:\\Shared\\lib\\a.dll", "a.dll", true},
      {0, 0, "a.txt", "..\\Other\\b.txt", "C:\\Other\\b.txt", "a.txt", true},
      {6, 0, "x\\y.dll", "D:\\Abs\\", "D:\\Abs\\y.dll", "x\\y.dll", true},
      {0, 0, "a.txt", "  D:\\Abs\\f.txt  ", "D:\\Abs\\f.txt", "a.txt", true},
      {0, kFileFlagInUninstallDir, "a.txt", "", "C:\\Prog\\Data\\a.txt", "a.txt", false},
      {9, kFileFlagInUninstallDir, "a.txt", "D:\\Abs\\", "D:\\Abs\\a.txt", "a.txt", true},
      {1, 0, "a.dll", "", "C:\\Shared\\a.dll", "a.dll", false},
      {4, 0, "a.ttf", "", "F:\\Fonts\\a.ttf", "a.ttf", false},
      {4, 0, "a.ttf", "b.ttf", "F:\\Fonts\\b.ttf", "b.ttf", false},
      {6, 0, "a.dll", "", "S:\\Sys\\a.dll", "a.dll", false},
      {7, 0, "a.dll", "", "S:\\Sys\\a.dll", "a.dll", false},
      {8, 0, "a.tlb", "", "S:\\Sys\\a.tlb", "a.tlb", false},
      {5, 0, "a.exe", "", "C:\\Prog\\a.exe", "a.exe", true},
      {10, 0, "d\\a.inf", "", "C:\\Prog\\d\\a.inf", "d\\a.inf", true},
      {12, 0, "a.cpl", "", "C:\\Prog\\a.cpl", "a.cpl", true},
  };
  for (const Case& c : cases) {
    Installer in;
    FileTarget t;
    ASSERT_EQ(BuildFileTarget(in.state, Record(c.kind, c.name, c.flags, c.destination), in.machine, t), 0);
    EXPECT_EQ(c.target, Std(t.path)) << c.destination << " " << c.name;
    EXPECT_EQ(c.newName, Std(t.name)) << c.destination << " " << c.name;
    EXPECT_EQ(c.createFolder, t.createFolder) << c.destination << " " << c.name;
  }
}

TEST(FileTargets, FolderOutsideTheCodePageKeepsTheBarForm) {
  Installer in;
  in.state.installDir = "|C:\\\xCE\xA9mega";  // Greek capital omega in UTF-8
  FileTarget t;
  ASSERT_EQ(BuildFileTarget(in.state, Record(0, "f.txt", 0, "%InstallDir%\\Docs\\"), in.machine, t), 0);
  EXPECT_EQ("|C:\\\xCE\xA9mega\\Docs\\f.txt", Std(t.path));
  // An ANSI name joined to a marked folder is carried over into UTF-8.
  ASSERT_EQ(BuildFileTarget(in.state, Record(0, "caf\xE9.txt"), in.machine, t), 0);
  EXPECT_EQ("|C:\\\xCE\xA9mega\\caf\xC3\xA9.txt", Std(t.path));
}

// One existing (or missing) target against one record.
struct DecisionCase {
  const char* what;
  uint32_t kind;
  uint32_t flags;
  bool exists;
  PackageFileDate existingTime;  // no date: unreadable
  const char* existingVersion;
  const char* recordVersion;
  PackageFileDate recordDate;
  bool write;
  // True only for an existing target left unwritten, of a kind the uninstallation removes and
  // without the keep flag. Rule 1 gives false even for such a file.
  bool recordSkipped;
  // True only where the date or version check of the kind met an existing target. An ordinary file
  // gives false even when it is there, and so does a system file that rule 3 turned away before
  // its check.
  bool existedBefore;
  const char* log;
};

// The overwrite rule is applied first and can end the matter; rules 0 and 2 then leave an existing
// file to the check of its kind. Shared files and fonts go by date alone, kinds 6 to 9 by version
// and then date, and ordinary files have no such check.
TEST(FileDecisions, OverwriteRulesAndKindChecks) {
  const uint32_t keep = kFileFlagKeep;
  const DecisionCase cases[] = {
      {"never", 0, Rule(1), true, kOld, nullptr, "", kNew, false, false, false, ""},
      {"never, missing", 9, Rule(1), false, kNoDate, nullptr, "", kNew, false, false, false, ""},
      {"only if it exists: missing", 0, Rule(2), false, kNoDate, nullptr, "", kNew, false, false, false,
       "T was not installed because it does not already exist.\r\n"},
      {"only if it exists: there", 0, Rule(2), true, kNew, nullptr, "", kOld, true, false, false, ""},
      {"only if missing: there", 0, Rule(3), true, kOld, nullptr, "", kNew, false, true, false,
       "T was not installed because it already exists.\r\n"},
      {"only if missing: there, kept", 0, Rule(3) | keep, true, kOld, nullptr, "", kNew, false, false, false,
       "T was not installed because it already exists.\r\n"},
      {"only if missing: there, system file", 6, Rule(3), true, kOld, nullptr, "", kNew, false, false, false,
       "T was not installed because it already exists.\r\n"},
      {"only if missing: missing", 11, Rule(3), false, kNoDate, nullptr, "", kNew, true, false, false, ""},
      {"unless newer: newer", 12, Rule(4), true, kNew, nullptr, "", kOld, false, true, false,
       "T was not installed because the existing file is newer.\r\n"},
      {"unless newer: older", 0, Rule(4), true, kOld, nullptr, "", kNew, true, false, false, ""},
      {"unless newer: record without time", 0, Rule(4), true, kNew, nullptr, "", Date(2000, 1, 1), true, false,
       false, ""},
      {"unless newer: missing", 0, Rule(4), false, kNoDate, nullptr, "", kOld, true, false, false, ""},
      {"rule 5 is the default", 0, Rule(5), true, kNew, nullptr, "", kOld, true, false, false, ""},
      {"ordinary over a newer file", 0, 0, true, kNew, nullptr, "", kOld, true, false, false, ""},

      {"shared, missing", 1, 0, false, kNoDate, nullptr, "", kNew, true, false, false, ""},
      {"shared, older record", 1, 0, true, kNew, nullptr, "", kOld, false, false, true, "T is up to date.\r\n"},
      {"shared, same date", 1, 0, true, kNew, nullptr, "", kNew, false, false, true, "T is up to date.\r\n"},
      {"shared, newer record", 1, 0, true, kOld, nullptr, "", kNew, true, false, true,
       "T is out of date and will be replaced.\r\n"},
      {"shared, record without date", 1, 0, true, kNew, nullptr, "", kNoDate, true, false, true,
       "T is out of date and will be replaced.\r\n"},
      {"font, time unreadable", 4, 0, true, kNoDate, nullptr, "", kOld, true, false, true,
       "T is out of date and will be replaced.\r\n"},
      {"only if it exists, then the date", 4, Rule(2), true, kNew, nullptr, "", kOld, false, false, true,
       "T is up to date.\r\n"},

      {"versioned, same version", 9, 0, true, kOld, "2.0", "2.0", kNew, false, true, true,
       "T was not installed because its version (2.0) is not newer than 2.0\r\n"},
      {"versioned, same version, kept", 9, keep, true, kOld, "2.0", "2.0", kNew, false, false, true,
       "T was not installed because its version (2.0) is not newer than 2.0\r\n"},
      {"system file, older version", 6, 0, true, kOld, "2, 1", "2.0.9", kNew, false, false, true,
       "T was not installed because its version (2.0.9) is not newer than 2.1\r\n"},
      {"COM server, newer version, older date", 7, 0, true, kNew, "1.0", "1.1", kOld, false, false, true,
       "T was not installed because its date (2001/2/03 4:05:06) is not newer than 2020/12/24 18:30:00.\r\n"},
      {"versioned, newer version, same date", 9, 0, true, kNew, "1.0", "1.1", kNew, false, true, true,
       "T was not installed because its date (2020/12/24 18:30:00) is not newer than 2020/12/24 18:30:00.\r\n"},
      {"type library, newer both", 8, 0, true, kOld, "1, 0, 0, 3", "1.0.0.4", kNew, true, false, true,
       "T needs replacement because its version (1.0.0.4) is newer than 1.0.0.3 and its date (2020/12/24 "
       "18:30:00) is newer than 2001/2/03 4:05:06\r\n"},
      {"system file, no version in the record", 6, 0, true, kOld, "9.9", "", kNew, true, false, true,
       "T needs replacement because its date (2020/12/24 18:30:00) is newer than 2001/2/03 4:05:06\r\n"},
      {"versioned, newer version, time unreadable", 9, 0, true, kNoDate, " 1.0 ", "1.1", kOld, true, false, true,
       "T needs replacement because its version (1.1) is newer than 1.0\r\n"},
      {"versioned, blank version resource", 9, 0, true, kNoDate, " \t", "1.1", kOld, true, false, true,
       "T is out of date and will be replaced.\r\n"},
      {"versioned, missing", 9, 0, false, kNoDate, nullptr, "1.1", kOld, true, false, false, ""},
      {"only if it exists, then the version", 9, Rule(2), true, kOld, "3.0", "2.0", kNew, false, true, true,
       "T was not installed because its version (2.0) is not newer than 3.0\r\n"},
  };
  for (const DecisionCase& c : cases) {
    FakeMachine machine;
    if (c.exists) {
      FakeFile& f = machine.files["T"];
      // A case without a date makes the file's time unreadable, which is not the same as a missing
      // file.
      f.hasTime = c.existingTime.HasDate();
      f.time = c.existingTime;
      f.version = c.existingVersion;
    }
    FileRecord r = Record(c.kind, "n", c.flags);
    // For the kinds with a version check the description field carries the version; fonts and
    // shortcuts use the same field for their names.
    r.description = c.recordVersion;
    r.date = c.recordDate;
    // Equal counts as not newer, and both checks must pass: version 1.1 over 1.0 still loses with
    // the older date. Commas in a version resource read as dots, so "2, 1" is 2.1 and beats 2.0.9.
    // A value absent on either side drops its check, and with neither check possible the file is
    // replaced.
    FileDecision d = DecideFile(r, "T", machine);
    EXPECT_EQ(c.write, d.write) << c.what;
    EXPECT_EQ(c.recordSkipped, d.recordSkipped) << c.what;
    EXPECT_EQ(c.existedBefore, d.existedBefore) << c.what;
    // The texts are compared whole, including the date form: month and hour have no leading zero,
    // but day, minute and second do, as in 2001/2/03 4:05:06.
    EXPECT_EQ(c.log, Std(d.log)) << c.what;
  }
}

TEST(FileRecords, NeverInstallLeavesNoTrace) {
  Installer in;
  // The target exists, so it is the rule and not a missing file that keeps the record from doing
  // anything.
  in.machine.files["C:\\Prog\\Docs\\a.txt"] = FakeFile();
  EXPECT_EQ(0, in.Install(Record(0, "a.txt", Rule(1) | 0x3, "%InstallDir%\\Docs\\")));
  EXPECT_TRUE(in.machine.writes.empty());
  EXPECT_TRUE(in.machine.madeFolders.empty());
  EXPECT_TRUE(in.state.shortcuts.IsEmpty());
  EXPECT_TRUE(in.state.uninstallItems.IsEmpty());
  EXPECT_TRUE(in.state.installedPaths.IsEmpty());
}

TEST(FileRecords, DocsFolderIsMadeAndRecordedOnce) {
  Installer in;
  in.Install(Record(0, "a.txt", 0, "%InstallDir%\\Docs\\"));
  // The other spelling counts as a new folder when folders are made but as the same one when they
  // are recorded. So madeFolders gets both spellings, while the uninstall items hold the folder
  // once, as first written.
  in.Install(Record(0, "b.txt", 0, "%InstallDir%\\docs\\"));
  in.Install(Record(0, "Docs"));  // straight into the installation folder
  EXPECT_EQ((std::vector<std::string>{"C:\\Prog\\Docs", "C:\\Prog\\docs"}), in.machine.madeFolders);
  EXPECT_EQ((std::vector<std::string>{"1:C:\\Prog\\Docs", "0:C:\\Prog\\Docs\\a.txt", "0:C:\\Prog\\docs\\b.txt",
                                      "0:C:\\Prog\\Docs"}),
            in.Items());
  // Installed paths are kept in lower case, unlike the uninstall items, which keep the spelling of
  // the target.
  EXPECT_EQ((std::vector<std::string>{"c:\\prog\\docs\\a.txt", "c:\\prog\\docs\\b.txt", "c:\\prog\\docs"}),
            List(in.state.installedPaths));
}

TEST(FileRecords, InstallationFolderItselfIsNeitherMadeNorRecorded) {
  Installer in;
  in.state.installDir = "c:\\program files\\";
  // The two folders differ in case, in the closing backslash and in the short name. They are
  // recognised as one only after LongPath has expanded the short form.
  in.machine.longForms["C:\\PROGRA~1"] = "C:\\Program Files";
  in.Install(Record(0, "a.txt", 0, "C:\\PROGRA~1\\"));
  EXPECT_TRUE(in.machine.madeFolders.empty());
  // The long form serves the comparison only; the item keeps the path as the destination spelled
  // it.
  EXPECT_EQ((std::vector<std::string>{"0:C:\\PROGRA~1\\a.txt"}), in.Items());
}

// Two folders are compared in their long forms; the texts alone answer when
// they are the same or one lies below the other by named parts, and the
// system's walk through every part is then not needed.
TEST(FileTargets, SameFolderByTextOrByTheSystem) {
  struct Case {
    const char* a;
    const char* b;
    std::map<std::string, std::string> longForms;
    bool same;
    bool asksSystem;
  } const cases[] = {
      {"C:\\Prog\\", " c:\\prog", {}, true, false},
      {"C:\\Prog\\Docs", "C:\\Prog", {}, false, false},
      {"C:\\Prog", "C:\\Prog\\Docs\\Sub\\", {}, false, false},
      {"C:\\Progs", "C:\\Prog", {}, false, true},
      {"C:\\Prog\\.", "C:\\Prog", {{"C:\\Prog\\.", "C:\\Prog"}}, true, true},
      {"C:\\Prog\\\\", "C:\\Prog", {{"C:\\Prog\\\\", "C:\\Prog\\"}}, true, true},
      {"C:\\PROGRA~1\\App", "C:\\Program Files\\App", {{"C:\\PROGRA~1\\App", "C:\\Program Files\\App"}}, true, true},
      {"C:\\PROGRA~1\\App\\Sub",
       "C:\\Program Files\\App",
       {{"C:\\PROGRA~1\\App\\Sub", "C:\\Program Files\\App\\Sub"}},
       false,
       true},
  };
  for (const Case& c : cases) {
    FakeMachine machine;
    machine.longForms = c.longForms;
    EXPECT_EQ(c.same, IsSameFolder(c.a, c.b, machine)) << c.a << " / " << c.b;
    EXPECT_EQ(c.asksSystem, !machine.askedLong.empty()) << c.a << " / " << c.b;
  }
}

// A folder the machine had stays the user's: only the folders a record
// makes, with the parents made for them, are the installation's to remove.
TEST(FileRecords, OnlyFoldersThisRunMakesAreRecorded) {
  Installer in;
  in.machine.folders.insert("C:\\Users\\ann\\Desktop");
  in.Install(Record(0, "a.txt", 0, "C:\\Users\\ann\\Desktop\\"));
  in.Install(Record(0, "b.txt", 0, "C:\\Users\\ann\\Desktop\\Notes\\Deep\\"));
  EXPECT_EQ((std::vector<std::string>{"0:C:\\Users\\ann\\Desktop\\a.txt", "1:C:\\Users\\ann\\Desktop\\Notes",
                                      "1:C:\\Users\\ann\\Desktop\\Notes\\Deep",
                                      "0:C:\\Users\\ann\\Desktop\\Notes\\Deep\\b.txt"}),
            in.Items());
}

TEST(FileRecords, FoldersAreRecordedByKindAndKeepFlag) {
  struct Case {
    uint32_t kind;
    uint32_t flags;
    std::vector<std::string> items;
  } cases[] = {
      {0, 0, {"1:D:\\X\\Y", "0:D:\\X\\Y\\f"}},
      {0, kFileFlagKeep, {}},
      {1, 0, {"1:D:\\X\\Y"}},
      {1, kFileFlagKeep, {}},
      {6, 0, {}},
      {12, 0, {"1:D:\\X\\Y", "0:D:\\X\\Y\\f"}},
  };
  // The folder is made in all six cases; only its record varies. The keep flag drops both items, a
  // shared file records its folder but not itself, and a system file records neither.
  for (const Case& c : cases) {
    Installer in;
    in.Install(Record(c.kind, "f", c.flags, "D:\\X\\Y\\"));
    EXPECT_EQ((std::vector<std::string>{"D:\\X\\Y"}), in.machine.madeFolders) << c.kind;
    EXPECT_EQ(c.items, in.Items()) << c.kind << " " << c.flags;
  }
}

TEST(FileRecords, FolderThatCannotBeMadeEndsTheRecordInTheSummary) {
  Installer in;
  in.machine.unmakeable.insert("D:\\Blocked");
  // The result is still 0: one folder that cannot be made costs this record its file but does not
  // stop the run.
  EXPECT_EQ(0, in.Install(Record(0, "f.txt", 0, "D:\\Blocked\\")));
  EXPECT_TRUE(in.machine.writes.empty());
  EXPECT_TRUE(in.state.uninstallItems.IsEmpty());
  // Message 25, the path and the machine's reason come first, then a line naming the file that was
  // left out.
  EXPECT_EQ(std::string("Cannot make the folder D:\\Blocked\r\n") + kFolderIsFileReason +
                "\r\n\r\nNot installed: D:\\Blocked\\f.txt\r\n\r\n",
            Std(FailureSummary()));
}

// Consecutive records in one folder ask the machine for it once; any other
// folder, and a folder met again after another, is made again.
TEST(FileRecords, EveryFolderIsMadeWhenItsRunOfRecordsBegins) {
  Installer in;
  // The installation folder is not made itself, but it ends the run of D:\B. Coming back to D:\A
  // starts a new run, which gives A, B, A for six files.
  const char* destinations[] = {"D:\\A\\", "D:\\A\\", "D:\\B\\", "C:\\Prog\\", "D:\\A\\", "D:\\A\\"};
  for (const char* d : destinations) in.Install(Record(0, "f", 0, d));
  EXPECT_EQ((std::vector<std::string>{"D:\\A", "D:\\B", "D:\\A"}), in.machine.madeFolders);
  EXPECT_EQ(6u, in.machine.writes.size());

  // A record that keeps its folder at uninstallation leaves the next one,
  // in the same folder, to record it.
  Installer kept;
  kept.Install(Record(0, "k", kFileFlagKeep, "D:\\K\\"));
  kept.Install(Record(0, "f", 0, "D:\\K\\"));
  // Skipping the second making must not skip the recording as well: the first record made D:\K but
  // recorded nothing, so the folder's item comes from the second.
  EXPECT_EQ((std::vector<std::string>{"D:\\K"}), kept.machine.madeFolders);
  EXPECT_EQ((std::vector<std::string>{"1:D:\\K", "0:D:\\K\\f"}), kept.Items());
}

// A folder that could not be made is tried again for the next record.
TEST(FileRecords, FolderThatFailedIsTriedAgain) {
  Installer in;
  in.machine.unmakeable.insert("D:\\Blocked");
  in.Install(Record(0, "a", 0, "D:\\Blocked\\"));
  in.Install(Record(0, "b", 0, "D:\\Blocked\\"));
  in.machine.unmakeable.clear();
  // The two failures must not be remembered as the current folder, or this record would skip the
  // making and write into a folder that is not there.
  in.Install(Record(0, "c", 0, "D:\\Blocked\\"));
  EXPECT_EQ((std::vector<std::string>{"D:\\Blocked"}), in.machine.madeFolders);
  ASSERT_EQ(1u, in.machine.writes.size());
  EXPECT_EQ("D:\\Blocked\\c", in.machine.writes[0].path);
  // A later success does not take earlier failures out of the summary.
  EXPECT_NE(std::string::npos, Std(FailureSummary()).find("Not installed: D:\\Blocked\\b"));
}

TEST(FileRecords, SharedListsHoldSkippedFilesToo) {
  Installer in;
  // An existing COM server with a newer date: skipped, but listed.
  in.machine.files["S:\\Sys\\com.dll"] = FakeFile{true, kNew, "1.0"};
  FileRecord com = Record(7, "com.dll");
  com.description = "1.1";
  com.date = kOld;
  in.Install(com);
  in.Install(Record(8, "types.tlb"));
  in.Install(Record(6, "sys.dll"));
  in.Install(Record(1, "shared.dll"));
  in.Install(Record(7, "kept.dll", kFileFlagKeep));
  // Unlike an ordinary file under rule 1, a type library still enters sharedFileList and
  // typeLibraries although it is not written.
  in.Install(Record(8, "never.tlb", Rule(1)));
  in.Install(Record(0, "plain.txt"));
  // The last character tells the entries apart: ^ for a COM server, the byte A9 for a type
  // library, a blank for a system file, and nothing for a shared one. With the keep flag the COM
  // server kept.dll gets the blank too, yet it stays in comServers.
  EXPECT_EQ((std::vector<std::string>{"S:\\Sys\\com.dll^", "S:\\Sys\\types.tlb\xA9", "S:\\Sys\\sys.dll ",
                                      "C:\\Shared\\shared.dll", "S:\\Sys\\kept.dll ", "S:\\Sys\\never.tlb\xA9"}),
            List(in.state.sharedFileList));
  EXPECT_EQ((std::vector<std::string>{"S:\\Sys\\com.dll", "S:\\Sys\\kept.dll"}), List(in.state.comServers));
  EXPECT_EQ((std::vector<std::string>{"S:\\Sys\\types.tlb", "S:\\Sys\\never.tlb"}), List(in.state.typeLibraries));
  EXPECT_EQ(5u, in.machine.writes.size());  // not the skipped COM server nor the never-installed library
  // None of the system-folder kinds is an uninstall item.
  EXPECT_EQ((std::vector<std::string>{"0:C:\\Prog\\plain.txt"}), in.Items());
}

TEST(FileRecords, FontsAreListedAndAdded) {
  Installer in;
  FileRecord font = Record(4, "a.ttf");
  font.description = "Alpha (TrueType)";
  in.Install(font);
  FileRecord kept = Record(4, "b.ttf", kFileFlagKeep);
  kept.description = "Beta";
  in.Install(kept);
  // Each font adds its quoted name, its quoted file and a closing blank. The one with the keep
  // flag is left out of this list but is still added to the system.
  EXPECT_EQ("\"Alpha (TrueType)\" \"a.ttf\" ", Std(in.state.ProductFonts));
  EXPECT_EQ((std::vector<std::string>{"a.ttf", "b.ttf"}), in.machine.fonts);
  EXPECT_TRUE(in.state.fontInstalled);

  Installer failing;
  // A default result stands for a failed write. ProductFonts is filled all the same, while AddFont
  // and fontInstalled depend on the write having succeeded.
  failing.machine.result = WriteResult();
  failing.Install(font);
  EXPECT_EQ("\"Alpha (TrueType)\" \"a.ttf\" ", Std(failing.state.ProductFonts));
  EXPECT_TRUE(failing.machine.fonts.empty());
  EXPECT_FALSE(failing.state.fontInstalled);
}

TEST(FileRecords, ShortcutsOfOrdinaryAndStartupFiles) {
  Installer in;
  FileRecord app = Record(0, "app.exe", kFileFlagDesktopShortcut | kFileFlagStartMenuShortcut | kFileFlagKeep);
  // For this kind the description is the shortcut's name, read as UTF-8, so C3 A9 arrives as
  // U+00E9 in the wide name below.
  app.description = "Caf\xC3\xA9";
  app.icon = "app.ico";
  app.arguments = "/x";
  app.workingDir = "%InstallDir%";
  in.Install(app);
  // Kind 5 asks for a startup shortcut by itself, without a flag.
  in.Install(Record(5, "tray.exe"));
  in.Install(Record(9, "tool.exe", kFileFlagDesktopShortcut));  // only kinds 0 and 5 ask for shortcuts
  in.Install(Record(0, "readme.txt"));
  ASSERT_EQ(2, in.state.shortcuts.Count());
  const ShortcutRecord& s = in.state.shortcuts[0];
  EXPECT_TRUE(s.desktop && s.startMenu && !s.startup && s.keep);
  EXPECT_EQ("C:\\Prog\\app.exe", Std(s.target));
  EXPECT_TRUE(s.name.EqualsW(u"Caf\u00E9"));
  EXPECT_EQ("app.ico", Std(s.icon));
  EXPECT_EQ("/x", Std(s.arguments));
  // The variable is passed on unexpanded, whereas the target is already a full path.
  EXPECT_EQ("%InstallDir%", Std(s.workingDir));
  const ShortcutRecord& t = in.state.shortcuts[1];
  EXPECT_TRUE(!t.desktop && !t.startMenu && t.startup && !t.keep);
  EXPECT_EQ("C:\\Prog\\tray.exe", Std(t.target));
}

TEST(FileRecords, WrittenFilesReachTheirLists) {
  Installer in;
  // The old date makes the shared file due for replacement, so it is written and the write is told
  // that a file was there before.
  in.machine.files["C:\\Shared\\Old.DLL"] = FakeFile{true, kOld, nullptr};
  FileRecord shared = Record(1, "Old.DLL");
  shared.date = kNew;
  in.Install(shared);
  in.Install(Record(10, "Drv\\Card.INF"));
  // From here on the machine reports a file in use, handed over for replacement at restart.
  in.machine.result = WriteResult{false, true};
  in.Install(Record(0, "Busy.EXE"));
  ASSERT_EQ(3u, in.machine.writes.size());
  EXPECT_TRUE(in.machine.writes[0].existedBefore);
  EXPECT_FALSE(in.machine.writes[1].existedBefore);
  // Drivers keep the spelling of their target here, while installedPaths below has it in lower
  // case.
  EXPECT_EQ((std::vector<std::string>{"C:\\Prog\\Drv\\Card.INF"}), List(in.state.drivers));
  // The file handed to the restart-time replacement is not an installed path.
  EXPECT_EQ((std::vector<std::string>{"c:\\shared\\old.dll", "c:\\prog\\drv\\card.inf"}),
            List(in.state.installedPaths));
  // A file replaced at restart is the installation's too.
  EXPECT_EQ((std::vector<std::string>{"1:C:\\Prog\\Drv", "0:C:\\Prog\\Drv\\Card.INF", "0:C:\\Prog\\Busy.EXE"}),
            in.Items());
}

// The uninstallation removes what the installation made: a file it could not
// write is someone else's (a read-only or locked file of the user's), and a
// folder of the file's name would fail every later uninstallation.
TEST(FileRecords, OnlyFilesThisRunWroteAreRecorded) {
  struct Case {
    const char* name;
    uint32_t kind, flags;
    WriteResult result;
    bool folderInTheWay;
    bool recorded;
  } cases[] = {
      {"written", 0, 0, {true, false}, false, true},
      {"handed to the restart", 0, 0, {false, true}, false, true},
      {"not written", 0, 0, {false, false}, false, false},
      {"versioned, not written", 9, 0, {false, false}, false, false},
      {"folder in the way", 0, 0, {false, false}, true, false},
      {"folder in the way, kept if there", 0, Rule(3), {true, false}, true, false},
      {"folder in the way of a versioned file", 9, 0, {true, false}, true, false},
  };
  for (const Case& c : cases) {
    Installer in;
    in.machine.result = c.result;
    if (c.folderInTheWay) {
      in.machine.folders.insert("C:\\Prog\\f.bin");
      in.machine.files["C:\\Prog\\f.bin"] = FakeFile{true, kNew, nullptr};  // a folder has a date too
    }
    FileRecord r = Record(c.kind, "f.bin", c.flags);
    r.date = kOld;
    in.Install(r);
    bool recorded = false;
    for (const std::string& item : in.Items()) recorded = recorded || item == "0:C:\\Prog\\f.bin";
    EXPECT_EQ(c.recorded, recorded) << c.name;
  }
  // A versioned file skipped over an existing file of the same version stays
  // the product's: that one is recorded without being written.
  Installer same;
  same.machine.files["C:\\Prog\\f.bin"] = FakeFile{true, kNew, "2.0"};
  FileRecord r = Record(9, "f.bin");
  r.description = "2.0";
  same.Install(r);
  EXPECT_TRUE(same.machine.writes.empty());
  EXPECT_EQ((std::vector<std::string>{"0:C:\\Prog\\f.bin"}), same.Items());
}

TEST(FileRecords, ProgressShowsTheTargetOrTheFixedText) {
  Installer in;
  in.Install(Record(0, "a.txt"));
  in.Install(Record(0, "b/0@+"));
  in.state.ProductFlags |= FlagMask(kFlagFixedProgressText);
  in.Install(Record(0, "c.txt"));
  // The second record shows message 54 although the flag is not yet set; for the plain name c.txt
  // it is the flag that brings the same text.
  EXPECT_EQ((std::vector<std::string>{"C:\\Prog\\a.txt", "Copying files...", "Copying files..."}), in.machine.shown);
}

// The return value says whether an item was added. Only folders are checked for duplicates,
// without regard to case, so the file C:\a is recorded twice.
TEST(UninstallItems, RootsAreIgnoredAndFoldersRecordedOnce) {
  SetupState state;
  EXPECT_FALSE(RecordForUninstall(state, "C:\\", kUninstallFile));
  EXPECT_FALSE(RecordForUninstall(state, "|C:\\", kUninstallFolder));
  EXPECT_TRUE(RecordForUninstall(state, "C:\\a", kUninstallFile));
  EXPECT_TRUE(RecordForUninstall(state, "C:\\a", kUninstallFile));
  EXPECT_TRUE(RecordForUninstall(state, "C:\\Dir", kUninstallFolder));
  EXPECT_FALSE(RecordForUninstall(state, "c:\\DIR", kUninstallFolder));
  // The whole path has to match: C:\Dir is recorded already, but C:\Dir2, which merely begins with
  // it, is a new folder.
  EXPECT_TRUE(RecordForUninstall(state, "C:\\Dir2", kUninstallFolder));
  EXPECT_TRUE(RecordForUninstall(state, "HKLM\\Software\\X", kUninstallRegistry));
  EXPECT_TRUE(RecordForUninstallW(state, u"C:\\\u03A9", kUninstallFile));
  // Nine calls, less the two roots and the repeated folder, leave six items.
  ASSERT_EQ(6, state.uninstallItems.Count());
  EXPECT_EQ(kUninstallFolder, state.uninstallItems[2].kind);
  // The wide path is stored in the marked form, with a bar in front and U+03A9 written as CE A9.
  EXPECT_EQ("|C:\\\xCE\xA9", Std(state.uninstallItems[5].path));
}

}  // namespace
