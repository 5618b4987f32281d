/*
 * Exercises deletions and replacements that wait for a restart, against the real file system and
 * registry of the machine. A fixture gives each test its own folder, points the engine's hooks at
 * globals that record logs, failures and marks, and lets a fake Windows folder receive
 * wininit.ini. Tests call the engine, then read back the Session Manager value or wininit.ini and
 * compare only entries that mention the test's own files. Teardown takes those entries out again,
 * so pending renames of other programs stay. Writing that registry value needs administrator
 * rights.
 */
#include "engine/reboot_ops.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>

#include "common/package_format.h"
#include "core/disk_file.h"
#include "core/path.h"
#include "platform/os_version.h"

namespace {

// MoveFileExW with MOVEFILE_DELAY_UNTIL_REBOOT records its work in this value, so the tests look
// here for what the engine registered.
const wchar_t kSessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const wchar_t kPendingValue[] = L"PendingFileRenameOperations";

// The hooks are plain functions with no context argument, so what they report lands in these
// globals. SetUp resets them for each test.
std::string gLog, gFailures;
uint64_t gMarks;
int gCorruptCode;
String gWindowsDir;  // UTF-16
std::string gInstallDir;
std::u16string gRecycled;

void Log(const char* text) { gLog += text; }
void Failure(const char* text) { gFailures += text; }
void Mark(int bit) { gMarks |= FlagMask(bit); }
void Corrupt(int code) { gCorruptCode = code; }
String WindowsDir() { return gWindowsDir; }
void Expand(String& text) { text.Replace("%InstallDir%", gInstallDir.c_str()); }
bool Recycle(const wchar16* path) {
  gRecycled = path;
  return DeleteFileW(reinterpret_cast<const wchar_t*>(path)) != 0;
}

// Widens byte by byte, which is right for ASCII only, so the temporary folder's path has to be
// ASCII.
std::u16string U16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }
const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

std::u16string Lower(std::u16string s) {
  for (char16_t& c : s)
    if (c >= 'A' && c <= 'Z') c = char16_t(c + 32);
  return s;
}

std::u16string Stripped(const String& path) {
  std::u16string s(path.TextW(), size_t(path.LengthW()));
  size_t skip = s.find_first_not_of(u"\\?!");
  return skip == std::u16string::npos ? std::u16string() : s.substr(skip);
}

std::u16string ShortOf(const std::u16string& path) {
  String s = ShortPathW(path.c_str());
  return std::u16string(s.TextW(), size_t(s.LengthW()));
}

// Asks for the size first, then reads that many bytes. A missing key or value gives an empty list,
// the same as a machine with nothing pending.
Vector<PendingRename> ReadPending() {
  Vector<PendingRename> pairs;
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return pairs;
  DWORD size = 0, type = 0;
  if (RegQueryValueExW(key, kPendingValue, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && size > 0) {
    String value;
    value.SetLength(int32_t(size));
    if (RegQueryValueExW(key, kPendingValue, nullptr, &type, reinterpret_cast<BYTE*>(value.Data()), &size) ==
        ERROR_SUCCESS)
      ParsePendingRenames(value.Data(), int32_t(size), pairs);
  }
  RegCloseKey(key);
  return pairs;
}

// Returns void because ASSERT_EQ leaves the function with a bare return. With no pairs left the
// value is deleted instead of being written as an empty list.
void WritePending(const Vector<PendingRename>& pairs) {
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &key));
  String value = PendingRenamesValue(pairs);
  if (pairs.IsEmpty())
    RegDeleteValueW(key, kPendingValue);
  else
    RegSetValueExW(key, kPendingValue, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(value.Data()),
                   DWORD(value.Length()));
  RegCloseKey(key);
}

// The order is needed by std::set, the equality by comparing whole sets of expected and found
// entries.
struct Entry {
  std::u16string source, destination;  // prefixes stripped, lower-cased
  bool operator<(const Entry& o) const {
    return source < o.source || (source == o.source && destination < o.destination);
  }
  bool operator==(const Entry& o) const { return source == o.source && destination == o.destination; }
};

