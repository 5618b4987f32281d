// Component registration in the real registry under Wine: a COM server and
// a type library of our own register and unregister, shared-file counts go
// up once and come down with the files, drivers are copied and removed,
// applets are announced only in an existing key, binding keeps the date.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/package_format.h"
#include "core/disk_file.h"
#include "core/file_system.h"
#include "core/path.h"
#include "engine/file_rules.h"
#include "engine/install_log.h"
#include "engine/messages.h"
#include "engine/registration.h"
#include "engine/setup_state.h"
#include "platform/shell_folders.h"

namespace {

// Runs the engine's registration and removal functions on real keys, files and libraries, then
// compares what they left behind with the expected state. The tests fill the fixture's setup
// state, call the engine, and read the result back from four places: the registry, the disk, the
// install log and the failure summary. The log and the summary are global, so the fixture opens
// and clears them around a test, and reading the log restarts it. Counts in SharedDLLs are planted
// before a release call, because they decide whether a file goes. Keys and files have fixed names,
// so cleaning runs both before and after a test.
std::string Std(const String& s) { return std::string(s.Text(), size_t(s.Length())); }
String T(const std::string& s) { return String(s.data(), int32_t(s.size())); }
// The cast relies on wchar_t being 16 bits wide on Windows, which lets the library's wide text go
// straight to the W functions.
const wchar_t* Sys(const String& wide) { return reinterpret_cast<const wchar_t*>(wide.TextW()); }

const char kSharedDlls[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
// Relative to HKEY_CLASSES_ROOT. It has to match the class that the ps_com_server.dll fixture
// writes when it registers, since the key's presence is the proof that registration ran.
const char kServerClass[] = "CLSID\\{6F1C2D3E-4A5B-4C6D-8E7F-90A1B2C3D4E5}";
// Names the 1.2 version key, so a library registered under another version would not satisfy the
// test. Clean removes the parent key with whatever versions lie below it.
const char kLibraryKey[] = "TypeLib\\{3B9E0D1A-7C2F-4E58-A1B6-C4D5E6F70812}\\1.2";
const char kApplets[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Control Panel\\Cpls";

// Opens without creating, so asking does not change the answer. A key that exists but cannot be
// read also counts as absent.
bool KeyExists(HKEY root, const char* key) {
  HKEY h;
  if (RegOpenKeyExA(root, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

// The count of a path in SharedDLLs; -1 when it has none.
long Count(const String& path) {
  HKEY h;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSharedDlls, 0, KEY_READ, &h) != ERROR_SUCCESS) return -1;
  DWORD value = 0, size = sizeof value;
  // The path itself is the value's name. The buffer takes four bytes, so a longer value makes the
  // query fail and reads as -1.
  LONG r = RegQueryValueExA(h, path.Text(), nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(h);
  // A stored 0 comes back as 0 and stays distinct from -1, which the release test needs: a file
  // with count 0 is deleted, one without a count is kept.
  return r == ERROR_SUCCESS ? long(value) : -1;
}

// A negative count removes the value, the counterpart of Count's -1; removing one that is not
// there does no harm.
void SetCount(const String& path, long count) {
  HKEY h;
  // Creates the table when it is absent. A failed assertion here leaves this helper, not the test
  // that called it.
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSharedDlls, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr), 0);
  if (count < 0) {
    RegDeleteValueA(h, path.Text());
  } else {
    DWORD value = DWORD(count);
    RegSetValueExA(h, path.Text(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  }
  RegCloseKey(h);
}

// A directory of that name would count as well.
bool FileExists(const String& path) { return GetFileAttributesA(path.Text()) != INVALID_FILE_ATTRIBUTES; }

// Answers the message boxes of one thread with No, keeping their texts.
struct BoxAnswerer {
  // The thread whose boxes are answered, which is the one calling the engine and not the one
  // running AnswerBoxes.
  DWORD thread;
  // Written by the answering thread; the test reads it after that thread has ended.
  std::string texts;
  volatile bool stop;
};

BOOL CALLBACK AnswerBox(HWND window, LPARAM context) {
  char name[16];
  // "#32770" is the system's window class for dialogs, message boxes included. Returning TRUE
  // continues the enumeration with the next window.
  if (!GetClassNameA(window, name, sizeof name) || std::string(name) != "#32770") return TRUE;
  std::string& texts = reinterpret_cast<BoxAnswerer*>(context)->texts;
  // The box's text is its static control holding the longest text.
  std::string text;
  // A box can hold several static controls, the icon being one, so the longest text is kept and
  // not the first.
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char piece[512] = {};
    if (GetClassNameA(child, name, sizeof name) && std::string(name) == "Static" &&
        GetWindowTextA(child, piece, sizeof piece) > int(text.size()))
      text = piece;
  }
  // A box still being made has no text yet: it is answered once it shows.
  if (!IsWindowVisible(window) || text.empty()) return TRUE;
  // The bar ends one box's text, so a second, unexpected box would show up in the comparison.
  texts += text + "|";
  // Sends what a click on No would send. The call returns once the box's thread has handled it.
  SendMessageA(window, WM_COMMAND, IDNO, 0);
  return TRUE;
}

// Needs a thread of its own, because a message box blocks the thread that opened it until it is
// answered.
DWORD WINAPI AnswerBoxes(void* context) {
  BoxAnswerer& a = *static_cast<BoxAnswerer*>(context);
  while (!a.stop) {
    EnumThreadWindows(a.thread, AnswerBox, LPARAM(&a));
    // Polls about fifty times a second, so a box waits briefly and the loop notices stop soon
    // after it is set.
    Sleep(20);
  }
  return 0;
}

// Looks next to the test program, so the fixtures are found whatever the current directory is.
String BesideTests(const char* name) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  return JoinPath(DirectoryPart(self).Text(), name);
}

class Registration : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = JoinPath(PathFromWide(SystemTempDirectoryW().TextW()).Text(), "ps_registration");
    // Removes what an interrupted earlier run may have left, such as a count that would change the
    // expected numbers.
    Clean();
    ASSERT_TRUE(MakeDirectory(root_.Text()));
    // A known question text, so that the answered box can be compared word for word.
    SetMessage(state_, kMsgSharedFileQuestion, "Delete %s?");
    CurrentInstallLog().failureSummary.Clear();
    ASSERT_TRUE(OpenInstallLog());
  }
  void TearDown() override {
    CloseInstallLog();
    CurrentInstallLog().failureSummary.Clear();
    Clean();
  }
  // The files go before the directory, since RemoveDirectoryA refuses one that is not empty. A
  // test that puts a new file name into root_ has to add it here, and to the count list if it gets
  // a count.
  void Clean() {
    RegDeleteTreeA(HKEY_CLASSES_ROOT, kServerClass);
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "TypeLib\\{3B9E0D1A-7C2F-4E58-A1B6-C4D5E6F70812}");
    for (const char* name : {"a.dll", "b.dll", "c.dll", "d.dll", "e.dll", "server.dll", "library.tlb"})
      SetCount(Path(name), -1);
    for (const char* name : {"a.dll", "b.dll", "c.dll", "d.dll", "e.dll", "server.dll", "library.tlb", "tool.exe", "faulty.dll",
                             "log.txt", "driver.inf"})
      DeleteFileA(Path(name).Text());
    RemoveDirectoryA(root_.Text());
  }
  String Path(const char* name) const { return JoinPath(root_.Text(), name); }
  // Overwrites an existing file. A failed copy is reported but does not stop the test, and the
  // path is returned either way.
  String Copy(const char* fixture, const char* name) {
    String to = Path(name);
    EXPECT_TRUE(CopyFileA(BesideTests(fixture).Text(), to.Text(), FALSE)) << fixture;
    return to;
  }
  // Writes the text without its terminating zero; the default gives a file of one byte for tests
  // that look at existence alone.
  void Put(const char* name, const char* text = "x") {
    HANDLE h = CreateFileA(Path(name).Text(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n;
    WriteFile(h, text, DWORD(strlen(text)), &n, nullptr);
    CloseHandle(h);
  }
  // What the log holds so far; the log starts afresh.
  std::string TakeLog() {
    // The log's content is reached by having it appended to a file. That file is deleted first, so
    // the bytes read back come from this log alone.
    String copyW = WidePath(Path("log.txt"));
    DeleteFileW(Sys(copyW));
    EXPECT_TRUE(AppendInstallLogRecord(copyW.TextW(), String(), String()));
    String bytes;
    LoadFileW(copyW.TextW(), bytes);
    DeleteFileW(Sys(copyW));
    // Reopening is what makes a second TakeLog in the same test return just the newer lines.
    EXPECT_TRUE(OpenInstallLog());
    return Std(bytes);
  }
  std::string Summary() const { return Std(FailureSummary()); }

  SetupState state_;
  String root_;
};

TEST_F(Registration, ComServerRegistersInProcessAndUnregistersWithItsFile) {
  String server = Copy("ps_com_server.dll", "server.dll");
  // A system library that loads but has no DllRegisterServer, so it gets past loading and fails at
  // the entry point. With the missing file before it, both failure stages are covered.
  String noEntry = JoinPath(PathFromWide(SystemDirectoryW().TextW()).Text(), "version.dll");
  state_.comServers.Append(server);
  state_.comServers.Append(Path("missing.dll"));
  state_.comServers.Append(noEntry);
  RegisterComponents(state_);
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, kServerClass));
  // The three lines in list order show that a failing entry does not end the run.
  EXPECT_EQ(TakeLog(), "Registering COM File \"" + Std(server) + "\"...OK\r\n" +
                           "Registering COM File \"" + Std(Path("missing.dll")) + "\"...LoadLibrary() Failed\r\n" +
                           "Registering COM File \"" + Std(noEntry) +
                           "\"...GetProcAddress(\"DllRegisterServer\") Failed\r\n");

