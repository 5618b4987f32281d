// Project file mistakes: each is refused with a sentence naming the file, the
// line and the field; and the names of the file map to the package's numbers.
#include <gtest/gtest.h>

#include "build_error.h"
#include "common/package_format.h"
#include "fixtures.h"
#include "messages.h"
#include "project_file.h"

namespace {

// No file p.toml is read: the name only appears in the sentences. The folder is where relative
// sources are looked up.
Project Load(const ScratchDir& d, const std::string& text) {
  return LoadProjectText(text, "p.toml", d.path(), LoadOptions{});
}

// Returns what the loader's exception says. A project that loads gives "(accepted)", which matches
// none of the expected sentences and so shows up as a failed comparison. Exceptions of other types
// pass through and fail the test.
std::string ErrorOf(const ScratchDir& d, const std::string& text) {
  try {
    Load(d, text);
  } catch (const BuildError& e) {
    return e.what();
  }
  return "(accepted)";
}

const char kHead[] = "[product]\nname = \"Tool\"\n";

// Repeats one table entry n times behind the head, to go just up to a limit or one past it.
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
      {"[product]\nname = \"T\"\n[background]\nbitmap = \"a.txt\"\n", "p.toml:4: background.bitmap: is not a Windows bitmap"},
      {"[product]\nname = \"T\"\n[background]\ntop_color = \"blue\"\n", "background.top_color: a colour is written \"#RRGGBB\""},
      {"[product]\nname = \"T\"\n[build]\nblowfish_key = \"00\"\nblowfish = true\n", "build.blowfish_key: the key is 16 hexadecimal digits"},
      {"[product]\nname = \"T\"\nuninstaller_icon = \"a.txt\"\n", "an uninstaller icon needs the flag \"uninstaller\""},
      {"[product\nname = \"T\"\n", "p.toml:1: "},
      // Not TOML, and a document on which the TOML library would reach code
      // it marks unreachable.
      {"[product]\nname = \"T\"\na\u00FC = 1\n", "p.toml:3: a character beyond ASCII stands outside quotes"},
      {"[product]\nname = \"T\xFCl\"\n", "p.toml:2: is not UTF-8"},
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

// The other side of the limits above: 1000 shortcuts and 9999 pass where 1001 and 10000 are
// refused, so a limit that is off by one fails one of the two tests. The projects have no files,
// which brings a warning but no error.
TEST(ProjectFile, LimitsThemselvesAreAccepted) {
  ScratchDir d;
  EXPECT_NO_THROW(Load(d, Many("shortcut", "target = \"x\"", 1000)));
  EXPECT_NO_THROW(Load(d, std::string(kHead) + "stage_minimum_time = 9999\n"));
}

TEST(ProjectFile, NamesBecomeTheStoredNumbers) {
  ScratchDir d;
  d.Write("bin/a.exe", "a");
  d.Write("bin/sub/b.dll", "bb");
  // The "BM" and 12 more bytes stand for a bitmap's file header of 14 bytes.
  d.Write("pic.bmp", "BM" + std::string(12, 'h') + "the picture's own header and pixels");
  // The first two keys carry on the [product] table that the head leaves open. The backslashes
  // before a.exe are doubled twice, once for C++ and once for TOML, while the registry key in
  // single quotes is doubled for C++ only.
  Project p = Load(d, std::string(kHead) +
                          "flags = [\"uninstaller\", \"show-progress\", \"restore-point\"]\n"
                          "excluded_systems = [\"95\", \"xp\"]\n"
                          "[background]\ntop_color = \"#102030\"\nbitmap = \"pic.bmp\"\n"
                          "[[registry]]\nkey = '\\HKCU\\Software\\A, B'\nvalue = 'say \"hi\"'\ndata = \"1\"\nkeep = true\n"
                          "[[firewall]]\ntarget = \"8080\"\nname = \"web\"\nprotocols = [\"tcp\", \"udp\"]\n"
                          "[[firewall]]\ntarget = \"%InstallDir%\\\\a.exe\"\nname = \"app\"\nkeep = true\n"
                          "[[files]]\nsource = \"bin/**\"\nfolder = \"prog\"\nkind = \"versioned\"\n"
                          "flags = [\"keep\"]\noverwrite = \"only-if-missing\"\nattributes = [\"read-only\", \"hidden\"]\n"
                          "date = 2020-02-03T04:05:06+01:00\n");
  // Two of these bits have no name in the project's flags: compression is on unless switched off,
  // and the bitmap sets its own bit. "restore-point" is absent here because it goes to the second
  // flag number, checked next.
  EXPECT_EQ(p.settings.productFlags, FlagMask(kFlagMakeUninstaller) | FlagMask(kFlagShowProgress) |
                                         FlagMask(kFlagCompressedBlocks) | FlagMask(kFlagBackgroundBitmap));
  EXPECT_EQ(p.productFlags2, 1u << kFlags2RestorePoint);
  // Each excluded system is one bit, so the two names together give 260.
  EXPECT_EQ(p.settings.excludedSystems, 4u | 256u);
  // Red goes to the lowest byte, the order Windows uses for colours: #102030 has red 0x10, green
  // 0x20 and blue 0x30 and becomes 0x302010.
  EXPECT_EQ(p.settings.topColor, 0x302010u);
  // Without the file header, which the installer writes again.
  EXPECT_EQ(std::string(p.settings.backgroundBitmap.begin(), p.settings.backgroundBitmap.end()),
            "the picture's own header and pixels");
  // Fields are set apart by commas, so the key with a comma is put in quotes, and the quotes
  // inside the value are doubled. A plain key stays without quotes, as EveryTableLoads shows.
  EXPECT_EQ(p.settings.registryLines, "\"\\HKCU\\Software\\A, B\",\"say \"\"hi\"\"\",1,1,1,1\r\n");
  // One line for each exception, with no line break after the last. tcp and udp together make 3,
  // the program entry leaves its protocols empty, and the last field is 1 for the entry with keep.
  // Fields end at a semicolon, which is why a name with one is refused.
  EXPECT_EQ(p.settings.firewallEntries, "8080;web;3;0\r\n%InstallDir%\\a.exe;app;;1");
  ASSERT_EQ(p.files.size(), 2u);
  EXPECT_EQ(p.files[0].name, "prog\\a.exe");
  // The part of the path that ** matched is kept below the given folder, so bin/sub/b.dll becomes
  // prog\sub\b.dll and only "bin" is dropped.
  EXPECT_EQ(p.files[1].name, "prog\\sub\\b.dll");
  EXPECT_EQ(p.files[0].kind, 9u);
  // "keep" and the overwrite rule share one number: bit 5 for the flag and the value 3 shifted by
  // 2 for "only-if-missing", 32 + 12 = 44.
  EXPECT_EQ(p.files[0].flags, (1u << 5) | (3u << 2));
  // Read-only is 1 and hidden is 2, as in Windows' file attributes.
  EXPECT_EQ(p.files[0].attributes, 3u);
  // The offset +01:00 is taken off, so 04:05:06 is stored as 03:05:06.
  EXPECT_EQ(p.files[0].date, (FileDate{2020, 2, 3, 3, 5, 6}));  // universal time
  // A project without a language table still gets one language, English.
  ASSERT_EQ(p.languages.size(), 1u);
  EXPECT_EQ(p.languages[0].name, "English");
}

TEST(ProjectFile, VersionOfSystemFilesComesFromTheResource) {
  ScratchDir d;
  d.WriteBytes("lib.dll", TinyEngine(3, true, "2, 5, 0, 17"));
  d.WriteBytes("plain.dll", TinyEngine(3, true));
  // The third entry uses lib.dll again and needs a name of its own, as two entries with the same
  // name in the package are refused.
  Project p = Load(d, std::string(kHead) + "[[files]]\nsource = \"lib.dll\"\nkind = \"system\"\n"
                                           "[[files]]\nsource = \"plain.dll\"\nkind = \"system\"\n"
                                           "[[files]]\nsource = \"lib.dll\"\nname = \"given.dll\"\nkind = \"system\"\nversion = \"3.1\"\n");
  ASSERT_EQ(p.files.size(), 3u);
  // The commas and spaces of the resource's text turn into dots.
  EXPECT_EQ(p.files[0].description, "2.5.0.17");
  // A system file without a version resource is accepted and has no version.
  EXPECT_EQ(p.files[1].description, "");
  EXPECT_EQ(p.files[2].description, "3.1");
}

TEST(ProjectFile, SourceDateEpochClampsFileDates) {
  ScratchDir d;
  d.Write("a.txt", "a");  // written now, later than the epoch below
  LoadOptions o;
  o.sourceDateEpoch = 1000000000;  // 2001-09-09 01:46:40 UTC
  Project p = LoadProjectText(std::string(kHead) + "[[files]]\nsource = \"a.txt\"\n", "p.toml", d.path(), o);
  // The entry has no date key, so the date would come from the file; the epoch is the upper bound
  // and is stored as universal time.
  EXPECT_EQ(p.files[0].date, (FileDate{2001, 9, 9, 1, 46, 40}));
}

TEST(ProjectFile, TranslationsFallBackToEnglish) {
  ScratchDir d;
  Project p = Load(d, std::string(kHead) + "[[language]]\nname = \"English\"\n[[language]]\nname = \"Deutsch\"\n"
                                           "[language.messages]\nnext = \"&Weiter >\"\n200 = \"extra\"\n");
  ASSERT_EQ(p.languages.size(), 2u);
  // A message can be given by name or by number: "next" is stored at 48, and the key 200 goes
  // straight to index 200.
  EXPECT_EQ(p.languages[1].messages[48], "&Weiter >");
  // A message that Deutsch does not give holds the English text of the same index.
  EXPECT_EQ(p.languages[1].messages[49], p.languages[0].messages[49]);
  // The highest number used in any language sets the length for all of them: 0 to 200 makes 201.
  // English has no text of its own at 200, so it is empty there instead of missing.
  EXPECT_EQ(p.languages[0].messages.size(), 201u);
  EXPECT_EQ(p.languages[1].messages[200], "extra");
  EXPECT_EQ(p.languages[0].messages[200], "");
}

// Unlike ErrorOf, this returns the sentences one by one, so a test can count them and check their
// order. An accepted project gives an empty list.
std::vector<std::string> ErrorsOf(const ScratchDir& d, const std::string& text) {
  try {
    Load(d, text);
  } catch (const ProjectErrors& e) {
    return e.sentences();
  }
  return {};
}

// Each mistake of a publisher's first projects, with the exact sentence: where,
// what is wrong, and what to write instead.
TEST(ProjectFile, EachMistakeHasItsSentence) {
  ScratchDir d;
  d.Write("a.txt", "a");
  d.Write("Latin1.txt", "Terms\nSchlie\xDF" "en\n");
  d.Write("Wide.txt", "\xC4\x81 first\n");
  const std::string f = std::string(kHead) + "[[files]]\nsource = \"a.txt\"\n";  // an entry at line 3
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {f + "name = \"..\\\\..\\\\Windows\\\\evil.exe\"\n",
       "p.toml:5: files[1].name: \"..\\..\\Windows\\evil.exe\" leaves the installation folder with \"..\"; write a name "
       "inside it, such as \"bin\\\\app.exe\""},
      {f + "name = \"C:\\\\Windows\\\\x.exe\"\n",
       "p.toml:5: files[1].name: \"C:\\Windows\\x.exe\" holds a drive; write a name relative to the installation folder, "
       "such as \"bin\\\\app.exe\""},
      {f + "name = \"\\\\\\\\server\\\\x.exe\"\n",
       "p.toml:5: files[1].name: \"\\\\server\\x.exe\" names a network path; write a name relative to the installation "
       "folder, such as \"bin\\\\app.exe\""},
      {f + "name = \"bin\\\\a?.exe\"\n",
       "p.toml:5: files[1].name: \"bin\\a?.exe\" holds \"?\", which Windows forbids in file names; leave it out or write \"_\""},
      {f + "name = \"con.txt\"\n",
       "p.toml:5: files[1].name: \"con.txt\" is a device name that Windows reserves; choose another name, such as "
       "\"con_.txt\""},
      {f + "name = \"bin\\\\lpt1\"\n",
       "p.toml:5: files[1].name: \"bin\\lpt1\" has the part \"lpt1\", which is a device name that Windows reserves; "
       "choose another name, such as \"lpt1_\""},
      {f + "name = \"notes.\"\n",
       "p.toml:5: files[1].name: \"notes.\" ends with a dot, which Windows drops; remove it"},
      {f + "folder = \"docs \"\n",
       "p.toml:5: files[1].folder: \"docs \" ends with a space, which Windows drops; remove it"},
      {f + "folder = \"..\\\\up\"\n",
       "p.toml:5: files[1].folder: \"..\\up\" leaves the installation folder with \"..\"; write a name inside it, such as "
       "\"bin\\\\app.exe\""},
      {f + "destination = \"C:\\\\Windows\\\\\"\n",
       "p.toml:5: files[1].destination: \"C:\\Windows\\\" holds a drive; start with a folder variable such as "
       "\"%InstallDir%\\\\\" or write a folder relative to the installation folder"},
      {f + "destination = \"%InstallDir%\\\\..\\\\..\\\\x\\\\\"\n",
       "p.toml:5: files[1].destination: \"%InstallDir%\\..\\..\\x\\\" leaves its folder with \"..\"; write a folder inside "
       "it, such as \"%InstallDir%\\\\data\\\\\""},
      {"[product]\nname = \"T\"\ninstall_dir = \"..\\\\..\\\\Windows\"\n",
       "p.toml:3: product.install_dir: \"..\" leaves the programs folder; name the folder itself, such as "
       "\"Publisher\\\\Product\""},
      {"[product]\nname = \"T\"\nregistry_key = \"\\\\\"\n",
       "p.toml:3: product.registry_key: \"\\\" has an empty part (a backslash at its start or end, or two together), which "
       "stands for the key above it: the uninstaller would delete that key with every program's keys in it; write the "
       "product's own key below Software, such as \"Publisher\\\\Product\""},
      {"[product]\nname = \"T\"\nregistry_key = \"Publisher\\\\\\\\Product\"\n",
       "p.toml:3: product.registry_key: \"Publisher\\\\Product\" has an empty part (a backslash at its start or end, or two "
       "together), which stands for the key above it: the uninstaller would delete that key with every program's keys in "
       "it; write the product's own key below Software, such as \"Publisher\\\\Product\""},
      {"[product]\nname = \"T\"\nregistry_key = \"microsoft\\\\Product\"\n",
       "p.toml:3: product.registry_key: \"microsoft\\Product\" lies in Software\\Microsoft, which Windows and other programs "
       "share: the uninstaller would delete it; write the product's own key below Software, such as "
       "\"Publisher\\\\Product\""},
      {"[product]\nname = \"T\"\nuninstaller_name = \"..\\\\u.exe\"\nflags = [\"uninstaller\"]\n",
       "p.toml:3: product.uninstaller_name: \"..\\u.exe\" leaves the uninstall folder with \"..\"; write a name inside it, "
       "such as \"bin\\\\app.exe\""},
      {"[product]\nname = \"T\"\nflags = \"uninstaller\"\n",
       "p.toml:3: product.flags: must be a list; write flags = [\"uninstaller\"]"},
      {f + "attributes = \"hidden\"\n", "p.toml:5: files[1].attributes: must be a list; write attributes = [\"hidden\"]"},
      {"[product]\nname = \"T\"\nversion = \"99999999999999999999.1.2.3\"\n",
       "p.toml:3: product.version: \"99999999999999999999.1.2.3\" has the number 99999999999999999999; each number of a "
       "version is at most 2147483647"},
      {"[product]\nname = \"T\"\nversion = \"1.2.3.4.5.6.7.8.9\"\n",
       "p.toml:3: product.version: \"1.2.3.4.5.6.7.8.9\" has 9 numbers; a version has at most four, such as 1.2.3.4"},
      {f + "kind = \"versioned\"\nversion = \"1.70000\"\n",
       "p.toml:6: files[1].version: \"1.70000\" has the number 70000; each number of a version is at most 65535"},
      {std::string(kHead) + "[[association]]\nextension = \"acme\"\n",
       "p.toml:4: association[1].extension: \"acme\" needs its dot; write \".acme\""},
      {"[product]\nname = \"T\"\nverison = \"1.0\"\n", "p.toml:3: product.verison: unknown setting; did you mean \"version\"?"},
      {std::string(kHead) + "[build]\nxyzzy = 1\n",
       "p.toml:4: build.xyzzy: unknown setting; the keys here are: compression, level, blowfish, blowfish_key, block_size, "
       "archive_at_end"},
      {"", "p.toml:1: product: the project needs a [product] table with at least the product's name; write [product] and "
           "name = \"...\""},
      {std::string(kHead) + "[wizard]\nlicenses = [\"Latin1.txt\"]\n",
       "p.toml:4: wizard.licenses[1]: Latin1.txt:2 is not UTF-8 (it looks like a legacy encoding such as Latin-1 or code "
       "page 1252); save the file as UTF-8"},
      {std::string(kHead) + "[wizard]\nreadmes = [\"Wide.txt\"]\n",
       "p.toml:4: wizard.readmes[1]: Wide.txt:1 holds \"\xC4\x81\", a character that code page 1252 cannot show; use "
       "Western European letters only"},
      {std::string(kHead) + "[wizard]\nlicenses = \"Latin1.txt\"\n",
       "p.toml:4: wizard.licenses: must be a list: file names in quotes, or { text = \"...\" }; write licenses = "
       "[\"Latin1.txt\"]"},
      {"[product]\nname = \"T\"\nstart_menu_group = \"..\\\\..\\\\..\\\\..\\\\..\\\\..\\\\Documents\"\n",
       "p.toml:3: product.start_menu_group: \"..\\..\\..\\..\\..\\..\\Documents\" leaves its folder with \"..\"; write a "
       "folder below the Programs folder, such as \"Acme\\\\Tool\""},
      {"[product]\nname = \"T\"\npublisher = \"..\"\n",
       "p.toml:2: product.name: the start-menu group made of publisher and name, \"..\\T\", leaves its folder with "
       "\"..\"; write a folder below the Programs folder, such as \"Acme\\\\Tool\", as start_menu_group"},
      {f + "flags = [\"start-menu-shortcut\"]\nshortcut_name = \"..\\\\..\\\\evil\"\n",
       "p.toml:6: files[1].shortcut_name: \"..\\..\\evil\" leaves the shortcut's folder with \"..\"; write a name inside "
       "it, such as \"bin\\\\app.exe\""},
      {std::string(kHead) + "[[shortcut]]\ntarget = \"a.exe\"\nfolder = \"%DesktopDir%\\\\aux\"\n",
       "p.toml:5: shortcut[1].folder: \"%DesktopDir%\\aux\" names a device that Windows reserves (such as NUL, COM1 or "
       "AUX); write a folder such as \"%DesktopDir%\\\\Tools\""},
      {"[product]\nname = \"T\"\nflags = [\"uninstaler\"]\n",
       "p.toml:3: product.flags: \"uninstaler\" is not a flag; psbuild names lists them; did you mean \"uninstaller\"?"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got = ErrorsOf(d, c.text);
    ASSERT_EQ(got.size(), 1u) << c.text << "\n" << (got.empty() ? "(accepted)" : got[0] + "\n" + got.back());
    EXPECT_EQ(got[0], c.expected) << c.text;
  }
}

// All mistakes at once, in the order of the file's lines, whichever table
// the loader reads first.
TEST(ProjectFile, AllMistakesInFileOrder) {
  ScratchDir d;
  d.Write("a.txt", "a");
  std::vector<std::string> got = ErrorsOf(d,
                                          "[[files]]\n"                    // 1
                                          "source = \"a.txt\"\n"           // 2
                                          "name = \"..\\\\x.exe\"\n"       // 3
                                          "[product]\n"                    // 4
                                          "name = \"T\"\n"                 // 5
                                          "flags = [\"nope\", \"uninstaller\"]\n"  // 6
                                          "admin = \"maybe\"\n"            // 7
                                          "[[association]]\n"              // 8
                                          "extension = \"a\"\n"            // 9
                                          "verb = 3\n"                     // 10
                                          "[[files]]\n"                    // 11
                                          "source = \"a.txt\"\n"           // 12
                                          "name = \"b?.txt\"\n"            // 13
                                          "optoinal = true\n");            // 14
  std::vector<std::string> lines;
  // "p.toml:" has 7 characters, so the search for the next colon starts at the line number and the
  // cut leaves "p.toml:3" of "p.toml:3: files[1]...".
  for (const std::string& e : got) lines.push_back(e.substr(0, e.find(':', 7)));
  EXPECT_EQ(lines, (std::vector<std::string>{"p.toml:3", "p.toml:6", "p.toml:7", "p.toml:9", "p.toml:10", "p.toml:13",
                                             "p.toml:14"}))
      << ::testing::PrintToString(got);
  EXPECT_EQ(got.back(), "p.toml:14: files[2].optoinal: unknown setting; did you mean \"optional\"?");
}

// Warnings do not stop the loading. A project that is refused throws from here and fails the test.
std::vector<std::string> WarningsOf(const ScratchDir& d, const std::string& text) { return Load(d, text).warnings; }

TEST(ProjectFile, WarningsForSettingsWithoutEffect) {
  ScratchDir d;
  d.Write("a.txt", "a");
  const std::string f = std::string(kHead) + "[[files]]\nsource = \"a.txt\"\n";
  struct Case {
    std::string text;
    std::vector<std::string> expected;
  } cases[] = {
      {f, {}},
      {std::string(kHead),
       {"p.toml:1: warning: files: the product has no files; add [[files]] entries with a source"}},
      {f + "shortcut_name = \"App\"\n",
       {"p.toml:5: warning: files[1].shortcut_name: has no effect without the flag \"desktop-shortcut\" or "
        "\"start-menu-shortcut\"; add one to flags"}},
      {f + "shortcut_name = \"App\"\nflags = [\"start-menu-shortcut\"]\n", {}},
      {"[product]\nname = \"T\"\nuninstall_subdir = \"u\"\n[[files]]\nsource = \"a.txt\"\n",
       {"p.toml:3: warning: product.uninstall_subdir: has no effect without the flag \"uninstaller\"; add it to "
        "product.flags or remove this setting"}},
      {"[product]\nname = \"T\"\nflags = [\"grant-shared-rights\"]\n[[files]]\nsource = \"a.txt\"\n",
       {"p.toml:3: warning: product.flags: \"grant-shared-rights\" gives the shared folder the rights of "
        "\"grant-install-dir-rights\" and has no effect without it; add \"grant-install-dir-rights\" or remove "
        "\"grant-shared-rights\""}},
      {"[product]\nname = \"T\"\nflags = [\"grant-shared-rights\", \"grant-install-dir-rights\"]\n[[files]]\n"
       "source = \"a.txt\"\n",
       {}},
      {f + "[build]\ncompression = false\nlevel = 3\n",
       {"p.toml:7: warning: build.level: has no effect with compression = false; remove it or switch compression on"}},
  };
  for (const Case& c : cases) EXPECT_EQ(WarningsOf(d, c.text), c.expected) << c.text;
}

// What a publisher gets without asking: the title drawn at the engine's
// size, the progress window centred, the band pages with a title line.
TEST(ProjectFile, BackgroundAndWindowDefaultsLookFinished) {
  ScratchDir d;
  d.Write("a.txt", "a");
  const std::string f = std::string(kHead) + "[[files]]\nsource = \"a.txt\"\n";
  struct Case {
    const char* what;
    std::string text;
    double titleSize;
    int titlePosition;
    double copyrightSize;
  } cases[] = {
      {"no [background]", f, 1.0, 1, 1.0},
      {"the documented example", f + "[background]\ntitle = \"Hello\"\n", 1.0, 1, 1.0},
      {"0, the engine's size", f + "[background]\ntitle_size = 0\n[background.copyright]\nsize = 0\ntext = \"c\"\n", 1.0, 1, 1.0},
      {"a factor kept", f + "[background]\ntitle_size = 1.5\ntitle_position = 5\n", 1.5, 5, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Project p = Load(d, c.text);
    EXPECT_EQ(p.settings.titleSize, c.titleSize);
    EXPECT_EQ(p.settings.titlePosition, c.titlePosition);
    EXPECT_EQ(p.settings.copyrightSize, c.copyrightSize);
    EXPECT_EQ(p.settings.progressPosition, 27u);  // centred both ways
    EXPECT_EQ(p.settings.headerTitle, "<product>");
    EXPECT_EQ(p.warnings, std::vector<std::string>{});
  }
  EXPECT_EQ(Load(d, f + "[background.copyright]\ntext = \"c\"\n").settings.copyrightPos, 6);  // apart from the title
  EXPECT_EQ(Load(d, f + "[wizard]\nheader_title = \"\"\n").settings.headerTitle, "");
  EXPECT_NE(ErrorOf(d, f + "[background]\ntitle_size = -1\n").find("p.toml:6: background.title_size: must not be negative"),
            std::string::npos);
}

TEST(ProjectFile, BackgroundTitleThatWouldNotShowWarns) {
  ScratchDir d;
  d.Write("a.txt", "a");
  const std::string f = std::string(kHead) + "[[files]]\nsource = \"a.txt\"\n[background]\n";
  struct Case {
    std::string text;
    std::string expected;  // a part of the one warning
  } cases[] = {
      {f + "title = \"T\"\ntitle_position = 0\n", "p.toml:7: warning: background.title_position: 0 draws no title"},
      {f + "title_position = 9\n", "p.toml:6: warning: background.title_position: 9 draws no title"},
      {f + "title_size = 36.0\n", "p.toml:6: warning: background.title_size: asks for 936 points"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> warnings = WarningsOf(d, c.text);
    ASSERT_EQ(warnings.size(), 1u) << c.text;
    EXPECT_NE(warnings[0].find(c.expected), std::string::npos) << warnings[0];
  }
  EXPECT_EQ(WarningsOf(d, f + "title_position = 0\n"), std::vector<std::string>{});  // no title asked for
}

// Characters beyond ASCII reach the TOML library as escapes: the same texts
// in every kind of string, in the same lines, after a mistake too.
TEST(ProjectFile, TextsBeyondAsciiReadTheSameInEveryKindOfString) {
  ScratchDir d;
  const std::string expected = Load(d, "[product]\nname = \"T\u00F6\u00F6l \u00A7\"\n").settings.productName;
  for (const char* text : {"[product]\nname = 'T\u00F6\u00F6l \u00A7'\n",
                           "[product] # f\u00FCr \uFB30\nname = \"\"\"T\u00F6\u00F6l \\\n  \u00A7\"\"\"\n",
                           "[product]\nname = \'\'\'T\u00F6\u00F6l \u00A7\'\'\'\n",
                           "\xEF\xBB\xBF[product]\nname = \"T\u00F6\u00F6l \u00A7\"\n"}) {
    EXPECT_EQ(Load(d, text).settings.productName, expected) << text;
  }
  EXPECT_NE(ErrorOf(d, "[product]\nname =+\"T\u00FC\"\n").find("p.toml:2: "), std::string::npos);
}

TEST(ProjectFile, IncompleteTranslationListsTheMissingMessages) {
  ScratchDir d;
  d.Write("a.txt", "a");
  std::vector<std::string> w = WarningsOf(d, std::string(kHead) + "[[files]]\nsource = \"a.txt\"\n"
                                              "[[language]]\nname = \"English\"\n[[language]]\nname = \"Deutsch\"\n"
                                              "[language.messages]\nnext = \"&Weiter >\"\ncancel = \"Abbrechen\"\n");
  // All the missing messages share one warning instead of having one each.
  ASSERT_EQ(w.size(), 1u);
  size_t all = 0;
  // English messages without a text are not counted, as there is nothing to translate. Taking the
  // count from the table keeps the test right when messages are added.
  for (const auto& m : EnglishMessages()) all += *m.text ? 1 : 0;
  std::string head = "p.toml:9: warning: language[2].messages: " + std::to_string(all - 2) +
                     " messages are not translated and show in English: ";
  EXPECT_EQ(w[0].substr(0, head.size()), head);
  EXPECT_NE(w[0].find("greeting"), std::string::npos);
  // The space and the comma keep a longer message name that contains the word from matching.
  EXPECT_EQ(w[0].find(" next,"), std::string::npos);
  EXPECT_EQ(w[0].find(" cancel,"), std::string::npos);
}

TEST(ProjectFile, BackslashesInSourceWorkOnEveryHost) {
  ScratchDir d;
  d.Write("files/bin/app.exe", "a");
  // TOML turns each doubled backslash into a single one, which is no separator on hosts other than
  // Windows unless the loader converts it.
  Project p = Load(d, std::string(kHead) + "[[files]]\nsource = \"files\\\\bin\\\\app.exe\"\n"
                                           "[[files]]\nsource = \"files\\\\**\"\nfolder = \"copy\"\n");
  ASSERT_EQ(p.files.size(), 2u);
  EXPECT_EQ(p.files[0].name, "app.exe");
  // A source that names one file keeps only the file name, while a pattern keeps the path below
  // its fixed part: files\** leaves bin\app.exe, and the folder "copy" goes in front. The names
  // differ, so the same file may be packed twice.
  EXPECT_EQ(p.files[1].name, "copy\\bin\\app.exe");
}

// A project with every table: each key the loader reads is in its table's key
// list (a missing one would stop the loading with a logic error), and nothing
// valid is reported.
TEST(ProjectFile, EveryTableLoads) {
  ScratchDir d;
  d.Write("a.txt", "a");
  d.Write("icon.ico", "i");
  // registry_text comes first because it belongs to no table, and TOML ends the top level at the
  // first header. Settings that depend on a flag have it here, such as uninstall_subdir with
  // "uninstaller" and shortcut_name with "desktop-shortcut"; otherwise the list of warnings would
  // not be empty.
  Project p = Load(d, "registry_text = '\\HKCU\\Software\\B'\n"
                      "[product]\nname = \"T\"\nflags = [\"uninstaller\"]\nuninstall_subdir = \"u\"\nicon = \"icon.ico\"\n"
                      "[product.root_shortcut]\ntarget = \"%InstallDir%\\\\a.txt\"\nname = \"A\"\n"
                      "[master]\nkey = \"M\"\nname = \"Master\"\n"
                      "[wizard]\nheader_title = \"H\"\nlicenses = [{ text = \"L\" }]\nreadmes = [\"a.txt\"]\n"
                      "[wizard.layouts]\ngreeting = \"band\"\n"
                      "[background]\ntitle = \"T\"\n[background.copyright]\ntext = \"(c)\"\n"
                      "[batches]\npre_install = \"echo\"\n[notify]\ninstall = \"http://127.0.0.1/\"\n"
                      "[build]\nlevel = 5\n"
                      "[[registry]]\nkey = '\\HKCU\\Software\\A'\n"
                      "[[uninstall_value]]\nname = \"N\"\ndata = \"D\"\n"
                      "[[shortcut]]\ntarget = \"%InstallDir%\\\\a.txt\"\nname = \"A\"\nstart_menu = true\n"
                      "[[association]]\nextension = \".t\"\nfile_type = \"TFile\"\n"
                      "[[delete]]\npath = \"%InstallDir%\\\\old.txt\"\ncondition = \"size-is\"\nvalue = 3\n"
                      "[[close]]\nclass = \"C\"\nwhen = [\"install\", \"uninstall\"]\n"
                      "[[firewall]]\ntarget = \"%InstallDir%\\\\a.exe\"\nname = \"A\"\n"
                      "[[language]]\nname = \"English\"\n"
                      "[[files]]\nsource = \"a.txt\"\nflags = [\"desktop-shortcut\"]\nshortcut_name = \"A\"\n");
  EXPECT_EQ(p.warnings, std::vector<std::string>{});
  EXPECT_EQ(p.settings.masterKeyName, "M");
  EXPECT_EQ(p.settings.copyrightText, "(c)");
  EXPECT_EQ(p.settings.notifyInstall, "http://127.0.0.1/");
  EXPECT_EQ(p.settings.rootShortcutName, "A");
  // The [[registry]] entries come first and the raw registry_text is added behind them, though it
  // stands at the top of the project.
  EXPECT_EQ(p.settings.registryLines, "\\HKCU\\Software\\A\r\n\\HKCU\\Software\\B");
  EXPECT_EQ(p.inputs.size(), 2u);  // the icon and the readme
}

}  // namespace
