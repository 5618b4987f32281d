// The folder chains over a table of answers: which step answers, and what
// each fallback builds.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "platform/shell_folders.h"

namespace {

// Runs the folder lookups against TableSource, an in-memory FolderSource, in place of the shell,
// the registry and the system calls. A test fills its maps and strings, asks for a folder and
// compares the text that comes back. An empty answer from the source means that this step knows
// nothing and sends the lookup on to the next one, so tests walk down a chain by clearing or
// adding entries on one source between checks. The remaining tests try the helpers that cut, join
// and convert paths directly on text.
String W(const char16_t* text) { return String::FromW(text); }

// Copies by length into a standard string, so that EXPECT_EQ compares the characters and can print
// them.
std::u16string Std(const String& s) { return std::u16string(s.TextW(), size_t(s.LengthW())); }

// What a test has not filled in is answered with an empty String. A fresh source has no shell
// folders, no registry values and no system or temp directory, but it does have a Windows
// directory and a user name, so lookups on it end in their last resorts.
class TableSource : public FolderSource {
 public:
  // Keyed by CSIDL number; the tests below use 5 for documents, 16 for the desktop directory and
  // 41 for the 32-bit system folder.
  std::map<int, std::u16string> shell;
  std::map<std::string, std::u16string> registry;  // "HKCU|key|value"
  // Kept apart from the wide table, so a value placed in one is not found by a read of the other.
  // This shows which kind of read a lookup makes.
  std::map<std::string, std::string> registryA;
  std::u16string windows = u"C:\\WINDOWS", system, temp, user = u"ann", systemRoot = u"C:\\WINDOWS";
  std::string windowsA = "C:\\WINDOWS", systemA, tempA;
  bool nt = true;