  // The last count: the server is unregistered and deleted.
  SetCount(server, 1);
  // A list entry is a quoted path with its marker just before the closing quote; '^' stands for a
  // COM server. The count goes from 1 to nothing, so the server is unregistered and its file and
  // value disappear.
  ReleaseSharedFiles(state_, T("\"" + Std(server) + "^\""));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kServerClass));
  EXPECT_FALSE(FileExists(server));
  EXPECT_EQ(Count(server), -1);
  EXPECT_EQ(Summary(), "");
}

TEST_F(Registration, FaultingServerIsReportedAndTheNextOneStillRegisters) {
  String faulty = Copy("ps_faulty_server.dll", "faulty.dll");
  String server = Copy("ps_com_server.dll", "server.dll");
  state_.comServers.Append(faulty);
  state_.comServers.Append(server);
  // The server runs inside the test process, so reaching the next line at all shows that the crash
  // was contained.
  RegisterComponents(state_);
  EXPECT_EQ(TakeLog(), "Registering COM File \"" + Std(faulty) + "\"...CRASHED!\r\n" + "Registering COM File \"" +
                           Std(server) + "\"...OK\r\n");
  // The summary names the file without its directory, while the log has the full path.
  EXPECT_EQ(Summary(), "Crashed while registering COM file faulty.dll\r\n");
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, kServerClass));
}