// A prefix test with ASCII case ignored. The check for an empty dir matters because an empty
// prefix would match every path, and teardown would then remove foreign entries.
bool Mentions(const std::u16string& path, const std::u16string& dir) {
  return !dir.empty() && Lower(path).compare(0, dir.size(), Lower(dir)) == 0;
}

void WriteBytes(const std::string& path, size_t n, char fill = 'x') {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h) << path;
  std::string data(n, fill);
  DWORD written = 0;
  if (n) WriteFile(h, data.data(), DWORD(n), &written, nullptr);
  CloseHandle(h);
  ASSERT_EQ(n, written);
}

// The marker for a failed read differs from the "" of an empty file, which lets tests assert that
// wininit.ini was not made.
std::string ReadBytes(const std::string& path) {
  String content;
  if (LoadFile(path.c_str(), content) != kFileOk) return "<unreadable>";
  return std::string(content.Data() ? content.Data() : "", size_t(content.Length()));
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A handle that shares nothing: the file can be neither written nor deleted.
HANDLE Hold(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

// SetFileTime takes UTC, so the local time is converted first; the date conditions in the tests
// are written in local time.
void SetLocalWriteTime(const std::string& path, WORD year, WORD month, WORD day, WORD hour) {
  SYSTEMTIME st = {};
  st.wYear = year, st.wMonth = month, st.wDay = day, st.wHour = hour;
  FILETIME local, universal;
  SystemTimeToFileTime(&st, &local);
  LocalFileTimeToFileTime(&local, &universal);
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  SetFileTime(h, nullptr, nullptr, &universal);
  CloseHandle(h);
}

// Gives each test a fresh folder with a windows subfolder, the recording hooks, and a cleanup that
// also covers the registry. TearDown runs after failed assertions too, so a test that stops
// halfway does not leave its entries pending.
class RebootOps : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    static int counter = 0;
    char name[MAX_PATH];
    // Process number and counter keep names apart between processes and between tests: process
    // 0x1a2c in its third test gets "rb01a2c03".
    wsprintfA(name, "%srb%05x%02x", temp, unsigned(GetCurrentProcessId() & 0xFFFFF), ++counter);
    dir_ = name;
    ASSERT_TRUE(CreateDirectoryA(dir_.c_str(), nullptr));
    windir_ = dir_ + "\\windows";
    CreateDirectoryA(windir_.c_str(), nullptr);
    gWindowsDir.AssignW(U16(windir_).c_str());
    gInstallDir = dir_;
    gLog.clear();
    gFailures.clear();
    gMarks = 0;
    gCorruptCode = 0;
    gRecycled.clear();
    RebootHooks hooks = {};
    hooks.log = Log;
    hooks.failure = Failure;
    hooks.markRestart = Mark;
    hooks.expandVariables = Expand;
    hooks.corruptPackage = Corrupt;
    hooks.windowsDirectoryW = WindowsDir;
    hooks.recycle = Recycle;
    previous_ = SetRebootHooks(hooks);
  }

  // Our pending entries go again, and so does the folder.
  void TearDown() override {
    OverrideCurrentOs(nullptr);
    SetRebootHooks(previous_);
    // Both forms are taken while the folder still exists, because the short name is looked up on
    // disk; RemoveTree comes last for that reason.
    std::u16string longDir = U16(dir_), shortDir = ShortOf(longDir);
    Vector<PendingRename> pairs = ReadPending();
    bool changed = false;
    // Removing shifts the later pairs down, so the index moves only when a pair stays.
    for (int32_t i = 0; i < pairs.Count();) {
      std::u16string s = Stripped(pairs[i].source), d = Stripped(pairs[i].destination);
      if (Mentions(s, longDir) || Mentions(s, shortDir) || Mentions(d, longDir) || Mentions(d, shortDir) ||
          (!extraTemp_.empty() && Mentions(s, extraTemp_))) {
        pairs.Remove(i);
        changed = true;
      } else {
        i++;
      }
    }
    if (changed) WritePending(pairs);
    if (!extraTemp_.empty()) DeleteFileW(W(extraTemp_));
    RemoveTree(dir_);
  }

  static void RemoveTree(const std::string& dir) {
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        std::string path = dir + "\\" + name;
        // DeleteFileA refuses read-only files, and some tests set that attribute.
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          RemoveTree(path);
        else
          DeleteFileA(path.c_str());
      } while (FindNextFileA(h, &found));
      // An open search keeps the folder in use, so it is closed before the folder is removed.
      FindClose(h);
    }
    RemoveDirectoryA(dir.c_str());
  }

  // Our entries, prefixes stripped and lower-cased, with the short forms
  // the system may keep written out long.
  std::set<Entry> OurPending() {
    std::set<Entry> ours;
    std::u16string longDir = U16(dir_), shortDir = ShortOf(longDir);
    Vector<PendingRename> pairs = ReadPending();
    for (int32_t i = 0; i < pairs.Count(); i++) {
      Entry e = {Stripped(pairs[i].source), Stripped(pairs[i].destination)};
      // The same test as in TearDown: whatever counts as ours here is also cleaned up. A file from
      // the temporary folder is found by its destination until extraTemp_ is set.
      if (Mentions(e.source, longDir) || Mentions(e.source, shortDir) || Mentions(e.destination, longDir) ||
          Mentions(e.destination, shortDir) || (!extraTemp_.empty() && Mentions(e.source, extraTemp_)))
        ours.insert({Lower(e.source), Lower(e.destination)});
    }
    return ours;
  }

  std::string Path(const char* name) const { return dir_ + "\\" + name; }
  std::string Wininit() const { return ReadBytes(windir_ + "\\wininit.ini"); }
  std::string ShortAnsi(const std::string& path) const {
    String s = ShortPath(path.c_str());
    return std::string(s.Text(), size_t(s.Length()));
  }

  std::string dir_, windir_;
  std::u16string extraTemp_;  // a temporary file made outside the folder
  RebootHooks previous_;
};

