// DiskFile against the real file system: opening rules, retries of locked
// files, error codes, block texts, in-memory mode and line ends.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/disk_file.h"
#include "core/path.h"
#include "fatal_capture.h"
#include "temp_folder_win32.h"

namespace {

// Adds to the temporary folder a reader that bypasses DiskFile and a clean-up that removes any
// wait function a test installed.
class DiskFileTest : public TempFolderTest {
 protected:
  DiskFileTest() : TempFolderTest(L"psfile_") {}
  void TearDown() override {
    // The wait function is shared by the whole process. Null brings back real waiting, and doing
    // it here covers tests that an ASSERT ended early.
    SetFileWaitFunction(nullptr);
    TempFolderTest::TearDown();
  }
  // Reads through the system directly, so a fault in DiskFile can't hide itself. Sharing for
  // writing is needed to look at a file that a DiskFile still holds open for writing.
  std::string Get(const wchar_t* name) {
    std::string bytes;
    HANDLE h = CreateFileW(PathOf(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    // Tells a missing file from an empty one, which gives an empty string.
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    char block[4096];
    DWORD got = 0;
    while (ReadFile(h, block, sizeof block, &got, nullptr) && got > 0) bytes.append(block, got);
    CloseHandle(h);
    return bytes;
  }
};

// Waits asked for since the last clear. It outlives single tests, so clear it before each open
// that is checked.
std::vector<uint32_t> gWaits;
// Records the wait and returns at once, so the retry schedule is tested without delay.
void CountWait(uint32_t milliseconds) { gWaits.push_back(milliseconds); }

TEST_F(DiskFileTest, LockedFileIsRetriedOnSchedule) {
  Put(L"held.txt", "x");
  // Sharing nothing makes every other open of the file fail as locked until this handle is closed.
  HANDLE holder = CreateFileW(PathOf(L"held.txt").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, holder);
  struct Case {
    uint32_t mode;
    // A list of n waits means n + 1 tries. kOpenRetryOnce puts a wait of 150 first and shortens
    // the series for locks: 150, 100, 100 is four tries.
    std::vector<uint32_t> waits;  // one wait between two tries
  } cases[] = {
      {kOpenExisting, {100, 100, 100, 100, 100}},  // 6 tries
      {kOpenExisting | kOpenRetryOnce, {150, 100, 100}},  // 4 tries
      {kOpenExisting | kOpenNoLockRetry, {}},
      {kOpenExisting | kOpenNoLockRetry | kOpenRetryOnce, {150}},
      {kModeReadShared, {100, 100, 100, 100, 100}},
  };
  SetFileWaitFunction(CountWait);
  for (const Case& c : cases) {
    gWaits.clear();
    DiskFile file;
    EXPECT_EQ(kFileLocked, file.OpenW(U(PathOf(L"held.txt")), c.mode)) << std::hex << c.mode;
    EXPECT_EQ(c.waits, gWaits) << std::hex << c.mode;
    EXPECT_STREQ("The file is locked by another application.", file.LastErrorText().Text());
    EXPECT_FALSE(file.IsOpen());
  }
  // Any other failure is not retried, except for the one extra try of 0x40.
  gWaits.clear();
  DiskFile file;
  EXPECT_EQ(kFileNotFound, file.OpenW(U(PathOf(L"missing.txt")), kOpenExisting | kOpenRetryOnce));
  EXPECT_EQ(std::vector<uint32_t>{150}, gWaits);
  gWaits.clear();
  EXPECT_EQ(kFileNotFound, file.OpenW(U(PathOf(L"missing.txt")), kOpenExisting));
  EXPECT_TRUE(gWaits.empty());
  CloseHandle(holder);
  gWaits.clear();
  // With the holder gone the first try succeeds, so no wait may be recorded.
  EXPECT_EQ(kFileOk, file.OpenW(U(PathOf(L"held.txt")), kOpenExisting));
  EXPECT_TRUE(gWaits.empty());
}

TEST_F(DiskFileTest, RealWaitsWithoutTheSeam) {
  Put(L"held.txt", "x");
  // Read access is enough to lock the file here, because the share mode is still zero.
  HANDLE holder = CreateFileW(PathOf(L"held.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, holder);
  DWORD start = GetTickCount();
  DiskFile file;
  EXPECT_EQ(kFileLocked, file.OpenW(U(PathOf(L"held.txt")), kOpenExisting | kOpenRetryOnce));
  // 150 + 100 + 100 ms; only a lower bound, with room for a coarse clock.
  EXPECT_GE(GetTickCount() - start, 300u);
  // No wait function is installed in this test, so the elapsed time above is real. The unsigned
  // subtraction stays right when the tick counter wraps.
  CloseHandle(holder);
}

TEST_F(DiskFileTest, ErrorCodesOfOpening) {
  Put(L"f.txt", "data");
  CreateDirectoryW(PathOf(L"sub").c_str(), nullptr);
  wchar_t unmapped = 0;
  // Looks for a drive letter without a drive, from Y down to D. The loop stops at the first one,
  // and with none free the assertion below ends the test.
  for (wchar_t letter = L'Y'; letter >= L'D' && !unmapped; letter--) {
    wchar_t root[4] = {letter, L':', L'\\', 0};
    if (GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR) unmapped = letter;
  }
  ASSERT_NE(0, unmapped);
  std::wstring offDrive = std::wstring(1, unmapped) + L":\\dir\\file.txt";
  struct Case {
    std::wstring path;
    uint32_t mode;
    FileError code;
  } cases[] = {
      {offDrive, kOpenExisting, kFileNoDrive},
      {offDrive, kCreateAlways, kFileNoDrive},
      {PathOf(L"nothing.txt"), kOpenExisting, kFileNotFound},
      {PathOf(L"nowhere\\nothing.txt"), kOpenAlways, kFileNoDirectory},
      {PathOf(L"f.txt"), kCreateNew, kFileExists},
      {PathOf(L"a<b.txt"), kCreateAlways, kFileBadName},
      {PathOf(L"sub"), kModeReadShared, kFileAccessDenied},  // a folder is no file
      {L"", kOpenAlways, kFileBadName},
      {L"  \t", kOpenAlways, kFileBadName},
  };
  // Blank names are refused even with kOpenAlways. A missing drive and a missing directory keep
  // codes of their own, apart from a missing file.
  for (const Case& c : cases) {
    DiskFile file;
    EXPECT_EQ(c.code, file.OpenW(U(c.path), c.mode)) << PathFromWide(U(c.path)).Text();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_STREQ(FileErrorText(c.code), file.LastErrorText().Text());
  }
  // The system's own error stays for callers that show it.
  DiskFile file;
  EXPECT_EQ(kFileAccessDenied, file.OpenW(U(PathOf(L"sub")), kOpenExisting));
  // The last error belongs to the thread and later system calls may replace it, so put nothing
  // between the open and this check that could set it.
  EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
}

// Windows reports access denied for this as it does for a folder, so the code can't come from the
// system error alone; the attribute has to be considered too.
TEST_F(DiskFileTest, ReadOnlyFileOpenedForWriting) {
  Put(L"ro.txt", "data");
  std::wstring path = PathOf(L"ro.txt");
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  HANDLE probe = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    // Wine keeps the attribute in the Unix mode bits, which bind nobody as root.
    CloseHandle(probe);
    // Back to normal before leaving, since Windows won't delete a read-only file during clean-up.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    GTEST_SKIP() << "this system lets us write a read-only file";
  }
  DiskFile file;
  EXPECT_EQ(kFileReadOnly, file.OpenW(U(path), kOpenExisting));
  EXPECT_STREQ("The file's Read-Only attribute is set.", file.LastErrorText().Text());
  EXPECT_EQ(kFileReadOnly, file.OpenW(U(path), kOpenAlways | kOpenNoRead));
  // The attribute bars only writing, so a shared read still opens.
  EXPECT_EQ(kFileOk, file.OpenW(U(path), kModeReadShared));
  file.Close();
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(DiskFileTest, BarUtf8AndUtf16NamesOpenTheSameFile) {
  const wchar_t* name = L"\u03a9mega.txt";
  {
    // The scope matters: kModeWriteNew shares with nobody, so this object must have closed the
    // file before it is opened again below.
    DiskFile file;
    ASSERT_EQ(kFileOk, file.OpenW(U(PathOf(name)), kModeWriteNew));
    ASSERT_TRUE(file.Write("omega", 5));
  }
  std::string narrow = Narrow(name);
  // The bar marks a narrow name that carries characters beyond plain ones. Open must turn it back
  // into the same wide path.
  ASSERT_EQ('|', narrow[0]);
  DiskFile file;
  ASSERT_EQ(kFileOk, file.Open(narrow.c_str(), kModeReadShared));
  // One byte more than is read, all zero, so the text stays terminated.
  char text[6] = {};
  EXPECT_TRUE(file.Read(text, 5));
  EXPECT_STREQ("omega", text);
  EXPECT_STREQ(narrow.c_str(), file.Name().Text());
  EXPECT_TRUE(file.WideName().EqualsW(U(PathOf(name))));
  // The wide name given as bytes with the mode bit says the same.
  DiskFile again;
  // With kOpenWideName the pointer is only passed as char; it must point to UTF-16 text ending in
  // a wide zero.
  EXPECT_EQ(kFileOk, again.Open(reinterpret_cast<const char*>(PathOf(name).c_str()), kModeReadShared | kOpenWideName));
  EXPECT_STREQ(narrow.c_str(), again.Name().Text());
}

// Outside the fixture: the child process ends before any clean-up.
TEST(DiskFileRequired, FailureEndsTheProgram) {
  DiskFile file;
  // The report joins a fixed heading, the path and the text of the error code. Without
  // kOpenRequired the same failure would just be returned.
  EXPECT_FATAL_RECORDS(file.Open("C:\\ps-no-such-folder\\x.dat", kOpenExisting | kOpenRequired),
                       "display:Failed to open required file:\r\nC:\\ps-no-such-folder\\x.dat\r\n\r\n"
                       "The directory does not exist.");
}

TEST_F(DiskFileTest, ModeBitsAfterOpening) {
  Put(L"f.txt", "abcdef");
  DiskFile file;
  // The position starts at 6, the size of the file, so the write below appends and does not
  // overwrite.
  ASSERT_EQ(kFileOk, file.OpenW(U(PathOf(L"f.txt")), kOpenExisting | kOpenAtEnd));
  EXPECT_EQ(6, file.Position());
  ASSERT_TRUE(file.Write("gh", 2));
  file.Close();
  EXPECT_EQ("abcdefgh", Get(L"f.txt"));

  // A test open leaves nothing open behind it.
  ASSERT_EQ(kFileOk, file.OpenW(U(PathOf(L"f.txt")), kOpenExisting | kOpenTestOnly));
  EXPECT_FALSE(file.IsOpen());
  // An open that shares nothing succeeds only if no other handle exists, which proves that the
  // test open closed its own.
  HANDLE h = CreateFileW(PathOf(L"f.txt").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(INVALID_HANDLE_VALUE, h);
  CloseHandle(h);

  // Sharing: 0x111 lets others write too, 0x3 lets nobody in.
  ASSERT_EQ(kFileOk, file.OpenW(U(PathOf(L"f.txt")), kModeReadShared));
  DiskFile writer;
  // Sharing is checked in both directions: the writer must also share reading, because the first
  // file already holds read access.
  EXPECT_EQ(kFileOk, writer.OpenW(U(PathOf(L"f.txt")), kOpenExisting | kShareRead | kShareWrite));
  writer.Close();
  file.Close();
  SetFileWaitFunction(CountWait);
  ASSERT_EQ(kFileOk, file.OpenW(U(PathOf(L"f.txt")), kModeWriteNew));
  EXPECT_EQ(kFileLocked, writer.OpenW(U(PathOf(L"f.txt")), kModeReadShared | kOpenNoLockRetry));
  file.Close();
  EXPECT_EQ("", Get(L"f.txt"));  // 0x3 truncated it
  // kOpenAlways makes a missing file, here an empty one.
  ASSERT_EQ(kFileOk, file.OpenW(U(PathOf(L"new.txt")), kOpenAlways));
  file.Close();
  EXPECT_EQ("", Get(L"new.txt"));
}

TEST_F(DiskFileTest, InMemoryContentIsWrittenBackAtClose) {
  Put(L"m.txt", "abcdef");
  DiskFile file;
  ASSERT_EQ(kFileOk, file.OpenW(U(PathOf(L"m.txt")), kOpenExisting | kOpenInMemory | kShareRead));
  EXPECT_TRUE(file.InMemory());
  EXPECT_EQ(6, file.Size());
  EXPECT_STREQ("abcdef", file.MemoryContent().Text());
  ASSERT_TRUE(file.Seek(2));
  // Overwrites in place: abcdef becomes abXYef and the position moves to 4, so two bytes are left
  // for the read that follows.
  ASSERT_TRUE(file.Write("XY", 2));
  // Zeroed, so that the two bytes read end up as a terminated string.
  char rest[8] = {};
  EXPECT_EQ(2, file.ReadUpTo(rest, 8));  // cut to what is left
  EXPECT_STREQ("ef", rest);
  ASSERT_TRUE(file.Seek(4));
  // Cuts at the current position, 4, and so drops ef.
  ASSERT_TRUE(file.Truncate());
  EXPECT_EQ(4, file.Size());
  EXPECT_EQ("abcdef", Get(L"m.txt"));  // nothing reaches the disk before Close
  file.Close();
  EXPECT_EQ("abXY", Get(L"m.txt"));     // and then it is cut to the new length

  // Writing past the end fills the gap with zeros.
  ASSERT_EQ(kFileOk, file.OpenW(U(PathOf(L"m.txt")), kOpenExisting | kOpenInMemory | kOpenAtEnd));
  EXPECT_EQ(4, file.Position());
  // A position past the end is allowed. The size stays 4 until the write at 6 makes it 7, with
  // bytes 4 and 5 set to zero.
  ASSERT_TRUE(file.Seek(6));
  ASSERT_TRUE(file.Write("!", 1));
  file.Close();
  // The length is given because the zeros inside would otherwise end the expected string early.
  EXPECT_EQ(std::string("abXY\0\0!", 7), Get(L"m.txt"));

  // Unchanged content is not written back.
  ASSERT_EQ(kFileOk, file.OpenW(U(PathOf(L"m.txt")), kModeReadShared | kOpenInMemory));
  // The refused write must not mark the content as changed, or closing would write it back.
  EXPECT_FALSE(file.Write("z", 1));
  EXPECT_STREQ("Write access denied", file.LastErrorText().Text());
  DiskFile other;  // the file is shared for writing
  // Replaces the file on disk while the first object still holds the old bytes in memory. Closing
  // that object afterwards must leave the new text alone.
  ASSERT_EQ(kFileOk, other.OpenW(U(PathOf(L"m.txt")), kCreateAlways | kShareRead | kShareWrite));
  ASSERT_TRUE(other.Write("other", 5));
  other.Close();
  file.Close();
  EXPECT_EQ("other", Get(L"m.txt"));
}

TEST_F(DiskFileTest, BlockTexts) {
  Put(L"b.txt", "abc");
  DiskFile file;
  char buffer[8];
  EXPECT_FALSE(file.Read(buffer, 1));
  EXPECT_STREQ("File not open", file.LastErrorText().Text());
  // Runs the same calls on disk and in memory, since both modes must give the same results and
  // texts.
  for (uint32_t memory : {0u, uint32_t(kOpenInMemory)}) {
    ASSERT_EQ(kFileOk, file.OpenW(U(PathOf(L"b.txt")), kModeReadShared | memory));
    EXPECT_TRUE(file.Read(buffer, 0));
    // Read wants the whole block, so 4 bytes out of 3 fail, while ReadUpTo below returns the 3
    // that exist.
    EXPECT_FALSE(file.Read(buffer, 4));
    EXPECT_STREQ("Read past end of file", file.LastErrorText().Text());
    // Sets the position again, so the next check doesn't depend on how far the failed read moved
    // it.
    ASSERT_TRUE(file.Seek(0));
    EXPECT_EQ(3, file.ReadUpTo(buffer, 8));
    EXPECT_EQ(0, file.ReadUpTo(buffer, 8));
    EXPECT_FALSE(file.Read(buffer, -1));
    EXPECT_STREQ("Illegal block size -1", file.LastErrorText().Text());
    EXPECT_FALSE(file.Read(nullptr, 1));
    EXPECT_STREQ("read(NULL)", file.LastErrorText().Text());
    // A size of 0 is an error for ReadUpTo but a success for Read. Its result 0 can mean the end
    // of the file or a failure, and the text tells which.
    EXPECT_EQ(0, file.ReadUpTo(buffer, 0));
    EXPECT_STREQ("Illegal block size 0", file.LastErrorText().Text());
    EXPECT_EQ(0, file.ReadUpTo(nullptr, 1));
    EXPECT_STREQ("NULL block pointer", file.LastErrorText().Text());
    // The size is judged before the access: on a file opened for reading, 0 succeeds, -2 reports
    // the size, and only 1 reports the denied access.
    EXPECT_TRUE(file.Write(buffer, 0));
    EXPECT_FALSE(file.Write(buffer, -2));
    EXPECT_STREQ("Illegal block size", file.LastErrorText().Text());
    EXPECT_FALSE(file.Write(buffer, 1));
    EXPECT_STREQ("Write access denied", file.LastErrorText().Text());
    file.Close();
  }
  ASSERT_EQ(kFileOk, file.OpenW(U(PathOf(L"b.txt")), kOpenExisting | kOpenNoRead));
  EXPECT_FALSE(file.Read(buffer, 1));
  EXPECT_STREQ("Read access denied", file.LastErrorText().Text());
  EXPECT_EQ(0, file.ReadUpTo(buffer, 1));
  EXPECT_STREQ("Read access denied", file.LastErrorText().Text());
}

TEST_F(DiskFileTest, LargeWritesSizeSeekAndTimes) {
  // Three mebibytes and 17 bytes, so a write done in equal large blocks would leave a remainder to
  // handle.
  std::string big(3 * 1048576 + 17, '\0');
  // The low byte of i * 7 repeats every 256 bytes, and i / 4096 shifts the pattern by one for each
  // further 4096 bytes.
  for (size_t i = 0; i < big.size(); i++) big[i] = char(i * 7 + i / 4096);
  DiskFile file;
  ASSERT_EQ(kFileOk, file.OpenW(U(PathOf(L"big.bin")), kModeWriteNew));
  file.SetFlushAfterWrite(true);
  ASSERT_TRUE(file.Write(big.data(), int32_t(big.size())));
  EXPECT_EQ(int64_t(big.size()), file.Size());
  ASSERT_TRUE(file.Seek(1000));
  // Truncate takes the position as the new size, so the seek to 1000 has to come first.
  ASSERT_TRUE(file.Truncate());
  EXPECT_EQ(1000, file.Size());
  // Distances from the end are negative when going back: 1000 - 10 is 990, and the relative step
  // of -90 then gives 900.
  ASSERT_TRUE(file.SeekFromEnd(-10));
  EXPECT_EQ(990, file.Position());
  ASSERT_TRUE(file.SeekBy(-90));
  EXPECT_EQ(900, file.Position());
  const uint64_t when = 132000000000000000ULL;  // a date in 2019
  // Set after the last write, because a later write would move the time again.
  ASSERT_TRUE(file.SetLastWriteTime(when));
  uint64_t read = 0;
  ASSERT_TRUE(file.GetLastWriteTime(read));
  EXPECT_EQ(when, read);
  EXPECT_TRUE(file.Flush());
  file.Close();
  EXPECT_EQ(big.substr(0, 1000), Get(L"big.bin"));
}

// The byte order mark decides the width and byte order of the line end; without UTF-16 marks it is
// two single bytes. A lone CR or LF already counts as an end, and a file that is empty or holds
// only a mark gets nothing.
TEST_F(DiskFileTest, EnsureFinalLineEndInEachForm) {
  struct Case {
    // Forms with zero bytes need explicit lengths. Some literals are split so that a following
    // letter a isn't taken as another hex digit.
    std::string before, after;
  } cases[] = {
      {"abc", "abc\r\n"},
      {"abc\n", "abc\n"},
      {"abc\r", "abc\r"},
      {"", ""},
      {"\xEF\xBB\xBF", "\xEF\xBB\xBF"},
      {"\xEF\xBB\xBFx", "\xEF\xBB\xBFx\r\n"},
      {std::string("\xFF\xFE" "a\0", 4), std::string("\xFF\xFE" "a\0\r\0\n\0", 8)},
      {std::string("\xFF\xFE" "a\0\n\0", 6), std::string("\xFF\xFE" "a\0\n\0", 6)},
      {std::string("\xFF\xFE\0\n", 4), std::string("\xFF\xFE\0\n\r\0\n\0", 8)},  // U+0A00 is no line end
      {std::string("\xFE\xFF\0a", 4), std::string("\xFE\xFF\0a\0\r\0\n", 8)},
      {std::string("\xFE\xFF\0\r", 4), std::string("\xFE\xFF\0\r", 4)},
      {"\xFF\xFE", "\xFF\xFE"},
      {"\xFE\xFF", "\xFE\xFF"},
  };
  for (uint32_t memory : {0u, uint32_t(kOpenInMemory)}) {
    for (const Case& c : cases) {
      // Written afresh for each case, because the pass before changed the file.
      Put(L"t.txt", c.before);
      DiskFile file;
      ASSERT_EQ(kFileOk, file.OpenW(U(PathOf(L"t.txt")), kOpenExisting | memory));
      EXPECT_TRUE(file.EnsureFinalLineEnd());
      EXPECT_EQ(int64_t(c.after.size()), file.Position());  // ready to append
      file.Close();
      EXPECT_EQ(c.after, Get(L"t.txt")) << memory << " " << c.before;
    }
  }
}

// The name given to Open means something different for each kind: a directory, a neighbouring
// file, an extension, nothing, or a file name relative to the system's temporary folder.
TEST_F(DiskFileTest, TemporaryKinds) {
  std::string dir = PathFromWide(U(dir_)).Text();
  struct Case {
    uint32_t kind;
    std::string name;
    std::string where;  // directory part of the file made
    const char* extension;
  } cases[] = {
      {kNameTempInDirectory, dir, dir, "tmp"},
      {kNameTempBesideName, dir + "\\whatever.txt", dir, "tmp"},
  };
  for (const Case& c : cases) {
    // Declared inside the loop so that each file is closed before the next case.
    DiskFile file;
    // The temporary kinds create or truncate whatever the disposition says.
    ASSERT_EQ(kFileOk, file.Open(c.name.c_str(), c.kind | kOpenExisting)) << std::hex << c.kind;
    EXPECT_TRUE(file.Write("t", 1));
    EXPECT_STREQ(c.where.c_str(), DirectoryPart(file.Name().Text()).Text());
    EXPECT_TRUE(FileNamePart(file.Name().Text()).StartsWith("VKT"));
    EXPECT_STREQ(c.extension, ExtensionPart(file.Name().Text()).Text());
  }

  wchar_t temp[MAX_PATH + 1];
  GetTempPathW(MAX_PATH + 1, temp);
  String system = PathFromWide(reinterpret_cast<const wchar16*>(temp));
  std::vector<String> made;
  for (uint32_t kind : {uint32_t(kNameTempInSystemTemp), uint32_t(kNameTempWithExtension)}) {
    DiskFile file;
    // For kNameTempWithExtension the name argument is the extension itself, without a dot.
    ASSERT_EQ(kFileOk, file.Open(kind == kNameTempWithExtension ? "pslog" : "", kind | kCreateAlways));
    EXPECT_TRUE(file.Name().StartsWith(system.Text(), true)) << file.Name().Text();
    EXPECT_TRUE(FileNamePart(file.Name().Text()).StartsWith("VKT"));
    EXPECT_STREQ(kind == kNameTempWithExtension ? "pslog" : "tmp", ExtensionPart(file.Name().Text()).Text());
    // These files lie in the system's temporary folder and not in the fixture's, so their names
    // are kept for deletion at the end.
    made.push_back(file.WideName());
  }
  // The process id keeps test runs at the same time from sharing a file.
  std::string relative = "psrel_" + std::to_string(GetCurrentProcessId()) + ".txt";
  DiskFile file;
  ASSERT_EQ(kFileOk, file.Open(relative.c_str(), kNameInSystemTemp | kCreateAlways));
  // GetTempPathW ends its path with a backslash, so the two parts join without adding one.
  EXPECT_STREQ((std::string(system.Text()) + relative).c_str(), file.Name().Text());
  made.push_back(file.WideName());
  // Closed first, since an open handle can keep DeleteFileW from succeeding.
  file.Close();
  for (const String& path : made) EXPECT_TRUE(DeleteFileW(reinterpret_cast<const wchar_t*>(path.TextW())));
}

TEST_F(DiskFileTest, WholeFileHelpers) {
  // Old content shows that loading an empty file replaces the string and doesn't leave it as it
  // was.
  String content("stale");
  Put(L"empty.txt", "");
  EXPECT_EQ(kFileOk, LoadFileW(U(PathOf(L"empty.txt")), content));
  EXPECT_TRUE(content.IsEmpty());
  EXPECT_EQ(kFileNotFound, LoadFile(Narrow(L"none.txt").c_str(), content));

  EXPECT_EQ(kFileBadName, SaveFile("", "x", 1));
  EXPECT_EQ(kFileBadName, SaveFile(" \t ", "x", 1));
  EXPECT_EQ(kFileBadName, SaveFileW(u"  ", "x", 1));
  EXPECT_EQ(kFileNoDirectory, SaveFile(Narrow(L"no\\x.txt").c_str(), "x", 1));

  std::string bytes(10000, 'q');
  // The last byte is different, so a load or save that stops short or repeats a block is noticed.
  bytes[9999] = 'z';
  std::string name = Narrow(L"\u03a9.bin");  // through the bar form
  ASSERT_EQ(kFileOk, SaveFile(name.c_str(), bytes.data(), int32_t(bytes.size())));
  EXPECT_EQ(bytes, Get(L"\u03a9.bin"));
  ASSERT_EQ(kFileOk, LoadFile(name.c_str(), content));
  // Compared by length and not as terminated text, so every byte counts.
  EXPECT_EQ(bytes, std::string(content.Data(), size_t(content.Length())));

  EXPECT_TRUE(HasSameContent(name.c_str(), bytes.data(), int64_t(bytes.size())));
  EXPECT_TRUE(HasSameContentW(U(PathOf(L"\u03a9.bin")), bytes.data(), int64_t(bytes.size())));
  std::string other = bytes;
  other[9999] = 'y';  // differs only in the last block
  EXPECT_FALSE(HasSameContent(name.c_str(), other.data(), int64_t(other.size())));
  // A match of the first 9999 bytes is not enough; the lengths must be equal too.
  EXPECT_FALSE(HasSameContent(name.c_str(), bytes.data(), int64_t(bytes.size()) - 1));
  // A missing file is not the same as empty content.
  EXPECT_FALSE(HasSameContent(Narrow(L"none.txt").c_str(), "", 0));

  DiskFile from, to;
  ASSERT_EQ(kFileOk, from.Open(name.c_str(), kModeReadShared));
  ASSERT_EQ(kFileOk, to.OpenW(U(PathOf(L"part.bin")), kModeWriteNew));
  // The copy starts at the current position of the source and moves it: 5000 of 10000 bytes
  // remain, and after them even one more byte fails.
  ASSERT_TRUE(from.Seek(5000));
  EXPECT_TRUE(CopyFileRange(from, to, 5000));
  EXPECT_FALSE(CopyFileRange(from, to, 1));  // nothing left to read
  // Closed before the check, because kModeWriteNew would keep Get from opening the file.
  to.Close();
  EXPECT_EQ(bytes.substr(5000), Get(L"part.bin"));
}

}  // namespace
