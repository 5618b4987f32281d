// The file rules on a real file system: existing files with version
// resources (the fixture DLLs beside this program) and dates, destinations
// with variables, a folder outside the ANSI code page, folders that cannot
// be made.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/package_format.h"
#include "core/disk_file.h"
#include "core/file_system.h"
#include "core/path.h"
#include "engine/file_rules.h"
#include "engine/install_log.h"
#include "engine/messages.h"
#include "engine/setup_state.h"

namespace {

// Runs the file rules against real files: a test puts an existing file, or something that blocks
// the way, into a temporary tree, passes one or more records to InstallFileRecord, then compares
// what is left on disk with the log, the uninstall items and the failure summary. The fixture
// makes the tree and opens the log before a test and undoes both afterwards. Setup state is new
// for each test, but the install log is shared, so its summary is cleared at the start. TakeLog
// reads the log and restarts it, which lets the table test check its rows one by one. Small
// helpers convert between String, wide paths and std::string.
std::string Std(const String& s) { return std::string(s.Text(), size_t(s.Length())); }
// Reinterprets the String's own buffer without copying, so the pointer lasts only as long as the
// String. In a call such as Sys(Wide(path)) the temporary lives until the full expression ends,
// which covers the system call.
const wchar_t* Sys(const String& wide) { return reinterpret_cast<const wchar_t*>(wide.TextW()); }
String Wide(const String& path) {
  String w;
  PathToWide(path.Text(), w);
  return w;
}

PackageFileDate Date(int y, int mo, int d, int h, int mi, int s) {
  PackageFileDate t;
  t.year = y, t.month = mo, t.day = d, t.hour = h, t.minute = mi, t.second = s;
  return t;
}
// The two dates lie years apart, so no time zone shift could swap their order, and their even
// seconds survive a file system that stores times in two-second steps.
const PackageFileDate kOld = Date(2003, 4, 5, 6, 7, 8);
const PackageFileDate kNew = Date(2021, 11, 12, 13, 14, 16);

// Starts from the running program's own path, not the current directory, so the fixtures are found
// wherever the tests are started.
String FixturePath(const char* name) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  String path = PathFromWide(reinterpret_cast<const wchar16*>(self));
  return JoinPath(DirectoryPart(path.Text()).Text(), name);
}

// The date is taken as UTC, because SystemTimeToFileTime applies no time zone. A failed ASSERT in
// here ends only this helper; the calling test runs on.
void SetLastWrite(const String& path, const PackageFileDate& d) {
  SYSTEMTIME st = {};
  st.wYear = WORD(d.year), st.wMonth = WORD(d.month), st.wDay = WORD(d.day);
  st.wHour = WORD(d.hour), st.wMinute = WORD(d.minute), st.wSecond = WORD(d.second);
  FILETIME ft;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  HANDLE h = CreateFileW(Sys(Wide(path)), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  // The two null pointers leave the creation and last access times as they are.
  SetFileTime(h, nullptr, nullptr, &ft);
  CloseHandle(h);
}

// A file that cannot be loaded yields "(missing)", so a file absent both before and after an
// install compares as unchanged.
std::string Content(const String& path) {
  String bytes;
  if (LoadFileW(Wide(path).TextW(), bytes) != kFileOk) return "(missing)";
  return Std(bytes);
}

// A fresh folder in the temporary folder, removed again at the end.
class FileRulesOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = JoinPath(PathFromWide(SystemTempDirectoryW().TextW()).Text(), "ps_file_rules");
    // Clears what an interrupted earlier run may have left; the folder name is fixed, so old files
    // would otherwise count as existing targets.
    RemoveTree(Wide(root_));
    ASSERT_TRUE(MakeDirectory(root_.Text()));
    // These are only names so far. Of these folders just the root exists now, so a test that needs
    // another one must make it or let the installer do so.
    state_.installDir = JoinPath(root_.Text(), "inst");
    state_.SharedPath = JoinPath(root_.Text(), "shared");
    state_.uninstallDataDir = JoinPath(state_.installDir.Text(), "data");
    // This text returns as the start of the failure summary when a folder cannot be made.
    SetMessage(state_, 25, "Cannot create folder");
    SetMessage(state_, 31, "Cannot write");
    CurrentInstallLog().failureSummary.Clear();
    ASSERT_TRUE(OpenInstallLog());
  }
  // Googletest calls this even after a fatal failure in SetUp or in the test body, so the tree
  // does not outlive a failed test.
  void TearDown() override {
    CloseInstallLog();
    RemoveTree(Wide(root_));
  }

  // Works depth first, because RemoveDirectoryW takes only an empty folder. If the folder does not
  // exist, the search finds nothing and the last call fails without effect, so SetUp can call this
  // unconditionally.
  static void RemoveTree(const String& folderW) {
    String pattern = JoinPathW(folderW.TextW(), u"*");
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(Sys(pattern), &data);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        std::wstring n = data.cFileName;
        // Following ".." would climb out of the tree and delete its surroundings. The continue
        // jumps to the loop condition, so the search still advances.
        if (n == L"." || n == L"..") continue;
        String child = JoinPathW(folderW.TextW(), reinterpret_cast<const wchar16*>(data.cFileName));
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          RemoveTree(child);
        } else {
          // DeleteFileW refuses a read-only file, so the attributes are reset first.
          SetFileAttributesW(Sys(child), FILE_ATTRIBUTE_NORMAL);
          DeleteFileW(Sys(child));
        }
      } while (FindNextFileW(h, &data));
      // The search handle keeps the folder in use and has to be closed before the folder itself
      // can go.
      FindClose(h);
    }
    RemoveDirectoryW(Sys(folderW));
  }

  // What the log holds so far; the log starts afresh.
  std::string TakeLog() {
    String copy = JoinPath(root_.Text(), "log.txt");
    String copyW = Wide(copy);
    // Any earlier copy is deleted first, so the text read back can only come from the current log.
    DeleteFileW(Sys(copyW));
    EXPECT_TRUE(AppendInstallLogRecord(copyW.TextW(), String(), String()));
    std::string text = Content(copy);
    DeleteFileW(Sys(copyW));
    EXPECT_TRUE(OpenInstallLog());
    return text;
  }

  // The payload is a string literal, so the pointer stays valid for the record's whole life; size
  // 3 leaves out its terminating zero. Finding "NEW" in a target therefore proves that the record
  // was written.
  FileRecord Record(uint32_t kind, const char* name, uint32_t flags, const String& destination) {
    FileRecord r;
    r.kind = kind;
    r.name = name;
    r.flags = flags;
    r.destination = destination;
    r.data = reinterpret_cast<const uint8_t*>("NEW");
    r.size = 3;
    return r;
  }

  String root_;
  SetupState state_;
};