// Finds the temporary file by its name pattern. The three results, empty, one path or "<several>",
// let a test prove that exactly one was made.
std::string Vkt(const std::string& dir) {
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((dir + "\\VKT*.tmp").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return "";
  std::string name = found.cFileName;
  bool more = FindNextFileA(h, &found);
  FindClose(h);
  return more ? "<several>" : dir + "\\" + name;
}

std::string SuccessReport(const std::string& destination, const std::string& shortTemporary) {
  return "\"" + destination + "\" was successfully registered for replacement.\r\nTemporary file is \"" +
         shortTemporary + "\"\r\nReboot will be required.\r\n\r\n";
}

TEST_F(RebootOps, FileInUseIsReplacedAtRestartThroughVktFileBesideIt) {
  std::string target = Path("app.dll");
  WriteBytes(target, 3, 'o');
  HANDLE held = Hold(target);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  // Makes sure the held handle really blocks writing; otherwise the test would say nothing about
  // files in use.
  DiskFile probe;
  ASSERT_NE(kFileOk, probe.Open(target.c_str(), kModeWriteNew | kOpenNoLockRetry));

  PackageFileDate when;
  when.year = 2019, when.month = 3, when.day = 4, when.hour = 5, when.minute = 6, when.second = 7;
  String report("earlier lines\r\n");
  // The new bytes go to a VKT file beside the target, the target keeps its old content, and the
  // report is appended to the text already there.
  EXPECT_TRUE(ReplaceAtRestart(target.c_str(), "new data", 8, &when, report));
  CloseHandle(held);

  std::string temporary = Vkt(dir_);
  ASSERT_FALSE(temporary.empty());
  ASSERT_NE("<several>", temporary);
  EXPECT_EQ("new data", ReadBytes(temporary));
  EXPECT_EQ("ooo", ReadBytes(target));
  std::string shortTemporary = ShortAnsi(temporary);
  EXPECT_EQ("earlier lines\r\n" + SuccessReport(target, shortTemporary), std::string(report.Text()));
  EXPECT_EQ(FlagMask(kFlagRestartNeeded), gMarks);

  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExA(temporary.c_str(), GetFileExInfoStandard, &data));
  // Members run year, month, day of week, day, so the 0 is the weekday, which SystemTimeToFileTime
  // ignores. There is no local time conversion here, so the package date is taken as UTC.
  SYSTEMTIME st = {2019, 3, 0, 4, 5, 6, 7, 0};
  FILETIME expected;
  SystemTimeToFileTime(&st, &expected);
  EXPECT_EQ(0, CompareFileTime(&expected, &data.ftLastWriteTime));
  EXPECT_EQ(0, CompareFileTime(&expected, &data.ftCreationTime));
  EXPECT_FALSE(data.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));

  // The temporary file is registered by its short name, the target by the path it was given.
  std::set<Entry> expectedPending = {{Lower(U16(shortTemporary)), Lower(U16(target))}};
  EXPECT_TRUE(expectedPending == OurPending());
}

