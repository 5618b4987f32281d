// The real folders, registry reads, notifications and the exception guard,
// under the Windows we run on.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/guarded_call.h"
#include "platform/os_version.h"
#include "platform/shell_folders.h"
#include "platform/shell_notify.h"
#include "platform/thread_block.h"

namespace {

// Puts the real system behind the folder lookups, the registry reader, the shell notifications and
// the guarded call. Folder paths differ between machines, so the tests mainly check their shape,
// whether they exist and how they relate to each other, using the small helpers at the top. The
// registry tests write values under a scratch key that is made and deleted around each test. The
// guard tests let real faults happen and compare the thread's exception chain before and after.
const wchar_t* Win(const String& s) { return reinterpret_cast<const wchar_t*>(s.TextW()); }

// For failure messages: text beyond ASCII shows up with a leading | and as UTF-8.
std::string Show(const String& wide) { return FolderTextFromWide(wide).Text(); }

bool IsDirectory(const String& wide) {
  // The failure value has all its bits set, the directory bit among them, so without the first
  // comparison a missing path would pass as a directory.
  DWORD a = GetFileAttributesW(Win(wide));
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Drive letter, colon and backslash are required, so a network path does not count as absolute
// here.
bool IsAbsolute(const String& wide) {
  wchar16 c = wide.AtW(0);
  return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && wide.AtW(1) == ':' && wide.AtW(2) == '\\';
}

bool EndsInBackslash(const String& wide) { return wide.LengthW() > 3 && wide.AtW(wide.LengthW() - 1) == '\\'; }

TEST(SystemFolders, Sensible) {
  const FolderKind existing[] = {FolderKind::kDesktop,      FolderKind::kCommonDesktop, FolderKind::kPersonal,
                             FolderKind::kFonts,        FolderKind::kStartMenu,     FolderKind::kCommonStartMenu,
                             FolderKind::kPrograms,     FolderKind::kCommonPrograms, FolderKind::kAppData,
                             FolderKind::kCommonAppData, FolderKind::kProgramFiles, FolderKind::kCommonFiles,
                             FolderKind::kSystem,       FolderKind::kProfile,       FolderKind::kDevicePath};
  for (FolderKind f : existing) {
    String path = FolderPathW(f);
    SCOPED_TRACE(Show(path));
    EXPECT_TRUE(IsAbsolute(path)) << int(f);
    EXPECT_FALSE(EndsInBackslash(path)) << int(f);
    EXPECT_TRUE(IsDirectory(path)) << int(f);
  }
  // These folders need not exist on a given machine, so only the form is checked. A remaining %
  // would mean that a variable from the registry was not expanded.
  for (FolderKind f : {FolderKind::kMedia, FolderKind::kWebRoot, FolderKind::kWebRootParent, FolderKind::kFavorites}) {
    String path = FolderPathW(f);
    EXPECT_TRUE(IsAbsolute(path)) << int(f) << " " << Show(path);
    EXPECT_EQ(-1, path.FindW(u"%")) << Show(path);
  }
  String programs = FolderPathW(FolderKind::kProgramFiles);
  EXPECT_TRUE(programs.StartsWithW(u"C:\\", true)) << Show(programs);
  // A 32-bit process on 64-bit Windows is shown the 32-bit folder.
  EXPECT_EQ(OsIs64(CurrentOs()), programs.EndsWithW(u" (x86)")) << Show(programs);
  String common = FolderPathW(FolderKind::kCommonFiles);
  EXPECT_TRUE(common.StartsWithW(programs.TextW(), true)) << Show(common);
  String desktop = FolderPathW(FolderKind::kDesktop);
  // The user's desktop and the shared one must differ; equal paths would mean that one lookup had
  // fallen back to the other's answer.
  EXPECT_FALSE(desktop.EqualsIW(FolderPathW(FolderKind::kCommonDesktop).TextW())) << Show(desktop);
}

TEST(SystemFolders, SixtyFourBitProgramFilesExists) {
  if (!OsIs64(CurrentOs())) GTEST_SKIP() << "32-bit Windows";
  String programs = FolderPathW(FolderKind::kProgramFiles);
  // Turns C:\Program Files (x86) into C:\Program Files, which has to exist on 64-bit Windows.
  DropX86EndingW(programs);
  EXPECT_TRUE(IsDirectory(programs)) << Show(programs);
  String common = FolderPathW(FolderKind::kCommonFiles);
  // Here " (x86)" stands in the middle of the path, before \Common Files, so the function that
  // cuts only an ending would leave it in.
  DropFirstX86W(common);
  EXPECT_TRUE(common.StartsWithW(programs.TextW())) << Show(common);
}

TEST(SystemFolders, EightBitFormsMatch) {
  for (FolderKind f : {FolderKind::kDesktop, FolderKind::kPersonal, FolderKind::kProgramFiles, FolderKind::kCommonAppData}) {
    String narrow = FolderPath(f);
    String back;
    // A leading | marks UTF-8 and is no part of the path, so it is skipped before decoding. Either
    // way the text must come back equal to the wide answer.
    if (narrow.At(0) == '|')
      ASSERT_TRUE(ToWide(narrow.Text() + 1, kToEnd, back, 65001));
    else
      ASSERT_TRUE(ToWide(narrow.Text(), kToEnd, back, -1));
    EXPECT_EQ(0, back.CompareW(FolderPathW(f))) << narrow.Text();
  }
  // The 8-bit system folder is the system directory, the UTF-16 one the
  // shell's 32-bit system folder.
  String narrow = SystemDirectory(), wide;
  ASSERT_TRUE(ToWide(narrow.Text(), kToEnd, wide, -1));
  EXPECT_TRUE(wide.EqualsIW(SystemDirectoryW().TextW())) << narrow.Text();
  EXPECT_TRUE(IsDirectory(FolderPathW(FolderKind::kSystem)));
}

TEST(SystemFolders, Directories) {
  String windows = WindowsDirectoryW();
  EXPECT_TRUE(IsDirectory(windows)) << Show(windows);
  // The environment and the directory call are two separate routes to the same folder, compared
  // without regard to case.
  String root = SystemFolderSource().ExpandEnvironment(String::FromW(u"%SystemRoot%"));
  EXPECT_TRUE(root.EqualsIW(windows.TextW())) << Show(root);
  EXPECT_TRUE(SystemDirectoryW().StartsWithW(windows.TextW(), true));
  EXPECT_TRUE(IsDirectory(SystemDirectoryW()));
  String temp = TempDirectoryW();
  EXPECT_TRUE(IsDirectory(temp)) << Show(temp);
  EXPECT_FALSE(EndsInBackslash(temp));
  EXPECT_FALSE(TempDirectory().EndsWith("\\"));
  EXPECT_TRUE(WindowsDirectory().EqualsI(FolderTextFromWide(windows).Text()));
  char boot = BootDrive();
  EXPECT_TRUE(boot >= 'A' && boot <= 'Z') << boot;
}

// Our own values under a scratch key, to see what the registry reader makes
// of them.
class ScratchKey : public testing::Test {
 protected:
  // ASSERT makes this a fatal failure, on which the framework skips the test body, so no test runs
  // without its key.
  void SetUp() override {
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Parnassel Tests\\Folders", 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key_, nullptr));
  }
  // The delete works only on a key without subkeys, so tests may add values here but no keys below
  // it. The parent key is left behind.
  void TearDown() override {
    RegCloseKey(key_);
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Parnassel Tests\\Folders");
  }
  // The size is in bytes and is stored as given, which lets a test leave out the terminator. A
  // failed ASSERT leaves only this helper, and the test goes on.
  void Set(const wchar_t* name, DWORD type, const void* data, DWORD size) {
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key_, name, 0, type, static_cast<const BYTE*>(data), size));
  }
  // Looks the value up by path through the source under test and not through key_.
  String Read(const char* name) {
    return SystemFolderSource().RegistryText(RegistryRoot::kCurrentUser, "Software\\Parnassel Tests\\Folders", name);
  }
  HKEY key_ = nullptr;
};

