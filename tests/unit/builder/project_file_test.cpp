// Project file mistakes: each is refused with a sentence naming the file, the
// line and the field; and the names of the file map to the package's numbers.
#include <gtest/gtest.h>

#include "build_error.h"
#include "common/package_format.h"
#include "fixtures.h"
#include "project_file.h"

namespace {

Project Load(const ScratchDir& d, const std::string& text) {
  return LoadProjectText(text, "p.toml", d.path(), LoadOptions{});
}

std::string ErrorOf(const ScratchDir& d, const std::string& text) {
  try {
    Load(d, text);
  } catch (const BuildError& e) {
    return e.what();
  }
  return "(accepted)";
}

const char kHead[] = "[product]\nname = \"Tool\"\n";

std::string Many(const char* table, const char* body, int n) {
  std::string s = kHead;
  for (int i = 0; i < n; ++i) s += std::string("[[") + table + "]]\n" + body + "\n";
  return s;
}

TEST(ProjectFile, MistakesAreSentencesWithLineAndField) {
  ScratchDir d;
  d.Write("a.txt", "a");
  struct Case {
    std::string text;
    std::string expected;  // a part of the sentence
  } cases[] = {
      {"[product]\nname = \"\"\n", "p.toml:2: product.name: the product needs a name"},
      {"[product]\nname = \"T\"\nversion = \"1.0 beta\"\n", "p.toml:3: product.version: \"1.0 beta\" is not a version"},
      {"[product]\nname = \"T\"\nflags = [\"no-such-flag\"]\n", "p.toml:3: product.flags: \"no-such-flag\" is not a flag"},
      {"[product]\nname = \"T\"\nnmae = \"x\"\n", "p.toml:3: product.nmae: unknown setting"},
      {"[product]\nname = \"T\"\nstage_minimum_time = 10000\n", "p.toml:3: product.stage_minimum_time: 10000 is out of range"},
      {std::string(kHead) + "[[files]]\nsource = \"missing.dll\"\n", "p.toml:4: files[1].source: the file"},
      {std::string(kHead) + "[[files]]\nsource = \"*.none\"\n", "files[1].source: no file matches \"*.none\""},
      {std::string(kHead) + "[[files]]\nsource = \"a.txt\"\nkind = \"versioned\"\nversion = \"two\"\n",
       "p.toml:6: files[1].version: \"two\" is not a version"},
      {std::string(kHead) + "[[files]]\nsource = \"a.txt\"\nkind = \"plain\"\n", "p.toml:5: files[1].kind: \"plain\" is not known"},
      {std::string(kHead) + "[[files]]\nsource = \"a.txt\"\nname = \"/\"\n", "files[1].name: the file name in the package is empty"},
      {std::string(kHead) + "[[files]]\nsource = \"a.txt\"\n[[files]]\nsource = \"a.txt\"\n", "\"a.txt\" is already listed at p.toml:3"},
      {std::string(kHead) + "[[firewall]]\ntarget = \"8080\"\nname = \"a;b\"\nprotocols = [\"tcp\"]\n",
       "p.toml:5: firewall[1].name: cannot hold \";\""},
      {std::string(kHead) + "[[firewall]]\ntarget = \"8080\"\nname = \"web\"\n", "firewall[1].protocols: a port exception needs"},
      {std::string(kHead) + "[[registry]]\nkey = 'Software\\X'\n", "p.toml:4: registry[1].key: \"Software\\X\" must begin with a root"},
      {std::string(kHead) + "[[registry]]\nkey = '\\HKLM\\X'\nvalue = \"n\"\ntype = \"dword\"\ndata = \"12x\"\n",
       "p.toml:7: registry[1].data: a dword value is a decimal number"},
      {std::string(kHead) + "[[delete]]\npath = \"x\"\ncondition = \"date-from\"\nvalue = \"soon\"\n",
       "p.toml:6: delete[1].value: must be a date"},
      {std::string(kHead) + "[[delete]]\npath = \"~~THE END~~\"\n", "delete[1].path: this path is the list's end mark"},
      {std::string(kHead) + "[[language]]\nname = \"X\"\n[language.messages]\ncorrupt-package = \"Error %s\"\n",
       "p.toml:6: language[1].messages.corrupt-package: the installer fills this message with \"%d\""},
      {std::string(kHead) + "[[language]]\nname = \"X\"\n[language.messages]\nnot-a-message = \"x\"\n",
       "language[1].messages.not-a-message: is not a message name"},
      {std::string(kHead) + "[[language]]\nname = \"X\"\n[language.messages]\n10000 = \"x\"\n", "message numbers go from 0 to 9999"},
      {"[product]\nname = \"T\u0100\"\n", "p.toml:2: product.name: holds a character that the installer's 8-bit texts"},
      {"[product]\nname = \"T\"\n[background]\nbitmap_size = 101\n", "p.toml:4: background.bitmap_size: 101 is out of range"},
      {"[product]\nname = \"T\"\n[background]\ntop_color = \"blue\"\n", "background.top_color: a colour is written \"#RRGGBB\""},
      {"[product]\nname = \"T\"\n[build]\nblowfish_key = \"00\"\nblowfish = true\n", "build.blowfish_key: the key is 16 hexadecimal digits"},
      {"[product]\nname = \"T\"\nuninstaller_icon = \"a.txt\"\n", "an uninstaller icon needs the flag \"uninstaller\""},
      {"[product\nname = \"T\"\n", "p.toml:1: "},
      {Many("shortcut", "target = \"x\"", 1001), "shortcut: 1001 shortcuts are more than the 1000"},
      {Many("association", "extension = \"x\"", 1001), "association: 1001 associations are more than the 1000"},
      {Many("uninstall_value", "name = \"x\"", 1001), "uninstall_value: 1001 entries are more than the 1000"},
      {Many("delete", "path = \"x\"", 1002), "delete: 1002 deletions are more than the 1001"},
      {Many("close", "class = \"x\"", 1001), "close: 1001 programs to close are more than the 1000"},
  };
  std::string licenses = std::string(kHead) + "[wizard]\nlicenses = [";
  for (int i = 0; i < 21; ++i) licenses += std::string(i ? "," : "") + "{ text = \"x\" }";
  licenses += "]\n";
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.push_back({licenses, "p.toml:4: wizard.licenses: 21 texts are more than the 20"});
  for (const Case& c : all) {
    std::string got = ErrorOf(d, c.text);
    EXPECT_NE(got.find(c.expected), std::string::npos) << "project:\n" << c.text.substr(0, 300) << "\ngot: " << got;
  }
}

TEST(ProjectFile, LimitsThemselvesAreAccepted) {
  ScratchDir d;
  EXPECT_NO_THROW(Load(d, Many("shortcut", "target = \"x\"", 1000)));
  EXPECT_NO_THROW(Load(d, std::string(kHead) + "stage_minimum_time = 9999\n"));
}

TEST(ProjectFile, NamesBecomeTheStoredNumbers) {
  ScratchDir d;
  d.Write("bin/a.exe", "a");
  d.Write("bin/sub/b.dll", "bb");
  Project p = Load(d, std::string(kHead) +
                          "flags = [\"uninstaller\", \"show-progress\", \"restore-point\"]\n"
                          "excluded_systems = [\"95\", \"xp\"]\n"
                          "[background]\ntop_color = \"#102030\"\n"
                          "[[registry]]\nkey = '\\HKCU\\Software\\A, B'\nvalue = 'say \"hi\"'\ndata = \"1\"\nkeep = true\n"
                          "[[firewall]]\ntarget = \"8080\"\nname = \"web\"\nprotocols = [\"tcp\", \"udp\"]\n"
                          "[[firewall]]\ntarget = \"%InstallDir%\\\\a.exe\"\nname = \"app\"\nkeep = true\n"
                          "[[files]]\nsource = \"bin/**\"\nfolder = \"prog\"\nkind = \"versioned\"\n"
                          "flags = [\"keep\"]\noverwrite = \"only-if-missing\"\nattributes = [\"read-only\", \"hidden\"]\n"
                          "date = 2020-02-03T04:05:06+01:00\n");
  EXPECT_EQ(p.settings.productFlags, FlagMask(kFlagMakeUninstaller) | FlagMask(kFlagShowProgress) |
                                         FlagMask(kFlagCompressedBlocks));
  EXPECT_EQ(p.productFlags2, 1u << kFlags2RestorePoint);
  EXPECT_EQ(p.settings.excludedSystems, 4u | 256u);
  EXPECT_EQ(p.settings.topColor, 0x302010u);
  EXPECT_EQ(p.settings.registryLines, "\"\\HKCU\\Software\\A, B\",\"say \"\"hi\"\"\",1,1,1,1\r\n");
  EXPECT_EQ(p.settings.firewallEntries, "8080;web;3;0\r\n%InstallDir%\\a.exe;app;;1");
  ASSERT_EQ(p.files.size(), 2u);
  EXPECT_EQ(p.files[0].name, "prog\\a.exe");
  EXPECT_EQ(p.files[1].name, "prog\\sub\\b.dll");
  EXPECT_EQ(p.files[0].kind, 9u);
  EXPECT_EQ(p.files[0].flags, (1u << 5) | (3u << 2));
  EXPECT_EQ(p.files[0].attributes, 3u);
  EXPECT_EQ(p.files[0].date, (FileDate{2020, 2, 3, 3, 5, 6}));  // universal time
  ASSERT_EQ(p.languages.size(), 1u);
  EXPECT_EQ(p.languages[0].name, "English");
}

TEST(ProjectFile, VersionOfSystemFilesComesFromTheResource) {
  ScratchDir d;
  d.WriteBytes("lib.dll", TinyEngine(3, true, "2, 5, 0, 17"));
  d.WriteBytes("plain.dll", TinyEngine(3, true));
  Project p = Load(d, std::string(kHead) + "[[files]]\nsource = \"lib.dll\"\nkind = \"system\"\n"
                                           "[[files]]\nsource = \"plain.dll\"\nkind = \"system\"\n"
                                           "[[files]]\nsource = \"lib.dll\"\nname = \"given.dll\"\nkind = \"system\"\nversion = \"3.1\"\n");
  ASSERT_EQ(p.files.size(), 3u);
  EXPECT_EQ(p.files[0].description, "2.5.0.17");
  EXPECT_EQ(p.files[1].description, "");
  EXPECT_EQ(p.files[2].description, "3.1");
}

TEST(ProjectFile, SourceDateEpochClampsFileDates) {
  ScratchDir d;
  d.Write("a.txt", "a");  // written now, later than the epoch below
  LoadOptions o;
  o.sourceDateEpoch = 1000000000;  // 2001-09-09 01:46:40 UTC
  Project p = LoadProjectText(std::string(kHead) + "[[files]]\nsource = \"a.txt\"\n", "p.toml", d.path(), o);
  EXPECT_EQ(p.files[0].date, (FileDate{2001, 9, 9, 1, 46, 40}));
}

TEST(ProjectFile, TranslationsFallBackToEnglish) {
  ScratchDir d;
  Project p = Load(d, std::string(kHead) + "[[language]]\nname = \"English\"\n[[language]]\nname = \"Deutsch\"\n"
                                           "[language.messages]\nnext = \"&Weiter >\"\n200 = \"extra\"\n");
  ASSERT_EQ(p.languages.size(), 2u);
  EXPECT_EQ(p.languages[1].messages[48], "&Weiter >");
  EXPECT_EQ(p.languages[1].messages[49], p.languages[0].messages[49]);
  EXPECT_EQ(p.languages[0].messages.size(), 201u);
  EXPECT_EQ(p.languages[1].messages[200], "extra");
  EXPECT_EQ(p.languages[0].messages[200], "");
}

}  // namespace