TEST_F(Registration, SixtyFourBitProductUsesTheSystemsRegistrationProgram) {
  // Takes the other route: the missing file is now reported with a code and not as a LoadLibrary()
  // failure.
  state_.Bitness = 1;
  String server = Copy("ps_com_server.dll", "server.dll");
  state_.comServers.Append(server);
  state_.comServers.Append(Path("missing.dll"));
  RegisterComponents(state_);
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, kServerClass));
  std::string log = TakeLog();
  std::string first = "Registering COM File \"" + Std(server) + "\"...OK\r\n";
  // Compared in pieces, because the code at the end is not fixed; the last check merely demands
  // that it is not 0.
  EXPECT_EQ(log.substr(0, first.size()), first);
  std::string failed = "Registering COM File \"" + Std(Path("missing.dll")) + "\"...FAILED, code ";
  EXPECT_EQ(log.substr(first.size(), failed.size()), failed) << log;
  EXPECT_NE(log.substr(first.size() + failed.size()), "0\r\n");

  SetCount(server, 1);
  ReleaseSharedFiles(state_, T("\"" + Std(server) + "^\""));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kServerClass));
  EXPECT_FALSE(FileExists(server));
}

TEST_F(Registration, TypeLibraryRegistersAndUnregisters) {
  String library = Copy("ps_type_library.tlb", "library.tlb");
  state_.typeLibraries.Append(library);
  state_.typeLibraries.Append(Path("missing.tlb"));
  RegisterComponents(state_);
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, kLibraryKey));
  std::string log = TakeLog();
  std::string ok = "Registering Type Library \"" + Std(library) + "\"...OK\r\n";
  std::string failed = "Registering Type Library \"" + Std(Path("missing.tlb")) + "\"...FAILED\r\n";
  // Success and failure share one prefix comparison, since the text after FAILED differs between
  // systems.
  EXPECT_EQ(log.substr(0, ok.size() + failed.size()), ok + failed);
  // Then the system's text (Wine has none for this result) and a line end.
  EXPECT_GE(log.size(), ok.size() + failed.size() + 2);
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n") << log;

  SetCount(library, 1);
  // The byte 0xA9 marks a type library, as '^' marks a COM server. Without it the file would be
  // released with no hint that a registration belongs to it.
  ReleaseSharedFiles(state_, T("\"" + Std(library) + "\xA9\""));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kLibraryKey));
  EXPECT_FALSE(FileExists(library));
}