TEST_F(ScratchKey, RegistryReads) {
  const wchar_t text[] = L"C:\\caf\u00e9";
  Set(L"plain", REG_SZ, text, sizeof(text));
  // The text takes 16 bytes with its terminator; storing 14 leaves the terminator out, and the
  // reader must still stop at the right place.
  Set(L"unterminated", REG_SZ, text, sizeof(text) - 2);
  // Six characters and a terminator of two bytes each make 14.
  Set(L"expand", REG_EXPAND_SZ, L"%TEMP%", 14);
  // A value of another type must read as empty and not as its raw bytes.
  Set(L"number", REG_DWORD, "\1\0\0\0", 4);
  Set(L"empty", REG_SZ, L"", 2);
  EXPECT_TRUE(Read("plain").EqualsW(u"C:\\caf\u00e9"));
  EXPECT_TRUE(Read("unterminated").EqualsW(u"C:\\caf\u00e9"));
  EXPECT_TRUE(Read("expand").EqualsW(u"%TEMP%"));  // read as it stands
  EXPECT_TRUE(Read("number").IsEmpty());
  EXPECT_TRUE(Read("empty").IsEmpty());
  EXPECT_TRUE(Read("missing").IsEmpty());
  EXPECT_TRUE(SystemFolderSource().RegistryText(RegistryRoot::kCurrentUser, "Software\\Parnassel Tests\\None", "x")
                  .IsEmpty());
  String ansi =
      SystemFolderSource().RegistryTextA(RegistryRoot::kCurrentUser, "Software\\Parnassel Tests\\Folders", "plain");
  EXPECT_STREQ("C:\\caf\xE9", ansi.Text());  // our prefix's code page is 1252
}

