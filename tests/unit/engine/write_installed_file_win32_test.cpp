#include "engine/write_installed_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/package_format.h"
#include "core/disk_file.h"
#include "core/fatal.h"
#include "core/file_system.h"
#include "core/path.h"
#include "engine/setup_state.h"
#include "full_disk.h"

namespace {

String TempDir() {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  String path(dir);
  path.AppendFormat("pswrite%lu", GetCurrentProcessId());
  return path;
}

void TextToStderr(const char* text) { std::fputs(text, stderr); }

}  // namespace

TEST(WriteInstalledFile, WritesIntoMissingFoldersWithDateAndAttributes) {
  SetupState st;
  st.ProductFlags = FlagMask(kFlagVerifyWrittenFiles);
  String path = TempDir();
  path.Append("\\sub\\deeper\\file.txt");
  PackageFileDate date;
  date.year = 2001, date.month = 2, date.day = 3, date.hour = 4, date.minute = 5, date.second = 6;
  String failures;
  const uint8_t data[] = "content";
  WriteResult r = WriteInstalledFile(st, path.Text(), data, 7, date, failures, FILE_ATTRIBUTE_READONLY, false);
  ASSERT_TRUE(r.written) << failures.Text();
  EXPECT_TRUE(failures.IsEmpty());
  EXPECT_TRUE(HasSameContent(path.Text(), data, 7));
  WIN32_FILE_ATTRIBUTE_DATA info;
  ASSERT_TRUE(GetFileAttributesExA(path.Text(), GetFileExInfoStandard, &info));
  EXPECT_TRUE(info.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
  SYSTEMTIME written;
  FileTimeToSystemTime(&info.ftLastWriteTime, &written);
  EXPECT_EQ(written.wYear, 2001);
  EXPECT_EQ(written.wHour, 4);
  EXPECT_EQ(written.wSecond, 6);
  FileTimeToSystemTime(&info.ftCreationTime, &written);
  EXPECT_EQ(written.wYear, 2001);

  // Read-only now: without kFlagClearAttributesOnFailure the write fails
  // three times; with it the attribute is cleared after the first failure and
  // the second try works. (A file that did not exist before the installation
  // is not handed to the restart-time replacement, which would leave a
  // pending move in the system.)
  r = WriteInstalledFile(st, path.Text(), data, 3, PackageFileDate(), failures, kKeepAttributes, false);
  EXPECT_FALSE(r.written);
  EXPECT_FALSE(r.replacedAtRestart);
  EXPECT_FALSE(failures.IsEmpty());
  st.ProductFlags |= FlagMask(kFlagClearAttributesOnFailure);
  failures.Clear();
  r = WriteInstalledFile(st, path.Text(), data, 0, PackageFileDate(), failures, kKeepAttributes, true);
  EXPECT_TRUE(r.written) << failures.Text();
  EXPECT_TRUE(HasSameContent(path.Text(), data, 0));
  DeleteFileA(path.Text());
}

// The times go through the handle that wrote the file: also for an empty
// file, without the verification that reads it back, and over a file that
// was there before with other times.
TEST(WriteInstalledFile, DateBecomesBothTimesOfEveryWrittenFile) {
  struct Case {
    bool verify;
    int64_t size;
  } cases[] = {{false, 7}, {false, 0}, {true, 0}, {false, 7}};
  String path = TempDir();
  path.Append("\\dated.txt");
  const uint8_t data[] = "content";
  int year = 1995;
  for (const Case& c : cases) {
    SetupState st;
    st.ProductFlags = c.verify ? FlagMask(kFlagVerifyWrittenFiles) : 0;
    PackageFileDate date;
    date.year = ++year, date.month = 7, date.day = 8, date.hour = 9, date.minute = 10, date.second = 12;
    String failures;
    ASSERT_TRUE(WriteInstalledFile(st, path.Text(), data, c.size, date, failures, kKeepAttributes, false).written)
        << failures.Text();
    EXPECT_TRUE(HasSameContent(path.Text(), data, c.size));
    WIN32_FILE_ATTRIBUTE_DATA info;
    ASSERT_TRUE(GetFileAttributesExA(path.Text(), GetFileExInfoStandard, &info));
    SYSTEMTIME written, created;
    FileTimeToSystemTime(&info.ftLastWriteTime, &written);
    FileTimeToSystemTime(&info.ftCreationTime, &created);
    EXPECT_EQ(year, written.wYear) << c.verify << " " << c.size;
    EXPECT_EQ(12, written.wSecond);
    EXPECT_EQ(year, created.wYear);
  }
  DeleteFileA(path.Text());
}

TEST(WriteInstalledFile, MissingDriveIsNamedInTheFailure) {
  SetupState st;
  char letter = 0;
  for (char c = 'Q'; c <= 'Y' && !letter; ++c) {
    if (!DriveExists(c)) letter = c;
  }
  if (!letter) GTEST_SKIP() << "every drive letter is in use";
  String path;
  path.AppendFormat("%c:\\dir\\file.txt", letter);
  String failures;
  const uint8_t data[] = "x";
  WriteResult r = WriteInstalledFile(st, path.Text(), data, 1, PackageFileDate(), failures, kKeepAttributes, true);
  EXPECT_FALSE(r.written);
  String expected;
  expected.AppendFormat("Drive %c: is not present.\r\n", letter);
  EXPECT_TRUE(failures.EndsWith(expected.Text())) << failures.Text();
  EXPECT_TRUE(failures.StartsWith("\r\n "));  // message 31 is empty here
}

// A negative size can only come from a damaged package: it is reported by
// number, and nothing is written.
TEST(WriteInstalledFile, NegativeSizeIsACorruptPackage) {
  String path = TempDir();
  path.Append("\\negative.txt");
  EXPECT_EXIT(
      {
        SetFatalDisplay(TextToStderr);
        SetupState st;
        String failures;
        const uint8_t data[] = "x";
        WriteInstalledFile(st, path.Text(), data, -1, PackageFileDate(), failures, kKeepAttributes, false);
      },
      ::testing::ExitedWithCode(1620), "Error code: 5$");
  EXPECT_EQ(GetFileAttributesA(path.Text()), INVALID_FILE_ATTRIBUTES);
}

namespace {

// The names in `folder`, as one sorted text.
std::string NamesIn(const String& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  String pattern = folder;
  pattern.Append("\\*");
  HANDLE h = FindFirstFileA(pattern.Text(), &found);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      if (strcmp(found.cFileName, ".") && strcmp(found.cFileName, "..")) names.push_back(found.cFileName);
    } while (FindNextFileA(h, &found));
    FindClose(h);
  }
  std::sort(names.begin(), names.end());
  std::string out;
  for (const std::string& n : names) out += n + " ";
  return out;
}