// Three entries are pending, two of them for files the second run has dealt with. Those two go,
// the temporary file of the stale move is recycled, and the entry for other.dll stays.
TEST_F(RebootOps, SecondInstallationDropsTheStalePendingReplacement) {
  std::string target = Path("app.dll"), other = Path("other.dll");
  WriteBytes(target, 3);
  WriteBytes(other, 3);
  String report;
  ASSERT_TRUE(ReplaceAtRestart(target.c_str(), "v1", 2, nullptr, report));
  ASSERT_TRUE(ReplaceAtRestart(other.c_str(), "v1", 2, nullptr, report));
  ASSERT_TRUE(RemoveFile(Path("gone.txt").c_str(), kDeleteAtRestart));
  ASSERT_EQ(3u, OurPending().size());
  // Looked up before the cleaning, as the pending entry is what links the temporary file to its
  // target.
  std::u16string staleTemporary;
  for (const Entry& e : OurPending())
    if (e.destination == Lower(U16(target))) staleTemporary = e.source;
  ASSERT_FALSE(staleTemporary.empty());

  // The second run installed app.dll and deleted gone.txt; other.dll it left alone.
  LowerPathSet installed;
  AddToPathSet(installed, target.c_str());
  // Spelled differently from the pending entry, to show that case is ignored; the log below still
  // has the entry's own spelling.
  AddToPathSet(installed, Path("GONE.TXT").c_str());
  gLog.clear();
  EXPECT_TRUE(CleanPendingRenames(installed, true));

  std::set<Entry> left = OurPending();
  ASSERT_EQ(1u, left.size());
  EXPECT_EQ(Lower(U16(other)), left.begin()->destination);
  EXPECT_EQ("\r\nFile \"" + target + "\" was removed from the list of pending moves.\r\nFile \"" + Path("gone.txt") +
                "\" was removed from the list of pending deletions.\r\n",
            gLog);
  EXPECT_EQ(staleTemporary, Lower(gRecycled));
}

TEST_F(RebootOps, FailedRegistrationReportsAndRemovesTheTemporaryFile) {
  // A 9x system whose Windows folder cannot take wininit.ini.
  OsSnapshot nineX;
  nineX.major = 4, nineX.minor = 10, nineX.platform = kPlatform9x;
  OverrideCurrentOs(&nineX);
  gWindowsDir.AssignW(U16(dir_ + "\\missing").c_str());
  std::string target = Path("app.dll");
  WriteBytes(target, 3);
  String report;
  EXPECT_FALSE(ReplaceAtRestart(target.c_str(), "new", 3, nullptr, report));
  // The middle of the report holds a generated file name, so only its start, its end and the VKT
  // part are compared.
  std::string text = report.Text();
  std::string head = "Failed to register '" + target + "' for replacement with temporary file '";
  EXPECT_EQ(head, text.substr(0, head.size()));
  EXPECT_EQ("\r\n\r\n", text.substr(text.size() - 4));
  EXPECT_NE(std::string::npos, text.find("\\VKT"));
  EXPECT_EQ("", Vkt(dir_));
  EXPECT_EQ(0u, gMarks);
}

