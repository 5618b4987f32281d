// The registry layer against Wine's real registry: keys appear with their
// parents and vanish again, every value type lands with its bytes, the
// deletions answer with their result codes, the all-profiles form reaches
// the current user's hive, and the registry lines and associations of a
// package are applied with their failure texts.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "engine/install_log.h"
#include "engine/registry.h"
#include "engine/registry_layer.h"
#include "engine/setup_state.h"

namespace {

// Drives the registry classes and functions of the engine and checks their effect through direct
// Windows calls, so that a mistake shared by the layer's own reading and writing would still show.
// The first tests work upwards from a single key object to the all-profiles form and the 64-bit
// view; the last two feed whole registry lines and association records and also compare the
// failure summary. That summary is global and is cleared before a test. Test keys lie below a key
// named after the process, except where machine-wide or class keys are needed.
std::string Std(const String& s) { return std::string(s.Data() ? s.Data() : "", size_t(s.Length())); }

// The test's own key under HKEY_CURRENT_USER\Software, removed afterwards.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number keeps two simultaneous runs apart. The class keys removed in TearDown
    // have fixed names and lack that separation.
    base_ = "Software\\Parnassel Tests\\registry-" + std::to_string(GetCurrentProcessId());
    CurrentInstallLog().failureSummary.Clear();
  }
  void TearDown() override {
    RegDeleteTreeA(HKEY_CURRENT_USER, base_.c_str());
    RegDeleteTreeA(HKEY_CLASSES_ROOT, ".pstest-a");
    RegDeleteTreeA(HKEY_CLASSES_ROOT, ".pstest-b");
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "PsTest.Other");
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "PsTest.Ours");
  }
  std::string Key(const std::string& sub = "") const { return sub.empty() ? base_ : base_ + "\\" + sub; }
  // view adds KEY_WOW64_64KEY or KEY_WOW64_32KEY; 0 looks in the view that is natural for this
  // process.
  static bool Exists(HKEY root, const std::string& key, REGSAM view = 0) {
    HKEY h;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ | view, &h) != ERROR_SUCCESS) return false;
    RegCloseKey(h);
    return true;
  }
  // The type and bytes of a value; type REG_NONE - 1 when it is missing.
  static std::pair<DWORD, std::string> Value(HKEY root, const std::string& key, const char* name) {
    // A value longer than this makes the query fail and is then reported as missing, so test data
    // has to stay shorter.
    char data[256];
    DWORD type = 0, size = sizeof data;
    HKEY h;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return {DWORD(-1), ""};
    LONG result = RegQueryValueExA(h, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(h);
    if (result != ERROR_SUCCESS) return {DWORD(-1), ""};
    // Wine's 8-bit interface stores text types with a terminator of its own.
    if ((type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) && size && !data[size - 1]) --size;
    return {type, std::string(data, size)};
  }
  std::string base_;
};

