// Directories, deletion, attributes, temporary files, listings, drives and
// error texts against the real file system.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "core/path.h"
#include "temp_folder_win32.h"

namespace {

// The cast relies on wchar_t being 16 bits wide, as it is on Windows.
std::wstring Std(const String& wide) { return reinterpret_cast<const wchar_t*>(wide.TextW()); }

// Asks Windows directly, so the checks do not rest on the functions under test.
bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The restart-time function is state of the whole process. TearDown also runs after a failed
// assertion, so clearing it there keeps one test's function out of the next.
class FileSystemTest : public TempFolderTest {
 protected:
  FileSystemTest() : TempFolderTest(L"psfs_") {}
  void TearDown() override {
    SetDeleteAtRestartFunction(nullptr);
    TempFolderTest::TearDown();
  }
};

TEST_F(FileSystemTest, DirectoryExistsAndMakeWithParents) {
  Put(L"file");
  // The current directory belongs to the whole process, so a query about a folder must leave it as
  // it was.
  wchar_t before[MAX_PATH + 1];
  GetCurrentDirectoryW(MAX_PATH + 1, before);
  EXPECT_TRUE(DirectoryExistsW(U(dir_)));
  EXPECT_FALSE(DirectoryExistsW(U(PathOf(L"file"))));
  EXPECT_FALSE(DirectoryExistsW(U(PathOf(L"none"))));
  EXPECT_FALSE(DirectoryExists(""));
  EXPECT_FALSE(DirectoryExists("  "));
  wchar_t after[MAX_PATH + 1];
  GetCurrentDirectoryW(MAX_PATH + 1, after);
  EXPECT_EQ(std::wstring(before), std::wstring(after));  // switched back

  std::string deep = Narrow(L"\u03a9\\b\\c");  // the bar form reaches every level
  EXPECT_TRUE(MakeDirectory(deep.c_str()));
  EXPECT_TRUE(DirectoryExistsW(U(PathOf(L"\u03a9\\b\\c"))));
  EXPECT_TRUE(MakeDirectory(deep.c_str()));  // already there
  // A trailing backslash must not count as one more, empty level.
  EXPECT_TRUE(MakeDirectoryW(U(PathOf(L"x\\y\\"))));
  EXPECT_TRUE(DirectoryExistsW(U(PathOf(L"x\\y"))));
  EXPECT_FALSE(MakeDirectoryW(U(PathOf(L"file\\sub"))));  // a file stands in the way
  EXPECT_FALSE(MakeDirectory(" "));
  // The error code has to be read before another system call can replace it.
  EXPECT_EQ(DWORD(ERROR_DIRECTORY), GetLastError());
}

TEST_F(FileSystemTest, RemoveDirectoryRules) {
  // Drive roots and shorter paths are refused before anything is touched:
  // "abc" is three characters, so its desktop.ini stays.
  ASSERT_TRUE(CreateDirectoryW(PathOf(L"abc").c_str(), nullptr));
  Put(L"abc\\desktop.ini");
  wchar_t before[MAX_PATH + 1];
  GetCurrentDirectoryW(MAX_PATH + 1, before);
  // Makes the relative name "abc" refer to the folder created above. Otherwise the refusal could
  // not be told from a folder that was simply not found.
  ASSERT_TRUE(SetCurrentDirectoryW(dir_.c_str()));
  for (const char* refused : {"C:\\", "C:", "", "abc", "c:/"}) {
    // Clears the code left by the previous round, so each refusal has to set its own.
    SetLastError(0);
    EXPECT_FALSE(RemoveDirectoryPath(refused)) << refused;
    EXPECT_EQ(DWORD(ERROR_BAD_PATHNAME), GetLastError()) << refused;
  }
  EXPECT_TRUE(Exists(PathOf(L"abc\\desktop.ini")));
  EXPECT_TRUE(Exists(L"C:\\windows"));
  // Windows does not remove a folder that is a process's current directory, so the test folder
  // must be left before cleanup.
  SetCurrentDirectoryW(before);

  // The shell's own files do not keep a folder alive, unless asked to.
  ASSERT_TRUE(CreateDirectoryW(PathOf(L"shown").c_str(), nullptr));
  Put(L"shown\\thumbs.db");
  Put(L"shown\\desktop.ini");
  // Windows refuses to delete a read-only file, so removing the folder has to deal with the
  // attribute first.
  SetFileAttributesW(PathOf(L"shown\\desktop.ini").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  EXPECT_FALSE(RemoveDirectoryPathW(U(PathOf(L"shown")), kRemoveKeepShellFiles));
  EXPECT_TRUE(Exists(PathOf(L"shown\\thumbs.db")));
  // The refused call above left both files in place, so this one starts from the same folder. The
  // trailing backslash is accepted here too.
  EXPECT_TRUE(RemoveDirectoryPathW(U(PathOf(L"shown\\"))));
  EXPECT_FALSE(Exists(PathOf(L"shown")));

  // A folder that is already gone counts as a failure, with its own error code.
  EXPECT_FALSE(RemoveDirectoryPathW(U(PathOf(L"gone"))));
  EXPECT_EQ(DWORD(ERROR_PATH_NOT_FOUND), GetLastError());
  Put(L"abc\\more");
  EXPECT_FALSE(RemoveDirectoryPathW(U(PathOf(L"abc"))));  // not empty
  EXPECT_TRUE(Exists(PathOf(L"abc\\more")));
}

// Global because the restart-time function receives only a path and has no context argument.
std::vector<std::wstring> gScheduled;
// Stands in for the owner of restart-time work: it reports success but only notes the path, so the
// file stays on disk.
bool RecordSchedule(const wchar16* path) {
  gScheduled.push_back(reinterpret_cast<const wchar_t*>(path));
  return true;
}

TEST_F(FileSystemTest, DeleteFileFlags) {
  std::wstring missing = PathOf(L"missing.txt");
  EXPECT_TRUE(DeleteFilePathW(U(missing), kDeleteMissingIsDeleted));
  // Here the parent folder is missing as well, which Windows reports with a different code than a
  // missing file. The flag has to cover both.
  EXPECT_TRUE(DeleteFilePathW(U(PathOf(L"no\\missing.txt")), kDeleteMissingIsDeleted));
  EXPECT_FALSE(DeleteFilePathW(U(missing)));
  EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());

  Put(L"plain.txt");
  EXPECT_TRUE(DeleteFilePath(Narrow(L"plain.txt").c_str()));
  EXPECT_FALSE(Exists(PathOf(L"plain.txt")));

  // The read-only attribute is cleared first unless 0x1 says to keep it.
  Put(L"ro.txt");
  SetFileAttributesW(PathOf(L"ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(DeleteFilePathW(U(PathOf(L"ro.txt")), kDeleteKeepReadOnly));
  EXPECT_TRUE(Exists(PathOf(L"ro.txt")));
  EXPECT_TRUE(DeleteFilePathW(U(PathOf(L"ro.txt"))));
  EXPECT_FALSE(Exists(PathOf(L"ro.txt")));

  // Deleting at restart goes to whoever owns restart-time work; until one
  // is registered it fails.
  Put(L"later.txt");
  EXPECT_FALSE(DeleteFilePathW(U(PathOf(L"later.txt")), kDeleteAtRestart));
  EXPECT_EQ(DWORD(ERROR_CALL_NOT_IMPLEMENTED), GetLastError());
  SetDeleteAtRestartFunction(RecordSchedule);
  gScheduled.clear();
  EXPECT_TRUE(DeleteFilePathW(U(PathOf(L"later.txt")), kDeleteAtRestart));
  // Scheduling must not touch the file now. The file is also needed for the case of a file in use
  // below.
  EXPECT_TRUE(Exists(PathOf(L"later.txt")));

  // A file in use falls back to restart-time deletion with 0x10 only.
  HANDLE holder = CreateFileW(PathOf(L"later.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
  // The holder shares reading but not deletion, so deleting the file fails until this handle is
  // closed.
  ASSERT_NE(INVALID_HANDLE_VALUE, holder);
  EXPECT_FALSE(DeleteFilePathW(U(PathOf(L"later.txt"))));
  EXPECT_TRUE(DeleteFilePathW(U(PathOf(L"later.txt")), kDeleteAtRestartOnFailure));
  CloseHandle(holder);
  // One entry comes from the direct request and one from the fallback. The plain delete that
  // failed between them must have added none.
  EXPECT_EQ((std::vector<std::wstring>{PathOf(L"later.txt"), PathOf(L"later.txt")}), gScheduled);
  // A missing file is not scheduled.
  EXPECT_FALSE(DeleteFilePathW(U(missing), kDeleteAtRestartOnFailure));
  EXPECT_EQ(2u, gScheduled.size());
}

TEST_F(FileSystemTest, AttributesAndCopies) {
  Put(L"a.txt", "abc");
  std::wstring a = PathOf(L"a.txt");
  // Limits the comparisons to these three bits, since the file system may set others, such as the
  // archive bit, by itself.
  const DWORD kept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  SetFileAttributesW(a.c_str(), FILE_ATTRIBUTE_SYSTEM);
  // Only the masked bit changes: read-only is offered but not in the mask.
  EXPECT_TRUE(ChangeFileAttributesW(U(a), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(DWORD(FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN), GetFileAttributesW(a.c_str()) & kept);
  // (Wine keeps hidden and system in an extended attribute that it cannot
  // rewrite once the file is read-only, so read-only is set on its own.)
  EXPECT_TRUE(ChangeFileAttributes(Narrow(L"a.txt").c_str(), FILE_ATTRIBUTE_HIDDEN,
                                   FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN));
  // System is in the mask but not in the value, so it is cleared, while hidden is in both and
  // stays.
  EXPECT_EQ(DWORD(FILE_ATTRIBUTE_HIDDEN), GetFileAttributesW(a.c_str()) & kept);
  EXPECT_TRUE(ChangeFileAttributes(Narrow(L"a.txt").c_str(), FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY), GetFileAttributesW(a.c_str()) & kept);
  // A zero value under the full mask clears all three bits. This also matters for the copies
  // below: the Windows copy call carries attributes over and refuses to overwrite a hidden or
  // read-only target.
  EXPECT_TRUE(ChangeFileAttributesW(U(a), 0, kept));
  EXPECT_EQ(0u, GetFileAttributesW(a.c_str()) & kept);
  EXPECT_FALSE(ChangeFileAttributesW(U(PathOf(L"none")), FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_HIDDEN));

  // The last argument decides what an existing target means. With true the first copy succeeds
  // because the name is free and the second fails, while with false the third replaces the file.
  EXPECT_TRUE(CopyFilePath(Narrow(L"a.txt").c_str(), Narrow(L"\u03a9.txt").c_str(), true));
  EXPECT_TRUE(Exists(PathOf(L"\u03a9.txt")));
  EXPECT_FALSE(CopyFilePathW(U(a), U(PathOf(L"\u03a9.txt")), true));
  EXPECT_TRUE(CopyFilePathW(U(a), U(PathOf(L"\u03a9.txt")), false));
}

TEST_F(FileSystemTest, TemporaryFiles) {
  String path;
  // A null extension leaves the default one, "tmp".
  ASSERT_TRUE(MakeTemporaryFileW(U(dir_), nullptr, path));
  EXPECT_EQ(dir_, Std(DirectoryPartW(path.TextW())));
  EXPECT_TRUE(FileNamePartW(path.TextW()).StartsWithW(u"VKT"));
  EXPECT_TRUE(ExtensionPartW(path.TextW()).EqualsW(u"tmp"));
  EXPECT_TRUE(Exists(Std(path)));

  for (const wchar16* extension : {u"log", u".bat"}) {
    ASSERT_TRUE(MakeTemporaryFileW(U(dir_), extension, path));
    EXPECT_TRUE(Exists(Std(path)));
    // The extension may be given with or without its dot: "log" is compared as it is, ".bat" from
    // its second character on, and both files must end in a single dot and the bare extension.
    EXPECT_TRUE(ExtensionPartW(path.TextW()).EqualsW(extension[0] == '.' ? extension + 1 : extension));
    String tmp = path;
    ReplaceExtensionW(tmp, u"tmp");
    EXPECT_FALSE(Exists(Std(tmp)));  // renamed, not copied
  }

  String narrow;
  ASSERT_TRUE(MakeTemporaryFile(Narrow(L"").c_str(), "txt", narrow));
  EXPECT_TRUE(narrow.EndsWith(".txt"));

  // A folder that cannot hold it: the temporary folder, when allowed.
  std::wstring nowhere = PathOf(L"nowhere");
  // The last argument allows the fallback. Without it an unusable folder is a failure, with it the
  // file is made elsewhere.
  EXPECT_FALSE(MakeTemporaryFileW(U(nowhere), nullptr, path, false));
  ASSERT_TRUE(MakeTemporaryFileW(U(nowhere), nullptr, path, true));
  EXPECT_TRUE(path.StartsWithW(SystemTempDirectoryW().TextW(), true));
  // This file lies outside the test folder, so the test deletes it itself.
  EXPECT_TRUE(DeleteFileW(Std(path).c_str()));

  String temp = SystemTempDirectoryW();
  // The path ends in a backslash, so a file name can be appended directly.
  EXPECT_EQ(u'\\', temp.TextW()[temp.LengthW() - 1]);
  EXPECT_TRUE(DirectoryExistsW(temp.TextW()));
}

// Collects what one listing delivers. The set makes comparisons independent of the order in which
// the file system returns entries, while the vector keeps the count and would show duplicates. The
// default of -1 never equals a size, so such a listing runs to its end.
struct Listing {
  std::set<std::wstring> names;
  std::vector<FileInfo> infos;
  int stopAfter = -1;
};

// The entry is stored before the count is compared, so with stopAfter at 2 the second entry is
// still recorded and then ends the listing.
int Collect(void* context, const FileInfo& info) {
  Listing* listing = static_cast<Listing*>(context);
  listing->names.insert(Std(info.name));
  listing->infos.push_back(info);
  return int(listing->infos.size()) == listing->stopAfter ? kListStop : kListContinue;
}

TEST_F(FileSystemTest, ListDirectory) {
  Put(L"a.txt", "12345");
  Put(L"b.txt");
  Put(L"c.log");
  Put(L"a long name.txt");
  CreateDirectoryW(PathOf(L"sub").c_str(), nullptr);

  Listing txt;
  EXPECT_TRUE(ListDirectory((Narrow(L"*.txt")).c_str(), Collect, &txt));
  EXPECT_EQ((std::set<std::wstring>{L"a.txt", L"b.txt", L"a long name.txt"}), txt.names);
  for (const FileInfo& info : txt.infos) {
    if (Std(info.name) == L"a.txt") {
      // The content "12345" was written without a line end, hence 5 bytes.
      EXPECT_EQ(5, info.size);
      EXPECT_FALSE(info.attributes & FILE_ATTRIBUTE_DIRECTORY);
      // The loose bounds show that the year is a full calendar year and that months count from 1.
      EXPECT_GE(info.lastWrite.year, 2020);
      EXPECT_GE(info.lastWrite.month, 1);
      EXPECT_LE(info.lastWrite.month, 12);
    }
  }

  Listing all;
  EXPECT_TRUE(ListDirectoryW(U(PathOf(L"*")), Collect, &all, true));
  // Four files and one folder were created above.
  EXPECT_EQ(5u, all.names.size());  // no "." or ".."
  EXPECT_TRUE(all.names.count(L"sub"));
  Listing single;
  EXPECT_TRUE(ListDirectoryW(U(PathOf(L"?.log")), Collect, &single));
  EXPECT_EQ((std::set<std::wstring>{L"c.log"}), single.names);

  Listing stopped;
  stopped.stopAfter = 2;
  // A listing stopped by its callback returns false like a failed one, and the error code tells
  // the two apart.
  EXPECT_FALSE(ListDirectoryW(U(PathOf(L"*")), Collect, &stopped));
  EXPECT_EQ(DWORD(ERROR_OPERATION_ABORTED), GetLastError());
  EXPECT_EQ(2u, stopped.infos.size());

  Listing none;
  // A pattern without matches in an existing folder is a success with no entries, whereas a
  // missing folder is a failure.
  EXPECT_TRUE(ListDirectoryW(U(PathOf(L"*.none")), Collect, &none));
  EXPECT_TRUE(none.infos.empty());
  EXPECT_FALSE(ListDirectoryW(U(PathOf(L"gone\\*")), Collect, &none));
}

TEST(SystemErrorText, FixedAndSystemTexts) {
  EXPECT_STREQ("", SystemErrorText(0).Text());
  EXPECT_STREQ("Unknown", SystemErrorText(1124).Text());
  EXPECT_STREQ("Incorrect password.", SystemErrorText(86).Text());
  EXPECT_TRUE(SystemErrorTextW(86).EqualsW(u"Incorrect password."));
  // The wording of these texts depends on the system and its language, so only their presence and
  // a clean end are checked. Windows ends its messages with a line break, which must have been cut
  // off.
  for (uint32_t code : {2u, 5u, 32u}) {
    String text = SystemErrorText(code);
    ASSERT_FALSE(text.IsEmpty()) << code;
    EXPECT_FALSE(text.EndsWith("\n") || text.EndsWith(" ") || text.EndsWith("\r")) << text.Text();
  }
  EXPECT_STREQ("", SystemErrorText(0x2FFFFFFF).Text());  // the system has none
}

TEST(Drives, CAndAnUnmappedLetter) {
  EXPECT_TRUE(DriveExists('C'));
  EXPECT_TRUE(DriveExists('c'));
  EXPECT_FALSE(DriveExists('1'));
  EXPECT_EQ(kDriveFixed, KindOfDrive("C:\\"));
  // A longer path works too, so the kind is that of the drive it lies on.
  EXPECT_EQ(kDriveFixed, KindOfDrive("c:\\windows"));
  uint64_t freeBytes = 0, totalBytes = 0;
  ASSERT_TRUE(DriveSpace("C:\\", freeBytes, totalBytes));
  EXPECT_GT(totalBytes, 0u);
  EXPECT_LE(freeBytes, totalBytes);
  uint32_t cluster = ClusterSize("C:\\");
  EXPECT_GT(cluster, 0u);
  // Subtracting 1 flips the lowest set bit and all below it, so only a power of two gives 0: 4096
  // & 4095 is 0, but 6 & 5 is 4.
  EXPECT_EQ(0u, cluster & (cluster - 1));  // a power of two
  VolumeInfo volume;
  ASSERT_TRUE(GetVolumeInfo("C:\\", volume));
  EXPECT_FALSE(volume.fileSystem.IsEmpty());

  // Searches from Y down to D and keeps the first letter without a drive. If all are taken it
  // stays 0 and the assertion ends the test.
  char unmapped = 0;
  for (char letter = 'Y'; letter >= 'D' && !unmapped; letter--)
    if (!DriveExists(letter)) unmapped = letter;
  ASSERT_NE(0, unmapped);
  char root[4] = {unmapped, ':', '\\', 0};
  EXPECT_EQ(kDriveUnknown, KindOfDrive(root));
  EXPECT_FALSE(DriveSpace(root, freeBytes, totalBytes));
  EXPECT_EQ(0u, ClusterSize(root));
}

// The shell's own files go only with a folder that goes: a folder that holds
// anything else keeps them (a user's folder keeps its desktop.ini).
TEST_F(FileSystemTest, ShellFilesStayInAFolderThatStays) {
  const struct {
    const wchar_t* other;  // beside the shell's files; null for none
    bool subfolder;
    bool removed;
  } cases[] = {{nullptr, false, true}, {L"notes.txt", false, false}, {L"sub", true, false}};
  for (const auto& c : cases) {
    // All cases use the same folder name, so each must leave it gone or creating it fails in the
    // next round.
    std::wstring folder = PathOf(L"user");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    // The capitals differ from the names in RemoveDirectoryRules, so the shell's files must be
    // recognised whatever their case.
    Put(L"user\\Desktop.ini");
    Put(L"user\\Thumbs.db");
    SetFileAttributesW(PathOf(L"user\\Desktop.ini").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    if (c.subfolder) {
      // The name is set in the case that asks for a subfolder, so it can be appended without a
      // null check.
      ASSERT_TRUE(CreateDirectoryW((folder + L"\\" + c.other).c_str(), nullptr));
    } else if (c.other) {
      Put((L"user\\" + std::wstring(c.other)).c_str());
    }
    // A null pointer cannot be printed as text, so the case without another entry gets a label for
    // the failure messages.
    const wchar_t* what = c.other ? c.other : L"(nothing)";
    EXPECT_EQ(c.removed, RemoveDirectoryPathW(U(folder))) << what;
    // Saved at once, because the checks for existence below make system calls that can replace the
    // code.
    DWORD error = GetLastError();
    EXPECT_EQ(c.removed, !Exists(folder)) << what;
    // Both files must share the fate of the folder. Deleting them first and then finding the
    // folder not empty would fail here.
    EXPECT_EQ(c.removed, !Exists(PathOf(L"user\\Desktop.ini"))) << what;
    EXPECT_EQ(c.removed, !Exists(PathOf(L"user\\Thumbs.db"))) << what;
    if (!c.removed) {
      EXPECT_EQ(DWORD(ERROR_DIR_NOT_EMPTY), error) << what;
      // Clears the folder that stayed, so that the next case can create it again.
      RemoveTree(folder);
    }
  }
}

}  // namespace