  // Builds the map key for both storing and finding. The comparison is exact, unlike the real
  // registry's, so a test must spell key and value names with the same capitals as the code that
  // asks for them.
  static std::string Name(RegistryRoot root, const char* key, const char* value) {
    return std::string(root == RegistryRoot::kCurrentUser ? "HKCU|" : "HKLM|") + key + "|" + value;
  }
  // The common flag picks the machine's key over the user's. A second call with the same name
  // replaces the earlier text.
  void ShellFolderValue(bool common, const char* value, const char16_t* text) {
    registry[Name(common ? RegistryRoot::kLocalMachine : RegistryRoot::kCurrentUser,
                  "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", value)] = text;
  }
  // Program files, the media path and the device path are read from this key, and not from the
  // Shell Folders key.
  void CurrentVersionValue(const char* value, const char16_t* text) {
    registry[Name(RegistryRoot::kLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion", value)] = text;
  }

  String ShellFolder(int csidl) override {
    auto it = shell.find(csidl);
    return it == shell.end() ? String() : W(it->second.c_str());
  }
  String RegistryText(RegistryRoot root, const char* key, const char* value) override {
    auto it = registry.find(Name(root, key, value));
    return it == registry.end() ? String() : W(it->second.c_str());
  }
  String RegistryTextA(RegistryRoot root, const char* key, const char* value) override {
    auto it = registryA.find(Name(root, key, value));
    return it == registryA.end() ? String() : String(it->second.c_str());
  }
  String WindowsDirectory() override { return W(windows.c_str()); }
  String WindowsDirectoryA() override { return String(windowsA.c_str()); }
  String SystemDirectory() override { return W(system.c_str()); }
  String SystemDirectoryA() override { return String(systemA.c_str()); }
  String TempPath() override { return W(temp.c_str()); }
  String TempPathA() override { return String(tempA.c_str()); }
  String UserName() override { return W(user.c_str()); }
  // Knows one variable, in exactly this spelling; 12 is the length of %SystemRoot%. The loop ends
  // because the replaced text is gone, so systemRoot must not contain the variable itself. As the
  // search minds case, a lookup that accepts %systemroot% has to deal with the case on its own.
  String ExpandEnvironment(const String& text) override {
    std::u16string s = Std(text);
    for (size_t at; (at = s.find(u"%SystemRoot%")) != std::u16string::npos;) s.replace(at, 12, systemRoot);
    return W(s.c_str());
  }
  // Decides between System32 and System when the system directory has to be built from the Windows
  // directory.
  bool IsNt() override { return nt; }
};

// A macro and not a function, so that a failure shows the calling line and the caller can append a
// message with <<.
#define EXPECT_FOLDER(expected, folder, source) EXPECT_EQ(std::u16string(expected), Std(FolderPathW(folder, source)))

// One folder is asked for three times while the better sources are taken away: the shell's answer
// wins over the registry's, and with both gone the path is built from the Windows directory.
TEST(ShellFolders, ShellThenRegistryThenLastResort) {
  TableSource s;
  s.shell[16] = u"C:\\Users\\ann\\Desktop";
  s.ShellFolderValue(false, "Desktop", u"D:\\Registry Desktop");
  EXPECT_FOLDER(u"C:\\Users\\ann\\Desktop", FolderKind::kDesktop, s);
  s.shell.clear();  // a shell without the query (early 9x)
  EXPECT_FOLDER(u"D:\\Registry Desktop", FolderKind::kDesktop, s);
  s.registry.clear();
  EXPECT_FOLDER(u"C:\\WINDOWS\\Desktop", FolderKind::kDesktop, s);
  // The all-users folders fall back to the per-user ones, read from the
  // machine's key and not the user's.
  s.ShellFolderValue(false, "Common Desktop", u"C:\\wrong");
  EXPECT_FOLDER(u"C:\\WINDOWS\\Desktop", FolderKind::kCommonDesktop, s);
  s.ShellFolderValue(true, "Common Desktop", u"C:\\All\\Desktop");
  EXPECT_FOLDER(u"C:\\All\\Desktop", FolderKind::kCommonDesktop, s);
}

// With nothing in the shell or registry tables, each row shows the path that is left. The rows
// with a small c: do not start from the source's Windows directory, which is spelled with a
// capital.
TEST(ShellFolders, LastResorts) {
  TableSource s;
  s.user = u"bob";
  struct Case {
    FolderKind folder;
    const char16_t* path;
  } cases[] = {
      {FolderKind::kDesktop, u"C:\\WINDOWS\\Desktop"},
      {FolderKind::kCommonDesktop, u"C:\\WINDOWS\\Desktop"},
      {FolderKind::kPersonal, u"c:\\My Documents"},
      {FolderKind::kCommonDocuments, u"c:\\My Documents"},
      {FolderKind::kFavorites, u"C:\\WINDOWS\\Favorites"},
      {FolderKind::kCommonFavorites, u"C:\\WINDOWS\\Favorites"},
      {FolderKind::kFonts, u"C:\\WINDOWS\\Fonts"},
      {FolderKind::kStartMenu, u"C:\\WINDOWS\\Start Menu"},
      {FolderKind::kCommonStartMenu, u"C:\\WINDOWS\\Start Menu"},
      {FolderKind::kPrograms, u"C:\\WINDOWS\\Start Menu\\Programs"},
      {FolderKind::kCommonPrograms, u"C:\\WINDOWS\\Start Menu\\Programs"},
      {FolderKind::kStartup, u"C:\\WINDOWS\\Start Menu\\Programs\\StartUp"},
      {FolderKind::kCommonStartup, u"C:\\WINDOWS\\Start Menu\\Programs\\StartUp"},
      // Application data falls back to Common Files, not under the Windows directory.
      {FolderKind::kAppData, u"c:\\Program Files\\Common Files"},
      {FolderKind::kCommonAppData, u"c:\\Program Files\\Common Files"},
      {FolderKind::kProgramFiles, u"c:\\Program Files"},
      {FolderKind::kCommonFiles, u"c:\\Program Files\\Common Files"},
      {FolderKind::kSystem, u"C:\\WINDOWS\\System32"},
      {FolderKind::kProfile, u"C:\\WINDOWS\\Profiles\\bob"},
      {FolderKind::kDevicePath, u"C:\\WINDOWS\\INF"},
      {FolderKind::kMedia, u"C:\\WINDOWS\\Media"},
      {FolderKind::kWebRoot, u"c:\\Inetpub\\wwwroot"},
      {FolderKind::kWebRootParent, u"c:\\Inetpub"},
  };
  for (const Case& c : cases) EXPECT_FOLDER(c.path, c.folder, s) << int(c.folder);

  // Chains that build on other folders follow their answers.
  s.ShellFolderValue(false, "Start Menu", u"E:\\Menu\\");
  s.CurrentVersionValue("ProgramFilesDir", u"F:\\Apps");
  EXPECT_FOLDER(u"E:\\Menu\\Programs\\StartUp", FolderKind::kStartup, s);
  EXPECT_FOLDER(u"F:\\Apps\\Common Files", FolderKind::kAppData, s);
  s.user.clear();  // GetUserName failed
  // An empty user name leaves the Profiles folder itself, without a trailing backslash.
  EXPECT_FOLDER(u"C:\\WINDOWS\\Profiles", FolderKind::kProfile, s);
  s.windows.clear();
  // With no Windows directory the result is a bare relative name, as JoinFolderW gives for an
  // empty base.
  EXPECT_FOLDER(u"Desktop", FolderKind::kDesktop, s);
}

TEST(ShellFolders, RegistryTrailingBackslash) {
  TableSource s;
  struct Case {
    const char16_t* value;
    const char16_t* folder;
  } cases[] = {
      {u"D:\\", u"D:\\"},  // a drive root keeps it
      {u"D:\\Docs\\", u"D:\\Docs"},
      {u"D:\\Docs", u"D:\\Docs"},
      {u"D:\\Do\\\\", u"D:\\Do\\"},  // one only
  };
  // Each value is read through two different registry keys, so the trimming has to hold for both
  // paths through the code.
  for (const Case& c : cases) {
    s.ShellFolderValue(false, "Personal", c.value);
    s.CurrentVersionValue("MediaPath", c.value);
    EXPECT_FOLDER(c.folder, FolderKind::kPersonal, s);
    EXPECT_FOLDER(c.folder, FolderKind::kMedia, s);
  }
}

// When only Common Startup is known, its parents supply the other menus: one component is cut for
// Programs and two for the Start Menu. Once those folders have values of their own, these win.
TEST(ShellFolders, CommonMenusFromCommonStartup) {
  TableSource s;
  s.ShellFolderValue(true, "Common Startup", u"C:\\All Users\\Start Menu\\Programs\\Startup");
  EXPECT_FOLDER(u"C:\\All Users\\Start Menu\\Programs", FolderKind::kCommonPrograms, s);
  EXPECT_FOLDER(u"C:\\All Users\\Start Menu", FolderKind::kCommonStartMenu, s);
  s.ShellFolderValue(true, "Common Programs", u"X:\\Programs");
  s.ShellFolderValue(true, "Common Start Menu", u"X:\\Menu");
  EXPECT_FOLDER(u"X:\\Programs", FolderKind::kCommonPrograms, s);
  EXPECT_FOLDER(u"X:\\Menu", FolderKind::kCommonStartMenu, s);
}

TEST(ShellFolders, DropLastComponent) {
  struct Case {
    const char16_t* path;
    const char16_t* result;
  } cases[] = {
      {u"C:\\a\\b", u"C:\\a"},
      {u"C:\\a\\b\\", u"C:\\a"},
      {u"C:\\a", u"C:"},
      {u"C:file", u"C:"},         // the drive colon when there is no backslash
      {u"C:", u"C:"},             // the separator is last: nothing cut
      {u"name", u"name"},
      {u"C:\\a\\b;D:\\c\\d", u"C:\\a"},  // backslashes after ';' do not count
      {u"", u""},
  };
  int row = 0;
  for (const Case& c : cases) {
    String p = W(c.path);
    DropLastComponentW(p);
    EXPECT_EQ(std::u16string(c.result), Std(p)) << "row " << row++;
  }
}

// Exactly one backslash joins the parts, whether both sides bring one or neither does. An empty
// side adds no separator.
TEST(ShellFolders, Join) {
  EXPECT_EQ(u"C:\\a\\b", Std(JoinFolderW(W(u"C:\\a\\"), u"\\b")));
  EXPECT_EQ(u"C:\\a\\b", Std(JoinFolderW(W(u"C:\\a"), u"b")));
  EXPECT_EQ(u"b", Std(JoinFolderW(String(), u"b")));
  EXPECT_EQ(u"C:\\a", Std(JoinFolderW(W(u"C:\\a"), u"")));
}

TEST(ShellFolders, DevicePath) {
  TableSource s;
  // Spelled differently from the C:\WINDOWS of the Windows directory, so a result shows whether it
  // came from the expansion or from the fallback.
  s.systemRoot = u"C:\\Windows";
  struct Case {
    const char16_t* value;
    const char16_t* folder;
  } cases[] = {
      {u"%SystemRoot%\\inf;D:\\drivers", u"C:\\Windows\\inf"},
      {u"%systemroot%\\inf", u"C:\\Windows\\inf"},  // found without regard to case
      {u"E:\\drv\\;F:\\x", u"E:\\drv"},
      {u";E:\\drv", u"C:\\WINDOWS\\INF"},  // an empty first entry is no answer
  };
  for (const Case& c : cases) {
    s.CurrentVersionValue("DevicePath", c.value);
    EXPECT_FOLDER(c.folder, FolderKind::kDevicePath, s);
  }
  // An expansion that gives nothing leaves the text as it was.
  s.systemRoot.clear();
  s.CurrentVersionValue("DevicePath", u"%SystemRoot%\\inf");
  EXPECT_FOLDER(u"%SystemRoot%\\inf", FolderKind::kDevicePath, s);
}

TEST(ShellFolders, WebRoot) {
  TableSource s;
  // The literal is split after \xE9 because a following b would be read as another hex digit. The
  // value is put in the 8-bit table only, so the lookup must use RegistryTextA to find it.
  s.registryA["HKLM|SOFTWARE\\Microsoft\\INetStp|PathWWWRoot"] = "%SystemRoot%\\w\xE9" "b\\root";
  EXPECT_FOLDER(u"C:\\WINDOWS\\w\u00e9b\\root", FolderKind::kWebRoot, s);  // system code page, then expanded
  EXPECT_FOLDER(u"C:\\WINDOWS\\w\u00e9b", FolderKind::kWebRootParent, s);
}

// The shell's 32-bit folder and the system directory are given different paths, which shows who is
// asked: FolderPathW takes the shell's, SystemDirectoryW the other.
TEST(ShellFolders, SystemDirectories) {
  TableSource s;
  s.shell[41] = u"C:\\WINDOWS\\SysWOW64";
  s.system = u"C:\\WINDOWS\\system32";
  s.systemA = "C:\\WINDOWS\\system32";
  EXPECT_FOLDER(u"C:\\WINDOWS\\SysWOW64", FolderKind::kSystem, s);
  EXPECT_EQ(u"C:\\WINDOWS\\system32", Std(SystemDirectoryW(s)));
  // The 8-bit form never asks the shell.
  EXPECT_STREQ("C:\\WINDOWS\\system32", FolderPath(FolderKind::kSystem, s).Text());
  // With both directories empty the path is built from the Windows directory, ending in System32
  // on NT and in System on 9x.
  s.system.clear();
  s.systemA.clear();
  EXPECT_EQ(u"C:\\WINDOWS\\System32", Std(SystemDirectoryW(s)));
  EXPECT_STREQ("C:\\WINDOWS\\System32", SystemDirectory(s).Text());
  s.nt = false;
  EXPECT_EQ(u"C:\\WINDOWS\\System", Std(SystemDirectoryW(s)));
  EXPECT_STREQ("C:\\WINDOWS\\System", SystemDirectory(s).Text());

  EXPECT_EQ(u"c:\\temp", Std(TempDirectoryW(s)));
  EXPECT_STREQ("c:\\temp", TempDirectory(s).Text());
  // The two forms get different texts to show that each reads its own source. The trailing
  // backslash is cut, except from a drive root as in the last check.
  s.temp = u"C:\\Users\\ann\\Temp\\";
  s.tempA = "C:\\TEMP\\";
  EXPECT_EQ(u"C:\\Users\\ann\\Temp", Std(TempDirectoryW(s)));
  EXPECT_STREQ("C:\\TEMP", TempDirectory(s).Text());
  s.temp = u"D:\\";
  EXPECT_EQ(u"D:\\", Std(TempDirectoryW(s)));
}

TEST(ShellFolders, BootDrive) {
  TableSource s;
  struct Case {
    const char16_t* value;
    char drive;
  } cases[] = {{u"d:\\", 'D'}, {u"E:", 'E'}, {u"", 'C'}, {u"\\\\srv", 'C'}, {u"1:\\", 'C'}, {u"d", 'C'}};
  // Only a letter followed by a colon counts, and it comes back as a capital. Anything else gives
  // C, including a lone d.
  for (const Case& c : cases) {
    s.registry["HKLM|Software\\Microsoft\\Windows\\CurrentVersion\\Setup|BootDir"] = c.value;
    EXPECT_EQ(c.drive, BootDrive(s));
  }
}

// Plain ASCII passes unchanged. Other text is marked with a leading | and written as UTF-8, so é
// becomes the two bytes C3 A9.
TEST(ShellFolders, EightBitForm) {
  EXPECT_STREQ("C:\\Program Files", FolderTextFromWide(W(u"C:\\Program Files")).Text());
  // Not even a character of the ANSI code page stays in it: it is UTF-8.
  EXPECT_STREQ("|C:\\Caf\xC3\xA9", FolderTextFromWide(W(u"C:\\Caf\u00e9")).Text());
  EXPECT_STREQ("|D:\\\xE6\x97\xA5", FolderTextFromWide(W(u"D:\\\u65e5")).Text());
  EXPECT_TRUE(FolderTextFromWide(String()).IsEmpty());
  TableSource s;
  s.shell[5] = u"C:\\Users\\J\u00f6rg\\Documents";
  EXPECT_STREQ("|C:\\Users\\J\xC3\xB6rg\\Documents", FolderPath(FolderKind::kPersonal, s).Text());
}

// The two functions differ in where they look: one cuts " (x86)" only at the very end, the other
// cuts its first occurrence wherever it stands. C:\A (x86)\B (x86) separates them, as each removes
// a different one.
TEST(ShellFolders, SixtyFourBitView) {
  struct Case {
    const char* folder;
    const char* withoutEnding;
    const char* withoutFirst;
  } cases[] = {
      {"C:\\Program Files (x86)", "C:\\Program Files", "C:\\Program Files"},
      {"C:\\Program Files", "C:\\Program Files", "C:\\Program Files"},  // 32-bit Windows
      {"C:\\Program Files (x86)\\Common Files", "C:\\Program Files (x86)\\Common Files",
       "C:\\Program Files\\Common Files"},
      {"C:\\Program Files (X86)", "C:\\Program Files (X86)", "C:\\Program Files (X86)"},  // case matters
      {"C:\\A (x86)\\B (x86)", "C:\\A (x86)\\B", "C:\\A\\B (x86)"},
  };
  for (const Case& c : cases) {
    // Both functions change their argument, so each needs its own copy.
    String a(c.folder), b(c.folder);
    DropX86Ending(a);
    DropFirstX86(b);
    EXPECT_STREQ(c.withoutEnding, a.Text());
    EXPECT_STREQ(c.withoutFirst, b.Text());
    String wa, wb;
    // 65001 is the UTF-8 code page. A failed conversion ends the test, since the wide checks below
    // would have nothing to work on.
    ASSERT_TRUE(ToWide(c.folder, kToEnd, wa, 65001));
    wb = wa;
    DropX86EndingW(wa);
    DropFirstX86W(wb);
    EXPECT_STREQ(c.withoutEnding, FolderTextFromWide(wa).Text());
    EXPECT_STREQ(c.withoutFirst, FolderTextFromWide(wb).Text());
  }
}

}  // namespace

// The folders no tree deletion may take: the user's media folders, the
// local application data, the profile's folders without a CSIDL, and the
// program and system folders in both views.
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

TEST(ShellFolders, KnownFoldersNameEveryFolderOfTheUsersAndOfWindows) {
  TableSource s;
  s.shell[40] = u"C:\\Users\\ann";
  s.shell[13] = u"C:\\Users\\ann\\Music";
  s.shell[28] = u"C:\\Users\\ann\\AppData\\Local";
  s.shell[54] = u"C:\\Users\\Public\\Pictures";
  s.shell[38] = u"C:\\Program Files (x86)";
  s.shell[43] = u"C:\\Program Files (x86)\\Common Files";
  s.system = u"C:\\WINDOWS\\system32";
  std::set<std::u16string> known;
  Vector<String> folders = KnownFoldersW(s);
  for (int32_t i = 0; i < folders.Count(); ++i) known.insert(Std(folders[i]));
  for (const char16_t* expected :
       {u"C:\\Users\\ann", u"C:\\Users\\ann\\Music", u"C:\\Users\\ann\\AppData\\Local", u"C:\\Users\\Public\\Pictures",
        u"C:\\Users\\ann\\Downloads", u"C:\\Users\\ann\\Saved Games", u"C:\\Program Files (x86)", u"C:\\Program Files",
        u"C:\\Program Files\\Common Files", u"C:\\WINDOWS", u"C:\\WINDOWS\\system32", u"C:\\WINDOWS\\SysWOW64",
        u"C:\\WINDOWS\\Fonts", u"C:\\WINDOWS\\Start Menu\\Programs\\StartUp"})
    EXPECT_EQ(known.count(expected), 1u) << Narrow(expected);
}