TEST_F(RegistryTest, KeysWithParentsAppearAndVanish) {
  RegistryKey key;
  EXPECT_FALSE(key.Open(kRootCurrentUser, Key("a\\b\\c").c_str(), false));
  EXPECT_EQ(key.Error(), DWORD(ERROR_FILE_NOT_FOUND));
  ASSERT_TRUE(key.Open(kRootCurrentUser, Key("a\\b\\c").c_str(), true));
  EXPECT_TRUE(key.WasCreated());
  EXPECT_EQ(Std(key.Path()), "HKEY_CURRENT_USER\\" + Key("a\\b\\c") + "\\");
  EXPECT_TRUE(Exists(HKEY_CURRENT_USER, Key("a\\b\\c")));
  ASSERT_TRUE(key.OpenPath(("\\hkcu\\" + Key("a\\b")).c_str(), true));
  EXPECT_FALSE(key.WasCreated());

  RegistryKey sub;
  ASSERT_TRUE(sub.OpenSubkey(key, "d", true));
  EXPECT_EQ(Std(sub.Path()), "HKEY_CURRENT_USER\\" + Key("a\\b\\d") + "\\");
  ASSERT_TRUE(sub.WriteText("v", String("x")));
  sub.Close();

  EXPECT_EQ(key.DeleteSubkey("missing", false), kRegistryMissing);
  // A name with an empty part stands for the open key itself: refused.
  for (const char* name : {"", "\\", "d\\", "\\d", "x\\\\d"}) {
    EXPECT_EQ(key.DeleteSubkey(name, false), kRegistryFailed) << name;
    EXPECT_EQ(key.Error(), DWORD(ERROR_BAD_PATHNAME)) << name;
  }
  EXPECT_TRUE(Exists(HKEY_CURRENT_USER, Key("a\\b\\d")));
  EXPECT_EQ(key.DeleteSubkey("d", true), kRegistryNotEmpty);  // holds a value
  EXPECT_TRUE(Exists(HKEY_CURRENT_USER, Key("a\\b\\d")));
  ASSERT_TRUE(key.Open(kRootCurrentUser, Key().c_str(), false));
  EXPECT_EQ(key.DeleteSubkey("a", true), kRegistryNotEmpty);  // holds subkeys
  EXPECT_EQ(key.DeleteSubkey("a", false), kRegistryDeleted);
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, Key("a")));
  ASSERT_TRUE(key.Open(kRootCurrentUser, Key("empty").c_str(), true));
  ASSERT_TRUE(key.Open(kRootCurrentUser, Key().c_str(), false));
  EXPECT_EQ(key.DeleteSubkey("empty", true), kRegistryDeleted);
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, Key("empty")));

  for (const char* unknown : {"\\HKXX\\Software", "Software\\x", "\\HKAU\\Software"}) {
    EXPECT_FALSE(key.OpenPath(unknown, true)) << unknown;
    EXPECT_EQ(key.Error(), DWORD(ERROR_BAD_PATHNAME)) << unknown;
  }
  EXPECT_EQ(key.DeleteValue("v"), kRegistryMissing);  // no key open
}