TEST_F(Registration, SharedFilesAreCountedOncePerProduct) {
  state_.ProductFlags |= FlagMask(kFlagMakeUninstaller);
  // a.dll was counted by the earlier installation of this product; b.dll
  // by another product; c.dll is installed twice.
  state_.earlierSharedFiles = T("\"" + Std(Path("A.DLL")) + "\"");
  // The earlier list spells this path in capitals, so the count staying at 1 also shows that paths
  // are matched without regard to case.
  SetCount(Path("a.dll"), 1);
  SetCount(Path("b.dll"), 1);
  state_.sharedFileList.Append(Path("a.dll"));
  // The trailing blank is a marker and not part of the path: the count is kept under the bare
  // name, yet the list keeps the marker.
  state_.sharedFileList.Append(T(Std(Path("b.dll")) + " "));
  state_.sharedFileList.Append(T(Std(Path("c.dll")) + "^"));
  state_.sharedFileList.Append(T(Std(Path("c.dll")) + "^"));
  UpdateSharedFileCounts(state_);
  EXPECT_EQ(Count(Path("a.dll")), 1);
  // Another product's 1 becomes 2. c.dll starts without a value and ends at 1, although it was
  // appended twice.
  EXPECT_EQ(Count(Path("b.dll")), 2);
  EXPECT_EQ(Count(Path("c.dll")), 1);
  // Four entries went in and three remain: the earlier list comes first in its own spelling and
  // absorbs a.dll, and the second c.dll is dropped.
  ASSERT_EQ(state_.sharedFileList.Count(), 3);
  EXPECT_EQ(Std(state_.sharedFileList[0]), Std(Path("A.DLL")));
  EXPECT_EQ(Std(state_.sharedFileList[1]), Std(Path("b.dll")) + " ");
  EXPECT_EQ(Std(state_.sharedFileList[2]), Std(Path("c.dll")) + "^");
  EXPECT_EQ(TakeLog(), "");
}

TEST_F(Registration, ReleasingCountsDeletesOnlyTheFilesNobodyHolds) {
  // before and after are counts as Count returns them, so -1 means no value. For a.dll 2 becomes 1
  // and the file stays; for b.dll 1 becomes -1 and the file goes.
  const struct {
    const char* name;
    const char* marker;
    long before;
    long after;
    bool stays;
  } cases[] = {
      {"a.dll", "", 2, 1, true},     // another product holds it
      {"b.dll", "", 1, -1, false},   // the last holder
      {"c.dll", "", 0, 0, false},    // nobody holds it: the count stays as it is
      {"d.dll", " ", 1, -1, true},   // never removed
      {"e.dll", "", -1, -1, true},   // not in the table: not ours to delete
  };
  String list;
  for (const auto& c : cases) {
    Put(c.name);
    SetCount(Path(c.name), c.before);
    // Entries are joined by semicolons with none in front, and one call then handles the five
    // cases together.
    if (!list.IsEmpty()) list.AppendChar(';');
    list.Append(T("\"" + Std(Path(c.name)) + c.marker + "\""));
  }
  ReleaseSharedFiles(state_, list);
  for (const auto& c : cases) {
    EXPECT_EQ(Count(Path(c.name)), c.after) << c.name;
    EXPECT_EQ(FileExists(Path(c.name)), c.stays) << c.name;
  }
  // Keeping a file, or finding no count for it, is not a failure.
  EXPECT_EQ(Summary(), "");
}