// A folder of its own holding "old.dll", and the name of a file not there.
struct OldFile {
  String folder, old, fresh;
  explicit OldFile(const char* name) : folder(TempDir()) {
    folder.Append("\\");
    folder.Append(name);
    MakeDirectory(folder.Text());
    old = JoinPath(folder.Text(), "old.dll");
    fresh = JoinPath(folder.Text(), "new.dll");
    EXPECT_EQ(kFileOk, SaveFile(old.Text(), "old content", 11));
  }
  ~OldFile() {
    DeleteFileA(old.Text());
    RemoveDirectoryA(folder.Text());
  }
  bool OldIsAlone() { return HasSameContent(old.Text(), "old content", 11) && NamesIn(folder) == "old.dll "; }
};

}  // namespace

// A full disk costs neither the old file nor the disk's room: the new content
// goes to a file beside it, which is removed when it cannot be completed,
// and a file that was not there before is not left behind empty.
TEST(WriteInstalledFile, FullDiskLeavesTheOldFileAndNoTemporary) {
  OldFile f("full");
  const uint8_t data[] = "the new content, longer than the room";
  struct Case {
    const String* path;
    int64_t room;
    bool existedBefore;
  } cases[] = {{&f.old, 10, true}, {&f.old, 0, false}, {&f.fresh, 10, false}, {&f.fresh, 0, true}};
  for (const Case& c : cases) {
    SetupState st;
    st.ProductFlags = FlagMask(kFlagClearAttributesOnFailure);
    FullDisk disk(c.room);
    String failures;
    WriteResult r = WriteInstalledFile(st, c.path->Text(), data, sizeof data - 1, PackageFileDate(), failures,
                                       kKeepAttributes, c.existedBefore);
    EXPECT_FALSE(r.written) << c.path->Text();
    // The restart could only bring the same full disk: the temporary file
    // for it cannot be written either.
    EXPECT_FALSE(r.replacedAtRestart);
    EXPECT_NE(failures.Find(SystemErrorText(ERROR_DISK_FULL).Text()), -1) << failures.Text();
    EXPECT_TRUE(f.OldIsAlone()) << c.path->Text();
  }

  // With room again the old file is replaced: its date is the record's, and
  // without attributes of the record's own it stays hidden, as a file
  // written over in place would.
  SetFileAttributesA(f.old.Text(), FILE_ATTRIBUTE_HIDDEN);
  SetupState st;
  String failures;
  PackageFileDate date;
  date.year = 2003, date.month = 4, date.day = 5, date.hour = 6, date.minute = 7, date.second = 8;
  ASSERT_TRUE(WriteInstalledFile(st, f.old.Text(), data, 5, date, failures, kKeepAttributes, true).written);
  EXPECT_TRUE(HasSameContent(f.old.Text(), data, 5));
  EXPECT_EQ("old.dll ", NamesIn(f.folder));
  EXPECT_NE(GetFileAttributesA(f.old.Text()) & FILE_ATTRIBUTE_HIDDEN, 0u);
  SetFileAttributesA(f.old.Text(), FILE_ATTRIBUTE_NORMAL);
}