TEST_F(RegistryTest, ValueTypesReadsAndDeletions) {
  RegistryKey key;
  ASSERT_TRUE(key.Open(kRootCurrentUser, Key().c_str(), true));
  // The type numbers are those of Windows. "0A 0b ff" has whole digit pairs and becomes three
  // bytes, while "0A 0" does not and is stored as its characters without the blank. 4294967297 is
  // 2^32 + 1, so both little-endian halves of the qword are 1.
  struct Case {
    const char* name;
    uint32_t type;
    const char* data;
    std::string bytes;
  } cases[] = {
      {"text", 1, "a text", "a text"},  // without a terminating zero
      {"expand", 2, "%SystemRoot%\\x", "%SystemRoot%\\x"},
      {"binary", 3, "0A 0b ff", "\x0a\x0b\xff"},
      {"odd", 3, "0A 0", "0A0"},
      {"dword", 4, "-1", "\xff\xff\xff\xff"},
      {"qword", 11, "4294967297", std::string("\x01\x00\x00\x00\x01\x00\x00\x00", 8)},
      {"multi", 7, "as is", "as is"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(key.WriteTyped(c.name, c.type, String(c.data))) << c.name;
    // Read back through Windows and not through the key object, so the stored type is checked
    // along with the bytes.
    EXPECT_EQ(Value(HKEY_CURRENT_USER, Key(), c.name), std::make_pair(DWORD(c.type), c.bytes)) << c.name;
  }
  ASSERT_TRUE(key.WriteText("", String("default")));
  EXPECT_EQ(Std(key.ReadText("")), "default");
  EXPECT_EQ(Std(key.ReadText("text")), "a text");
  EXPECT_EQ(Std(key.ReadText("missing", "fallback")), "fallback");
  // A value of another type is treated like a missing one and gives the fallback; it is not
  // converted to text.
  EXPECT_EQ(Std(key.ReadText("dword", "not text")), "not text");
  // The stored 0xFFFFFFFF comes back as a signed number.
  EXPECT_EQ(key.ReadNumber("dword", 5), -1);
  EXPECT_EQ(key.ReadNumber("missing", 5), 5);
  ASSERT_TRUE(key.WriteText("number text", String("42")));
  // In the other direction a text holding a number is converted.
  EXPECT_EQ(key.ReadNumber("number text", 5), 42);
  ASSERT_TRUE(key.WriteNumber("n", 7));
  EXPECT_EQ(key.ReadNumber("n", 0), 7);

  // Writing nothing with delete-when-empty removes the value; twice is no failure.
  EXPECT_TRUE(key.WriteText("text", String(), true));
  EXPECT_EQ(Value(HKEY_CURRENT_USER, Key(), "text").first, DWORD(-1));
  EXPECT_TRUE(key.WriteText("text", String(), true));
  // For numbers, 0 is what counts as nothing.
  EXPECT_TRUE(key.WriteNumber("n", 0, true));
  EXPECT_EQ(Value(HKEY_CURRENT_USER, Key(), "n").first, DWORD(-1));
  // Without the flag an empty text is a real value. The pair tells it from a missing one, whose
  // type would be -1.
  EXPECT_TRUE(key.WriteText("empty", String()));
  EXPECT_EQ(Value(HKEY_CURRENT_USER, Key(), "empty"), std::make_pair(DWORD(REG_SZ), std::string()));

  // A text in the bar form holds UTF-8: the value gets the characters.
  ASSERT_TRUE(key.WriteText("bar", String("|Gr\xc3\xbc\xc3\x9f \xe2\x82\xac")));
  // Read through the wide interface, because the 8-bit one would convert the characters to the
  // code page. Zeroing the buffer also ends the text if the stored value has no terminator.
  wchar_t wide[16] = {};
  DWORD size = sizeof wide, type = 0;
  HKEY h;
  // Widening byte by byte is enough here, since the key's name is plain ASCII.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, std::wstring(base_.begin(), base_.end()).c_str(), 0, KEY_READ, &h), 0);
  EXPECT_EQ(RegQueryValueExW(h, L"bar", nullptr, &type, reinterpret_cast<BYTE*>(wide), &size), 0);
  RegCloseKey(h);
  EXPECT_EQ(type, DWORD(REG_SZ));
  EXPECT_EQ(std::wstring(wide), L"Gr\u00fc\u00df \u20ac");

  EXPECT_EQ(key.DeleteValue("binary"), kRegistryDeleted);
  EXPECT_EQ(key.DeleteValue("binary"), kRegistryMissing);
  RegistryKey readOnly;
  ASSERT_TRUE(readOnly.Open(kRootCurrentUser, Key().c_str(), false, KEY_READ));
  // The value is still there, so the refusal must be reported as failed and not as missing.
  EXPECT_EQ(readOnly.DeleteValue("odd"), kRegistryFailed);
  EXPECT_EQ(readOnly.Error(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(readOnly.WriteText("x", String("y")));
}

TEST_F(RegistryTest, AllProfilesReachTheCurrentUser) {
  ASSERT_FALSE(LoadedProfiles().IsEmpty());
  ASSERT_TRUE(CreateKeyAllProfiles(Key("all\\deeper").c_str()));
  EXPECT_TRUE(Exists(HKEY_CURRENT_USER, Key("all\\deeper")));
  ASSERT_TRUE(WriteValueAllProfiles(Key("values").c_str(), "n", 4, String("258")));
  EXPECT_EQ(Value(HKEY_CURRENT_USER, Key("values"), "n"), std::make_pair(DWORD(REG_DWORD), std::string("\x02\x01\0\0", 4)));
  EXPECT_TRUE(DeleteSubkeyAllProfiles(Key().c_str(), "all", false));
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, Key("all")));
  EXPECT_TRUE(DeleteSubkeyAllProfiles(Key().c_str(), "all", false));  // gone already: no failure
  EXPECT_TRUE(Exists(HKEY_CURRENT_USER, Key("values")));
  EXPECT_TRUE(DeleteValueAllProfiles(Key("values").c_str(), "n"));
  EXPECT_EQ(Value(HKEY_CURRENT_USER, Key("values"), "n").first, DWORD(-1));
  EXPECT_TRUE(DeleteValueAllProfiles(Key("never made").c_str(), "n"));
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, Key("never made")));
}