// The overwrite rule sits in the flags from bit 2 upwards: Rule(3) gives 12 and Rule(4) gives 16.
// Flags of 0 select no explicit rule and leave the decision to the file's kind.
uint32_t Rule(int rule) { return uint32_t(rule) << 2; }

TEST_F(FileRulesOnDisk, VersionAndTimeOfAnExistingFile) {
  FileRulesSystem& system = SystemFileRules();
  String text;
  // The text comes back as the resource spells it, "1, 0, 0, 0"; the overwrite test sees the same
  // file logged as 1.0.0.0.
  ASSERT_TRUE(system.FileVersionText(FixturePath("versioned_1_0.dll"), text));
  EXPECT_EQ("1, 0, 0, 0", Std(text));
  ASSERT_TRUE(system.FileVersionText(FixturePath("versioned_2_0.dll"), text));
  EXPECT_EQ("2.0", Std(text));
  EXPECT_FALSE(system.FileVersionText(FixturePath("versioned_none.dll"), text));
  EXPECT_FALSE(system.FileVersionText(JoinPath(root_.Text(), "missing.dll"), text));

  // Works on a copy, so that stamping a date does not alter the fixture used by other tests.
  String copy = JoinPath(root_.Text(), "copy.dll");
  ASSERT_TRUE(CopyFilePath(FixturePath("versioned_none.dll").Text(), copy.Text(), false));
  SetLastWrite(copy, kOld);
  PackageFileDate time;
  ASSERT_TRUE(system.LastWriteTime(copy, time));
  // SetLastWrite stamped UTC, so a local time offset applied by LastWriteTime would show up here
  // as a difference.
  EXPECT_EQ(0, ComparePackageFileDates(kOld, time)) << Std(PackageFileDateText(time));
  EXPECT_TRUE(system.Exists(copy));
  EXPECT_FALSE(system.LastWriteTime(JoinPath(root_.Text(), "missing.dll"), time));
}