// volatile keeps the compiler from dropping the write, which has to fault for the test to mean
// anything.
void WriteThroughNull(void*) { *static_cast<volatile int*>(nullptr) = 1; }
void Raise(void*) { RaiseException(0xE0000001, 0, 0, nullptr); }
// Shows that the guarded function really ran, ran once, and received its argument.
void Count(void* n) { ++*static_cast<int*>(n); }

// The exception chain's head.
void* ChainHead() { return static_cast<NT_TIB*>(CurrentThreadBlock())->ExceptionList; }

// False means that an exception was swallowed, true that the function came back normally. After
// either outcome the chain's head must be the one from before: a handler left linked would point
// into a stack frame that no longer exists. Both a memory fault and an exception raised by
// software are tried.
TEST(GuardedCall, SwallowsStructuredExceptions) {
  void* before = ChainHead();
  EXPECT_FALSE(CallGuarded(WriteThroughNull, nullptr));
  EXPECT_EQ(before, ChainHead());
  EXPECT_FALSE(CallGuarded(Raise, nullptr));
  int n = 0;
  EXPECT_TRUE(CallGuarded(Count, &n));
  EXPECT_EQ(1, n);
  EXPECT_EQ(before, ChainHead());
  // The chain is whole again: a second fault is caught as well.
  EXPECT_FALSE(CallGuarded(WriteThroughNull, nullptr));
}

// Only the reported success is checked, not what the shell does with it. The desktop call is made
// with both values of its flag.
TEST(ShellNotify, CallsAreMade) {
  EXPECT_TRUE(NotifyAssociationsChanged());
  EXPECT_TRUE(NotifyDesktopChanged(false));
  EXPECT_TRUE(NotifyDesktopChanged(true));
  EXPECT_TRUE(NotifyFontsChanged());
}

}  // namespace