TEST_F(RegistryTest, SixtyFourBitViewForSixtyFourBitProducts) {
  BOOL wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow64);
  // The two views differ just for a 32-bit process on a 64-bit system; elsewhere the last checks
  // could not hold.
  if (!wow64) GTEST_SKIP() << "not a 64-bit system";
  // Uses HKEY_LOCAL_MACHINE, because Software is split into two views there, whereas under the
  // current user it is shared.
  const std::string key = "Software\\Parnassel Tests View " + std::to_string(GetCurrentProcessId());
  RegistryKey k;
  ASSERT_TRUE(k.Open(kRootLocalMachine, key.c_str(), true, kRegistryAccess | kRegistryWow64Key));
  RegistryKey sub;
  // No view is passed here: the subkey has to take it over from its parent, which the check of
  // "\\sub" in the 64-bit view confirms.
  ASSERT_TRUE(sub.OpenSubkey(k, "sub", true));
  sub.Close();
  k.Close();
  EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, key + "\\sub", KEY_WOW64_64KEY));
  EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, key, KEY_WOW64_32KEY));
  // Deleted again in the same view.
  ASSERT_TRUE(k.Open(kRootLocalMachine, "Software", false, kRegistryAccess | kRegistryWow64Key));
  // Skips the nine characters of "Software\\", as the name must be relative to the open key.
  EXPECT_EQ(k.DeleteSubkey(key.c_str() + 9, false), kRegistryDeleted);
  EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, key, KEY_WOW64_64KEY));
  // Works in the process's own view and so clears what a creation in the wrong view would have
  // left there.
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, key.c_str());
}

TEST_F(RegistryTest, RegistryLinesWithTheirFailureTexts) {
  SetupState st;
  const std::string k = "\\HKCU\\" + Key("lines");
  // A full line holds key, name, type, data and two switches; a key alone just creates that key.
  // Leading blanks and the empty line are tolerated. Inside quotes a doubled quote gives one, and
  // a line break belongs to the data.
  const std::string text = "  " + k + "\\only key\r\n\r\n" +
                           k + ",dw,4,-1,1,0\r\n" +
                           k + ",skipped,4,1,0,0\r\n" +
                           k + ",also skipped,1,x,01,0\r\n" +
                           k + ",bin,3,0A 0b ff,1,1\r\n" +
                           k + ",\"quoted, \"\"name\"\"\",1,\"two\r\nlines\",1,0\r\n" +
                           "\\HKAU\\" + Key("profiles") + ",p,1,all,1,0\r\n" +
                           "\\hkau\\" + Key("lower") + "\r\n" +
                           k + ",five,1,fields\r\n" +
                           "\\NOPE\\Key,v,1,d,1,0\r\n";
  ApplyRegistryLines(st, String(text.c_str()));
  const std::string lines = Key("lines");
  EXPECT_TRUE(Exists(HKEY_CURRENT_USER, lines + "\\only key"));
  EXPECT_EQ(Value(HKEY_CURRENT_USER, lines, "dw"), std::make_pair(DWORD(REG_DWORD), std::string("\xff\xff\xff\xff")));
  // The fifth field decides whether the value is written: 0 skips it, and so does 01 in the next
  // case, since it is not exactly 1.
  EXPECT_EQ(Value(HKEY_CURRENT_USER, lines, "skipped").first, DWORD(-1));
  EXPECT_EQ(Value(HKEY_CURRENT_USER, lines, "also skipped").first, DWORD(-1));
  EXPECT_EQ(Value(HKEY_CURRENT_USER, lines, "bin"), std::make_pair(DWORD(REG_BINARY), std::string("\x0a\x0b\xff")));
  EXPECT_EQ(Value(HKEY_CURRENT_USER, lines, "quoted, \"name\""), std::make_pair(DWORD(REG_SZ), std::string("two\r\nlines")));
  EXPECT_EQ(Value(HKEY_CURRENT_USER, Key("profiles"), "p"), std::make_pair(DWORD(REG_SZ), std::string("all")));
  // The all-profiles root is recognised in capitals alone. The lower-case line creates nothing and
  // is also absent from the failure texts below.
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, Key("lower")));
  // The line that breaks off after its data is quoted whole, and the unknown root is reported with
  // its key. Neither stops the run, as the second failure comes from the last line.
  EXPECT_EQ(Std(FailureSummary()), "Illegal registry entry: " + k + ",five,1,fields\r\n" +
                                       "Failed to create registry key: \\NOPE\\Key\r\n");
}

