#include "engine/write_installed_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>

#include "common/package_format.h"
#include "core/disk_file.h"
#include "core/fatal.h"
#include "core/file_system.h"
#include "engine/setup_state.h"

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