// A folder where the file should go is neither written over nor handed to
// the restart, which would fail on it at the next start of Windows.
TEST(WriteInstalledFile, FolderInTheWayStays) {
  String folder = TempDir();
  folder.Append("\\inway.dll");
  MakeDirectory(folder.Text());
  String inside = JoinPath(folder.Text(), "keep.txt");
  ASSERT_EQ(kFileOk, SaveFile(inside.Text(), "mine", 4));
  SetupState st;
  st.ProductFlags = FlagMask(kFlagClearAttributesOnFailure) | FlagMask(kFlagReplaceNewFilesAtRestart);
  String failures;
  const uint8_t data[] = "x";
  WriteResult r = WriteInstalledFile(st, folder.Text(), data, 1, PackageFileDate(), failures, kKeepAttributes, true);
  EXPECT_FALSE(r.written);
  EXPECT_FALSE(r.replacedAtRestart);
  EXPECT_FALSE(HasFlag(st.ProductFlags, kFlagRestartNeeded));
  EXPECT_FALSE(failures.IsEmpty());
  EXPECT_TRUE(HasSameContent(inside.Text(), "mine", 4));
  EXPECT_EQ("keep.txt ", NamesIn(folder));
  DeleteFileA(inside.Text());
  RemoveDirectoryA(folder.Text());
}

namespace {
// A disk that keeps every byte but the first one wrong.
bool WriteDamaged(DiskFile& file, const void* data, int32_t size) {
  std::string bytes(static_cast<const char*>(data), size_t(size));
  bytes[0] ^= 1;
  return file.Write(bytes.data(), size);
}
}  // namespace

// With verification, content that does not read back never takes the old
// file's place, and a new file that does not read back is not left.
TEST(WriteInstalledFile, ContentThatDoesNotReadBackReplacesNothing) {
  OldFile f("verify");
  FileBytesWriter real = SetFileBytesWriter(WriteDamaged);
  for (const String* path : {&f.old, &f.fresh}) {
    SetupState st;
    st.ProductFlags = FlagMask(kFlagVerifyWrittenFiles);
    String failures;
    const uint8_t data[] = "new";
    EXPECT_FALSE(WriteInstalledFile(st, path->Text(), data, 3, PackageFileDate(), failures, kKeepAttributes, false).written);
    String expected(" ");
    expected.Append(path->Text());
    expected.Append("\r\n");
    EXPECT_NE(failures.Find(expected.Text()), -1) << failures.Text();
  }
  SetFileBytesWriter(real);
  EXPECT_TRUE(f.OldIsAlone());
}