// One existing target (a fixture copy with a date, or nothing) and a record.
TEST_F(FileRulesOnDisk, OverwriteRulesOverExistingFiles) {
  struct Case {
    const char* what;
    uint32_t kind;
    uint32_t flags;
    const char* existing;  // fixture to copy, or nullptr for no file
    PackageFileDate existingDate;
    // Passed in the record's description; it is empty in the rows whose log speaks of the date or
    // age alone.
    const char* recordVersion;
    PackageFileDate recordDate;
    bool written;
    // Independent of written: kind 9 is recorded even when an existing file is kept for its
    // version or because it is there, though not under Rule(1), while kinds 1, 6 and 8 are written
    // here without being recorded.
    bool recorded;
    const char* log;  // after the target; %N: the record's date, %O: the existing file's
  } cases[] = {
      {"never", 9, Rule(1), "versioned_1_0.dll", kOld, "5.0", kNew, false, false, ""},
      {"only if it exists: missing", 6, Rule(2), nullptr, kOld, "5.0", kNew, false, false,
       " was not installed because it does not already exist.\r\n"},
      {"only if it exists, then the version", 7, Rule(2), "versioned_2_0.dll", kOld, "2.0", kNew, false, false,
       " was not installed because its version (2.0) is not newer than 2.0\r\n"},
      {"only if missing: there", 9, Rule(3), "versioned_1_0.dll", kOld, "5.0", kNew, false, true,
       " was not installed because it already exists.\r\n"},
      {"only if missing: there, system file", 6, Rule(3), "versioned_1_0.dll", kOld, "5.0", kNew, false, false,
       " was not installed because it already exists.\r\n"},
      {"unless newer: newer", 1, Rule(4), "versioned_none.dll", kNew, "", kOld, false, false,
       " was not installed because the existing file is newer.\r\n"},
      {"unless newer: older, then version and date", 9, Rule(4), "versioned_1_0.dll", kOld, "1.1", kNew, true,
       true, " needs replacement because its version (1.1) is newer than 1.0.0.0 and its date (%N) is newer than %O\r\n"},
      {"versioned, same version", 9, 0, "versioned_2_0.dll", kOld, "2.0", kNew, false, true,
       " was not installed because its version (2.0) is not newer than 2.0\r\n"},
      {"system file, newer version and date", 6, 0, "versioned_1_0.dll", kOld, "1.5", kNew, true, false,
       " needs replacement because its version (1.5) is newer than 1.0.0.0 and its date (%N) is newer than %O\r\n"},
      {"COM server, newer version, older date", 7, 0, "versioned_1_0.dll", kNew, "2.0", kOld, false, false,
       " was not installed because its date (%N) is not newer than %O.\r\n"},
      {"type library without version resource", 8, 0, "versioned_none.dll", kOld, "3.0", kNew, true, false,
       " needs replacement because its date (%N) is newer than %O\r\n"},
      {"shared, out of date", 1, 0, "versioned_none.dll", kOld, "", kNew, true, false,
       " is out of date and will be replaced.\r\n"},
      {"font, up to date", 4, 0, "versioned_none.dll", kNew, "", kOld, false, false, " is up to date.\r\n"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows share one state, so an item from the previous row must not be counted for this one.
    state_.uninstallItems.SetCount(0);
    String folder = JoinPath(root_.Text(), ("case" + std::to_string(++n)).c_str());
    String target = JoinPath(folder.Text(), "file.dll");
    if (c.existing) {
      ASSERT_TRUE(MakeDirectory(folder.Text()));
      ASSERT_TRUE(CopyFilePath(FixturePath(c.existing).Text(), target.Text(), false));
      SetLastWrite(target, c.existingDate);
    }
    std::string before = Content(target);
    // With the closing backslash the destination names a folder, and the record lands in it under
    // its own name, file.dll.
    String destination = folder;
    destination.AppendChar('\\');
    FileRecord r = Record(c.kind, "file.dll", c.flags, destination);
    r.description = c.recordVersion;
    r.date = c.recordDate;
    // A refused file is a normal outcome and returns 0 just like a written one.
    EXPECT_EQ(0, InstallFileRecord(state_, r));

    EXPECT_EQ(c.written ? "NEW" : before, Content(target));
    std::string log = c.log;
    if (!log.empty()) log = Std(target) + log;
    // The dates are filled in here because their text comes from PackageFileDateText; for
    // instance, %N becomes the text of the record's date. One replacement per mark is enough, as
    // no row uses a mark twice.
    for (auto mark : {std::make_pair("%O", &c.existingDate), std::make_pair("%N", &c.recordDate)}) {
      size_t at = log.find(mark.first);
      if (at != std::string::npos) log.replace(at, 2, Std(PackageFileDateText(*mark.second)));
    }
    EXPECT_EQ(log, TakeLog());
    bool recorded = false;
    for (int32_t i = 0; i < state_.uninstallItems.Count(); i++)
      recorded |= state_.uninstallItems[i].kind == kUninstallFile && state_.uninstallItems[i].path == target;
    EXPECT_EQ(c.recorded, recorded);
    if (c.written) {
      PackageFileDate time;
      // A written file carries the record's date, not the time of installation, so a later date
      // comparison works with the package's date.
      ASSERT_TRUE(SystemFileRules().LastWriteTime(target, time));
      EXPECT_EQ(0, ComparePackageFileDates(c.recordDate, time));
    }
  }
  EXPECT_TRUE(FailureSummary().IsEmpty()) << Std(FailureSummary());
}

TEST_F(FileRulesOnDisk, VariablesAndAFolderOutsideTheCodePage) {
  // Greek and Cyrillic letters: no single ANSI code page holds both.
  String dirW = Wide(root_);
  dirW.AppendW(u"\\\u03A9\u043C\u0435\u0433\u0430 \u00FC");
  state_.installDir = PathFromWide(dirW.TextW());
  ASSERT_EQ('|', state_.installDir.At(0));
  ASSERT_TRUE(MakeDirectory(state_.installDir.Text()));
  state_.ProductFlags |= FlagMask(kFlagDetailedLog);

  EXPECT_EQ(0, InstallFileRecord(state_, Record(0, "sub\\a.txt", 0, "%InstallDir%\\Docs\\")));
  EXPECT_EQ(0, InstallFileRecord(state_, Record(0, "b.txt", 0, "")));

  String docsW = dirW;
  docsW.AppendW(u"\\Docs");
  String aW = docsW;
  aW.AppendW(u"\\a.txt");
  String bW = dirW;
  bW.AppendW(u"\\b.txt");
  EXPECT_EQ("NEW", Content(PathFromWide(aW.TextW())));
  EXPECT_EQ("NEW", Content(PathFromWide(bW.TextW())));

  String docs = PathFromWide(docsW.TextW());
  String a = PathFromWide(aW.TextW());
  String b = PathFromWide(bW.TextW());
  ASSERT_EQ(3, state_.uninstallItems.Count());
  EXPECT_EQ(kUninstallFolder, state_.uninstallItems[0].kind);
  EXPECT_EQ(Std(docs), Std(state_.uninstallItems[0].path));
  EXPECT_EQ(Std(a), Std(state_.uninstallItems[1].path));
  EXPECT_EQ(Std(b), Std(state_.uninstallItems[2].path));
  // The log shows the UTF-8 names without the marker of their 8-bit form.
  EXPECT_EQ("a.txt >>> " + Std(a).substr(1) + "\r\nb.txt >>> " + Std(b).substr(1) + "\r\n", TakeLog());
  EXPECT_TRUE(FailureSummary().IsEmpty()) << Std(FailureSummary());
}

TEST_F(FileRulesOnDisk, FolderThatCannotBeCreated) {
  String blocker = JoinPath(root_.Text(), "blocker");
  ASSERT_EQ(kFileOk, SaveFile(blocker.Text(), "x", 1));
  String destination = blocker;
  destination.AppendChar('\\');
  EXPECT_EQ(0, InstallFileRecord(state_, Record(0, "f.txt", 0, destination)));
  std::string target = Std(blocker) + "\\f.txt";
  EXPECT_EQ("Cannot create folder " + Std(blocker) + "\r\n" + kFolderIsFileReason + "\r\n\r\nNot installed: " +
                target + "\r\n\r\n",
            Std(FailureSummary()));
  EXPECT_EQ("x", Content(blocker));
  EXPECT_TRUE(state_.uninstallItems.IsEmpty());

  // Any other failure gives the system's text (a name longer than a folder's
  // name may be; one with a wildcard is a corrupt package now).
  CurrentInstallLog().failureSummary.Clear();
  String bad = JoinPath(root_.Text(), std::string(300, 'a').c_str());
  destination = bad;
  destination.AppendChar('\\');
  EXPECT_EQ(0, InstallFileRecord(state_, Record(0, "f.txt", 0, destination)));
  std::string summary = Std(FailureSummary());
  std::string head = "Cannot create folder " + Std(bad) + "\r\n";
  std::string tail = "\r\n\r\nNot installed: " + Std(bad) + "\\f.txt\r\n\r\n";
  ASSERT_GT(summary.size(), head.size() + tail.size()) << summary;
  EXPECT_EQ(head, summary.substr(0, head.size()));
  EXPECT_EQ(tail, summary.substr(summary.size() - tail.size()));
  EXPECT_EQ(std::string::npos, summary.find(kFolderIsFileReason));
}

}  // namespace