TEST_F(RegistryTest, AssociationsKeepWhatTheyReplace) {
  SetupState st;
  st.productName = "Ps\\Test";
  // .pstest-a belongs to another program; .pstest-b is new.
  HKEY h;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, ".pstest-a", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr), 0);
  // Twelve characters and the terminating zero.
  RegSetValueExA(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("PsTest.Other"), 13);
  RegCloseKey(h);
  AssociationRecord a;
  a.flags = 1;
  // Given without its dot, which the engine adds, as the key checked below is ".pstest-a".
  a.extension = "pstest-a";
  a.fileType = "PsTest.Ours";
  a.description = "Our file";
  a.verb = "open";
  a.verbLabel = "&Open";
  // %WinDir% is to be expanded, but "%1" has to reach the registry unchanged for the shell to fill
  // in.
  a.command = "\"%WinDir%\\notepad.exe\" \"%1\"";
  a.defaultIcon = "%WinDir%\\notepad.exe,0";
  st.associations.Append(a);
  AssociationRecord b = a;
  b.extension = ".pstest-b";
  b.fileType = "!PsTest.Ours";  // the extension has no type yet: ours is taken
  st.associations.Append(b);
  AssociationRecord foreign = a;
  foreign.extension = ".pstest-c";
  foreign.language = "Klingon";  // not the language of this installation
  st.associations.Append(foreign);

  RegisterFileAssociations(st);
  EXPECT_EQ(Std(FailureSummary()), "");
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, MAX_PATH);
  const std::string command = "\"" + std::string(windows) + "\\notepad.exe\" \"%1\"";
  // The product name without its backslash, which would otherwise separate keys, followed by
  // "Backup".
  const char* backup = "PsTest Backup";
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, ".pstest-a", "").second, "PsTest.Ours");
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, ".pstest-a", backup).second, "PsTest.Other");
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, ".pstest-b", "").second, "PsTest.Ours");
  // There was no earlier type, so there is nothing to back up and no empty backup is written.
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, ".pstest-b", backup).first, DWORD(-1));
  EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, ".pstest-c"));
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, "PsTest.Ours", "").second, "Our file");
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, "PsTest.Ours\\DefaultIcon", "").second, std::string(windows) + "\\notepad.exe,0");
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, "PsTest.Ours\\shell", "").second, "open");
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, "PsTest.Ours\\shell\\open", "").second, "&Open");
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, "PsTest.Ours\\shell\\open\\command", "").second, command);
  // One line for each registered association, with the dot added and the exclamation mark removed.
  // The record in the foreign language leaves no line.
  EXPECT_EQ(Std(st.associationRecords), ".pstest-a~!~PsTest.Ours~!~open\r\n.pstest-b~!~PsTest.Ours~!~open\r\n");

  // Again: our own values are not taken for backups.
  st.associationRecords.Clear();
  RegisterFileAssociations(st);
  // The extension now holds our own type. Had the second run saved that, the other program's type
  // would be lost.
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, ".pstest-a", backup).second, "PsTest.Other");
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, "PsTest.Ours\\shell\\open\\command", backup).first, DWORD(-1));

  // A direct association of an extension that nobody owns fails.
  st.associations.SetCount(0);
  AssociationRecord none = a;
  none.extension = ".pstest-none";
  // With no file type given, the command would go to the type that the extension already has, and
  // here there is none.
  none.fileType = "";
  st.associations.Append(none);
  RegisterFileAssociations(st);
  EXPECT_EQ(Std(FailureSummary()), "Association failed/key inaccessible:  \".pstest-none\".\r\n\r\n");
}

}  // namespace