TEST_F(RebootOps, MissingFolderTakesTheTemporaryFileFromTheTemporaryFolder) {
  // The folder "sub" is not made, so no temporary file can be created beside the target.
  std::string target = Path("sub\\app.dll");
  String report;
  ASSERT_TRUE(ReplaceAtRestart(target.c_str(), "abc", 3, nullptr, report));
  std::set<Entry> pending = OurPending();
  ASSERT_EQ(1u, pending.size());
  // Set at once, before further checks can fail, so that TearDown deletes this file, which lies
  // outside the test folder.
  extraTemp_ = pending.begin()->source;
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::u16string tempDir = Lower(ShortOf(U16(temp)));
  EXPECT_EQ(tempDir, extraTemp_.substr(0, tempDir.size()));
  EXPECT_NE(std::u16string::npos, extraTemp_.find(u"vkt"));
  EXPECT_EQ(Lower(U16(target)), pending.begin()->destination);
}

TEST_F(RebootOps, RemoveFileOptions) {
  std::string full = Path("full.txt"), empty = Path("empty.txt");
  WriteBytes(full, 5);
  WriteBytes(empty, 0);
  EXPECT_FALSE(RemoveFile(full.c_str(), kDeleteOnlyIfEmpty));
  EXPECT_EQ(DWORD(ERROR_FILE_EXISTS), GetLastError());
  EXPECT_TRUE(Exists(full));
  EXPECT_TRUE(RemoveFile(empty.c_str(), kDeleteOnlyIfEmpty));
  EXPECT_FALSE(Exists(empty));

  std::string missing = Path("missing.txt");
  // A missing file is not a failure that a restart could cure: the call fails and, as the last
  // check shows, registers nothing.
  EXPECT_FALSE(RemoveFile(missing.c_str(), kDeleteAtRestartOnFailure));
  EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());
  EXPECT_TRUE(RemoveFile(missing.c_str(), kDeleteMissingIsDeleted));

  std::string readOnly = Path("ro.txt");
  WriteBytes(readOnly, 1);
  SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(RemoveFile(readOnly.c_str(), kDeleteKeepReadOnly));
  EXPECT_TRUE(RemoveFile(readOnly.c_str()));
  EXPECT_FALSE(Exists(readOnly));
  EXPECT_TRUE(OurPending().empty());
}

TEST_F(RebootOps, DeleteAtRestartOnTheNtFamily) {
  std::string later = Path("later.txt"), busy = Path("busy.txt");
  WriteBytes(later, 1);
  WriteBytes(busy, 1);
  EXPECT_TRUE(RemoveFile(later.c_str(), kDeleteAtRestart));
  EXPECT_TRUE(Exists(later));

  HANDLE held = Hold(busy);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  // The same busy file twice: the plain call fails, while the option turns the failure into an
  // entry for the restart.
  EXPECT_FALSE(RemoveFile(busy.c_str()));
  EXPECT_TRUE(RemoveFile(busy.c_str(), kDeleteAtRestartOnFailure));
  CloseHandle(held);
  EXPECT_TRUE(Exists(busy));

  std::set<Entry> expected = {{Lower(U16(later)), u""}, {Lower(U16(busy)), u""}};
  EXPECT_TRUE(expected == OurPending());
  // wininit.ini belongs to the 9x way and must not appear on the NT family here.
  EXPECT_EQ("<unreadable>", Wininit());
}

TEST_F(RebootOps, MoveAtRestartLeavesBusyAsTheSystemError) {
  std::string source = Path("new.dll"), destination = Path("old.dll");
  WriteBytes(source, 1);
  WriteBytes(destination, 1);
  // Cleared so that ERROR_BUSY below is known to come from the call, which sets it although it
  // succeeds.
  SetLastError(0);
  EXPECT_TRUE(MoveFileAtRestart(source.c_str(), destination.c_str()));
  EXPECT_EQ(DWORD(ERROR_BUSY), GetLastError());
  std::set<Entry> expected = {{Lower(U16(source)), Lower(U16(destination))}};
  EXPECT_TRUE(expected == OurPending());
}