TEST_F(Registration, LastHolderAsksBeforeDeletingUnlessSilent) {
  state_.ProductFlags |= FlagMask(kFlagAskSharedRemoval);
  Put("a.dll");
  Put("b.dll");
  SetCount(Path("a.dll"), 1);
  SetCount(Path("b.dll"), 1);
  // The engine opens its box on the calling thread, so this thread's number is the one to watch.
  BoxAnswerer answerer = {GetCurrentThreadId(), "", false};
  HANDLE thread = CreateThread(nullptr, 0, AnswerBoxes, &answerer, 0, nullptr);
  ReleaseSharedFiles(state_, T("\"" + Std(Path("a.dll")) + "\""));
  // Silent from here on: b.dll is deleted without a question even though the asking flag is still
  // set.
  state_.automaticMode = true;
  ReleaseSharedFiles(state_, T("\"" + Std(Path("b.dll")) + "\""));
  answerer.stop = true;
  // The thread uses a local variable of this test, so it must have ended before the texts are read
  // and before the test returns.
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  EXPECT_EQ(answerer.texts, "Delete " + Std(Path("a.dll")) + "?|");
  EXPECT_TRUE(FileExists(Path("a.dll")));  // answered No: only the count went
  EXPECT_EQ(Count(Path("a.dll")), -1);
  EXPECT_FALSE(FileExists(Path("b.dll")));
}

// A new machine may lack the table: the installation makes it and counts.
// An uninstallation that finds none counts nothing down and deletes nothing.
TEST_F(Registration, WithoutTheSharedFilesTableTheInstallationMakesItAndTheUninstallationKeepsTheFiles) {
  // Other tests use the table: its values are put back afterwards.
  struct Saved {
    std::string name;
    DWORD type;
    std::string data;
  };
  std::vector<Saved> saved;
  HKEY h;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSharedDlls, 0, KEY_READ, &h), 0);
  for (DWORD i = 0;; ++i) {
    char name[1024], data[1024];
    DWORD nameSize = sizeof name, dataSize = sizeof data, type = 0;
    if (RegEnumValueA(h, i, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataSize)) break;
    saved.push_back({std::string(name, nameSize), type, std::string(data, dataSize)});
  }
  RegCloseKey(h);
  ASSERT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, kSharedDlls), 0);

  state_.earlierSharedFiles = "\"C:\\earlier.dll\"";
  state_.sharedFileList.Append(Path("a.dll"));
  UpdateSharedFileCounts(state_);
  EXPECT_EQ(Summary(), "");
  EXPECT_EQ(Count(Path("a.dll")), 1);
  ASSERT_EQ(state_.sharedFileList.Count(), 2);  // the earlier list and the new file
  EXPECT_EQ(Std(state_.sharedFileList[0]), "C:\\earlier.dll");
  ASSERT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, kSharedDlls), 0);

  CurrentInstallLog().failureSummary.Clear();
  Put("a.dll");
  ReleaseSharedFiles(state_, T("\"" + Std(Path("a.dll")) + "\""));
  EXPECT_EQ(Summary(), "REGISTRY ERROR:  Unable to adjust shared file reference counts.\r\n\r\n");
  EXPECT_TRUE(FileExists(Path("a.dll")));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kSharedDlls));  // an uninstallation only opens it
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSharedDlls, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr), 0);
  for (const Saved& v : saved)
    RegSetValueExA(h, v.name.empty() ? nullptr : v.name.c_str(), 0, v.type,
                   reinterpret_cast<const BYTE*>(v.data.data()), DWORD(v.data.size()));
  RegCloseKey(h);
}

TEST_F(Registration, DriverIsCopiedToTheSystemAndRemoved) {
  // A minimal driver description without a device or a file to copy, so installing it touches
  // nothing but the file itself.
  Put("driver.inf",
      "[Version]\r\nSignature=\"$Windows NT$\"\r\nClass=System\r\n"
      "ClassGuid={4D36E97D-E325-11CE-BFC1-08002BE10318}\r\nProvider=Parnassel Tests\r\n"
      "DriverVer=01/01/2024,1.0.0.0\r\n");
  state_.drivers.Append(Path("driver.inf"));
  RegisterComponents(state_);
  ASSERT_EQ(state_.drivers.Count(), 1);
  // The engine replaces the entry with the place where the copy ended up. RemoveDrivers needs that
  // path, not the original one.
  String installed = state_.drivers[0];
  EXPECT_TRUE(FileExists(installed)) << Std(installed);
  EXPECT_EQ(TakeLog(), "\r\nInstalling driver \"" + Std(Path("driver.inf")) + "\"...OK\r\nFinal driver location: " +
                           Std(installed) + "\r\n");
  // Windows refuses to delete a read-only file, so the removal has to cope with the attribute.
  SetFileAttributesA(installed.Text(), FILE_ATTRIBUTE_READONLY);
  RemoveDrivers(state_.drivers);
  EXPECT_FALSE(FileExists(installed));
}

