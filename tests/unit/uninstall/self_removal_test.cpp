// The self-removal batch: what it deletes and removes, in which order, and
// how it spells paths outside ASCII for the interpreter.
#include "uninstall/self_removal.h"
#include "uninstall/uninstall_key.h"

#include <gtest/gtest.h>

#include <string>

namespace {

String W(const char16_t* text) { return String::FromW(text); }

std::string Script(const char16_t* installDir, const char16_t* subdir) {
  String s = SelfRemovalScript(W(u"C:\\Prog\\Tool\\Un\\Tool-uninstall.exe"), W(installDir), W(subdir),
                               W(u"C:\\Temp\\delunins.bat"));
  return std::string(s.Text(), size_t(s.Length()));
}

const char kHead[] =
    "@chcp 65001>nul\r\n"
    ":Repeat\r\n"
    "del \"C:\\Prog\\Tool\\Un\\Tool-uninstall.exe\"\r\n"
    "if exist \"C:\\Prog\\Tool\\Un\\Tool-uninstall.exe\" goto Repeat\r\n"
    "CHOICE /T 3 /D Y\r\n";
const char kTail[] = "del \"C:\\Temp\\delunins.bat\"\r\n";

TEST(SelfRemovalScript, RemovesTheSubfolderAndItsParentsDeepestFirstThenTheFolder) {
  struct Case {
    const char16_t* subdir;
    const char* rdLines;
  } cases[] = {
      {u"", "rd \"C:\\Prog\\Tool\"\r\n"},
      {u"Uninstall", "rd \"C:\\Prog\\Tool\\Uninstall\"\r\nrd \"C:\\Prog\\Tool\"\r\n"},
      {u"Uninstall\\Data",
       "rd \"C:\\Prog\\Tool\\Uninstall\\Data\"\r\nrd \"C:\\Prog\\Tool\\Uninstall\"\r\nrd \"C:\\Prog\\Tool\"\r\n"},
      // Separators around the name or doubled inside it add no line for the
      // installation folder itself or for an empty element.
      {u"\\A\\\\B\\", "rd \"C:\\Prog\\Tool\\A\\\\B\"\r\nrd \"C:\\Prog\\Tool\\A\"\r\nrd \"C:\\Prog\\Tool\"\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rdLines));
    EXPECT_EQ(Script(u"C:\\Prog\\Tool", c.subdir), std::string(kHead) + c.rdLines + kTail);
  }
}

// "C:\P" and `n` elements "d" below it.
std::string Deep(int n) {
  std::string path = "C:\\P";
  for (int i = 0; i < n; ++i) path += "\\d";
  return path;
}

TEST(SelfRemovalScript, TakesAtMostFiftySubfolderLines) {
  std::u16string deep = u"d";
  for (int i = 1; i < 60; ++i) deep += u"\\d";
  const std::string script = Script(u"C:\\P", deep.c_str());
  size_t lines = 0;
  for (size_t at = script.find("rd "); at != std::string::npos; at = script.find("rd ", at + 1)) ++lines;
  EXPECT_EQ(lines, 51u);  // fifty of the subfolder's, then the folder's own
  EXPECT_NE(script.find("CHOICE /T 3 /D Y\r\nrd \"" + Deep(60) + "\"\r\n"), std::string::npos);
  EXPECT_NE(script.find("rd \"" + Deep(11) + "\"\r\nrd \"C:\\P\"\r\ndel "), std::string::npos);
}

TEST(SelfRemovalScript, PathsOutsideAsciiAreUtf8) {
  const std::string script = Script(u"C:\\Programme\\M\u00fcller \u65e5\u672c", u"Daten");
  const std::string folder = "C:\\Programme\\M\xc3\xbcller \xe6\x97\xa5\xe6\x9c\xac";
  EXPECT_NE(script.find("\r\nrd \"" + folder + "\\Daten\"\r\nrd \"" + folder + "\"\r\n"), std::string::npos);
}

TEST(SelfRemovalScript, WithoutAnUninstallerOfTheProductsItDeletesNoProgram) {
  String s = SelfRemovalScript(String(), W(u"C:\\Prog\\Tool"), W(u"Un"), W(u"C:\\Temp\\delunins.bat"));
  EXPECT_EQ(std::string(s.Text(), size_t(s.Length())),
            "@chcp 65001>nul\r\nCHOICE /T 3 /D Y\r\nrd \"C:\\Prog\\Tool\\Un\"\r\nrd \"C:\\Prog\\Tool\"\r\n" +
                std::string(kTail));
}

std::string Narrow(const String& w) {
  String a;
  FromWide(w.TextW(), w.LengthW(), a, kCodePageUtf8, true);
  return std::string(a.Text(), size_t(a.Length()));
}

TEST(SelfRemoval, TheProgramOfTheUninstallCommand) {
  struct Case {
    const char16_t* command;
    const char* program;
  } cases[] = {
      {u"\"C:\\P Q\\uninstall.exe\" /u:\"Tool\"", "C:\\P Q\\uninstall.exe"},
      {u"\"C:\\P\\un.exe\" /a /u:\"Tool\"", "C:\\P\\un.exe"},
      {u"C:\\P\\un.exe /u:Tool", "C:\\P\\un.exe"},
      {u"\"C:\\P\\un.exe", "C:\\P\\un.exe"},  // no closing quote: to the end
      {u"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Narrow(CommandProgramW(W(c.command))), c.program) << c.program;
}

TEST(SelfRemoval, OnlyAFileDirectlyInTheDataFolderIsTheProducts) {
  struct Case {
    const char16_t* recorded;
    const char16_t* dataDir;
    bool own;
  } cases[] = {
      {u"C:\\Prog\\Tool\\Un\\uninstall.exe", u"C:\\Prog\\Tool\\Un", true},
      {u"c:\\prog\\tool\\un\\UNINSTALL.EXE", u"C:\\Prog\\Tool\\Un\\", true},  // case, a trailing separator
      {u"C:\\Prog\\Tool\\uninstall.exe", u"C:\\Prog\\Tool", true},  // no subfolder
      {u"C:\\Downloads\\setup.exe", u"C:\\Prog\\Tool\\Un", false},
      {u"C:\\Prog\\Tool\\Un\\sub\\uninstall.exe", u"C:\\Prog\\Tool\\Un", false},  // deeper
      {u"C:\\Prog\\Tool\\Unx\\uninstall.exe", u"C:\\Prog\\Tool\\Un", false},  // a longer name
      {u"C:\\Prog\\Tool\\Un\\", u"C:\\Prog\\Tool\\Un", false},                // the folder itself
      {u"C:\\uninstall.exe", u"C:\\", false},  // a drive's root is no data folder
      {u"", u"C:\\Prog\\Tool\\Un", false},
  };
  for (const Case& c : cases) {
    const String own = OwnUninstallerW(W(c.recorded), W(c.dataDir));
    EXPECT_EQ(Narrow(own), c.own ? Narrow(W(c.recorded)) : "") << Narrow(W(c.recorded));
  }
}

// A stand-in for the system's short names: "M\u00fcller" has "MLLER~1";
// everything else comes back as it is, beyond ASCII too, as from a system
// with short names switched off.
String ShortForm(const String& pathW) {
  std::u16string p(reinterpret_cast<const char16_t*>(pathW.TextW()), size_t(pathW.LengthW()));
  for (size_t at; (at = p.find(u"M\u00fcller")) != std::u16string::npos;) p.replace(at, 6, u"MLLER~1");
  return String::FromW(reinterpret_cast<const wchar16*>(p.c_str()));
}

TEST(SelfRemovalScript, PathsOutsideAsciiGoByAnAsciiShortFormWhereThereIsOne) {
  String s = SelfRemovalScript(W(u"C:\\M\u00fcller\\un.exe"), W(u"C:\\M\u00fcller"), W(u"\u65e5"), W(u"C:\\Temp\\d.bat"),
                               ShortForm);
  EXPECT_EQ(std::string(s.Text(), size_t(s.Length())),
            "@chcp 65001>nul\r\n:Repeat\r\ndel \"C:\\MLLER~1\\un.exe\"\r\n"
            "if exist \"C:\\MLLER~1\\un.exe\" goto Repeat\r\nCHOICE /T 3 /D Y\r\n"
            "rd \"C:\\M\xc3\xbcller\\\xe6\x97\xa5\"\r\n"  // its short form is not ASCII: the UTF-8 one stays
            "rd \"C:\\MLLER~1\"\r\ndel \"C:\\Temp\\d.bat\"\r\n");
}

}  // namespace