TEST_F(RebootOps, FailingMoveFileExFallsBackToWininitOnlyWhereWininitExists) {
  // Longer than any path the system takes.
  std::string tooLong = Path(std::string(33000, 'a').c_str());
  // The system call is tried directly to learn its error; the engine has to pass the same code on
  // when there is no fallback.
  SetLastError(0);
  ASSERT_FALSE(MoveFileExW(W(U16(tooLong)), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  DWORD moveError = GetLastError();

  SetLastError(0);
  EXPECT_FALSE(RemoveFile(tooLong.c_str(), kDeleteAtRestart));
  EXPECT_EQ(moveError, GetLastError());
  EXPECT_EQ("<unreadable>", Wininit());

  // One byte is enough, as the mere presence of wininit.exe in the Windows folder turns the
  // fallback on.
  WriteBytes(windir_ + "\\wininit.exe", 1);
  EXPECT_TRUE(RemoveFile(tooLong.c_str(), kDeleteAtRestart));
  EXPECT_EQ("[rename]\r\nNUL=" + tooLong, Wininit());
}

// On a pretended 9x system both calls write to wininit.ini and leave the registry alone. The move
// is added after the deletion and therefore stands above it, as destination=source; a deletion has
// NUL as its destination.
TEST_F(RebootOps, NineXFamilyWritesWininitWithShortNames) {
  OsSnapshot nineX;
  nineX.major = 4, nineX.minor = 10, nineX.platform = kPlatform9x;
  OverrideCurrentOs(&nineX);
  std::string doomed = Path("a long name.txt"), source = Path("VKT1.tmp"), destination = Path("in use.dll");
  WriteBytes(doomed, 1);
  WriteBytes(source, 1);
  WriteBytes(destination, 1);
  WriteBytes(windir_ + "\\wininit.ini", 0);
  ASSERT_TRUE(SaveFile((windir_ + "\\wininit.ini").c_str(), "[boot]\r\nx=1", 11) == kFileOk);

  EXPECT_TRUE(RemoveFile(doomed.c_str(), kDeleteAtRestart));
  EXPECT_TRUE(MoveFileAtRestart(source.c_str(), destination.c_str()));
  EXPECT_EQ("[boot]\r\nx=1\r\n[rename]\r\n" + ShortAnsi(destination) + "=" + ShortAnsi(source) +
                "\r\nNUL=" + ShortAnsi(doomed),
            Wininit());
  EXPECT_TRUE(Exists(doomed));
  EXPECT_TRUE(OurPending().empty());
}

// ---- Conditional deletions over real files --------------------------------

DeletionRecord Record(const char* path, int kind, const char* value, int flags) {
  DeletionRecord r;
  r.path = path;
  r.condition = uint8_t(kind);
  r.value = value;
  // In the records below 0x4 lets a record run on installation and 0x8 on uninstallation; 0x1 puts
  // the deletion off to the restart, and 0x2 does so if the file is in use.
  r.flags = uint8_t(flags);
  return r;
}

// Adds three files that differ in size and day, so that a condition can split them, and a way to
// name the survivors in a fixed order.
class ConditionalDeletions : public RebootOps {
 protected:
  // small: 10 bytes of 1 June; exact: 1024 bytes of 2 June; big: 2000 bytes
  // of 3 June; each at 10:00 local time.
  void MakeFiles() {
    const struct {
      const char* name;
      size_t size;
      WORD day;
    } files[] = {{"small.bin", 10, 1}, {"exact.bin", 1024, 2}, {"big.bin", 2000, 3}};
    for (const auto& f : files) {
      WriteBytes(Path(f.name), f.size);
      SetLocalWriteTime(Path(f.name), 2021, 6, f.day, 10);
    }
  }
  std::string Left() {
    std::string left;
    for (const char* name : {"small.bin", "exact.bin", "big.bin"})
      if (Exists(Path(name))) left += std::string(left.empty() ? "" : " ") + name;
    return left;
  }
};

TEST_F(ConditionalDeletions, KindsBySizeAndDateDeleteOnlyTheMatchingFiles) {
  // The last member names the files that stay. With kind 5 and 1025 only the 2000 bytes of big.bin
  // reach the limit, so the other two remain; kind 2 with 2 June 10:00 removes exact.bin and
  // big.bin.
  const struct {
    int kind;
    const char* value;
    const char* left;
  } cases[] = {
      {0, "", ""},
      {9, "", ""},
      {4, "1024", "small.bin big.bin"},
      {5, "0", ""},
      {5, "1025", "small.bin exact.bin"},
      {6, "1024", "big.bin"},
      {1, "6/2/2021", "small.bin big.bin"},
      {1, "6/2/2021 10:00", "small.bin big.bin"},
      {1, "6/2/2021 10:01", "small.bin exact.bin big.bin"},
      {2, "6/2/2021 10:00", "small.bin"},
      {3, "6/2/2021", "big.bin"},
  };
  for (const auto& c : cases) {
    MakeFiles();
    gLog.clear();
    Vector<DeletionRecord> records;
    records.Append(Record("*.bin", c.kind, c.value, 0x4));
    EXPECT_TRUE(RunConditionalDeletions(records, dir_.c_str(), false));
    EXPECT_EQ(c.left, Left()) << "kind " << c.kind << " value " << c.value;
    EXPECT_EQ(1, records.Count());
  }
  EXPECT_TRUE(OurPending().empty());
  EXPECT_EQ(0u, gMarks);
}

TEST_F(ConditionalDeletions, LogsEachDeletionAndEndsTheSection) {
  MakeFiles();
  Vector<DeletionRecord> records;
  records.Append(Record("%InstallDir%\\exact.bin", 0, "", 0x4));
  records.Append(Record("big.*", 4, "1", 0x4));  // holds for nothing
  // The folder passed here is not the test's own: exact.bin is found because %InstallDir% is
  // expanded to a full path, which is also written back to the record.
  EXPECT_TRUE(RunConditionalDeletions(records, "C:\\elsewhere", false));
  EXPECT_EQ("Deleted file: " + Path("exact.bin") + "\r\n\r\n", gLog);
  EXPECT_EQ(Path("exact.bin"), std::string(records[0].path.Text()));

  gLog.clear();
  EXPECT_TRUE(RunConditionalDeletions(records, dir_.c_str(), false));
  EXPECT_EQ("", gLog);  // nothing treated, no empty line
}

TEST_F(ConditionalDeletions, RestartFlags) {
  MakeFiles();
  std::string small = Path("small.bin"), exact = Path("exact.bin"), big = Path("big.bin");
  // Registering the file for the restart clears these attributes, as checked below.
  SetFileAttributesA(small.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  HANDLE heldExact = Hold(exact), heldBig = Hold(big);
  ASSERT_NE(INVALID_HANDLE_VALUE, heldExact);
  String busyText = SystemErrorText(ERROR_SHARING_VIOLATION);
  Vector<DeletionRecord> records;
  records.Append(Record("small.bin", 0, "", 0x1 | 0x4));  // only at restart, though it could go now
  records.Append(Record("exact.bin", 0, "", 0x2 | 0x4));  // at restart because it is in use
  records.Append(Record("big.bin", 0, "", 0x4));           // in use and no restart wanted
  // A file that cannot be deleted is logged, but it neither makes the run return false nor reaches
  // the failure hook.
  EXPECT_TRUE(RunConditionalDeletions(records, dir_.c_str(), false));
  CloseHandle(heldExact);
  CloseHandle(heldBig);

  EXPECT_EQ("small.bin exact.bin big.bin", Left());
  EXPECT_FALSE(GetFileAttributesA(small.c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ("File \"" + small + "\" will be deleted after rebooting.\r\n" + "File \"" + exact +
                "\" will be deleted after rebooting: " + busyText.Text() + "\r\n" + "Failed to delete file \"" +
                big + "\": " + busyText.Text() + "\r\n\r\n",
            gLog);
  std::set<Entry> expected = {{Lower(U16(small)), u""}, {Lower(U16(exact)), u""}};
  EXPECT_TRUE(expected == OurPending());
  EXPECT_EQ(FlagMask(kFlagRestartNeeded), gMarks);
  EXPECT_EQ("", gFailures);
  EXPECT_EQ(3, records.Count());
}

TEST_F(ConditionalDeletions, FailedRestartRegistrationGoesToTheFailureSummary) {
  OsSnapshot nineX;
  nineX.major = 4, nineX.minor = 10, nineX.platform = kPlatform9x;
  OverrideCurrentOs(&nineX);
  // The folder does not exist, so wininit.ini cannot be written and registering fails. The run
  // still returns true and sets no restart mark.
  gWindowsDir.AssignW(U16(dir_ + "\\missing").c_str());
  MakeFiles();
  Vector<DeletionRecord> records;
  records.Append(Record("small.bin", 0, "", 0x1 | 0x4));
  EXPECT_TRUE(RunConditionalDeletions(records, dir_.c_str(), false));
  std::string head = "Failed to register \"" + Path("small.bin") + "\" for deletion: ";
  EXPECT_EQ(head, gFailures.substr(0, head.size()));
  EXPECT_EQ(0u, gMarks);
}

TEST_F(ConditionalDeletions, UninstallationDropsTheRecordsItCarriedOutAndLogsNothing) {
  MakeFiles();
  Vector<DeletionRecord> records;
  records.Append(Record("small.bin", 0, "", 0x8));
  records.Append(Record("none.*", 0, "", 0x8));
  records.Append(Record("exact.bin", 0, "", 0x1 | 0x8));
  records.Append(Record("%InstallDir%\\big.bin", 0, "", 0x4));  // installation only
  // Carried out are the deletion of small.bin and the registering of exact.bin, so both records
  // go. The pattern none.* found no file and big.bin is not meant for uninstallation, so they
  // stay, the latter with its variable already expanded.
  EXPECT_TRUE(RunConditionalDeletions(records, dir_.c_str(), true));
  EXPECT_EQ("exact.bin big.bin", Left());
  ASSERT_EQ(2, records.Count());
  EXPECT_STREQ("none.*", records[0].path.Text());
  EXPECT_EQ(Path("big.bin"), std::string(records[1].path.Text()));
  EXPECT_EQ("", gLog);
  EXPECT_EQ(FlagMask(kFlagRestartAfterUninstall), gMarks);
  std::set<Entry> expected = {{Lower(U16(Path("exact.bin"))), u""}};
  EXPECT_TRUE(expected == OurPending());
}

TEST_F(ConditionalDeletions, BadDateIsACorruptPackageOnlyWhenAFileIsChecked) {
  MakeFiles();
  Vector<DeletionRecord> records;
  // No file fits the pattern, so the bad date does no harm and the run succeeds.
  records.Append(Record("nothing.*", 2, "not a date", 0x4));
  EXPECT_TRUE(RunConditionalDeletions(records, dir_.c_str(), false));
  EXPECT_EQ(0, gCorruptCode);

  records.Append(Record("*.bin", 1, "not a date", 0x4));
  // Now files fit, and the check meets the bad date: the run returns false, the hook gets 65, and
  // no file is gone.
  EXPECT_FALSE(RunConditionalDeletions(records, dir_.c_str(), false));
  EXPECT_EQ(65, gCorruptCode);
  EXPECT_EQ("small.bin exact.bin big.bin", Left());
}

// Relative record paths follow the rule of relative paths against the
// installation folder: a rooted path is on the folder's drive, a path after
// a drive letter alone takes the folder's path on that drive.
TEST_F(ConditionalDeletions, RelativePathsFollowTheRelativePathRule) {
  MakeFiles();
  // Both forms below are cut from the drive letter, so the temporary folder must not be a network
  // path.
  ASSERT_EQ(':', dir_[1]);
  std::string rooted = dir_.substr(2) + "\\small.*";     // \users\...\small.*
  std::string onDrive = dir_.substr(0, 2) + "exact.bin";  // C:exact.bin
  Vector<DeletionRecord> records;
  records.Append(Record(rooted.c_str(), 0, "", 0x4));
  records.Append(Record(onDrive.c_str(), 0, "", 0x4));
  records.Append(Record("big.bin", 0, "", 0x4));
  EXPECT_TRUE(RunConditionalDeletions(records, dir_.c_str(), false));
  EXPECT_EQ("", Left());
  EXPECT_EQ("Deleted file: " + Path("small.bin") + "\r\nDeleted file: " + Path("exact.bin") +
                "\r\nDeleted file: " + Path("big.bin") + "\r\n\r\n",
            gLog);
  // Unlike an expanded variable, the path completed with the folder is not written back.
  EXPECT_STREQ(rooted.c_str(), records[0].path.Text());  // the record keeps its own form
}

}  // namespace