TEST_F(Registration, AppletIsAnnouncedOnlyInAnExistingKey) {
  // Decides two things: the failure half runs just when the key is absent, and the key is removed
  // at the end just when this test made it.
  bool existed = KeyExists(HKEY_LOCAL_MACHINE, kApplets);
  FileRecord record;
  record.kind = kFileApplet;
  // No such file is created; registration writes the path as text.
  String applet = Path("tool.cpl");
  if (!existed) {
    RegisterControlPanelApplet(state_, record, applet);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kApplets));
    std::string log = TakeLog();
    // Without a description the file name serves as the applet's name.
    std::string failed = "Registering control panel applet \"tool.cpl\"...FAILED!\r\n";
    EXPECT_EQ(log.substr(0, failed.size()), failed);
    EXPECT_GT(log.size(), failed.size() + 4) << "the system's text follows";
    // A failed announcement leaves no record behind.
    EXPECT_EQ(state_.registryRecords.Count(), 0);
    HKEY h;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kApplets, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr), 0);
    RegCloseKey(h);
  }
  record.description = "Parnassel Tool";
  RegisterControlPanelApplet(state_, record, applet);
  EXPECT_EQ(TakeLog(), "Registering control panel applet \"Parnassel Tool\"...OK\r\n");
  ASSERT_EQ(state_.registryRecords.Count(), 1);
  // The record is the key with the value's name as its last part, starting with a backslash and
  // the short root name.
  EXPECT_EQ(Std(state_.registryRecords[0]),
            "\\HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Control Panel\\Cpls\\Parnassel Tool");
  char value[MAX_PATH] = {};
  DWORD size = sizeof value;
  EXPECT_EQ(RegGetValueA(HKEY_LOCAL_MACHINE, kApplets, "Parnassel Tool", RRF_RT_REG_SZ, nullptr, value, &size), 0);
  EXPECT_EQ(std::string(value), Std(applet));
  HKEY h;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kApplets, 0, KEY_ALL_ACCESS, &h) == 0) {
    RegDeleteValueA(h, "Parnassel Tool");
    RegCloseKey(h);
  }
  if (!existed) RegDeleteKeyA(HKEY_LOCAL_MACHINE, kApplets);
}

TEST_F(Registration, BindingKeepsTheFilesDate) {
  String tool = Copy("ps_com_server.dll", "tool.exe");
  FILETIME old = {0x2F8C0000, 0x01C00000};  // a day in 1998
  HANDLE h = CreateFileA(tool.Text(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Sets the last write time alone; the null arguments leave creation and access times as they
  // are.
  SetFileTime(h, nullptr, nullptr, &old);
  CloseHandle(h);
  BindExecutable(state_, tool);
  std::string log = TakeLog();
  std::string head = "Binding " + Std(tool) + " : ";
  EXPECT_EQ(log.substr(0, head.size()), head);
  // Either outcome is accepted, as binding depends on the system. The date has to survive in both
  // cases.
  EXPECT_TRUE(log.substr(head.size()) == "OK\r\n" || log.substr(head.size(), 8) == "FAILED\r\n") << log;
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExA(tool.Text(), GetFileExInfoStandard, &data));
  EXPECT_EQ(CompareFileTime(&data.ftLastWriteTime, &old), 0);
}

TEST_F(Registration, MissingInstallerPackageStaysInTheRecord) {
  String missing = Path("missing.msi");
  Vector<String> lines;
  // A record is the quoted package path, a comma and a number.
  lines.Append(T("\"" + Std(missing) + "\",2"));
  lines.Append("not a record");
  RemoveInstallerPackages(state_, lines);
  // The failed package keeps its line unchanged, while the line that is not a record is dropped.
  ASSERT_EQ(lines.Count(), 1);
  EXPECT_EQ(Std(lines[0]), "\"" + Std(missing) + "\",2");
  std::string summary = Summary();
  const std::string head = "Failed to uninstall missing.msi, code ";
  EXPECT_EQ(summary.substr(0, head.size()), head);
  // The code is followed by a colon, so "0:" would mean a failure reported with a success code.
  EXPECT_NE(summary.substr(head.size(), 2), "0:") << summary;
}

}  // namespace
